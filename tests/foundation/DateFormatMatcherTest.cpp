#include "foundation/UDateFormatMatcher.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "platform/Exceptions.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// A table structure with a text field, a date field and its own PostgreSQL parser.
class FakeTable : public IDateFieldSource {
public:
    QMap<QString, bool> dateFields{{"name", false}, {"born", true}};
    mutable TPostgresDateFormatParser parser;

    bool IsDateField(const QString& field) const override
    {
        if (!dateFields.contains(field))
            throw Exception(QStringLiteral("Item not found"));
        return dateFields.value(field);
    }
    TDateFormatParser& GetDateFormatParser() const override { return parser; }
};

}  // namespace

TEST(DateFormatMatcher, ProposesFormatsForDateFieldsOnly)
{
    FakeTable table;
    TTableDateFormatMatcher matcher(&table);
    const TSampleRows rows{{"Ann", "13/02/1990"}, {"Bob", "xx"}};
    EXPECT_TRUE(matcher.IsEnabled());
    EXPECT_EQ(matcher.MatchFormat("name", 1, rows), QString());
    EXPECT_EQ(matcher.MatchFormat("born", 1, {{"Ann", "13/02/1990"}, {"Bob", ""}}), QStringLiteral("DD/MM/YYYY"));
    // A value that is no date leaves no layout for the whole column: each value on its own.
    EXPECT_EQ(matcher.MatchFormat("born", 1, rows), QStringLiteral("detect per record"));
    EXPECT_EQ(matcher.MatchFormat("born", 0, rows), QStringLiteral("detect per record"));
    // No sample rows at all: the parser's default.
    EXPECT_EQ(matcher.MatchFormat("born", 1, {}), table.parser.DefaultFormat());
    EXPECT_EQ(matcher.GetFormatList(), table.parser.FormatList());
    EXPECT_THROW(matcher.MatchFormat("missing", 1, rows), Exception);
}

TEST(DateFormatMatcher, BaseMatcherProposesNothing)
{
    FakeTable table;
    TDateFormatMatcher matcher(&table);
    EXPECT_FALSE(matcher.IsEnabled());
    EXPECT_FALSE(matcher.IsDateField("born"));
    EXPECT_EQ(matcher.MatchFormat("born", 1, {{"Ann", "13/02/1990"}}), QString());
    EXPECT_TRUE(matcher.GetFormatList().isEmpty());
}

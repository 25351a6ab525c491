// Booleans written as text. By the rule of PostgreSQL's boolean input every case is also put
// to the server itself ('text'::boolean), which must agree, so the rule is the server's and
// not a copy that drifts from it; the program's own rules (settings, catalogue, number words)
// are one table.
#include "foundation/UBooleanText.h"

#include "PgProbe.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* text;
    int value;  // 1 true, 0 false, -1 no boolean
    const char* trap;
};

const Case kCases[] = {
    {"true", 1, "the words"},
    {"FALSE", 0, "any case"},
    {"Yes", 1, "yes/no"},
    {"no", 0, ""},
    {"on", 1, "on/off"},
    {"OFF", 0, ""},
    {"1", 1, "digits"},
    {"0", 0, ""},
    {"t", 1, "one letter"},
    {"F", 0, ""},
    {"y", 1, ""},
    {"n", 0, ""},
    {"tru", 1, "a prefix of the word"},
    {"fals", 0, ""},
    {"ye", 1, ""},
    {"of", 0, "two letters tell off from on"},
    {"o", -1, "one letter does not"},
    {"  yes\t", 1, "blanks around"},
    {"\r\nno\n", 0, "line ends around"},
    {"2", -1, "a number other than 1 and 0"},
    {"-1", -1, "the minus one of stored flags"},
    {"10", -1, "digits after the 1"},
    {"1.0", -1, "a decimal one"},
    {"truee", -1, "past the word"},
    {"yess", -1, ""},
    {"onn", -1, ""},
    {"t rue", -1, "a blank inside"},
    {"", -1, "empty"},
    {"   ", -1, "blanks only"},
    {"maybe", -1, "another word"},
    {"\u00a0true", -1, "a no-break space is no blank of the server's"},
    {"ja", -1, "other languages' words"},
};

}  // namespace

TEST(BooleanText, PostgresInputRuleTakesWhatTheServerTakes)
{
    for (const Case& c : kCases) {
        bool b = false;
        const bool read = ReadBooleanText(QString::fromUtf8(c.text), TBooleanTextRule::PostgresInput, b);
        EXPECT_EQ(read ? int(b) : -1, c.value) << "\"" << c.text << "\" " << c.trap;
    }
}

TEST(BooleanText, ServerAgreesWithEveryCase)
{
    REQUIRE_PG(pg);
    PgProbe db(pg);
    ASSERT_TRUE(db.ok());
    for (const Case& c : kCases) {
        QStringList row;
        const bool read = db.exec(QStringLiteral("select $1::text::boolean::text"), {QString::fromUtf8(c.text)}, &row);
        const int server = read ? (row.value(0) == QLatin1String("true") ? 1 : 0) : -1;
        EXPECT_EQ(server, c.value) << "\"" << c.text << "\" " << c.trap << ": " << db.lastError().toStdString();
    }
}

// The rules of the program's own texts: a settings flag (any number, 0 false), a catalogue's
// flag (whole numbers only), a number column's words. Each takes what its reader took before
// it had a rule; none takes the server's "yes" or "t".
TEST(BooleanText, OwnRulesOfSettingsCatalogueAndNumberWords)
{
    struct OwnCase {
        const char* text;
        int settings, catalogue, word;  // 1 true, 0 false, -1 no boolean
        const char* trap;
    };
    const OwnCase cases[] = {
        {"true", 1, 1, 1, "the words"},
        {" FALSE\t", 0, 0, 0, "any case, blanks around"},
        {"\u00a0True\u00a0", 1, 1, 1, "a no-break space is white space here"},
        {"-1", 1, 1, -1, "the minus one of stored flags"},
        {"0", 0, 0, -1, ""},
        {"2", 1, 1, -1, "any number but 0"},
        {"1.5", 1, -1, -1, "a fraction: a setting's number, no catalogue's"},
        {"0.0", 0, -1, -1, ""},
        {"99999999999999999999", 1, -1, -1, "past 64 bits"},
        {"yes", -1, -1, -1, "the server's words are not these rules'"},
        {"t", -1, -1, -1, ""},
        {"\u662f", -1, -1, 1, "a number column's Chinese yes"},
        {"\u5426", -1, -1, 0, "and no"},
        {"", -1, -1, -1, "empty"},
        {"truee", -1, -1, -1, "past the word"},
    };
    const TBooleanTextRule rules[] = {TBooleanTextRule::SettingsText, TBooleanTextRule::CatalogueFlag,
                                      TBooleanTextRule::NumberFormatWord};
    for (const OwnCase& c : cases) {
        const int expected[] = {c.settings, c.catalogue, c.word};
        for (int r = 0; r < 3; ++r) {
            bool b = false;
            const bool read = ReadBooleanText(QString::fromUtf8(c.text), rules[r], b);
            EXPECT_EQ(read ? int(b) : -1, expected[r]) << "\"" << c.text << "\" rule " << r << " " << c.trap;
        }
    }
}

TEST(BooleanText, TextOfRaisesNamingTheText)
{
    EXPECT_TRUE(BooleanTextOf(u" -1 ", TBooleanTextRule::SettingsText));
    try {
        BooleanTextOf(u"maybe ", TBooleanTextRule::PostgresInput);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'maybe ' is not a valid boolean value"));
    }
}

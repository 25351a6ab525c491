// The destination page's choices, the preview's header and the run log's check, without a
// widget.
#include "engine/wizard/UDestTableChoice.h"
#include "engine/wizard/UPreviewLayout.h"
#include "engine/wizard/URunLogFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DestTableChoice, NamesSchemasAndTheChecksOfThePage)
{
    // Two entries differ only in case, so the lookup below also shows which one wins.
    const QStringList tables = {"customers", "Orders", "orders"};
    EXPECT_EQ(TDestTableChoice::IndexOfName(tables, QStringLiteral("ORDERS")), 1) << "the first, ignoring case";
    EXPECT_EQ(TDestTableChoice::IndexOfName(tables, QStringLiteral("Sheet1")), -1);
    const QStringList schemas = {"public", "s2"};
    EXPECT_EQ(TDestTableChoice::SchemaIndex(schemas, QStringLiteral("S2")), 1);
    // A name that is given but not found falls back to index 0, while an empty name gives -1. The
    // fallback needs an entry to point at: with an empty list the same missing name gives -1 as
    // well.
    EXPECT_EQ(TDestTableChoice::SchemaIndex(schemas, QStringLiteral("gone")), 0) << "a missing schema: the first";
    EXPECT_EQ(TDestTableChoice::SchemaIndex(schemas, QString()), -1) << "an empty one: none";
    EXPECT_EQ(TDestTableChoice::SchemaIndex({}, QStringLiteral("gone")), -1);

    using F = TDestTableChoice::Field;
    const struct {
        const char *table, *loadType, *key;
        F field;
        const char* text;
    } cases[] = {
        {" ", "Update", "", F::Table, "select table name"},
        {"orders", "", "", F::LoadType, "select load type"},
        {"orders", "Update", " ", F::UpdateKey, "select update key"},
        {"orders", "Update", "id", F::None, ""},
        {"orders", "Append", "", F::None, ""},
        {"orders", "Replace", "", F::None, ""},
    };
    // The checks go from table to load type to key, and the first failure is the one reported: the
    // first case lacks both table and key, yet names the table. Blanks count as empty. A key is
    // demanded for "Update"; "Append" and "Replace" pass without one.
    for (const auto& c : cases) {
        const auto p = TDestTableChoice::Problem(QLatin1String(c.table), QLatin1String(c.loadType), QLatin1String(c.key));
        EXPECT_EQ(p.Control, c.field) << c.text;
        EXPECT_EQ(p.Text, QLatin1String(c.text));
    }
}

TEST(DestTableChoice, ANewSourceChoosesItsTableUnlessTheUserChoseOne)
{
    const QStringList tables = {"monthly", "orders", "regions"};
    const struct {
        const char* trap;
        const char* source;
        const char* chosen;
        bool byUser;
        int index;
    } cases[] = {
        {"nothing chosen: the table named like the sheet, any case", "Orders", "", false, 1},
        {"the program's own choice follows the sheet", "Regions", "orders", false, 2},
        {"the user's choice stays", "Orders", "monthly", true, -1},
        {"also when no table is named like the sheet", "Sheet1", "monthly", true, -1},
        {"a user's choice the schema lacks is none", "Orders", "gone", true, 1},
        {"no table named like the sheet: the choice stays", "Sheet1", "orders", false, -1},
    };
    // An index says which table to select, and -1 says to leave the present choice alone, not that
    // nothing is chosen. A user's choice holds only while the list still has it: "monthly" blocks
    // the switch to "orders", "gone" does not. The program's own choice gives way as soon as a
    // table matches the source, as "orders" does to "Regions".
    for (const auto& c : cases)
        EXPECT_EQ(TDestTableChoice::TableForSource(tables, QLatin1String(c.source), QLatin1String(c.chosen), c.byUser), c.index)
            << c.trap;
}

TEST(PreviewLayout, HeaderFollowsTheFieldsAndTheSelection)
{
    const struct {
        const char* trap;
        int columns;
        QStringList fields, selection;
        QStringList header;
    } cases[] = {
        {"as many fields as columns: in order", 3, {"a", "b", "c"}, {"0", "1", "2"}, {"a", "b", "c"}},
        {"fewer fields: by place in the selection", 3, {"a", "c"}, {"0", "2"}, {"a", "", "c"}},
        {"a selection in another order", 3, {"c", "a"}, {"2", "0"}, {"a", "", "c"}},
        {"no fields: no header", 3, {}, {"0"}, {}},
        {"no columns: no header", 0, {"a"}, {}, {}},
    };
    // With as many fields as columns the names are taken in order. Otherwise the n-th field
    // belongs to the column whose number is the n-th selection entry: fields "c", "a" with
    // selection "2", "0" put "c" in column 2 and "a" in column 0, and column 1 gets an empty name.
    // The selection holds column numbers as text, counted from 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        EXPECT_EQ(PreviewLayout::Header(c.columns, c.fields, c.selection), c.header);
    }
    // A column is hidden when its number is not in the selection: 1 is absent from "0", "2", and 2
    // is present.
    EXPECT_TRUE(PreviewLayout::Hidden(1, {"0", "2"}));
    EXPECT_FALSE(PreviewLayout::Hidden(2, {"0", "2"}));
    EXPECT_TRUE(PreviewLayout::Hidden(0, {})) << "an empty selection hides every column";
    EXPECT_EQ(PreviewLayout::FittedWidth(64, 30), 64) << "never narrower";
    EXPECT_EQ(PreviewLayout::FittedWidth(64, 120), 120);
    EXPECT_EQ(PreviewLayout::FittedWidth(64, 540), 200) << "never wider than 200";
    // The limit also holds for the present width: 260 is already wider than the 30 needed, yet
    // comes back as 200. The larger of the two widths is taken first, then cut.
    EXPECT_EQ(PreviewLayout::FittedWidth(260, 30), 200);
}

TEST(RunLogFile, ANewFileIsCreatedAnExistingOneKeptAnUnwritableOneNamed)
{
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.log"));
    {
        // The inner block ends the life of f, which closes the file and flushes the line before
        // the check looks at it.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier run\r\n");
    }
    // No name at all is accepted here, unlike the data file's check, where an empty name is a
    // problem.
    EXPECT_EQ(RunLogFileProblem(QString()), QString());
    EXPECT_EQ(RunLogFileProblem(existing), QString());
    // Read back after the check, so a check that truncated the log or appended to it would show
    // here.
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("earlier run\r\n")) << "an existing log is kept as it is";

    const QString fresh = dir.filePath(QStringLiteral("new.log"));
    EXPECT_EQ(RunLogFileProblem(fresh), QString());
    EXPECT_TRUE(QFile::exists(fresh));

    // Two folder levels are missing, so the file cannot be created, and the check must not make
    // the folders to get there.
    const QString nowhere = dir.filePath(QStringLiteral("missing/folder/run.log"));
    const QString problem = RunLogFileProblem(nowhere);
    // The system's reason stands between the two fixed parts and may differ by platform, so only
    // the start and the end are compared.
    EXPECT_TRUE(problem.startsWith(QStringLiteral("Can not create log file \"") + nowhere + QStringLiteral("\": "))) << problem.toStdString();
    EXPECT_TRUE(problem.endsWith(QStringLiteral(", please select another file."))) << problem.toStdString();

    // A link, also one leading nowhere (whose target the check once created): named, nothing made.
    for (const QString& target : {existing, dir.filePath(QStringLiteral("gone.log"))}) {
        const QString link = dir.filePath(QStringLiteral("linked.log"));
        // Both rounds use the same link name, and QFile::link does not replace an existing file,
        // so the second round would fail without this. Removing a link leaves its target in place;
        // in the first round there is nothing to remove, and the result is ignored.
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(target, link));
        // Both paths go into one arg call, which fills the two places in a single pass, so a
        // percent sign and digit within the first path is not taken for a place.
        EXPECT_EQ(RunLogFileProblem(link), QStringLiteral("Log file \"%1\" is a symbolic link to \"%2\": the run writes no "
                                                          "log through a link, please select another file.")
                                               .arg(link, target));
    }
    // Opening a link that leads nowhere for writing would create its target, so the file's absence
    // shows that the link was recognised before any attempt to open it.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("gone.log"))));
}

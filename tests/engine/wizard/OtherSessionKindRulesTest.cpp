// The decisions of the pages of a file destination and of a generic source page, without a
// widget: the data file's check, its name by type, and the data grid's layout.
#include "engine/wizard/UDestFileCheck.h"
#include "engine/wizard/UFileTypeNames.h"
#include "engine/wizard/USourceDataGrid.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DestFileCheck, AnEmptyNameOrAFileThatCannotBeCreatedKeepsThePage)
{
    // The folder and what is in it go when the test ends, including the file that the check itself
    // creates.
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("old.txt"));
    QFile f(existing);
    // Written and closed before the check runs, so the four bytes are on disk for the comparison
    // at the end.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("kept") == 4);
    f.close();
    const QString fresh = dir.filePath(QStringLiteral("new.txt"));
    // The folder "missing" is never made, so the name is well formed and creating the file is what
    // fails.
    const QString nowhere = dir.filePath(QStringLiteral("missing/out.txt"));
    const struct {
        QString name;
        QString problemStart;  // '' : accepted
        const char* trap;
    } cases[] = {
        {QString(), QStringLiteral("Please input data file name."), "no name"},
        {QStringLiteral("   "), QStringLiteral("Please input data file name."), "blanks are no name"},
        {existing, QString(), "an existing file is accepted as it is"},
        {fresh, QString(), "a new file in a folder that exists is created"},
        {nowhere, QStringLiteral("Can not create data file \"") + nowhere + QStringLiteral("\" : "),
         "a folder that does not exist"},
        {dir.path(), QStringLiteral("Can not create data file \"") + dir.path() + QStringLiteral("\" : "),
         "a folder is no data file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString problem = DestFileProblem(c.name);
        // The expected text selects the comparison. An empty one means accepted, so the answer
        // must be empty too. One ending in " : " is followed by a reason whose wording is left
        // open, so the start is compared and something must come after it. Other texts must match
        // whole.
        if (c.problemStart.isEmpty())
            EXPECT_EQ(problem, QString());
        else if (c.problemStart.endsWith(QLatin1String(" : ")))
            EXPECT_TRUE(problem.startsWith(c.problemStart) && problem.size() > c.problemStart.size())
                << problem.toStdString();
        else
            EXPECT_EQ(problem, c.problemStart);
    }
    // The test only built this name, so the file can exist here only because the check made it.
    EXPECT_TRUE(QFile::exists(fresh));
    // Opening a file for plain writing empties it, so a check that tried an existing file that way
    // would lose these bytes.
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept")) << "an existing file is not probed";
}

TEST(FileTypeNames, TheFileTakesTheExtensionOfItsType)
{
    const struct {
        const char* current;
        const char* type;
        const char* file;
        const char* trap;
    } cases[] = {
        {"/w/out.csv", "Xls (Excel)", "/w/out.xls", "the type's extension, not its text"},
        {"/w/out.tar.gz", "Txt", "/w/out.tar.txt", "the last extension"},
        {"/w/out", "Txt", "/w/out", "a name without an extension keeps it"},
        {"", "Txt", "", "no name"},
        {"/w/v1.2/out", "Txt", "/w/v1.2/out", "a point in a folder's name is no extension"},
        {"/w/.hidden", "Csv", "/w/.hidden", "a name that begins with a point"},
        {"out.CSV", "XLSX (Excel 2007)", "out.xlsx", "no folder"},
    };
    // Only what follows the last point of the file's own name is replaced: "out.tar.gz" loses "gz"
    // and keeps "tar". The new extension is the type's first word in lower case, so "XLSX (Excel
    // 2007)" gives "xlsx".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        EXPECT_EQ(FileNameOfType(QLatin1String(c.current), QLatin1String(c.type)), QLatin1String(c.file));
    }
    EXPECT_EQ(FileBaseName(QStringLiteral("query"), QString(), QStringLiteral("/home/u/Documents"), QString()),
              QStringLiteral("/home/u/Documents/query"))
        << "no extension yet: no bare point";
}

TEST(SourceDataGrid, ColumnsRowsAndWidthsOfTheSample)
{
    // Forty characters at 8 points each would take 320, well past the limit of 200.
    const QString longText(40, u'x');
    const struct {
        QStringList names;
        QList<QStringList> rows;
        int columns, rows_;
        QList<int> widths;  // 8 points per character, the grid's own 64
        const char* trap;
    } cases[] = {
        {{}, {}, 2, 2, {}, "an empty source: one empty cell beside the numbers"},
        {{"id", "name"}, {}, 3, 2, {16, 32}, "names without rows: one empty row"},
        {{"id", ""}, {{"1", "Ann"}, {"22", "Bo"}}, 3, 3, {16, 64}, "a column without a name keeps the grid's width"},
        {{"id", "note"}, {{"1", longText}}, 3, 2, {16, 200}, "a long value on the last row is cut to 200 as well"},
        {{longText}, {}, 2, 2, {200}, "so is a long name"},
        {{"a", "b"}, {{"12345"}, {"1", "123", "extra"}}, 3, 3, {40, 24}, "short and long rows: the cells there are"},
        {{"a"}, {{"xy"}, {"wxyz"}, {"z"}}, 2, 4, {32}, "never narrower again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        // Columns are the names plus one for the row numbers, rows are the data rows plus one, and
        // neither falls below two. Widths has one entry per name, taken from the longest of the
        // name and its values: "wxyz" gives 4 * 8 = 32, and the later "z" leaves it so. The
        // nameless column stays at 64, though "Ann" would need only 24. The surplus cell "extra"
        // adds neither a column nor a width.
        const TSourceDataGridLayout layout = LayoutSourceDataGrid(c.names, c.rows, 8, 64);
        EXPECT_EQ(layout.Columns, c.columns);
        EXPECT_EQ(layout.Rows, c.rows_);
        EXPECT_EQ(layout.Widths, c.widths);
    }
}

// The workbook view over real .xlsx files: sheet list, header texts, display texts, the read
// error with its reason, and the parse cache.
#include "engine/excelsource/UDirectExcelReader.h"
#include "engine/excelsource/UNativeExcelObject.h"
#include "platform/Exceptions.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/time.h>

namespace {
QString Fixture(const char* name)
{
    return testenv::dataFile(QStringLiteral("engine/") + QString::fromLatin1(name));
}
}  // namespace

TEST(NativeExcelObject, ListsNonEmptySheetsWithRowsFromRowOne)
{
    TNativeExcelObject excel;
    excel.Load(Fixture("sheets.xlsx"));
    EXPECT_EQ(excel.SheetNames(), QStringList({"Data", "Low"}));
    EXPECT_EQ(excel.ListedRowCount(0), 4);
    // A used range that starts at row 3 still counts from row 1; row 1 texts are empty.
    EXPECT_EQ(excel.ListedRowCount(1), 4);
    EXPECT_EQ(excel.ListedHeader(1), QStringList({"", "", ""}));
    EXPECT_EQ(excel.TotalRows(), 8);
    excel.SetCurrentSheet(0);
    EXPECT_EQ(excel.CurrentHeader(), QStringList({"CustomerId", "Name", "Amount", "Day"}));
    EXPECT_TRUE(excel.HasHeaderGuess());
    EXPECT_EQ(excel.CellDisplayText(2, 4), QStringLiteral("2024-01-01"));
    EXPECT_EQ(excel.CellDisplayText(3, 3), QStringLiteral("3"));
    excel.SetCurrentSheet(1);
    EXPECT_FALSE(excel.HasHeaderGuess());
    EXPECT_EQ(excel.CellDisplayText(3, 2), QStringLiteral("x"));
}

TEST(NativeExcelObject, ReadErrorKeepsTheReason)
{
    TNativeExcelObject excel;
    const QString file = Fixture("broken.xlsx");
    try {
        excel.Load(file);
        FAIL() << "no error";
    } catch (const Exception& e) {
        const QString head = QStringLiteral("Can not read file \"") + file + QStringLiteral("\" as Excel file.");
        EXPECT_TRUE(e.message().startsWith(head + QStringLiteral("\r\n"))) << e.message().toStdString();
        EXPECT_GT(e.message().size(), head.size() + 2);
    }
}

TEST(NativeExcelObject, UnchangedWorkbookIsParsedOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(QFile::copy(Fixture("sheets.xlsx"), file));
    TNativeExcelObject excel;
    for (int i = 0; i < 3; ++i)
        excel.Load(file);
    EXPECT_EQ(excel.ParseCount(), 1);
    // A new modification time (same size) is a new workbook.
    struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(QFile::encodeName(file).constData(), times), 0);
    excel.Load(file);
    EXPECT_EQ(excel.ParseCount(), 2);
    // Another content under the same name.
    QFile::remove(file);
    ASSERT_TRUE(QFile::copy(Fixture("items.xlsx"), file));
    excel.Load(file);
    EXPECT_EQ(excel.ParseCount(), 3);
    EXPECT_EQ(excel.SheetNames(), QStringList({"Items"}));
}

// A workbook read ahead is taken by the next load of that very file; a changed file, another
// file or a failed read leave the load to read the file itself, with its own errors.
TEST(NativeExcelObject, PrefetchedWorkbookIsTakenOnlyWhenItIsThatFileUnchanged)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("book.xlsx"));
    const QString other = dir.filePath(QStringLiteral("other.xlsx"));
    ASSERT_TRUE(QFile::copy(Fixture("sheets.xlsx"), file));
    ASSERT_TRUE(QFile::copy(Fixture("items.xlsx"), other));

    TNativeExcelObject::Prefetch(file);
    TNativeExcelObject first;
    first.Load(other);  // not the workbook read ahead
    EXPECT_FALSE(first.LastParsePrefetched());
    EXPECT_EQ(first.SheetNames(), QStringList({"Items"}));
    TNativeExcelObject excel;
    excel.Load(file);
    EXPECT_TRUE(excel.LastParsePrefetched());
    EXPECT_EQ(excel.SheetNames(), QStringList({"Data", "Low"}));
    excel.SetCurrentSheet(0);
    EXPECT_EQ(excel.CellDisplayText(2, 4), QStringLiteral("2024-01-01"));
    excel.Load(file);  // the cache, not a second take
    EXPECT_EQ(excel.ParseCount(), 1);

    // Changed after its reading began: read again.
    TNativeExcelObject::Prefetch(file);
    struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimes(QFile::encodeName(file).constData(), times), 0);
    TNativeExcelObject changed;
    changed.Load(file);
    EXPECT_FALSE(changed.LastParsePrefetched());
    EXPECT_EQ(changed.SheetNames(), QStringList({"Data", "Low"}));

    // A workbook that cannot be read: the load's own error.
    const QString broken = Fixture("broken.xlsx");
    QString plain, ahead;
    try {
        TNativeExcelObject().Load(broken);
    } catch (const Exception& e) {
        plain = e.message();
    }
    TNativeExcelObject::Prefetch(broken);
    try {
        TNativeExcelObject().Load(broken);
    } catch (const Exception& e) {
        ahead = e.message();
    }
    EXPECT_FALSE(plain.isEmpty());
    EXPECT_EQ(ahead, plain);
}

TEST(DirectExcelReader, ReadsDisplayTextsOfAWorkbook)
{
    TDirectExcelReader reader;
    reader.SetFileName(Fixture("items.xlsx"));
    reader.SetHeader(true);
    reader.Open();
    EXPECT_EQ(reader.GetTotalRows(), 5);
    EXPECT_EQ(reader.GetColumnName(3), QStringLiteral("day"));
    reader.GotoIndex(1);
    QStringList rows;
    while (reader.HasNext()) {
        rows << reader.GetValue(0) + QLatin1Char('|') + reader.GetValue(2) + QLatin1Char('|') + reader.GetValue(3);
        reader.Next();
    }
    EXPECT_EQ(rows.size(), 5);
    EXPECT_EQ(rows[1], QStringLiteral("2|2.25|2024-02-02"));
}

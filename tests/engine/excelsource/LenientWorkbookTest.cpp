// Workbooks that other readers open though their writers bent the format: the import reads
// the rows the reader shows, and build/tools/xlsdump prints the same rows.
#include "engine/excelsource/UExcelReader.h"
#include "engine/excelsource/UNativeExcelObject.h"
#include "platform/Exceptions.h"
#include "support/LenientXlsx.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The rows of one sheet as build/tools/xlsdump --sheet prints them (cells without escapes).
std::vector<QStringList> dumpedRows(const QString& file, int sheet)
{
    QProcess p;
    p.start(QStringLiteral(XLSDUMP_BINARY), {QStringLiteral("--sheet"), QString::number(sheet), file});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<QStringList> rows;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts))
        rows.push_back(line.split(u'\t'));
    return rows;
}

// The rows the import reads from the sheet named, or the message that refuses it.
std::vector<QStringList> importedRows(const QString& file, const QString& sheet, QString& refusal)
{
    std::vector<QStringList> rows;
    TExcelReader reader(new TNativeExcelObject);
    reader.SetFileName(file);
    reader.SetSheetName(sheet);
    try {
        reader.Open();
        reader.GotoIndex(1);
        while (reader.HasNext()) {
            rows.emplace_back();
            for (int c = 0; c < reader.GetColumnCount(); ++c)
                rows.back() << reader.GetValue(c);
            reader.Next();
        }
    } catch (const Exception& e) {
        refusal = e.message();
    }
    return rows;
}

}  // namespace

TEST(LenientWorkbook, ImportAndXlsdumpReadTheRowsTheReaderShows)
{
    ScopedTestHome home;
    QTemporaryDir dir;
    int n = 0;
    for (const lenientxlsx::Case& c : lenientxlsx::Cases()) {
        const QString file = testenv::writeFile(dir, QStringLiteral("case%1.xlsx").arg(++n), c.zip);
        for (size_t i = 0; i < c.sheets.size(); ++i) {
            const lenientxlsx::Sheet& sheet = c.sheets[i];
            QString refusal;
            const std::vector<QStringList> imported = importedRows(file, sheet.name, refusal);
            const std::string rows = lenientxlsx::RowsText(sheet.rows);
            EXPECT_EQ(lenientxlsx::RowsText(imported), rows) << c.trap << ", sheet " << sheet.name.toStdString();
            EXPECT_EQ(lenientxlsx::RowsText(dumpedRows(file, int(i))), rows) << c.trap << ", sheet " << sheet.name.toStdString();
            // A sheet that holds nothing is refused by name, naming the file.
            const QString expected =
                sheet.rows.empty() ? QStringLiteral("Sheet \"%1\" of %2 holds no rows").arg(sheet.name, file) : QString();
            EXPECT_EQ(refusal.toStdString(), expected.toStdString()) << c.trap;
        }
    }
}

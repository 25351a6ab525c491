// A workbook view that takes its workbook while the read goes on (.xlsx and .xls): the rows it
// shows are the whole read's, Settle tells a sheet that was not what it declared (ESourceReadAgain) and a
// workbook damaged at its end (the plain load's error), and a read given up stops.
#include "dataaccess/io/UDataReader.h"
#include "engine/excelsource/UDirectExcelReader.h"
#include "engine/excelsource/UNativeExcelObject.h"
#include "spreadsheet/model/UXLSReadProgress.h"
#include "platform/Exceptions.h"
#include "support/TallWorkbook.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct RowsBeforeEndOn {
    RowsBeforeEndOn() { TNativeExcelObject::SetRowsBeforeEnd(true); }
    ~RowsBeforeEndOn() { TNativeExcelObject::SetRowsBeforeEnd(false); }
};

using testenv::writeFile;

// Every listed cell of the first listed sheet as kind and displayed text, until a cell fails.
QStringList cells(TNativeExcelObject& excel, bool& failed)
{
    QStringList out;
    failed = false;
    excel.SetCurrentSheet(0);
    const int columns = int(excel.CurrentHeader().size());
    try {
        for (int r = 1; r <= excel.CurrentRowCount(); ++r)
            for (int c = 1; c <= columns; ++c) {
                TCellValue v;
                excel.CellTypedValue(r, c, v);
                out.append(QString::number(int(v.Kind)) + u':' + excel.CellDisplayText(r, c));
            }
    } catch (const std::exception&) {
        failed = true;
    }
    return out;
}

QString plainLoadError(const QString& file)
{
    TNativeExcelObject plain;
    try {
        plain.Load(file);
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

enum class Outcome { Same, ReadAgain, ReadFails, Whole };

struct Case {
    const char* trap;
    tallbook::Spec spec;
    Outcome outcome;
};

}  // namespace

TEST(RowsBeforeEnd, SettleTellsWhetherTheRowsShownWereTheWholeReads)
{
    ScopedTestHome home;
    QTemporaryDir dir;
    const Case cases[] = {
        {"the declared range is the sheet's: rows shown are final", {}, Outcome::Same},
        {"texts in the number column are the whole read's texts", {.textIds = {1, 30000, 60000}}, Outcome::Same},
        {"fewer rows declared than written", {.dimension = "A1:C100"}, Outcome::ReadAgain},
        {"more rows declared than written", {.dimension = "A1:C70001"}, Outcome::ReadAgain},
        {"more columns declared than written", {.dimension = "A1:E60001"}, Outcome::ReadAgain},
        {"a single cell declared (writers that never count)", {.dimension = "A1"}, Outcome::ReadAgain},
        {"a row written after later rows changes a row already shown", {.lateRow = 50}, Outcome::ReadAgain},
        {"the sheet's entry fails its CRC at its end", {.crcFails = true}, Outcome::ReadFails},
        {"no declared range: the whole read is waited for", {.dimension = "-"}, Outcome::Whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString file = writeFile(dir, QStringLiteral("tall.xlsx"), tallbook::build(c.spec));
        const QString plainError = plainLoadError(file);
        QStringList plainCells;
        bool plainFailed = false;
        if (plainError.isEmpty()) {
            TNativeExcelObject plain;
            plain.Load(file);
            plainCells = cells(plain, plainFailed);
        }

        RowsBeforeEndOn on;
        TNativeExcelObject excel;
        excel.Load(file);
        if (c.outcome == Outcome::Whole) {
            EXPECT_FALSE(excel.Unsettled());
            continue;
        }
        ASSERT_TRUE(excel.Unsettled()) << "the read ended before the first rows were looked at";
        bool failed = false;
        const QStringList shown = cells(excel, failed);
        switch (c.outcome) {
        case Outcome::Same:
            EXPECT_NO_THROW(excel.Settle());
            EXPECT_FALSE(failed);
            EXPECT_EQ(shown, plainCells);
            break;
        case Outcome::ReadAgain: {
            EXPECT_THROW(excel.Settle(), ESourceReadAgain);
            EXPECT_FALSE(excel.Unsettled());
            // A new load lists the whole read as a plain load does.
            excel.Load(file);
            bool again = false;
            EXPECT_EQ(cells(excel, again), plainCells);
            break;
        }
        case Outcome::ReadFails:
            ASSERT_FALSE(plainError.isEmpty());
            try {
                excel.Settle();
                ADD_FAILURE() << "settled a damaged workbook";
            } catch (const ESourceReadAgain&) {
                ADD_FAILURE() << "a damaged workbook is no sheet of another size";
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), plainError);
            }
            break;
        case Outcome::Whole:
            break;
        }
    }
}

// A read given up (a stopped run) ends at its next row; the next load reads the file afresh.
TEST(RowsBeforeEnd, ADroppedReadStopsAndTheNextLoadReadsAgain)
{
    ScopedTestHome home;
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("tall.xlsx"), tallbook::build({.rows = 200000}));
    RowsBeforeEndOn on;
    TNativeExcelObject excel;
    excel.Load(file);
    ASSERT_TRUE(excel.Unsettled());
    excel.DropUnsettled();
    EXPECT_FALSE(excel.Unsettled());
    EXPECT_EQ(excel.ParseCount(), 1);
    excel.Load(file);
    EXPECT_EQ(excel.ParseCount(), 2);
    excel.Settle();
    EXPECT_EQ(excel.ListedRowCount(0), 200001);
    excel.SetCurrentSheet(0);
    EXPECT_EQ(excel.CellDisplayText(200001, 1), QStringLiteral("200000"));
}

// The .xls road tells its progress too: a sheet's DIMENSIONS is its claim, a cell of a later
// row settles the rows before it; a record broken at the end fails the settle as a plain load.
TEST(RowsBeforeEnd, XlsWorkbooksAreTakenAsTheyAreRead)
{
    ScopedTestHome home;
    QTemporaryDir dir;
    struct XlsCase {
        const char* trap;
        unsigned declaredRows;  // the DIMENSIONS row limit
        bool brokenAtEnd;       // a record whose body runs past the stream
        Outcome outcome;
    };
    const int rows = 60000;
    const XlsCase cases[] = {
        {"the declared rows are the sheet's", rows + 1, false, Outcome::Same},
        {"fewer rows declared than written", 100, false, Outcome::ReadAgain},
        {"a record broken after the last row", rows + 1, true, Outcome::ReadFails},
    };
    for (const XlsCase& c : cases) {
        SCOPED_TRACE(c.trap);
        testbiff::Stream s;
        s.dimensions(0, c.declaredRows, 0, 3);
        s.label(0, 0, QStringLiteral("id")).label(0, 1, QStringLiteral("name")).label(0, 2, QStringLiteral("qty"));
        for (int r = 1; r <= rows; ++r)
            s.number(unsigned(r), 0, r).label(unsigned(r), 1, QStringLiteral("name %1").arg(r % 997)).number(unsigned(r), 2, r % 250 + 0.5);
        if (c.brokenAtEnd)
            s.raw(QByteArray::fromHex("0302ff00"));  // a NUMBER record claiming more than is left
        const QByteArray workbook = testbiff::Workbook({{QStringLiteral("Data"), s.bytes}});
        const QString file = writeFile(dir, QStringLiteral("tall.xls"), testcfb::BuildFile({{QStringLiteral("Workbook"), workbook}}));
        const QString plainError = plainLoadError(file);
        QStringList plainCells;
        if (plainError.isEmpty()) {
            TNativeExcelObject plain;
            plain.Load(file);
            bool failed = false;
            plainCells = cells(plain, failed);
        }
        RowsBeforeEndOn on;
        TNativeExcelObject excel;
        excel.Load(file);
        ASSERT_TRUE(excel.Unsettled()) << "the read ended before the first rows were looked at";
        bool failed = false;
        const QStringList shown = cells(excel, failed);
        if (c.outcome == Outcome::Same) {
            EXPECT_NO_THROW(excel.Settle());
            EXPECT_EQ(shown, plainCells);
        } else if (c.outcome == Outcome::ReadAgain) {
            EXPECT_THROW(excel.Settle(), ESourceReadAgain);
            excel.Load(file);
            EXPECT_EQ(cells(excel, failed), plainCells);
        } else {
            ASSERT_FALSE(plainError.isEmpty());
            try {
                excel.Settle();
                ADD_FAILURE() << "settled a damaged workbook";
            } catch (const ESourceUnreadable& e) {
                EXPECT_EQ(e.message(), plainError);
            }
        }
    }
}

// A reader that goes through the rows once gives back the rows it has left and those outside
// its range: the workbook, read while its rows are looked at, holds a window of the sheet, not
// the sheet, and every row read is the plain read's. A row given back is not shown again (it
// raises), and the next load reads the file anew.
TEST(RowsBeforeEnd, RowsReadOnceAreGivenBackAsTheyAreLeft)
{
    ScopedTestHome home;
    QTemporaryDir dir;
    const struct {
        const char* trap;
        tallbook::Spec spec;
        int first, last;  // the data rows read once (last -1: to the end)
    } cases[] = {
        {"every row of a tall .xlsx, once held whole", {.rows = 200000}, 1, -1},
        {"ten rows far down (SkipRows, LoadRows): the rows before and after are not kept", {.rows = 200000}, 150001, 150010},
        {"every row of a tall .xls, read by blocks of rows", {.rows = 60000, .xls = true}, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString file =
            writeFile(dir, c.spec.xls ? QStringLiteral("tall.xls") : QStringLiteral("tall.xlsx"), tallbook::build(c.spec));
        const int last = c.last < 0 ? c.spec.rows : c.last;
        auto open = [&](TExcelReader& reader) {
            reader.SetFileName(file);
            reader.SetSheetName(QStringLiteral("Data"));
            reader.SetHeader(true);
            reader.Open();
        };
        auto rows = [&](TExcelReader& reader) {
            QStringList texts;
            reader.GotoIndex(c.first);
            for (; reader.HasNext() && reader.GetIndex() <= last; reader.Next())
                for (int col = 0; col < 3; ++col)
                    texts.append(reader.GetValue(col));
            return texts;
        };
        TDirectExcelReader plain;
        open(plain);
        const QStringList expected = rows(plain);
        ASSERT_EQ(expected.size(), 3 * (last - c.first + 1));

        RowsBeforeEndOn on;
        TDirectExcelReader reader;
        open(reader);
        auto* excel = static_cast<TNativeExcelObject*>(reader.Excel());
        ASSERT_TRUE(reader.InputUnsettled()) << "the read ended before the first rows were looked at";
        reader.ReadRowsOnce(c.first, c.last);
        EXPECT_EQ(rows(reader), expected);
        reader.ReadRowsOnce(reader.GetIndex(), reader.GetIndex());
        EXPECT_NO_THROW(reader.SettleInput());
        EXPECT_LE(excel->PeakRowsHeld(), TXLSReadProgress::ReadAhead + 4096);
        reader.GotoIndex(c.first);
        EXPECT_THROW(reader.GetValue(0), Exception);  // gone: never shown as empty cells
        // A new load reads the file again and shows every row.
        const int parsed = excel->ParseCount();
        reader.Open();
        EXPECT_EQ(excel->ParseCount(), parsed + 1);
        EXPECT_EQ(rows(reader), expected);
    }
}

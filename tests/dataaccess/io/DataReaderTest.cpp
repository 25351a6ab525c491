/*
 * Checks readers that wrap another reader, one showing a window of its rows and one a selection of
 * its columns, and the descriptions that readers and writers give of themselves. A reader over
 * rows in memory feeds the wrapper, and a loop shaped like the engine's reads the wrapper to its
 * end. Every cell's text carries its own row and column, so a wrong offset shows in the value. The
 * row window moves the inner reader itself, so the two share one position and the inner reader has
 * to outlive its wrapper.
 */
#include "dataaccess/io/UDataWriter.h"
#include "dataaccess/io/UPartColumnDataReaderAdapter.h"
#include "dataaccess/io/UPartRowDataReader.h"
#include "platform/Exceptions.h"
#include "support/MemoryDataReader.h"

#include <gtest/gtest.h>

namespace {

// Rows count from 1, as the readers' index does, and columns from 0, so row 5, column 0 holds
// "r5c0".
TMemoryDataReader numbered(int rows, int columns = 3)
{
    QStringList names;
    for (int c = 0; c < columns; ++c)
        names << QStringLiteral("c%1").arg(c);
    QList<QStringList> data;
    for (int r = 1; r <= rows; ++r) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << QStringLiteral("r%1c%2").arg(r).arg(c);
        data << row;
    }
    return TMemoryDataReader(names, data);
}

// The engine's loop: GotoIndex(1), read while HasNext and not past the total.
QStringList drain(TDataReader& reader, int column)
{
    QStringList out;
    reader.Open();
    const int total = reader.GetTotalRows();
    reader.GotoIndex(1);
    while (reader.HasNext()) {
        // A total of -1 sets no bound here, which leaves HasNext alone to end the loop.
        if (total != -1 && reader.GetIndex() > total)
            break;
        out << reader.FilteredValue(column);
        reader.Next();
    }
    reader.Close();
    return out;
}

}  // namespace

TEST(PartRowDataReader, WindowsOverTheInnerRows)
{
    // The expected total is the smaller of count and innerRows - first + 1: 8 rows from row 5
    // leave 8 - 5 + 1 = 4, and 3 rows from row 5 give 3 - 5 + 1 = -1.
    struct Case {
        int innerRows, first, count, total;
        QString firstValue;
        int rowsRead;
    } cases[] = {
        {100, 5, 10, 10, QStringLiteral("r5c0"), 10},
        {8, 5, 10, 4, QStringLiteral("r5c0"), 4},
        {8, 1, 100, 8, QStringLiteral("r1c0"), 8},
        {3, 5, 10, -1, QString(), 0},  // skipped past the end: negative total, nothing read
    };
    for (const Case& c : cases) {
        auto inner = numbered(c.innerRows);
        TPartRowDataReader window(&inner, c.first, c.count);
        // Asked before drain opens the window, so the total must be available on a closed reader.
        EXPECT_EQ(window.GetTotalRows(), c.total) << c.innerRows << "/" << c.first;
        const QStringList got = drain(window, 0);
        EXPECT_EQ(got.size(), c.rowsRead);
        if (!got.isEmpty())
            EXPECT_EQ(got.first(), c.firstValue);
    }
    auto inner = numbered(100);
    TPartRowDataReader window(&inner, 5, 10);
    // Only the inner reader is opened; going to row 1 of the window must then put the inner one on
    // row 5.
    inner.Open();
    window.GotoIndex(1);
    EXPECT_EQ(inner.GetIndex(), 5);
    EXPECT_EQ(window.GetIndex(), 1);
    // The position is the inner reader's (for a workbook: the sheet and its row), not the
    // window's own row number.
    EXPECT_EQ(window.GetPositionText(), QStringLiteral(" Row 5"));
}

TEST(PartRowDataReader, SourceWithoutTotalStillStopsAfterCount)
{
    auto inner = numbered(50);
    // The source now hides its 50 rows, so the window has to count for itself: 7 rows from row 3
    // end at row 9.
    inner.ReportedTotal = -1;
    TPartRowDataReader window(&inner, 3, 7);
    EXPECT_EQ(window.GetTotalRows(), -1);
    const QStringList got = drain(window, 1);
    ASSERT_EQ(got.size(), 7);
    EXPECT_EQ(got.first(), QStringLiteral("r3c1"));
    EXPECT_EQ(got.last(), QStringLiteral("r9c1"));
}

TEST(PartColumnDataReader, SelectionReordersColumnsAndBadEntriesRaise)
{
    auto inner = numbered(2);
    // Entries are zero-based column numbers of the inner reader, held as text; their order is the
    // order of the new columns.
    QStringList selection{QStringLiteral("2"), QStringLiteral("0")};
    TPartColumnDataReaderAdapter adapter;
    TPartColumnDataReader* reader = adapter.GetReader(&inner, &selection);
    EXPECT_EQ(reader->GetColumnCount(), 2);
    EXPECT_EQ(reader->GetColumnName(0), QStringLiteral("c2"));
    EXPECT_EQ(reader->GetColumnName(1), QStringLiteral("c0"));
    EXPECT_EQ(drain(*reader, 1), (QStringList{QStringLiteral("r1c0"), QStringLiteral("r2c0")}));
    // The reader already exists when the list changes, so it must look the entry up in the
    // caller's list on each call, not in a copy.
    selection[1] = QStringLiteral("x");
    EXPECT_THROW(reader->GetColumnName(1), EConvertError);
    // A second reader replaces the first; the inner reader is untouched.
    TPartColumnDataReader* again = adapter.GetReader(&inner, &selection);
    // The adapter keeps just the latest reader, so the pointer from the first call should not be
    // used from here on.
    EXPECT_EQ(adapter.Reader.get(), again);
    EXPECT_EQ(inner.GetColumnCount(), 3);
}

TEST(FilterDataReader, DescriptionsNameEveryLayer)
{
    auto inner = numbered(1);
    TPartRowDataReader window(&inner, 1, 1);
    EXPECT_EQ(inner.GetDescription(), QStringList({"DataReader class TMemoryDataReader", " Desc: From Memory: test"}));
    // The outermost layer comes first, and the inner reader's lines follow one space further in.
    EXPECT_EQ(window.GetDescription(),
              QStringList({"FilterDataReader class TPartRowDataReader", " DataReader class TMemoryDataReader", " Desc: From Memory: test"}));
}

TEST(DataWriter, DescriptionAndColumnCount)
{
    class Writer : public TDataWriter {
        MORVANE_OBJECT(TTestWriter)
    public:
        QStringList names;
        QStringList* GetFieldNames() override { return &names; }
        QString GetDesc() override { return QStringLiteral("To Table: t"); }
    } w;
    // The count follows the list behind GetFieldNames at each call: 0 while it is empty, 1 after a
    // name is added.
    EXPECT_EQ(w.GetColumnCount(), 0);
    w.names << QStringLiteral("a");
    EXPECT_EQ(w.GetColumnCount(), 1);
    EXPECT_EQ(w.GetDescription(), QStringList({"DataWriter class TTestWriter", " Desc: To Table: t"}));
}

// What a cell holds beside its displayed text: the number-or-date decision by the format
// section that renders the value, and the facade's typed value of every kind of cell, whose
// text rendered later equals the displayed text.
#include "spreadsheet/model/UCellFmtText.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "support/TestWorkbook.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(CellValueKind, TheSectionThatRendersTheValueDecides)
{
    // The trap text says what each row guards against and is printed when that row fails. Several
    // rows differ only in the value: under [<1]hh:mm;0.00 the value 0.5 meets the condition and is
    // a time, while 5 falls to the second section and is a number. The kind therefore cannot be
    // decided from the format alone. The serial 2958466 is one day past the last date, 9999-12-31,
    // and 1.5 under [h]:mm stands for 36 hours, more than a time of day can hold.
    struct Case {
        const char* format;
        int id;
        double value;
        TCellKind kind;
        const char* trap;
    } cases[] = {
        {"", 0, 45000.5, TCellKind::Number, "General shows a number"},
        {"0.00", 164, 45000.5, TCellKind::Number, "a fixed format"},
        {"0.0%", 165, 0.5, TCellKind::Number, "percent"},
        {"yyyy-mm-dd", 166, 45000.5, TCellKind::DateTime, "a date format"},
        {"hh:mm", 167, 0.75, TCellKind::DateTime, "a time of day"},
        {"h:mm AM/PM", 168, 0.75, TCellKind::DateTime, "a 12-hour time"},
        {"", 14, 45000, TCellKind::DateTime, "the built-in short date id"},
        {"", 20, 0.25, TCellKind::DateTime, "the built-in time id"},
        {"", 22, 45000.25, TCellKind::DateTime, "the built-in date and time id"},
        {"[$-F800]dddd, mmmm dd, yyyy", 169, 45000, TCellKind::DateTime, "the system's long date"},
        {"yyyy-mm-dd", 166, -1, TCellKind::Number, "a negative serial is no date (shown as a number)"},
        {"yyyy-mm-dd", 166, 2958466, TCellKind::Number, "past 9999-12-31"},
        {"yyyy-mm-dd;0.00", 170, -3, TCellKind::Number, "the negative section is a number section"},
        {"0.00;yyyy-mm-dd", 171, 5, TCellKind::Number, "only negatives would show as dates"},
        {"[<1]hh:mm;0.00", 172, 0.5, TCellKind::DateTime, "a condition picks the time section"},
        {"[<1]hh:mm;0.00", 172, 5, TCellKind::Number, "a condition picks the number section"},
        {"[h]:mm", 173, 0.5, TCellKind::DateTime, "an elapsed time under a day is a time of day"},
        {"[h]:mm", 173, 1.5, TCellKind::Number, "36 hours are no time of day"},
        {"\"day \"0", 174, 3, TCellKind::Number, "a d inside a quoted literal is no date token"},
        {"@", 175, 12, TCellKind::Number, "a text-only format shows numbers as General"},
        {"0.00;-0.00;;@", 176, 0, TCellKind::Number, "a blank zero section"},
    };
    // One formatter serves all the rows, so a result must not depend on the formats or values it
    // was given before.
    TCellFmtText fmt;
    for (const Case& c : cases)
        EXPECT_EQ(fmt.NumberKind(c.value, c.id, QString::fromLatin1(c.format)), c.kind) << c.trap;
    // A format that cannot be parsed (over 255 characters) shows no date.
    EXPECT_EQ(fmt.NumberKind(1, 180, QString(300, u'y')), TCellKind::Number);
}

namespace {

// A workbook of one sheet "S" holding the row, written into dir as .xls or .xlsx and loaded.
void loadRow(TXLSDocument& doc, const QTemporaryDir& dir, const std::vector<testbook::Cell>& row, bool xls, bool date1904)
{
    testbook::Book book;
    book.date1904 = date1904;
    book.sheets.push_back({QStringLiteral("S"), {row}});
    // The name depends only on the file format, so a later call with the same directory overwrites
    // the earlier file; Truncate keeps old bytes from trailing behind a shorter one.
    const QString file = dir.filePath(xls ? QStringLiteral("b.xls") : QStringLiteral("b.xlsx"));
    QFile out(file);
    // ASSERT_TRUE returns from the enclosing function without a value, so this helper has to be
    // void and hands the document back through its reference.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(xls ? testbook::XlsFile(book) : testbook::XlsxFile(book));
    // Closing flushes the buffered bytes, so the load below reads a complete file.
    out.close();
    doc.LoadFromFile(file);
}

}  // namespace

TEST(CellValue, EveryKindOfCellAndItsTextLaterInBothFileFormats)
{
    using testbook::Cell;
    using testbook::NumFmt;
    const NumFmt accounting = NumFmt::Code(QStringLiteral("#,##0.00;(#,##0.00)"));
    const NumFmt stamp = NumFmt::Code(QStringLiteral("yyyy-mm-dd hh:mm"));
    // The position in this list is the column that the cases below look up: the text is column 0
    // and the built-in short date is column 6. Column 9 lies past the end and stands for a missing
    // cell.
    const std::vector<Cell> row = {Cell::Text(QStringLiteral("12.5")), Cell::Boolean(true),
                                   Cell::Error(QStringLiteral("#N/A")), Cell::Number(-12.25, accounting),
                                   Cell::Number(1.75, stamp), Cell::Number(7), Cell::Number(45000, NumFmt::Builtin(14))};
    QTemporaryDir dir;
    // Both date systems are run through both file formats, four loads in all, against the same
    // expected values. The serial is not shifted for the 1904 system: 1.75 stays 1.75, and the
    // value carries the date system in its own flag.
    for (const bool date1904 : {false, true}) {
        for (const bool xls : {false, true}) {
            TXLSDocument doc;
            loadRow(doc, dir, row, xls, date1904);
            const TXLSWorksheet* ws = doc.GetItems(0);
            // For a boolean the number is 1 when true, and for an error it is the error's code,
            // here 7 for #N/A. The zeros in the text and empty rows are only fillers.
            struct Case {
                int col;
                TCellKind kind;
                double number;
                const char* trap;
            } cases[] = {
                {0, TCellKind::Text, 0, "a string that looks like a number stays text"},
                {1, TCellKind::Boolean, 1, "a boolean"},
                {2, TCellKind::Error, 7, "an error"},
                {3, TCellKind::Number, -12.25, "the value, not its parentheses"},
                {4, TCellKind::DateTime, 1.75, "a date and time"},
                {5, TCellKind::Number, 7, "General"},
                {6, TCellKind::DateTime, 45000, "the built-in short date"},
                {9, TCellKind::Empty, 0, "no cell"},
            };
            for (const Case& c : cases) {
                // A fresh value for each cell keeps fields left by the previous one from hiding a
                // field that was not set.
                TCellValue v;
                ws->GetAsCellValue(c.col, 0, v);
                EXPECT_EQ(v.Kind, c.kind) << c.trap << (xls ? " .xls" : " .xlsx");
                // Text cells are checked for their kind only; the number and the later rendering
                // apply to the other kinds.
                if (c.kind == TCellKind::Text)
                    continue;
                // An empty cell has no number to compare, but its rendered text must still match
                // below.
                if (c.kind != TCellKind::Empty)
                    EXPECT_EQ(v.Number, c.number) << c.trap;
                if (c.kind == TCellKind::DateTime)
                    EXPECT_EQ(v.Date1904, date1904) << c.trap;
                // The text rendered later from the value is the displayed text.
                EXPECT_EQ(ws->GetFmtStringOfValue(v), ws->GetAsFmtString(c.col, 0)) << c.trap;
            }
        }
    }
}

TEST(CellValue, TextCellsCarryTheBlanksTheirFormatsTextSectionAdds)
{
    using testbook::Cell;
    using testbook::NumFmt;
    // The before and after fields count the blanks that the text section puts around the cell's
    // text. An underscore reserves the width of the character after it, shown as one blank, so
    // _(@_) gives 1 and 1, while the quoted blanks in the third format give 1 and 2. A section
    // that adds anything other than blanks, or repeats the text, reports 0 and 0.
    const struct {
        const char* format;
        int before, after;
        const char* trap;
    } cases[] = {
        {"_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)", 1, 1, "the accounting format"},
        {"_-* #,##0.00\\ \"€\"_-;\\-* #,##0.00\\ \"€\"_-;_-* \"-\"??\\ \"€\"_-;_-@_-", 1, 1, "the European one"},
        {"0;-0;0;\" \"@\"  \"", 1, 2, "quoted blanks"},
        {"0;-0;0;_(*x@_)", 1, 1, "a fill shows nothing"},
        {"0;-0;0;\"Note: \"@", 0, 0, "more than blanks: the text is compared as it shows"},
        {"0;-0;0;@@", 0, 0, "the text twice"},
        {"0.00", 0, 0, "no text section"},
        {"@", 0, 0, "the text as it is"},
    };
    std::vector<Cell> row;
    // Each format gets its own column holding the same text, so a case's index is also its column.
    // The formats are decoded as UTF-8 because one of them contains a euro sign.
    for (const auto& c : cases)
        row.push_back(Cell::Text(QStringLiteral("ab"), NumFmt::Code(QString::fromUtf8(c.format))));
    QTemporaryDir dir;
    for (const bool xls : {false, true}) {
        TXLSDocument doc;
        loadRow(doc, dir, row, xls, false);
        const TXLSWorksheet* ws = doc.GetItems(0);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            const auto& c = cases[i];
            TCellValue v;
            ws->GetAsCellValue(i, 0, v);
            // The pads are checked only on a text value, so a wrong kind ends the test here.
            ASSERT_EQ(v.Kind, TCellKind::Text) << c.trap;
            EXPECT_EQ(v.TextPadBefore, c.before) << c.trap << (xls ? " .xls" : " .xlsx");
            EXPECT_EQ(v.TextPadAfter, c.after) << c.trap << (xls ? " .xls" : " .xlsx");
            // Only padded cases can be rebuilt from the pads: 1 and 2 give one blank, ab, then two
            // blanks. With zero pads the display may still differ from the bare text, as the
            // section with two @ signs shows it twice.
            if (c.before + c.after > 0)
                EXPECT_EQ(ws->GetAsFmtString(i, 0), QString(c.before, u' ') + QStringLiteral("ab") + QString(c.after, u' ')) << c.trap;
        }
    }
}

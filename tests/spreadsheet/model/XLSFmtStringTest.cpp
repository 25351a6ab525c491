// Displayed texts through the workbook facade: a cell's XF leads to its number format, the
// built-in ids render as the application renders them, numbers take the number sections and
// texts the text section.
#include "spreadsheet/model/UXLSDocument.h"

#include "platform/Exceptions.h"
#include "platform/LocaleSettings.h"
#include "spreadsheet/model/USmlManager.h"

#include <gtest/gtest.h>

namespace {

// A workbook whose sheet gets cells with XFs made on demand for format ids and texts.
class FmtBook {
public:
    FmtBook() : ws(doc.GetItems(0)) {}

    // The XF index of a new XF showing the format with this id (and text, when given).
    int xfFor(int id, const char* text = nullptr)
    {
        TSmlDataStyleSheet& styles = doc.Model().StyleSheet();
        TSmlNumberFormat* fmt = text ? styles.NumFmts.AddFormat(QString::fromUtf8(text), id) : styles.NumFmts.Items(id);
        TSmlXF* xf = styles.XFs.AddXF();
        xf->NumFmt = fmt;
        return xf->Index;
    }
    QString number(double value, int xf)
    {
        ws->Cells().StoreFloat(0, m_row, value, xf);
        return ws->GetAsFmtString(0, m_row++);
    }

    TXLSDocument doc;
    TXLSWorksheet* ws;

private:
    int m_row = 0;
};

// A number under a built-in format id and the text it shows.
struct FmtCase {
    int id;
    double value;
    const char* text;
};

// Every built-in id shows what the spreadsheet application shows for it in an en-US setting.
TEST(XLSFmtString, BuiltinFormatIds)
{
    ScopedLocaleSettings locale(LocaleSettings::enUS());
    FmtBook book;
    const FmtCase cases[] = {
        {0, 1234.5, "1234.5"},      {1, 1234.5, "1235"},         {2, 1234.567, "1234.57"},
        {3, 1234567.5, "1,234,568"}, {4, -1234.567, "-1,234.57"},
        // 5-8 and 41-44 the locale's currency and accounting formats.
        {5, 1234.5, "$1,235 "},     {5, -1234.5, "($1,235)"},    {6, -1234.5, "($1,235)"},
        {7, 0.5, "$0.50 "},         {7, -0.5, "($0.50)"},        {8, 15042699.01, "$15,042,699.01 "},
        {8, -15042699.01, "($15,042,699.01)"},
        {9, 0.256, "26%"},          {10, 0.12345, "12.35%"},     {11, 98765, "9.88E+04"},
        {12, 1.25, "1 1/4"},        {13, 3.14159, "3  1/7 "},    {14, 45000.75, "3/15/2023"},
        {15, 45000, "15-Mar-23"},   {16, 45000, "15-Mar"},       {17, 45000, "Mar-23"},
        {18, 0.5625, "1:30 PM"},    {19, 0.75, "6:00:00 PM"},
        {20, 0.5625, "13:30"},      // h:mm on the 24-hour clock, not the locale's long time
        {20, 11.0 / 24, "11:00"},   {20, 45000 + 1410.75 / 1440, "23:30"},
        {21, 0.75, "18:00:00"},     {22, 45000.5625, "3/15/2023 13:30"},
        {23, 7, "7"},               {24, 7.5, "7.5"},            {25, -7, "-7"},
        {26, 0.001, "0.001"},       {27, 1e20, "1E+20"},          {28, 45000, "45000"},
        {29, 1, "1"},               {30, 2, "2"},                {31, 3, "3"},
        {32, 4, "4"},               {33, 5, "5"},                {34, 6, "6"},
        {35, 7, "7"},               {36, 8, "8"},                {37, 1234, "1,234 "},
        {37, -1234, "(1,234)"},     {38, -1234, "(1,234)"},      {39, 1234.5, "1,234.50 "},
        {40, -1234.5, "(1,234.50)"},
        {41, 1234, " 1,234 "},      {41, -1234, " (1,234)"},     {41, 0, " - "},
        {42, 1234, " $1,234 "},     {42, -1234, " $(1,234)"},    {42, 0, " $- "},
        {43, 1234.5, " 1,234.50 "}, {43, -1234.5, " (1,234.50)"}, {43, 0, " -   "},
        {44, 1234.5, " $1,234.50 "}, {44, -1234.5, " $(1,234.50)"}, {44, 0, " $-   "},
        {45, 0.0104166666666667, "15:00"},
        {46, 1.5, "36:00:00"},      {47, 75.3 / 86400, "01:15.3"},
        {48, 12345, "12.3E+3"},
        {49, 12.5, "12.5"},
    };
    for (const FmtCase& c : cases)
        EXPECT_EQ(book.number(c.value, book.xfFor(c.id)).toStdString(), c.text) << "id " << c.id;
}

// The currency and accounting formats follow the locale's currency: its symbol, where it
// stands, and a minus where the locale writes no brackets; a format the file gives the id wins.
TEST(XLSFmtString, BuiltinCurrencyFormatsOfTheLocale)
{
    // The locale's own texts: "$1.00" with "($1.00)" in the United States (as Windows has it),
    // "£1.00" and "-£1.00" in Britain, "1,00 €" in Germany.
    const LocaleSettings us = LocaleSettings::fromQLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(us.currencySymbol, "$");
    EXPECT_FALSE(us.currencyAfter || us.currencySpace);
    EXPECT_TRUE(us.currencyNegativeInBrackets);
    const LocaleSettings gb = LocaleSettings::fromQLocale(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(gb.currencySymbol, QString::fromUtf8("£"));
    EXPECT_FALSE(gb.currencyAfter || gb.currencySpace || gb.currencyNegativeInBrackets);
    const LocaleSettings de = LocaleSettings::fromQLocale(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(de.currencySymbol, QString::fromUtf8("€"));
    EXPECT_TRUE(de.currencyAfter && de.currencySpace);
    EXPECT_FALSE(de.currencyNegativeInBrackets);
    ScopedLocaleSettings locale(de);
    FmtBook book;
    const FmtCase cases[] = {
        {5, 1234.5, "1.235 €"},       {6, -1234.5, "-1.235 €"},       {7, 1234.5, "1.234,50 €"},
        {8, -1234.5, "-1.234,50 €"},  {41, -1234, "-1.234 "},        {42, 1234, " 1.234 € "},
        {43, 0, " -   "},             {44, -1234.5, "-1.234,50 € "}, {44, 0, " -   € "},
    };
    for (const FmtCase& c : cases)
        EXPECT_EQ(book.number(c.value, book.xfFor(c.id)).toStdString(), c.text) << "id " << c.id;
    EXPECT_EQ(book.number(1234.5, book.xfFor(7, "\"$\"#,##0.00_);\\(\"$\"#,##0.00\\)")), "$1.234,50 ");
}

TEST(XLSFmtString, CustomFormatsAndTheirCache)
{
    ScopedLocaleSettings locale(LocaleSettings::enUS());
    FmtBook book;
    const int amount = book.xfFor(164, "#,##0.00;[Red](#,##0.00);\"-\"");
    const int stamp = book.xfFor(165, "yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(book.number(1234.5, amount), "1,234.50");
    EXPECT_EQ(book.number(-1234.5, amount), "(1,234.50)");
    EXPECT_EQ(book.number(0, amount), "-");
    EXPECT_EQ(book.number(45000.5, stamp), "2023-03-15 12:00:00");
    // The format of an id replaced after rendering is noticed.
    book.doc.Model().StyleSheet().NumFmts.AddFormat(QStringLiteral("0.0"), 164);
    EXPECT_EQ(book.number(1234.56, amount), "1234.6");
    // id 14 shows the locale's short date whatever text the file gave it.
    EXPECT_EQ(book.number(45000, book.xfFor(14, "yyyy")), "3/15/2023");
    // An XF index outside the list shows General.
    EXPECT_EQ(book.number(2.5, 999), "2.5");

    std::uint32_t colour = 0;
    book.ws->Cells().StoreFloat(1, 0, -5, amount);
    TXLSCellHandle cell;
    ASSERT_TRUE(book.ws->Cells().FindCell(1, 0, cell));
    book.doc.Model().StyleSheet().NumFmts.AddFormat(QStringLiteral("0;[Red]-0"), 164);
    EXPECT_EQ(book.ws->GetFmtStringOfCell(cell, &colour), "-5");
    EXPECT_EQ(colour, 0x0000FFu);
}

// Numbers take the number sections, texts (string cells and string results) the text
// section; booleans and errors keep their fixed texts.
TEST(XLSFmtString, TextsTakeTheTextSectionOthersKeepTheirTexts)
{
    ScopedLocaleSettings locale(LocaleSettings::enUS());
    FmtBook book;
    const int xf = book.xfFor(164, "0.00;-0.00;0.00;\"text:\"@");
    TXLSCellMMU& c = book.ws->Cells();
    c.StoreString(0, 0, u"12", xf);
    c.StoreBoolean(1, 0, true, xf);
    c.StoreError(2, 0, errDiv0, xf);
    c.StoreFloat(3, 0, 12, xf);
    TXLSFormulaHelper& f = c.FormulaHelper();
    f.Clear();
    f.Col = 4, f.Row = 0, f.XF = xf;
    f.SetStringResult(QStringLiteral("abc"));
    c.StoreFormula();
    f.Clear();
    f.Col = 5, f.Row = 0, f.XF = xf;
    f.SetFloatResult(0.5);
    c.StoreFormula();
    EXPECT_EQ(book.ws->GetAsFmtString(0, 0), "text:12");
    EXPECT_EQ(book.ws->GetAsString(0, 0), "12");  // the plain text ignores the format
    EXPECT_EQ(book.ws->GetAsFmtString(1, 0), "TRUE");
    EXPECT_EQ(book.ws->GetAsFmtString(2, 0), "#DIV/0!");
    EXPECT_EQ(book.ws->GetAsFmtString(3, 0), "12.00");
    EXPECT_EQ(book.ws->GetAsFmtString(4, 0), "text:abc");
    EXPECT_EQ(book.ws->GetAsFmtString(5, 0), "0.50");
    EXPECT_EQ(book.ws->GetAsFmtString(6, 0), "");  // missing
    EXPECT_EQ(book.ws->GetAsString(3, 0), "12");  // the plain text ignores the format
}

// A text cell shows through its format's text section: the section holding "@" wherever it
// stands, or the fourth one; formats without one leave the text as it is.
TEST(XLSFmtString, TextSectionOfTheFormat)
{
    ScopedLocaleSettings locale(LocaleSettings::enUS());
    FmtBook book;
    struct Case {
        const char* format;  // nullptr: the built-in id 49 ("@")
        const char* text;
        const char* shown;
        std::uint32_t colour;
    } cases[] = {
        {"_(@_)", "abc", " abc ", 0xFFFFFFFFu},  // the blanks of "(" and ")"
        {"_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)", "abc", " abc ", 0xFFFFFFFFu},  // accounting
        {"_-* #,##0_-;-* #,##0_-;_-* \"-\"_-;_-@_-", "x y", " x y ", 0xFFFFFFFFu},
        {"\"Name: \"@", "Ann", "Name: Ann", 0xFFFFFFFFu},
        {"@\" kg\"", "5", "5 kg", 0xFFFFFFFFu},
        {"@@", "ab", "abab", 0xFFFFFFFFu},
        {"0;0;0;\"n/a\"", "abc", "n/a", 0xFFFFFFFFu},  // a fourth section without "@" replaces the text
        {"0;-0;;[Red]@", "abc", "abc", 0x0000FFu},
        {"m/d/yyyy;@", "2023", "2023", 0xFFFFFFFFu},  // "@" marks the text section, not a negative one
        {"#,##0.00", "1,5", "1,5", 0xFFFFFFFFu},      // no text section: as it is
        {"General", "  padded ", "  padded ", 0xFFFFFFFFu},
        {"@", "007", "007", 0xFFFFFFFFu},
        {nullptr, "007", "007", 0xFFFFFFFFu},
        {"yyyy-mm-dd", "text", "text", 0xFFFFFFFFu},
        {"0.00 @", "abc", "abc", 0xFFFFFFFFu},  // "@" among digits makes no text section
    };
    int row = 0;
    for (const Case& c : cases) {
        const int xf = c.format ? book.xfFor(164 + row, c.format) : book.xfFor(49);
        book.ws->Cells().StoreString(0, row, QString::fromUtf8(c.text), xf);
        TXLSCellHandle cell;
        ASSERT_TRUE(book.ws->Cells().FindCell(0, row, cell));
        std::uint32_t colour = 0;
        EXPECT_EQ(book.ws->GetFmtStringOfCell(cell, &colour).toStdString(), c.shown) << (c.format ? c.format : "id 49");
        EXPECT_EQ(colour, c.colour) << (c.format ? c.format : "id 49");
        EXPECT_EQ(book.ws->GetAsString(0, row).toStdString(), c.text);
        ++row;
    }
    // The cached text result of a formula takes the same section.
    TXLSFormulaHelper& f = book.ws->Cells().FormulaHelper();
    f.Clear();
    f.Col = 1, f.Row = 0, f.XF = book.xfFor(200, "_(@_)");
    f.SetStringResult(QStringLiteral("r"));
    book.ws->Cells().StoreFormula();
    EXPECT_EQ(book.ws->GetAsFmtString(1, 0), " r ");
}

TEST(XLSFmtString, Date1904Workbook)
{
    ScopedLocaleSettings locale(LocaleSettings::enUS());
    FmtBook book;
    const int date = book.xfFor(164, "yyyy-mm-dd");
    const int time = book.xfFor(165, "h:mm");
    book.doc.Model().Workbook().WorkbookPr.Date1904 = true;
    EXPECT_EQ(book.number(0, date), "1904-01-01");
    EXPECT_EQ(book.number(43538, date), "2023-03-15");
    EXPECT_EQ(book.number(0.75, time), "18:00");
    EXPECT_EQ(book.number(0, book.xfFor(14)), "1/1/1904");
    book.doc.Model().Workbook().WorkbookPr.Date1904 = false;
    EXPECT_EQ(book.number(45000, date), "2023-03-15");
}

TEST(XLSFmtString, GermanLocale)
{
    LocaleSettings de = LocaleSettings::fromQLocale(QLocale(QLocale::German, QLocale::Germany));
    ScopedLocaleSettings locale(de);
    FmtBook book;
    EXPECT_EQ(book.number(1234.5, book.xfFor(4)), "1.234,50");
    EXPECT_EQ(book.number(0.5, book.xfFor(0)), "0,5");
    EXPECT_EQ(book.number(45000.75, book.xfFor(14)), "15.03.2023");
    EXPECT_EQ(book.number(45000.75, book.xfFor(22)), "15.03.2023 18:00");
    EXPECT_EQ(book.number(45000, book.xfFor(164, "m/d/yyyy")), "3.15.2023");
    EXPECT_EQ(book.number(0.0000058, book.xfFor(165, "hh:mm:ss.00")), "00:00:00,50");
}

TEST(XLSFmtString, OverlongFormatFailsTheCell)
{
    ScopedLocaleSettings locale(LocaleSettings::enUS());
    FmtBook book;
    const int xf = book.xfFor(164, "0");
    book.doc.Model().StyleSheet().NumFmts.Items(164)->SetFormatText(QString(256, u'0'));
    book.ws->Cells().StoreFloat(0, 0, 1, xf);
    try {
        book.ws->GetAsFmtString(0, 0);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "Format string more than 255 characthers");
    }
}

}  // namespace

// Cell values into typed columns, through the real program: workbooks (.xlsx and .xls) with
// the common number, currency, accounting, date and time formats are imported into columns of
// the matching PostgreSQL types, and every stored value is compared with the value written
// into the workbook (not with what the program renders). The same cells as text cells (the
// texts the cells display) check the strict parsing of texts, rejections included, and the
// SQL file of the same rows, run on the server, stores the same values. Every run loses
// nothing: each source row is once in the table or in the bad-row file.
#include "CommandLineFixture.h"

#include "support/TestWorkbook.h"

#include <QDate>
#include <QRegularExpression>

#include <charconv>
#include <cmath>
#include <map>
#include <optional>

namespace {
using e2e::CommandLineEndToEnd;
using e2e::RunResult;
using testbook::Cell;
using testbook::NumFmt;

// The destination types the tables below use. SqlType gives each its name for the create
// statement, SameValue its comparison and Derive its rules for what a cell turns into, so a new
// enumerator needs a place in all three.
enum class Pg { Numeric, Double, Real, Integer, Bigint, Date, Time, Timestamp, Timestamptz, Boolean, Interval, Text };

const char* SqlType(Pg t)
{
    // No default label, so that a compiler which checks enum switches can point at a missing
    // enumerator. The return after the switch is reached only by a value outside the enum.
    switch (t) {
    case Pg::Numeric: return "numeric";
    case Pg::Double: return "double precision";
    case Pg::Real: return "real";
    case Pg::Integer: return "integer";
    case Pg::Bigint: return "bigint";
    case Pg::Date: return "date";
    case Pg::Time: return "time";
    case Pg::Timestamp: return "timestamp";
    case Pg::Timestamptz: return "timestamptz";
    case Pg::Boolean: return "boolean";
    case Pg::Interval: return "interval";
    case Pg::Text: return "text";
    }
    return "text";
}

// What a run must leave for one value.
struct Expect {
    // In a Val, Derive means that the table names no outcome and the function Derive works one out
    // from the value's kind. What that function returns is never Derive itself, and it is Null
    // only where the table says storesNull.
    enum Kind { Derive, Value, Null, Reject, Skip };  // Skip: the table names no value (a fault of the table)
    Kind kind = Derive;
    QString value;  // Value: the stored value as the column's type reads it
};

// One value of a column: what the cell holds and what it displays.
struct Val {
    // The kind picks both the sort of cell that CellOf writes and the rule by which Derive finds
    // the expected value. In a text run the first no longer matters, since each value is then
    // written as a plain text cell.
    enum class Kind { Number, Date, Text, Boolean, Error, Formula };  // Formula: a formula's cached text
    Kind kind = Kind::Number;
    // Number: the cell's value. Boolean: 1 or 0. For a Date it stays 0, since the serial number
    // depends on the workbook's date system and is computed from iso only when the cell is
    // written.
    double number = 0;
    QString iso;    // Date: the value written, "yyyy-mm-dd", "hh:mm:ss[.ffffff]" or both
    QString text;   // Text, Error: the cell's text
    // Also what a rejected value must look like in the bad-row file and in the log message, so it
    // has to match the program's rendering to the last blank.
    QString shown;  // the displayed text: the text run's cell, a text field's value
    std::optional<NumFmt> format;  // in place of the column's
    Expect typed;                  // the cell run
    // Two fallbacks in a row: a Derive here takes the outcome in typed, and a Derive there is
    // computed. A single stores() or rejects() therefore covers both runs.
    Expect asText;                 // the text run (Derive: as the cell run)

    // These builders return a changed copy, so they chain inside the braces of the table. N(0.256,
    // "26%").textStores("0.26") expects 0.256 from the number cell and 0.26 from the text cell,
    // because only the second has lost the digits that the display drops.
    Val stores(const QString& v) const { return with(&Val::typed, {Expect::Value, v}); }
    Val storesNull() const { return with(&Val::typed, {Expect::Null, {}}); }
    Val rejects() const { return with(&Val::typed, {Expect::Reject, {}}); }
    Val textStores(const QString& v) const { return with(&Val::asText, {Expect::Value, v}); }
    Val textRejects() const { return with(&Val::asText, {Expect::Reject, {}}); }
    Val shows(const char* shown) const
    {
        Val v = *this;
        v.shown = QString::fromUtf8(shown);
        return v;
    }
    Val fmt(const NumFmt& f) const
    {
        Val v = *this;
        v.format = f;
        return v;
    }

private:
    // The pointer to member selects which of the two expectations is replaced; the other keeps its
    // setting, so stores() and textStores() can be combined in either order.
    Val with(Expect Val::*field, const Expect& e) const
    {
        Val v = *this;
        v.*field = e;
        return v;
    }
};

// Leaves format, typed and asText at their defaults: the column's format applies, and both
// outcomes are derived until a builder says otherwise.
Val Make(Val::Kind kind, double number, const QString& iso, const QString& text, const QString& shown)
{
    Val x;
    x.kind = kind;
    x.number = number;
    x.iso = iso;
    x.text = text;
    x.shown = shown;
    return x;
}
// A number cell with its display. The display is written out by hand rather than computed, so it
// checks the program's rendering as well.
Val N(double v, const char* shown) { return Make(Val::Kind::Number, v, {}, {}, QString::fromUtf8(shown)); }
// A date or time cell. The value is given as ISO text, which keeps the table free of serial
// numbers and lets the same entry serve both date systems.
Val D(const char* iso, const char* shown) { return Make(Val::Kind::Date, 0, QString::fromLatin1(iso), {}, QString::fromUtf8(shown)); }
// A text cell displays its own text. In a typed column it needs an explicit outcome, as Derive has
// no rule for reading texts.
Val S(const char* text) { return Make(Val::Kind::Text, 0, {}, QString::fromUtf8(text), QString::fromUtf8(text)); }
// TRUE and FALSE are the displayed texts: a text column must store them, and the text run feeds
// them to the boolean column, which must then give the same true and false.
Val B(bool b) { return Make(Val::Kind::Boolean, b ? 1 : 0, {}, {}, b ? QStringLiteral("TRUE") : QStringLiteral("FALSE")); }
Val E(const char* error) { return Make(Val::Kind::Error, 0, {}, QString::fromLatin1(error), QString::fromLatin1(error)); }
// A formula cell whose cached result is a text. Like S, it needs an explicit outcome in a typed
// column; in a text run it becomes an ordinary text cell.
Val TF(const char* cached) { return Make(Val::Kind::Formula, 0, {}, QString::fromUtf8(cached), QString::fromUtf8(cached)); }

NumFmt F(const char* code) { return NumFmt::Code(QString::fromUtf8(code)); }
NumFmt Builtin(int id, const char* code = "") { return NumFmt::Builtin(id, QString::fromUtf8(code)); }

// One destination field and the source column that feeds it.
struct Column {
    // Used as the header cell, as an unquoted column name in the create and select statements and
    // in the session's field list. It has to be a lower-case identifier that needs no quotes, and
    // unique within its table.
    const char* name;
    Pg type;
    NumFmt format;
    // This and nullIf are put into the session's field list, where '|' separates fields and '*'
    // the parts of a field, so neither may contain those two characters.
    const char* layout;  // the field's date format ("auto detect", "YYYY-MM-DD" ...), or ""
    const char* nullIf;
    // Shown in brackets in failure messages, to say what the column is there to catch; it has no
    // effect on the run.
    const char* trap;
    // Placed keeps pointers to these elements, and Label compares their addresses, so the vector
    // must stay alive and unchanged for the whole run.
    std::vector<Val> values;
};

// The accounting formats as Excel (en-US) stores them for the built-in ids 41-44.
const char* const kAcct41 = "_(* #,##0_);_(* \\(#,##0\\);_(* \"-\"_);_(@_)";
// The four sections are for positive numbers, negative numbers, zero and text. "_(" leaves the
// width of a parenthesis and "* " fills the cell with blanks; the displayed texts below have one
// blank for each. So 1234 is " $ 1,234 " and -1234 is " $ (1,234)", which has no closing blank
// because its section ends in the parenthesis itself.
const char* const kAcct42 = "_(\"$\"* #,##0_);_(\"$\"* \\(#,##0\\);_(\"$\"* \"-\"_);_(@_)";
// Each '?' in the zero section is a digit place shown as a blank. With the blank of "_)" that
// makes three after the dash: "  -   ", against the one of format 41.
const char* const kAcct43 = "_(* #,##0.00_);_(* \\(#,##0.00\\);_(* \"-\"??_);_(@_)";
const char* const kAcct44 = "_(\"$\"* #,##0.00_);_(\"$\"* \\(#,##0.00\\);_(\"$\"* \"-\"??_);_(@_)";

// The layout for date and time fields that name no fixed one, so the program has to find the
// layout from the texts.
const char* const kAuto = "auto detect";

// The table. Values of a column that a run stores share rows with the other columns' values;
// each value that a run rejects gets a row of its own.
std::vector<Column> Columns()
{
    // It displays as 0.3 but is not the double nearest to 0.3. A run that stored the display in
    // place of the cell's value would fail the exact comparison.
    const double pointThree = 0.1 + 0.2;  // 0.30000000000000004
    // The order here is the order of the columns in the sheet and in the table. A .xls sheet has
    // 256 columns at most, and the id takes one, which limits how far this list can grow. A value
    // without an explicit outcome is expected to be the same from the cell and from its text, so
    // wherever the display drops digits or seconds a textStores or textRejects is needed: 18:00:30
    // shown as "18:00" can only give 18:00:00 as text. Integer columns need none for rounding, as
    // 2.5 and its display "3" both give 3.
    return {
        // ---- currencies before and after the number
        {"usd_num", Pg::Numeric, F("$#,##0.00"), "", "", "dollar before; a negative shows -$",
         {N(1234.5, "$1,234.50"), N(-1234.5, "-$1,234.50"), N(0, "$0.00"), N(1234.567, "$1,234.57").textStores("1234.57")}},
        {"usd_txt", Pg::Text, F("$#,##0.00"), "", "", "a text field takes the displayed text", {N(1234.5, "$1,234.50")}},
        {"eur_after", Pg::Numeric, F("#,##0.00 [$€-407]"), "", "", "euro after, from a [$€-407] bracket",
         {N(1234.5, "1,234.50 €"), N(-1234.5, "-1,234.50 €")}},
        {"eur_after_txt", Pg::Text, F("#,##0.00 [$€-407]"), "", "", "the bracket renders its symbol", {N(1234.5, "1,234.50 €")}},
        {"eur_before", Pg::Double, F("[$€-407] #,##0.00"), "", "", "euro before, with a blank",
         {N(1234.5, "€ 1,234.50"), N(-0.5, "-€ 0.50")}},
        {"gbp", Pg::Numeric, F("£#,##0.00"), "", "", "pound before", {N(99.99, "£99.99"), N(-5, "-£5.00")}},
        {"yen", Pg::Integer, F("¥#,##0"), "", "", "yen before, into integer", {N(1234, "¥1,234"), N(-50, "-¥50")}},
        {"kr", Pg::Numeric, F("#,##0.00 \"kr\""), "", "", "kr after, quoted", {N(1234.5, "1,234.50 kr"), N(-1234.5, "-1,234.50 kr")}},
        {"chf", Pg::Numeric, F("\"CHF\" #,##0.00"), "", "", "CHF before, quoted", {N(1234.5, "CHF 1,234.50"), N(-2.25, "-CHF 2.25")}},
        // ---- accounting: negatives in parentheses, zero as "-"
        {"acct41", Pg::Integer, Builtin(41, kAcct41), "", "", "built-in 41: whole numbers, rounded display",
         {N(1234, "  1,234 "), N(-1234, "  (1,234)"), N(0, "  - ")}},
        {"acct42", Pg::Numeric, Builtin(42, kAcct42), "", "", "built-in 42: dollar, whole numbers",
         {N(1234, " $ 1,234 "), N(-1234, " $ (1,234)"), N(0, " $ - ")}},
        {"acct43", Pg::Numeric, Builtin(43, kAcct43), "", "", "built-in 43: the sign lives in the parentheses",
         {N(1234.5, "  1,234.50 "), N(-1234.5, "  (1,234.50)"), N(0, "  -   ")}},
        {"acct44", Pg::Numeric, Builtin(44, kAcct44), "", "", "built-in 44: dollar and parentheses",
         {N(1234.5, " $ 1,234.50 "), N(-1234.5, " $ (1,234.50)"), N(0, " $ -   ")}},
        {"acct44_bare", Pg::Double, Builtin(44), "", "", "built-in 44 by id alone (no text in the workbook)",
         {N(-1234.5, " $ (1,234.50)"), N(0, " $ -   ")}},
        {"acct_custom", Pg::Numeric, F("_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"), "", "",
         "accounting written out, unescaped parentheses",
         {N(1234.5, "  1,234.50 "), N(-1234.5, "  (1,234.50)"), N(0, "  -   ")}},
        {"acct_txt", Pg::Text, Builtin(44, kAcct44), "", "", "the text section pads a text cell", {S("abc").fmt(Builtin(44, kAcct44)).shows(" abc ")}},
        // ---- parentheses, percent, scientific, fixed decimals, thousands
        {"paren", Pg::Numeric, F("#,##0.00;(#,##0.00)"), "", "", "a negative shown in parentheses keeps its sign",
         {N(-12.25, "(12.25)"), N(12.25, "12.25"), N(-1234.5, "(1,234.50)"), N(0, "0.00")}},
        {"paren_dbl", Pg::Double, F("#,##0.00;(#,##0.00)"), "", "", "the same into double precision", {N(-12.25, "(12.25)")}},
        {"paren_txt", Pg::Text, F("#,##0.00;(#,##0.00)"), "", "", "", {N(-12.25, "(12.25)")}},
        {"pct", Pg::Numeric, F("0.00%"), "", "", "percent is the hundredth",
         {N(0.125, "12.50%"), N(-0.05, "-5.00%"), N(1, "100.00%")}},
        {"pct0", Pg::Double, F("0%"), "", "", "percent display rounding is no data", {N(0.256, "26%").textStores("0.26"), N(0.5, "50%")}},
        {"pct_txt", Pg::Text, F("0.00%"), "", "", "", {N(0.125, "12.50%")}},
        {"sci", Pg::Numeric, F("0.00E+00"), "", "", "scientific display rounding is no data",
         {N(123456.789, "1.23E+05").textStores("123000"), N(0.000123, "1.23E-04"), N(-98765, "-9.88E+04").textStores("-98800")}},
        {"sci_dbl", Pg::Double, F("0.00E+00"), "", "", "", {N(6.02214076e23, "6.02E+23").textStores("6.02e23")}},
        {"sci_txt", Pg::Text, F("0.00E+00"), "", "", "", {N(123456.789, "1.23E+05")}},
        {"fixed", Pg::Numeric, F("0.00"), "", "", "fixed decimals: the cell's digits, not the display's",
         {N(19.999, "20.00").textStores("20"), N(3.14159, "3.14").textStores("3.14"),
          N(pointThree, "0.30").textStores("0.3"), N(-0.005, "-0.01").textStores("-0.01")}},
        {"thou", Pg::Numeric, F("#,##0"), "", "", "thousands, display rounding",
         {N(1234567.4, "1,234,567").textStores("1234567"), N(-9876543.21, "-9,876,543").textStores("-9876543")}},
        {"thou_int", Pg::Integer, F("#,##0"), "", "", "thousands into integer", {N(1234567.4, "1,234,567")}},
        {"thou_dbl", Pg::Double, F("#,##0.00"), "", "", "", {N(1234567.891, "1,234,567.89").textStores("1234567.89")}},
        // ---- general numbers, integers, big integers, real
        {"gen_dbl", Pg::Double, NumFmt{}, "", "", "General shows 15 digits; the double is stored whole",
         {N(pointThree, "0.3").textStores("0.3"), N(1.5e30, "1.5E+30"), N(123456789012.0, "123456789012")}},
        {"gen_txt", Pg::Text, NumFmt{}, "", "", "General text", {N(pointThree, "0.3"), N(1.5e30, "1.5E+30"), N(1234.5, "1234.5")}},
        {"int_gen", Pg::Integer, NumFmt{}, "", "", "integers", {N(42, "42"), N(-7, "-7"), N(0, "0"), N(2147483647, "2147483647")}},
        {"int_round", Pg::Integer, F("0"), "", "", "a fraction rounds half away from zero, as \"0\" shows it",
         {N(2.5, "3"), N(-2.5, "-3"), N(2.4999, "2"), N(19.999, "20")}},
        {"big", Pg::Bigint, F("0"), "", "", "big integers over 2^31",
         {N(2147483648.0, "2147483648"), N(-3000000000.0, "-3000000000"), N(1e15, "1000000000000000"),
          N(9007199254740992.0, "9007199254740992"), N(3000000000.5, "3000000001")}},
        {"big_num", Pg::Numeric, F("0"), "", "", "big integers into numeric",
         {N(3000000000.0, "3000000000"), N(3000000000.5, "3000000001").textStores("3000000001")}},
        {"big_int", Pg::Integer, F("0"), "", "", "past the integer range: rejected, never cut",
         {N(3000000000.0, "3000000000").rejects(), N(-2147483649.0, "-2147483649").rejects()}},
        {"real_r", Pg::Real, NumFmt{}, "", "", "real stores the nearest float",
         {N(3.14, "3.14"), N(0.1, "0.1"), N(16777217, "16777217")}},
        // ---- booleans, error cells, texts that look like numbers, null texts
        {"bool_b", Pg::Boolean, NumFmt{}, "", "", "booleans", {B(true), B(false)}},
        {"bool_txt", Pg::Text, NumFmt{}, "", "", "", {B(true)}},
        {"err_num", Pg::Numeric, NumFmt{}, "", "", "an error cell into a typed field is rejected", {E("#N/A"), E("#DIV/0!")}},
        {"err_date", Pg::Date, NumFmt{}, kAuto, "", "", {E("#N/A")}},
        {"err_bool", Pg::Boolean, NumFmt{}, "", "", "", {E("#VALUE!")}},
        {"err_txt", Pg::Text, NumFmt{}, "", "", "a text field takes the error's text", {E("#N/A"), E("#DIV/0!")}},
        {"txt_t", Pg::Text, NumFmt{}, "", "", "texts that look like numbers stay texts",
         {S("00123"), S("1e5"), S("0012.50"), S(" padded ")}},
        {"txt_int", Pg::Integer, NumFmt{}, "", "", "a text cell of digits into integer", {S("00123").stores("123")}},
        {"nul_num", Pg::Numeric, NumFmt{}, "", "0", "the null text compares with the displayed text",
         {N(0, "0").storesNull(), N(0, "0.00").fmt(F("0.00")), N(5, "5")}},
        {"nul_date", Pg::Date, NumFmt{}, kAuto, "1/1/2000", "",
         {D("2000-01-01", "1/1/2000").fmt(F("m/d/yyyy")).storesNull(), D("2000-01-01", "2000-01-01").fmt(F("yyyy-mm-dd"))}},
        {"nul_txt", Pg::Text, NumFmt{}, "", "-", "", {S("-").storesNull(), S("x")}},
        {"nul_err", Pg::Numeric, NumFmt{}, "", "#N/A", "the null text of an error cell comes first",
         {E("#N/A").storesNull(), E("#DIV/0!")}},
        // ---- texts in typed fields: parsed wholly, or the row is rejected
        {"str_num", Pg::Numeric, NumFmt{}, "", "", "currency and accounting texts",
         {S("1,234.50 €").stores("1234.5"), S("€ 1,234.50").stores("1234.5"), S("$ (1,234.50)").stores("-1234.5"),
          S("12.5%").stores("0.125"), S("12.50-").stores("-12.5"), S("-").stores("0"), S("1\u00a0234\u00a0567").stores("1234567"),
          S("1 234 567").stores("1234567"), S("CHF1,234.50").stores("1234.5"), S("1234.50kr").stores("1234.5"),
          S("N/A").storesNull(), S("12abc").rejects(), S("(12.25").rejects(), S("1.2.3").rejects(), S("abc").rejects()}},
        {"str_date", Pg::Date, NumFmt{}, "YYYY-MM-DD", "", "a text not wholly in the field's layout",
         {S("2023-03-15").stores("2023-03-15"), S("18:00").rejects(), S("2023-03-15 07:30").rejects(), S("15/03/2023").rejects()}},
        {"str_ts", Pg::Timestamp, NumFmt{}, "YYYY-MM-DD HH24:MI:SS", "", "\"18:00\" is no year 18",
         {S("2023-03-15 07:30:15").stores("2023-03-15 07:30:15"), S("18:00").rejects()}},
        {"str_time", Pg::Time, NumFmt{}, kAuto, "", "time-only texts, 12- and 24-hour",
         {S("18:00").stores("18:00:00"), S("6:00 PM").stores("18:00:00"), S("18:00:01").stores("18:00:01"),
          S("6:00:01 PM").stores("18:00:01")}},
        {"str_tsauto", Pg::Timestamp, NumFmt{}, kAuto, "", "timestamp texts",
         {S("2023-03-15 07:30").stores("2023-03-15 07:30:00"), S("3/15/2023 7:30:00 AM").stores("2023-03-15 07:30:00"),
          S("2023-03-15 19:30:15").stores("2023-03-15 19:30:15")}},
        {"dayfirst", Pg::Date, NumFmt{}, kAuto, "", "auto detect: one 31/12/1999 decides day-first",
         {S("05/03/2023").stores("2023-03-05"), S("31/12/1999").stores("1999-12-31"), S("01/02/2020").stores("2020-02-01")}},
        {"mixed", Pg::Date, NumFmt{}, kAuto, "", "auto detect over mixed layouts: each value on its own",
         {S("2023-03-15").stores("2023-03-15"), S("15-Mar-2023").stores("2023-03-15"), S("March 15, 2023").stores("2023-03-15"),
          S("Wednesday, March 15, 2023").stores("2023-03-15"), S("not a date").rejects(), S("2023-02-30").rejects()}},
        {"ymd_num", Pg::Date, F("0"), "YYYYMMDD", "", "a plain number into a date field goes by its text",
         {N(20230315, "20230315").stores("2023-03-15")}},
        // ---- times, 12- and 24-hour, with and without seconds
        {"t_hhmm", Pg::Time, F("hh:mm"), kAuto, "", "\"18:00\" is no midnight",
         {D("18:00:00", "18:00"), D("18:00:30", "18:00").textStores("18:00:00"), D("00:00:00", "00:00"), D("23:59:00", "23:59")}},
        {"t_hmm_ampm", Pg::Time, F("h:mm AM/PM"), kAuto, "", "12-hour clock",
         {D("18:00:00", "6:00 PM"), D("06:05:00", "6:05 AM"), D("00:00:00", "12:00 AM"), D("12:00:00", "12:00 PM")}},
        {"t_hhmmss", Pg::Time, F("hh:mm:ss"), kAuto, "", "", {D("18:00:01", "18:00:01"), D("07:05:09", "07:05:09")}},
        {"t_hmmss_ampm", Pg::Time, F("h:mm:ss AM/PM"), kAuto, "", "",
         {D("18:00:01", "6:00:01 PM"), D("00:00:59", "12:00:59 AM")}},
        {"t_frac", Pg::Time, F("hh:mm:ss.000"), kAuto, "", "to the microsecond",
         {D("07:30:15.25", "07:30:15.250"), D("07:30:15.123456", "07:30:15.123").textStores("07:30:15.123")}},
        {"t_txt", Pg::Text, F("hh:mm"), "", "", "", {D("18:00:00", "18:00")}},
        {"t12_txt", Pg::Text, F("h:mm AM/PM"), "", "", "", {D("18:00:00", "6:00 PM")}},
        // ---- dates: day-month, month-year, long, day-first, month-first, ISO, built-in
        {"d_dmmm", Pg::Date, F("d-mmm"), kAuto, "", "the cell holds the year the display leaves out",
         {D("2023-03-15", "15-Mar").textRejects(), D("1999-12-31", "31-Dec").textRejects()}},
        {"d_mmmyy", Pg::Date, F("mmm-yy"), kAuto, "", "the cell holds the day the display leaves out",
         {D("2023-03-15", "Mar-23").textRejects()}},
        {"d_long", Pg::Date, F("dddd, mmmm d, yyyy"), kAuto, "", "long dates",
         {D("2023-03-15", "Wednesday, March 15, 2023"), D("1999-12-31", "Friday, December 31, 1999")}},
        {"d_dmy", Pg::Date, F("dd/mm/yyyy"), "DD/MM/YYYY", "", "day first", {D("2023-03-05", "05/03/2023"), D("1999-12-31", "31/12/1999")}},
        {"d_mdy", Pg::Date, F("m/d/yyyy"), "MM/DD/YYYY", "", "month first", {D("2023-03-15", "3/15/2023"), D("2023-03-05", "3/5/2023")}},
        {"d_iso", Pg::Date, F("yyyy-mm-dd"), "YYYY-MM-DD", "", "ISO; the 1900 system's day 60 lies before March 1900",
         {D("2023-03-15", "2023-03-15"), D("1900-01-01", "1900-01-01"), D("1900-02-28", "1900-02-28"),
          D("1900-03-01", "1900-03-01"), D("9999-12-31", "9999-12-31")}},
        {"d_b14", Pg::Date, Builtin(14), kAuto, "", "built-in 14, a date format by its id", {D("2023-03-15", "3/15/2023")}},
        {"d_txt", Pg::Text, F("d-mmm"), "", "", "", {D("2023-03-15", "15-Mar")}},
        {"d_long_txt", Pg::Text, F("dddd, mmmm d, yyyy"), "", "", "", {D("2023-03-15", "Wednesday, March 15, 2023")}},
        {"d_iso_txt", Pg::Text, F("yyyy-mm-dd"), "", "", "the displayed date of the 1900 system", {D("1900-01-01", "1900-01-01"), D("2023-03-15", "2023-03-15")}},
        // ---- timestamps
        {"ts_iso", Pg::Timestamp, F("yyyy-mm-dd hh:mm"), kAuto, "", "ISO timestamp without seconds",
         {D("2023-03-15 07:30:00", "2023-03-15 07:30"), D("2023-03-15 07:30:45", "2023-03-15 07:30").textStores("2023-03-15 07:30:00")}},
        {"ts_us", Pg::Timestamp, F("m/d/yyyy h:mm:ss AM/PM"), kAuto, "", "US timestamp, 12-hour",
         {D("2023-03-15 07:30:00", "3/15/2023 7:30:00 AM"), D("2023-03-15 19:30:05", "3/15/2023 7:30:05 PM")}},
        {"ts_frac", Pg::Timestamp, F("yyyy-mm-dd hh:mm:ss.000"), kAuto, "", "to the microsecond",
         {D("2023-03-15 07:30:15.123456", "2023-03-15 07:30:15.123").textStores("2023-03-15 07:30:15.123")}},
        {"ts_date", Pg::Date, F("m/d/yyyy h:mm:ss AM/PM"), kAuto, "", "a date field drops the time of day",
         {D("2023-03-15 19:30:05", "3/15/2023 7:30:05 PM")}},
        {"date_ts", Pg::Timestamp, F("yyyy-mm-dd"), kAuto, "", "a date into timestamp is its midnight", {D("2023-03-15", "2023-03-15")}},
        {"ts_time", Pg::Time, F("yyyy-mm-dd hh:mm:ss"), kAuto, "", "a time field takes the time of day",
         {D("2023-03-15 07:30:15", "2023-03-15 07:30:15")}},
        {"ts_tz", Pg::Timestamptz, F("yyyy-mm-dd hh:mm:ss"), kAuto, "", "timestamptz in the session's zone",
         {D("2023-03-15 07:30:15", "2023-03-15 07:30:15")}},
        // ---- elapsed times into interval: the cell's days, not its text read as hours:minutes;
        // a text cell is hours:minutes, as a spreadsheet reads it typed
        {"dur_mmss", Pg::Interval, F("[mm]:ss"), "", "", "90 minutes 30 seconds shown 90:30",
         {N(5430.0 / 86400, "90:30").stores("01:30:30").textStores("90:30:00"),
          N(30.0 / 86400, "00:30").stores("00:00:30").textStores("00:30:00"),
          N(1500.0 / 1440, "1500:00").stores("1 day 01:00:00").textStores("1500:00:00")}},
        {"dur_tenths", Pg::Interval, F("mm:ss.0"), "", "", "mm:ss.0 hides the hour",
         {N(3723.5 / 86400, "02:03.5").stores("01:02:03.5").textRejects()}},
        {"dur_h", Pg::Interval, F("[h]:mm:ss"), "", "", "a day and a half", {N(1.5, "36:00:00").stores("1 day 12:00:00").textStores("36:00:00")}},
        {"dur_txt", Pg::Text, F("[mm]:ss"), "", "", "", {N(5430.0 / 86400, "90:30")}},
        {"dur_str", Pg::Interval, NumFmt{}, "", "", "a text that names no unit is refused",
         {S("1 day 02:00:00").stores("1 day 02:00:00"), S("90").rejects(), S("soon").rejects()}},
        // ---- booleans from texts as the server's boolean input; from numbers 1 and 0 alone
        {"bool_words", Pg::Boolean, NumFmt{}, "", "", "yes/off/t/0 in any case, blanks around",
         {S("yes").stores("true"), S(" OFF ").stores("false"), S("t").stores("true"), S("0").stores("false"),
          S("2").rejects(), S("maybe").rejects()}},
        {"bool_num", Pg::Boolean, F("0"), "", "", "2 and -1 are no booleans",
         {N(1, "1").stores("true"), N(0, "0").stores("false"), N(2, "2").rejects(), N(-1, "-1").rejects()}},
        // ---- a cell of blanks alone, a formula's cached blanks too, is NULL in every typed field
        {"blank_num", Pg::Numeric, NumFmt{}, "", "", "blanks alone",
         {S("   ").storesNull(), S("\u00a0").storesNull(), TF(" ").storesNull()}},
        {"blank_int", Pg::Integer, NumFmt{}, "", "", "", {S(" ").storesNull(), TF("  ").storesNull()}},
        {"blank_dbl", Pg::Double, NumFmt{}, "", "", "", {S("\t").storesNull()}},
        {"blank_bool", Pg::Boolean, NumFmt{}, "", "", "", {S("  ").storesNull(), TF(" ").storesNull()}},
        {"blank_dur", Pg::Interval, NumFmt{}, "", "", "", {S(" ").storesNull()}},
        {"blank_date", Pg::Date, NumFmt{}, kAuto, "", "", {S("  ").storesNull()}},
        {"blank_txt", Pg::Text, NumFmt{}, "", "", "a text field keeps them", {S("  "), TF(" ")}},
        // ---- two-digit years as spreadsheets read them: 00-29 are 20xx, 30-99 19xx
        {"yy", Pg::Date, NumFmt{}, kAuto, "", "not the server's year nearest to 2020",
         {S("1/1/30").stores("1930-01-01"), S("6/15/50").stores("1950-06-15"), S("12/31/29").stores("2029-12-31"),
          S("1/1/00").stores("2000-01-01")}},
    };
}

// The date and time columns again, for a workbook of the 1904 date system.
std::vector<Column> Columns1904()
{
    // The 1904 system counts from 1904-01-01, so no earlier date can appear here. The same day has
    // a serial 1462 lower than in the 1900 system: 2023-03-15 is 43538 instead of 45000. Read
    // without regard to the workbook's flag it would become 2019-03-14, which the comparison
    // catches.
    return {
        {"d_iso", Pg::Date, F("yyyy-mm-dd"), "YYYY-MM-DD", "", "1904 system",
         {D("2023-03-15", "2023-03-15"), D("1904-01-01", "1904-01-01"), D("1999-12-31", "1999-12-31")}},
        {"d_long", Pg::Date, F("dddd, mmmm d, yyyy"), kAuto, "", "", {D("2023-03-15", "Wednesday, March 15, 2023")}},
        {"ts_us", Pg::Timestamp, F("m/d/yyyy h:mm:ss AM/PM"), kAuto, "", "", {D("2023-03-15 19:30:05", "3/15/2023 7:30:05 PM")}},
        {"t_hhmmss", Pg::Time, F("hh:mm:ss"), kAuto, "", "a time has no date system", {D("18:00:01", "18:00:01")}},
        {"d_iso_txt", Pg::Text, F("yyyy-mm-dd"), "", "", "the displayed date of the 1904 system", {D("2023-03-15", "2023-03-15")}},
    };
}

// A value's name in messages: its displayed text, with "#2", "#3" ... after a text that an
// earlier value of the column shows as well.
QString Label(const Column& c, const Val& v)
{
    // Counts the values from the column's first up to v itself that show the same text. v must be
    // an element of c.values and not a copy, since the loop ends at its address. In t_hhmm the
    // values 18:00:00 and 18:00:30 both show "18:00" and are named "18:00" and "18:00#2".
    int same = 0;
    for (const Val* w = c.values.data(); w <= &v; ++w)
        same += w->shown == v.shown ? 1 : 0;
    // The number is filled in before the two strings are joined, so a percent sign in the
    // displayed text, as in "12.50%", is never taken for a placeholder.
    return same > 1 ? v.shown + QStringLiteral("#%1").arg(same) : v.shown;
}


// ---- parsing of oracle and stored texts

struct IsoValue {
    // month and day mean something only when year is set, and callers test year alone.
    int year = 0, month = 0, day = 0;  // year 0: no date
    qint64 micros = -1;                // -1: no time
};

// "yyyy-mm-dd", "hh:mm[:ss[.f...]]" or both joined by a blank.
std::optional<IsoValue> ParseIso(const QString& text)
{
    // Checks the shape only, not the calendar: a month 13 would pass. A zone offset at the end
    // does not match, which is why the query in Import turns timestamptz into a plain timestamp
    // first.
    static const QRegularExpression re(
        QStringLiteral("^(?:(\\d{4})-(\\d\\d)-(\\d\\d))?[ T]?(?:(\\d\\d):(\\d\\d)(?::(\\d\\d)(?:\\.(\\d{1,6}))?)?)?$"));
    const auto m = re.match(text);
    // Every group of the pattern is optional, so the empty text matches it and has to be refused
    // separately.
    if (!m.hasMatch() || text.isEmpty())
        return std::nullopt;
    IsoValue v;
    // A group that took no part has length 0. The date then keeps year 0, and below the time keeps
    // -1, which is how callers tell which part was there.
    if (m.capturedLength(1)) {
        v.year = m.captured(1).toInt();
        v.month = m.captured(2).toInt();
        v.day = m.captured(3).toInt();
    }
    if (m.capturedLength(4)) {
        QString frac = m.captured(7);
        // Pads on the right, because the digits are a fraction: ".25" becomes 250000 microseconds,
        // not 25. Without a fraction this gives 000000.
        frac = frac.leftJustified(6, u'0');
        // Seconds that are absent convert to 0, so "18:00" equals "18:00:00". For 07:30:15.25 the
        // sum is 27015 seconds times 1000000 plus 250000, which is 27015250000.
        v.micros = ((m.captured(4).toLongLong() * 60 + m.captured(5).toLongLong()) * 60 + m.captured(6).toLongLong()) * 1000000 +
                   frac.toLongLong();
    }
    return v;
}

// Expects a value with a date; Derive tests the year before it calls this. The zeros in front keep
// the result readable by ParseIso: day 5 of month 3 in 2023 gives 2023-03-05.
QString DatePart(const IsoValue& v)
{
    return QStringLiteral("%1-%2-%3").arg(v.year, 4, 10, QChar(u'0')).arg(v.month, 2, 10, QChar(u'0')).arg(v.day, 2, 10, QChar(u'0'));
}

QString TimePart(qint64 micros)
{
    // A value without a time counts as midnight, so a date cell in a timestamp column is expected
    // as 00:00:00 of that day.
    if (micros < 0)
        micros = 0;
    QString s = QStringLiteral("%1:%2:%3")
                    .arg(micros / 3600000000LL, 2, 10, QChar(u'0'))
                    .arg(micros / 60000000LL % 60, 2, 10, QChar(u'0'))
                    .arg(micros / 1000000LL % 60, 2, 10, QChar(u'0'));
    // Always six digits, so 27015250000 gives 07:30:15.250000. The server leaves out trailing
    // zeros, but SameValue compares parsed microseconds and not these texts.
    if (micros % 1000000)
        s += QStringLiteral(".%1").arg(micros % 1000000, 6, 10, QChar(u'0'));
    return s;
}

QString Shortest(double v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, int(r.ptr - buf));
}

// A decimal text as digits and a power of ten ("-1234.50" and "-1.2345e3" both give
// "-12345e-1"); empty for a text that is no decimal number.
QString CanonicalDecimal(const QString& text)
{
    // Digits may be missing on either side of the point, so "5." and ".5" are numbers. The pattern
    // alone would also accept a bare point or sign, which the length check below refuses.
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?(?:[eE]([+-]?\\d+))?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch() || (m.capturedLength(2) + m.capturedLength(3)) == 0)
        return {};
    QString digits = m.captured(2) + m.captured(3);
    // Each digit after the point lowers the power of ten by one. "0.30" starts as the digits 030
    // with exponent -2, and the loops below turn it into 3e-1.
    qint64 exponent = m.captured(4).toLongLong() - m.capturedLength(3);
    // Zeros in front carry no value, so dropping them leaves the exponent alone. The last digit
    // always stays, which reduces any form of zero to a single "0".
    while (digits.size() > 1 && digits.startsWith(u'0'))
        digits.remove(0, 1);
    // A zero at the end moves into the exponent, so 1200 and 1.2e3 both end as 12e2.
    while (digits.size() > 1 && digits.endsWith(u'0')) {
        digits.chop(1);
        ++exponent;
    }
    // Zero loses its sign and its exponent; otherwise 0, -0 and 0.00 would count as different
    // values.
    if (digits == QLatin1String("0"))
        return QStringLiteral("0");
    return (m.captured(1) == QLatin1String("-") ? QStringLiteral("-") : QString()) + digits + u'e' + QString::number(exponent);
}

// The stored text (as the query below reads it) equals the expected value for the type.
bool SameValue(Pg type, const QString& expected, const QString& stored)
{
    // There is no tolerance in any branch: each compares the value exactly as its type can hold
    // it, so a rounded display that reached the table is found.
    switch (type) {
    // Two texts that are no numbers both have an empty canonical form, so the emptiness check
    // keeps them from counting as equal. The digits are compared as text, without a detour through
    // double, since numeric can hold more digits than a double does.
    case Pg::Numeric: return !CanonicalDecimal(expected).isEmpty() && CanonicalDecimal(expected) == CanonicalDecimal(stored);
    case Pg::Double: {
        bool a = false, b = false;
        // The comparison stands first because it runs the two conversions that set a and b; the
        // flags then reject a text that did not convert.
        return expected.toDouble(&a) == stored.toDouble(&b) && a && b;
    }
    case Pg::Real: {
        bool a = false, b = false;
        // The expected value is narrowed to float as the column does it. 16777217 lies between two
        // floats and becomes 16777216, so the stored 1.6777216e+07 is right.
        return float(expected.toDouble(&a)) == stored.toFloat(&b) && a && b;
    }
    case Pg::Integer:
    case Pg::Bigint: {
        bool a = false, b = false;
        // Accepts whole digits only; a fraction or an exponent in either text fails the conversion
        // and with it the comparison.
        return expected.toLongLong(&a) == stored.toLongLong(&b) && a && b;
    }
    case Pg::Date:
    case Pg::Time:
    case Pg::Timestamp:
    case Pg::Timestamptz: {
        const auto e = ParseIso(expected), s = ParseIso(stored);
        if (!e || !s)
            return false;
        // A time column ignores the date and a date column the time, so only the parts the type
        // stores are compared. A time that is absent on either side counts as midnight.
        const bool dated = type != Pg::Time, timed = type != Pg::Date;
        return (!dated || (e->year == s->year && e->month == s->month && e->day == s->day)) &&
               (!timed || qMax<qint64>(0, e->micros) == qMax<qint64>(0, s->micros));
    }
    case Pg::Boolean:
    // Compared as text, so the split into days and hours counts: "1 day 12:00:00" and "36:00:00"
    // are different results here, although the server's own comparison treats them as equal. The
    // dur_h column relies on that.
    case Pg::Interval:  // the server's own output of the session's interval style
    case Pg::Text: return expected == stored;
    }
    return false;
}

// The value a run must store for v in a field of the given type.
Expect Derive(const Column& col, const Val& v, bool textRun)
{
    // The table's explicit outcome comes before any rule, and in a text run asText comes before
    // typed. The rules further down still use the cell's value in a text run, so they demand that
    // the displayed text parses back to the number or date behind it.
    Expect e = textRun && v.asText.kind != Expect::Derive ? v.asText : v.typed;
    if (e.kind != Expect::Derive)
        return e;
    // Stands before the switch, because a text column takes the display of every kind; an error
    // cell would otherwise be expected as a rejection here too.
    if (col.type == Pg::Text)
        return {Expect::Value, v.shown};
    switch (v.kind) {
    case Val::Kind::Error: return {Expect::Reject, {}};
    case Val::Kind::Boolean:
        // Only a boolean column has a rule for a boolean cell. For another typed column the table
        // must name the outcome, or the failure at the end is reported.
        if (col.type == Pg::Boolean)
            return {Expect::Value, v.number != 0 ? QStringLiteral("true") : QStringLiteral("false")};
        break;
    case Val::Kind::Number:
        // The cell's full value, not the display: 19.999 shown as "20.00" is expected as 19.999.
        if (col.type == Pg::Numeric || col.type == Pg::Double || col.type == Pg::Real)
            return {Expect::Value, Shortest(v.number)};
        // The range of the column is not considered here, so a number past it needs an explicit
        // rejects(), as the values in big_int have.
        if (col.type == Pg::Integer || col.type == Pg::Bigint)
            return {Expect::Value, QString::number(qint64(std::round(v.number)))};  // halves away from zero
        break;
    case Val::Kind::Date: {
        const auto iso = ParseIso(v.iso);
        if (!iso)
            break;
        // A value of a time alone has no date to store, so it falls through to the failure below
        // instead of being expected as some default day.
        if (col.type == Pg::Date && iso->year)
            return {Expect::Value, DatePart(*iso)};
        // Takes the time of day out of a full timestamp as well: 2023-03-15 07:30:15 gives
        // 07:30:15.
        if (col.type == Pg::Time)
            return {Expect::Value, TimePart(iso->micros)};
        if ((col.type == Pg::Timestamp || col.type == Pg::Timestamptz) && iso->year)
            return {Expect::Value, DatePart(*iso) + u' ' + TimePart(iso->micros)};
        break;
    }
    // What a text becomes in a typed column is the very thing under test, so it has to be written
    // in the table and cannot be derived.
    case Val::Kind::Text:
    case Val::Kind::Formula: break;
    }
    // A failure that does not stop the test: the value still gets a row, which is counted as a
    // source row, but its stored value is left unchecked.
    ADD_FAILURE() << "the table names no value for \"" << v.shown.toStdString() << "\" in " << col.name;
    return {Expect::Skip, {}};
}

// ---- the bad-row file and the run log

// The lines of a comma-separated file, each value in double quotes (doubled inside).
std::vector<QStringList> ReadCsv(const QString& text)
{
    std::vector<QStringList> rows;
    // Lines are split before quotes are looked at, so this reads only values without line breaks
    // in them, which holds for every value in the tables.
    for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        QStringList values;
        QString cur;
        bool quoted = false;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const QChar c = line[i];
            if (quoted) {
                // Inside quotes a pair of quotes stands for one and both are consumed; a single
                // one closes the value. So "a""b" reads as a"b, and a comma within quotes, as in
                // "1,234.50", does not split the value.
                if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                    cur += u'"';
                    ++i;
                } else if (c == u'"') {
                    quoted = false;
                } else {
                    cur += c;
                }
            } else if (c == u'"') {
                quoted = true;
            } else if (c == u',') {
                values << cur;
                cur.clear();
            } else {
                cur += c;
            }
        }
        // The last value has no comma behind it, so it is added here, even when it is empty. That
        // keeps a value's index equal to its column number, with the id at 0.
        values << cur;
        rows.push_back(values);
    }
    return rows;
}

// The run log's entries: each begins with "[yyyy-mm-dd hh:mm:ss:zzz]" and may span lines.
QStringList LogEntries(const QString& log)
{
    // The line break is consumed but the stamp is only looked at, so each entry keeps its own
    // stamp. A line that does not begin with one stays with the entry before it.
    static const QRegularExpression start(QStringLiteral("\r?\n(?=\\[\\d{4}-\\d\\d-\\d\\d )"));
    return log.split(start, Qt::SkipEmptyParts);
}

// An entry in short: its first line and its last (a write error lists every column between).
QString Brief(const QString& entry)
{
    const QStringList lines = entry.split(QRegularExpression(QStringLiteral("\r?\n")), Qt::SkipEmptyParts);
    // Fewer than three lines leave nothing to cut, so they are joined whole.
    return lines.size() < 3 ? lines.join(u' ') : lines.front() + QStringLiteral(" ... ") + lines.back();
}

bool NamesRow(const QString& entry, int sheetRow)
{
    // The number must not be followed by another digit, or a search for row 5 would also find "Row
    // 57".
    const QRegularExpression re(QStringLiteral("Row %1(?!\\d)").arg(sheetRow));
    return entry.contains(re);
}

// ---- a run

struct Placed {
    // A value together with its place in the sheet and its outcome. The pointers lead into the
    // run's column table and own nothing, so the table must outlive the Layout. expect is already
    // worked out, so the checks never see Derive.
    const Column* col;
    int column;  // 1-based column of the sheet (0 is the id)
    const Val* val;
    Expect expect;
};

// The tests fill this by position, so a new field belongs at the end: a bool put in between would
// shift the others without a compile error.
struct RunSpec {
    // Goes into SQL without quotes and into the file names, so it must be a plain lower-case name.
    // Runs of the same test share a schema and need different ones.
    QString name;  // also the workbook's and the table's name
    bool xls = false;
    bool textCells = false;
    bool date1904 = false;
    // Must be set and must stay alive for the whole run; Lay and Import use it without a check.
    const std::vector<Column>* columns = nullptr;
    // The rows go into a SQL file (SaveToSqlFile), which the test then runs on the table.
    bool sqlFile = false;
};

// Run takes a RunSpec through the steps in a fixed order: Lay places the values and their
// outcomes, Import writes the workbook and collects what the program left, CheckNothingLost
// compares the counts by row id, and CheckValues looks at each value.
class TypedValuesEndToEnd : public CommandLineEndToEnd {
protected:
    void SetUp() override
    {
        // The order matters: the schema and the connection both use m_pg, and the two settings
        // below need an open connection.
        CommandLineEndToEnd::SetUp();
        REQUIRE_PG_IN(m_pg);
        m_schema = std::make_unique<ScopedPgSchema>(m_pg, QStringLiteral("typed"));
        testenv::configure(m_conn, m_pg);
        m_conn.Connect();
        // Makes the server write dates as yyyy-mm-dd, the only form that ParseIso reads. The
        // setting holds for this connection alone, not for the one the program opens.
        m_conn.ExecSQL(QStringLiteral("set datestyle = 'ISO, YMD'"));
        // Gives double and real texts enough digits to be read back as the same value. With fewer,
        // 0.30000000000000004 could arrive as 0.3 and a right import would look wrong.
        m_conn.ExecSQL(QStringLiteral("set extra_float_digits = 3"));
    }

    static Cell CellOf(const Column& col, const Val& v, const RunSpec& run)
    {
        const NumFmt format = v.format.value_or(col.format);
        // Comes before the switch, so numbers, dates, errors and formulas all turn into text cells
        // of what they display, and the number format is left out.
        if (run.textCells)
            return Cell::Text(v.shown);
        switch (v.kind) {
        case Val::Kind::Number: return Cell::Number(v.number, format);
        case Val::Kind::Date: {
            // The result is used directly, so the iso text of a Date must have a shape that
            // ParseIso accepts.
            const auto iso = ParseIso(v.iso);
            // A date alone has -1 for its time, which is raised to 0 so that the serial is a whole
            // day. A time alone is passed with year, month and day 0.
            return Cell::Number(testbook::Serial(iso->year, iso->month, iso->day, qMax<qint64>(0, iso->micros), run.date1904), format);
        }
        case Val::Kind::Text: return Cell::Text(v.text, format);
        case Val::Kind::Boolean: return Cell::Boolean(v.number != 0);
        case Val::Kind::Error: return Cell::Error(v.text);
        case Val::Kind::Formula: return Cell::TextFormula(v.text);
        }
        return {};
    }

    // The sheet of a run: a header row of field names, then rows whose first cell is the row's
    // id ("r" and its sheet row). Values the run stores share rows; each other value has a row
    // of its own, so that a rejection costs no other value its check.
    struct Layout {
        testbook::Sheet sheet{QStringLiteral("Values"), {}};
        // The row numbers run on from 2 without a gap, and the map walks them in ascending order.
        // Lay depends on both when it appends the cells, as a sheet row's number is just its
        // position in the list.
        std::map<int, std::vector<Placed>> rows;  // by sheet row (1-based, the header is row 1)
    };

    static Layout Lay(const RunSpec& run)
    {
        const std::vector<Column>& cols = *run.columns;
        Layout l;
        std::vector<Placed> alone;
        // How many stored values each column has placed so far, and so how far below the header
        // its next one goes. Every column fills its rows from row 2 downwards.
        std::vector<int> depth(cols.size(), 0);
        for (size_t c = 0; c < cols.size(); ++c)
            for (const Val& v : cols[c].values) {
                // Column 0 belongs to the id, so the first column of the table is number 1 in the
                // sheet, in the query's result and in the bad-row file alike.
                const Placed p{&cols[c], int(c) + 1, &v, Derive(cols[c], v, run.textCells)};
                // A column with four stored values fills rows 2 to 5 and one with two fills rows 2
                // and 3, side by side. Rejected and skipped values wait in alone until the depth
                // of all columns is known.
                if (p.expect.kind == Expect::Value || p.expect.kind == Expect::Null)
                    l.rows[2 + depth[c]++].push_back(p);
                else
                    alone.push_back(p);
            }
        // The first row below the deepest column: with four stored values at most it is 2 + 4 = 6,
        // so no lone value can land in a shared row. The column list must not be empty.
        int next = 2 + *std::max_element(depth.begin(), depth.end());
        for (const Placed& a : alone)
            l.rows[next++].push_back(a);

        std::vector<Cell> header{Cell::Text(QStringLiteral("id"))};
        for (const Column& c : cols)
            header.push_back(Cell::Text(QString::fromLatin1(c.name)));
        l.sheet.rows.push_back(header);
        for (const auto& [row, values] : l.rows) {
            // A column that has no value in this row keeps a default Cell. Nothing checks what is
            // stored for it, since CheckValues visits placed values only.
            std::vector<Cell> cells(cols.size() + 1);
            cells[0] = Cell::Text(RowId(row));
            for (const Placed& p : values)
                cells[size_t(p.column)] = CellOf(*p.col, *p.val, run);
            l.sheet.rows.push_back(cells);
        }
        return l;
    }

    // The id is a text cell in the sheet and a text column in the table, and it ties a source row
    // to its line in the table or in the bad-row file.
    static QString RowId(int sheetRow) { return QStringLiteral("r%1").arg(sheetRow); }

    // What a run left: the program's answer, its log, the table and the bad-row file.
    struct Outcome {
        RunResult result;
        QStringList log;                                                 // entries
        // The id is read as a column too and sits at index 0, so a Placed's column indexes this
        // vector directly. An empty optional is NULL and differs from an empty text.
        std::map<QString, std::vector<std::optional<QString>>> stored;  // by id, every column as text
        // A second line with the same id would replace the first here; seen still counts both, so
        // the repetition is found.
        std::map<QString, QStringList> bad;                              // by id, the line's values
        std::map<QString, int> seen;                                     // by id: table rows + bad-row lines
        qint64 tableRows = 0, badRows = 0;
    };

    // Writes the workbook and the session, creates the table and runs the program.
    Outcome Import(const RunSpec& run, const testbook::Sheet& sheet)
    {
        const std::vector<Column>& cols = *run.columns;
        const QString base = m_work + u'/' + run.name;
        const QString book = base + (run.xls ? QStringLiteral(".xls") : QStringLiteral(".xlsx"));
        const QString session = base + QStringLiteral(".xlf"), log = base + QStringLiteral(".log");
        {
            // The scope closes the file, and so writes out what is buffered, before the program is
            // started on it.
            QFile f(book);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const testbook::Book b{{sheet}, run.date1904};
            f.write(run.xls ? testbook::XlsFile(b) : testbook::XlsxFile(b));
        }
        QString create = QStringLiteral("create table %1.%2 (id text").arg(m_schema->quoted(), run.name);
        // Each entry is the name, an empty part, the date layout and the null text, with '*'
        // between them: nul_date becomes "nul_date**auto detect*1/1/2000". The id has neither a
        // layout nor a null text.
        QString fields = QStringLiteral("id***");
        for (const Column& c : cols) {
            create += QStringLiteral(", %1 %2").arg(QString::fromLatin1(c.name), QString::fromLatin1(SqlType(c.type)));
            fields += QStringLiteral("|%1**%2*%3").arg(QString::fromLatin1(c.name), QString::fromLatin1(c.layout), QString::fromUtf8(c.nullIf));
        }
        // The table is created here and not by the program, so the column types are exactly those
        // that the expectations were worked out for.
        m_conn.ExecSQL(create + u')');
        const QString sqlFile = run.sqlFile ? base + QStringLiteral(".sql") : QString();
        // The placeholders are filled in one call, so a percent sign in the path or the fields is
        // not replaced again. The connection settings are appended afterwards and so are not
        // searched for placeholders.
        writeFile(session, QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n"
                                          "SourceStoreType=File\r\nSourceFile=%1\r\nSheet=Values\r\nHeader=-1\r\n"
                                          "DestSchema=%2\r\nDestTable=%3\r\nLoadType=1\r\nDestFields=%4\r\n"
                                          "LoadRowsType=All\r\nErrorsToAllow=0\r\nSaveToSqlFile=%5\r\n")
                               .arg(book, m_schema->name(), run.name, fields, sqlFile) +
                               targetDB(m_pg, false));

        Outcome o;
        // The parameter is also called run and hides the fixture's function, hence the this->.
        o.result = this->run({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        o.log = LogEntries(readFile(log));
        // In this mode the rows are in the file, so it has to be run before the table is read.
        // From then on the checks are the same as for a direct import.
        if (run.sqlFile)
            runSqlFile(m_conn, sqlFile);

        QString select = QStringLiteral("select id");
        for (const Column& c : cols) {
            const QString n = QString::fromLatin1(c.name);
            // The plain text of a timestamptz ends in a zone offset. timezone() gives the clock
            // time in this connection's zone without one, which can be compared with the time
            // written in the workbook.
            select += c.type == Pg::Timestamptz ? QStringLiteral(", timezone(current_setting('TimeZone'), %1)::text").arg(n)
                                                : QStringLiteral(", %1::text").arg(n);
        }
        TUniQuery q(&m_conn);
        q.SetSQL(select + QStringLiteral(" from %1.%2").arg(m_schema->quoted(), run.name));
        q.Open();
        for (; !q.Eof(); q.Next()) {
            const QString id = q.Fields(0).AsString();
            // Counted per row read. If an id came twice, its values would be appended behind the
            // first row's; the count of 2 reports that.
            ++o.seen[id];
            ++o.tableRows;
            auto& values = o.stored[id];
            for (int i = 0; i < q.FieldCount(); ++i)
                values.push_back(q.Fields(i).IsNull() ? std::nullopt : std::optional<QString>(q.Fields(i).AsString()));
        }
        // The bad-row file: the header line, then the rejected rows as the source shows them.
        const std::vector<QStringList> lines = ReadCsv(readFile(base + QStringLiteral("_bad.csv")));
        // Starts at 1 to leave out the header line, and does nothing when there are no lines. A
        // bad row counts towards seen just like a table row, so the two places together must give
        // 1.
        for (size_t i = 1; i < lines.size(); ++i) {
            ++o.seen[lines[i].value(0)];
            ++o.badRows;
            o.bad[lines[i].value(0)] = lines[i];
        }
        return o;
    }

    // Nothing lost: every source row once, in the table or in the bad-row file.
    static void CheckNothingLost(const Layout& l, Outcome& o)
    {
        // The exit code must agree with the bad-row file: 0 when it holds no rows, 1 when it holds
        // any.
        EXPECT_EQ(o.result.exitCode, o.badRows == 0 ? 0 : 1) << o.result.err.toStdString();
        EXPECT_EQ(o.tableRows + o.badRows, qint64(l.rows.size())) << "rows in the table and the bad-row file";
        // Looking up a missing id adds it with a count of 0, which then fails the comparison; that
        // is why the Outcome is not const. The added ids are those of source rows, so they pass
        // the loop below.
        for (const auto& [row, values] : l.rows)
            EXPECT_EQ(o.seen[RowId(row)], 1) << RowId(row).toStdString() << " is not once in the table and the bad-row file";
        // Strips the "r", looks up the number and builds the id again. A text that is no number
        // gives 0, which is no sheet row, and the comparison refuses forms such as "r05" that only
        // resemble an id.
        for (const auto& [id, n] : o.seen)
            EXPECT_TRUE(l.rows.count(id.mid(1).toInt()) && RowId(id.mid(1).toInt()) == id) << "a row not in the source: " << id.toStdString();
    }

    // Used for failure messages alone: the first entry that names the row and contains "Error",
    // shortened. Empty when the log has none.
    static QString RowMessage(const Outcome& o, int sheetRow)
    {
        for (const QString& e : o.log)
            if (NamesRow(e, sheetRow) && e.contains(QLatin1String("Error")))
                return Brief(e);
        return QString();
    }

    // A rejected value: its row is in the bad-row file, as the source shows it, and a message
    // names the row, the field and the displayed text.
    static void CheckRejected(const Placed& p, int sheetRow, Outcome& o, const std::string& where)
    {
        const QString id = RowId(sheetRow);
        const bool inTable = o.stored.count(id) > 0, inBad = o.bad.count(id) > 0;
        // The stored value goes into the message, since it shows how the text was misread.
        if (inTable) {
            const std::optional<QString>& got = o.stored[id][size_t(p.column)];
            ADD_FAILURE() << where << ": stored, not rejected: " << got.value_or(QStringLiteral("NULL")).toStdString();
        }
        // A row that is only in the table was reported just above, and one that is in neither
        // place by CheckNothingLost, so there is nothing more to say about it.
        if (!inBad)
            return;
        EXPECT_EQ(o.bad[id].value(p.column), p.val->shown) << where << ": the bad-row file shows the displayed text";
        bool named = false;
        // One single entry must hold all four parts: row, error kind, field and displayed text.
        // Parts spread over several entries do not count, as they could belong to different
        // values.
        for (const QString& e : o.log)
            named = named || (NamesRow(e, sheetRow) && e.contains(QLatin1String("Set Value Error")) &&
                              e.contains(QStringLiteral("[%1]").arg(QString::fromLatin1(p.col->name))) &&
                              e.contains(QStringLiteral("Value: ") + p.val->shown));
        EXPECT_TRUE(named) << where << ": no message names the row, field and text: " << RowMessage(o, sheetRow).toStdString();
    }

    static void CheckStored(const Placed& p, const std::optional<QString>& got, const std::string& where)
    {
        // NULL is checked apart from the values, because an empty text that was stored is not NULL
        // and must fail here.
        if (p.expect.kind == Expect::Null) {
            EXPECT_FALSE(got.has_value()) << where << ": stored " << got.value_or(QString()).toStdString() << ", not NULL";
            return;
        }
        if (!got) {
            ADD_FAILURE() << where << ": stored NULL, not " << p.expect.value.toStdString();
            return;
        }
        EXPECT_TRUE(SameValue(p.col->type, p.expect.value, *got))
            << where << ": stored " << got->toStdString() << ", not " << p.expect.value.toStdString();
    }

    static void CheckValues(const Layout& l, Outcome& o)
    {
        for (const auto& [row, values] : l.rows) {
            const QString id = RowId(row);
            // The first value speaks for the whole row: a shared row has only Value and Null
            // outcomes, and any other value is alone in its row.
            const Expect::Kind kind = values.front().expect.kind;
            // A row that should be stored is missing. This gives one failure that names all its
            // values, since any of them may be the cause, and then skips the row: the lookup
            // further down would index an empty vector.
            if ((kind == Expect::Value || kind == Expect::Null) && !o.stored.count(id)) {
                QStringList what;
                for (const Placed& p : values)
                    what << QStringLiteral("%1=\"%2\"").arg(QString::fromLatin1(p.col->name), Label(*p.col, *p.val));
                ADD_FAILURE() << "row " << row << " (" << what.join(QStringLiteral(", ")).toStdString()
                              << ") was rejected: " << RowMessage(o, row).toStdString();
                continue;
            }
            for (const Placed& p : values) {
                // The row number is filled in first and the three texts together in a second call,
                // so a percent sign in a label is not taken for a placeholder.
                const std::string where =
                    QStringLiteral("row %1, %2 (%3) \"%4\"")
                        .arg(row)
                        .arg(QString::fromLatin1(p.col->name), QString::fromLatin1(SqlType(p.col->type)), Label(*p.col, *p.val))
                        .toStdString() +
                    (*p.col->trap ? std::string(" [") + p.col->trap + "]" : std::string());
                if (p.expect.kind == Expect::Reject)
                    CheckRejected(p, row, o, where);
                else if (p.expect.kind != Expect::Skip)
                    CheckStored(p, o.stored[id][size_t(p.column)], where);
            }
        }
    }

    void Run(const RunSpec& run)
    {
        SCOPED_TRACE(run.name.toStdString());
        // Has to live until the checks are done, as they compare against the outcomes it holds.
        const Layout l = Lay(run);
        Outcome o = Import(run, l.sheet);
        // With any other exit code the checks would only bury the cause under many failures, so
        // the run's error output and whole log are shown instead. The assertion leaves Run alone,
        // and the test goes on with its next run.
        ASSERT_TRUE(o.result.exitCode == 0 || o.result.exitCode == 1)
            << o.result.err.toStdString() << o.log.join(QStringLiteral("\n")).toStdString();
        CheckNothingLost(l, o);
        CheckValues(l, o);
    }

    testenv::PgParams m_pg;
    // Created in SetUp, once m_pg is known. Members are destroyed in reverse order, so m_conn goes
    // before the schema does.
    std::unique_ptr<ScopedPgSchema> m_schema;
    TUniConnection m_conn;
};

TEST_F(TypedValuesEndToEnd, CellValuesReachTypedColumns)
{
    // Stays in scope for both runs, whose layouts point into it. The same table is used for both
    // file formats, so a difference between them shows as a failure in one run only.
    const std::vector<Column> cols = Columns();
    Run({QStringLiteral("cells_xlsx"), false, false, false, &cols});
    Run({QStringLiteral("cells_xls"), true, false, false, &cols});
}

TEST_F(TypedValuesEndToEnd, DisplayedTextsParseStrictly)
{
    // The same table with textCells set: each value is written as its displayed text, and asText
    // decides wherever the display holds less than the cell did.
    const std::vector<Column> cols = Columns();
    Run({QStringLiteral("texts_xlsx"), false, true, false, &cols});
    Run({QStringLiteral("texts_xls"), true, true, false, &cols});
}

TEST_F(TypedValuesEndToEnd, SqlFileHoldsTheSameValues)
{
    const std::vector<Column> cols = Columns();
    // The two runs cover cells from .xlsx and texts from .xls, so the SQL file is tested with both
    // kinds of input and both formats without four runs.
    Run({QStringLiteral("sqlfile_cells"), false, false, false, &cols, true});
    Run({QStringLiteral("sqlfile_texts"), true, true, false, &cols, true});
}

TEST_F(TypedValuesEndToEnd, DateSystem1904)
{
    const std::vector<Column> cols = Columns1904();
    // The flag goes to the workbook and to the serial numbers together; set for only one of them,
    // every date would be 1462 days off.
    Run({QStringLiteral("d1904_xlsx"), false, false, true, &cols});
    Run({QStringLiteral("d1904_xls"), true, false, true, &cols});
}

}  // namespace

#pragma once
// Test-side workbook writer: one grid of cells (numbers, strings, booleans, errors, each with
// its number format) written as an .xlsx package (shared strings, a style sheet with the
// formats and one cell XF per format) or as a BIFF8 .xls in a compound file (FORMAT and XF
// records, SST), the way spreadsheet programs write them, for fixtures made inside the tests.
#include <QByteArray>
#include <QString>

#include <vector>

namespace testbook {

// A number format: a built-in id alone (the reader knows its text: 0 General, 14 the short
// date ...), a built-in id with the text the workbook stores for it (Excel writes 5-8 and
// 41-44 so), or a text of its own (id -1: numbered from 164 on).
struct NumFmt {
    int id = 0;
    QString code;

    static NumFmt Builtin(int id, const QString& code = {}) { return {id, code}; }
    static NumFmt Code(const QString& code) { return {-1, code}; }
    bool operator==(const NumFmt&) const = default;
};

struct Cell {
    // Blank: a cell with a style and no value (<c r="B2" s="1"/>, a BLANK record).
    // TextFormula: a formula whose cached value is the text.
    enum class Kind { None, Number, Text, Boolean, Error, Blank, TextFormula };
    Kind kind = Kind::None;
    double number = 0;  // Number; Boolean: 1 or 0
    QString text;       // Text, TextFormula; Error: "#N/A", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#NULL!"
    NumFmt format;

    static Cell Number(double v, const NumFmt& f = {}) { return {Kind::Number, v, {}, f}; }
    static Cell Text(const QString& s, const NumFmt& f = {}) { return {Kind::Text, 0, s, f}; }
    static Cell Boolean(bool b) { return {Kind::Boolean, b ? 1.0 : 0.0, {}, {}}; }
    static Cell Error(const QString& e) { return {Kind::Error, 0, e, {}}; }
    // A blank cell styled with a format (the default one when none is given).
    static Cell Blank(const NumFmt& f = NumFmt::Code(QStringLiteral("0.00"))) { return {Kind::Blank, 0, {}, f}; }
    static Cell TextFormula(const QString& cached) { return {Kind::TextFormula, 0, cached, {}}; }
};

struct Sheet {
    QString name;
    std::vector<std::vector<Cell>> rows;  // rows[r][c]; Kind::None leaves the cell out
    // The size the sheet declares (dimension / DIMENSIONS) as rows and columns from A1;
    // 0: the grid's own.
    int declaredRows = 0, declaredCols = 0;
    // .xlsx: the columns from this one (1-based) to the last (XFD) carry a column style; 0: none.
    int styledColumnsFrom = 0;
};

struct Book {
    std::vector<Sheet> sheets;
    bool date1904 = false;
};

QByteArray XlsxFile(const Book& book);
QByteArray XlsFile(const Book& book);

// The serial number of a date (year 0: none, a time of day alone) and a time of day in
// microseconds, in the 1900 date system (with its fictitious 1900-02-29 as serial 60, so
// dates before March 1900 count one day less) or the 1904 one.
double Serial(int year, int month, int day, qint64 micros, bool date1904);

}  // namespace testbook

#pragma once
// The column map of an import into one table, without a widget: one row per source column
// (row i is source column i) saying whether the column is loaded, into which field of the
// destination table, with which date or number format and which text stands for NULL; and the
// table's field list, the only names a row may map to. The destination page's grid shows and
// edits it (ui/wizard/UColumnMapModel.h); every rule of the map is here.
//
// | operation        | rule                                                                   |
// |------------------|------------------------------------------------------------------------|
// | Reset(names)     | one row per name: included, no field, no format, NULLIF "NULL"          |
// | SetField(r, f)   | f as the field list spells it (the same spelling first, else ignoring  |
// |                  | case); a name not in the list, or empty, leaves the row without one     |
// | AutoMap(format)  | only with fields and rows:                                             |
// |                  | each row cleared, then its trimmed column name looked up in the fields, |
// |                  | else (as many fields as rows) the field of its position; a mapped row   |
// |                  | gets format(field, row) (the detected date format, '' for other fields) |
// | Problem()        | "please select table fields." (nothing included); "please config field |
// |                  | #<n>" (an included row without a field); "field #<j> should not same as |
// |                  | field #<i> please change it." (j the later of two included rows that    |
// |                  | name the same field, compared exactly); Row is the row to focus (-1:    |
// |                  | the grid), n, i and j are 1-based                                       |
// | UpdateKeyProblem | for the load type "Update" and a key that no included row maps to       |
// |                  | exactly: "Please check Update Key: <key>"; an empty key never blocks    |
// | SaveTo           | the source's column selection and the destination's field list anew:    |
// |                  | the k-th included row gives the k-th selected column and the k-th field |
// | LoadFrom         | the rows from a stored selection and field list: a row outside the      |
// |                  | selection is left out; the others, in order, take the stored fields;    |
// |                  | no stored selection includes every row. Rows beyond a shorter stored   |
// |                  | field list stay included without a field, so that Problem names them.  |
// |                  | No stored field list (a session written without DestFields): the       |
// |                  | included rows take the table's fields in order, with no format and no  |
// |                  | NULL text, as a run of that session fills the table; rows beyond the   |
// |                  | table's fields stay without one. True then: the options should take    |
// |                  | the map (SaveTo), so that what is shown is what runs and is saved.      |
//
// A format is only a proposal here: the destination options keep it for date fields alone
// (TDestOptions::AddField).
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TDestOptions;
class TSourceOptions;

struct TColumnMapRow {
    bool Included = true;
    QString Column;  // the source column's name
    QString Field;   // the destination field, spelt as in the field list; '' for none
    QString Format;
    QString NullIf;
};

// What keeps a page from being left: the message and the row to focus (-1: the whole grid).
struct TColumnMapProblem {
    QString Text;
    int Row = -1;
    explicit operator bool() const { return !Text.isEmpty(); }
};

class TColumnMap {
public:
    // The format proposed for a field mapped from a row.
    using TFormatOf = std::function<QString(const QString& field, int row)>;

    static QString DefaultNullIf() { return QStringLiteral("NULL"); }

    void Reset(const QStringList& columnNames);
    void SetFieldList(const QStringList& fields);
    const QStringList& FieldList() const { return m_fields; }

    int RowCount() const { return int(m_rows.size()); }
    const TColumnMapRow& Row(int row) const { return m_rows[row]; }
    const QList<TColumnMapRow>& Rows() const { return m_rows; }

    void SetIncluded(int row, bool included) { m_rows[row].Included = included; }
    void SetAllIncluded(bool included);
    void SetField(int row, const QString& field);
    void SetFormat(int row, const QString& format) { m_rows[row].Format = format; }
    void SetNullIf(int row, const QString& nullIf) { m_rows[row].NullIf = nullIf; }
    void ClearRow(int row);
    // The field list's spelling of a name ('' when absent or empty).
    QString FieldNamed(const QString& name) const;

    void AutoMap(const TFormatOf& formatOf);
    TColumnMapProblem Problem() const;
    QString UpdateKeyProblem(const QString& loadType, const QString& key) const;
    // Indexes of the included rows.
    QList<int> IncludedRows() const;

    void SaveTo(TSourceOptions& source, TDestOptions& dest) const;
    // Rows are Reset from the source's column names first. True when the fields came from
    // the field list rather than from the destination options (see the table above).
    bool LoadFrom(const TSourceOptions& source, const TDestOptions& dest);

private:
    QList<TColumnMapRow> m_rows;
    QStringList m_fields;
};

// The format the destination proposes for a field filled from a source column: the date
// format detected over the source's sample rows for a date field of the destination table,
// else ''. Never raises for a field the destination does not know.
QString DetectedFieldFormat(TDestOptions& dest, const TSourceOptions& source, const QString& field, int column);

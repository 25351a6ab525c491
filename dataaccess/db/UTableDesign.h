#pragma once
// A table's design: what the create-table dialog edits, what the table creator turns into
// statements, and what the dictionary reads from the catalogue. Columns, indexes and
// constraints are records in their order, never looked up by name ("Who" and "who" are two
// columns). A design read from the catalogue also holds what makes its statements exact: the
// key constraint's own name and column order, and each index's definition as the database
// wrote it.
//
// The editing rules live here, so that every face of a design keeps them: a column that
// allows NULL is no key and counts nothing up; ticking a key ticks Not Null; a new index is
// NON_UNIQUE; editing an index the catalogue wrote drops its definition (it is then written
// from its name, columns and kind).
//
// CheckDesign gives the first fault against a table creator's rules, or none: the dialog
// shows it and selects its cell, and the creator refuses to create a table from a design
// that has one. Nothing here raises.
//
//   TTableDesign d = TTableDesign::FromTableInfo(*dictionary->GetTableInfo(schema, table));
//   if (const auto fault = d.CheckDesign(creator)) show(fault.Message);
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class TTableCreator;
class TTableInfo;

struct TColumnDesign {
    QString Name;
    // As written in the statement: "numeric(10,2)", "serial", "integer generated always as
    // identity", "text collate \"C\"".
    QString Type;
    // An SQL expression, as psql takes it: 0, 'n/a', now(), nextval('t_id_seq'); '' = none.
    QString Default;
    bool NotNull = false;
    bool PrimaryKey = false;
    bool AutoIncrement = false;
};

enum class TIndexKind { Unique, NonUnique };

struct TIndexDesign {
    QString Name;
    // The columns joined by ","; a name in double quotes is taken as it is.
    QString Columns;
    TIndexKind Kind = TIndexKind::NonUnique;
    // The catalogue's definition after the table's name ("USING btree (lower(name)) WHERE
    // active"); with it the index keeps its exact name. '' for an index designed here.
    QString Definition;
};

struct TConstraintDesign {
    QString Name;
    // "CHECK (amount > 0)", "UNIQUE (a, b)", "FOREIGN KEY (c) REFERENCES t(id)", "EXCLUDE ...".
    QString Definition;
};

class TTableDesign {
public:
    // The three grids of a design, and the fields (grid columns) of each.
    enum class Part { Columns, Indexes, Constraints };
    enum ColumnField { FieldName, DataType, DefaultValue, NotNull, PrimaryKey, AutoIncrement, ColumnFieldCount };
    enum IndexField { IndexName, IndexColumns, IndexType, IndexFieldCount };
    enum ConstraintField { ConstraintName, ConstraintDefinition, ConstraintFieldCount };

    // Where CheckDesign found a fault: the table name (Table), or a row (from 0) and field of
    // a grid (Row -1: the grid itself).
    struct Fault {
        QString Message;  // '' = none
        bool Table = false;
        Part Where = Part::Columns;
        int Row = -1;
        int Field = -1;
        explicit operator bool() const { return !Message.isEmpty(); }
    };

    QString Schema;
    QString TableName;
    QList<TColumnDesign> Columns;
    QList<TIndexDesign> Indexes;
    QList<TConstraintDesign> Constraints;
    // The key constraint's name ('' = the creator makes one) and the key's columns in the
    // catalogue's order; a column marked key and not listed follows in table order.
    QString PrimaryKeyName;
    QStringList PrimaryKeyOrder;

    static TTableDesign FromTableInfo(const TTableInfo& info);
    // Names, types, defaults and index texts trimmed; empty values leave no line.
    std::unique_ptr<TTableInfo> ToTableInfo() const;

    // The names of the key columns, in key order.
    QStringList PrimaryKeyColumns() const;

    // The grids' face of the design: texts by part, row and field (a flag reads "-1" / "0";
    // an index kind "UNIQUE" / "NON_UNIQUE"), with the editing rules applied on writing.
    int RowCount(Part part) const;
    static int FieldCount(Part part);
    QString Text(Part part, int row, int field) const;
    void SetText(Part part, int row, int field, const QString& text);
    static bool IsFlag(Part part, int field);
    bool Flag(int row, int field) const;
    void SetFlag(int row, int field, bool on);
    // An empty row at `at` (a new index is NON_UNIQUE); returns its row.
    int InsertRow(Part part, int at);
    void RemoveRow(Part part, int row);

    Fault CheckDesign(const TTableCreator& creator) const;

    // "UNIQUE" / "NON_UNIQUE"; any text but "UNIQUE" is NON_UNIQUE.
    static QString KindText(TIndexKind kind);
    static TIndexKind KindOf(const QString& text);
};

#pragma once
// Turns a table design (or a TTableInfo, through one) into CREATE TABLE and CREATE INDEX
// statements, runs them through a statement executor, and holds the rules the create-table
// dialog applies to the names and types the user enters.
//
// The statements: every name quoted; a column's type as written and its default as the SQL
// expression it is (" DEFAULT now() "); the key as "CONSTRAINT <name> PRIMARY KEY(...)" in the
// design's key order, named as the catalogue named it, else "pk_" + the table's name; the
// design's constraints ("CONSTRAINT <name> CHECK (...)"), then one statement per index: an
// index the catalogue wrote as it wrote it, under its own name; an index designed here from
// its columns, named with the table's name where the kind wants it.
#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UFieldInfo.h"
#include "dataaccess/db/UTableDesign.h"
#include "dataaccess/db/UTableInfo.h"
#include "platform/Object.h"
#include "platform/StringList.h"

#include <memory>

class TSqlExecutor;

class TTableCreator : public TObject {
    MORVANE_OBJECT(TTableCreator)
public:
    TTableCreator();
    ~TTableCreator() override;

    QString CreateTableSql;
    TStringList IndexStatements;
    TStringList RemovedChars;
    TStringList ForbiddenChars;
    TStringList Separators;
    TStringList WideParentheses;
    TTableInfo* TableInfo = nullptr;  // not owned
    TFieldInfo FieldInfo;
    TSqlExecutor* SqlExecutor = nullptr;  // not owned
    std::unique_ptr<TDBHelper> DBHelper;
    QString DefaultType;
    TStringList DataTypes;
    TStringList TypesWithoutLength;

    virtual void InitDBHelper() = 0;
    virtual QString FormatFieldType(const QString& typeName) const { return typeName; }
    virtual QString GetDefaultClause() const = 0;
    virtual QString GetAutoIncrementClause() const = 0;
    virtual QString GetCreateTableTail() const { return QString(); }
    virtual int GetMaxTableNameLength() const { return 255; }
    virtual int GetMaxFieldNameLength() const { return 255; }
    virtual bool IndexNameIsPerTable() const { return true; }
    virtual void FillDataTypes() = 0;
    virtual void FillTypesWithoutLength() = 0;
    virtual QString NormalizeName(const QString& name) const { return name; }
    virtual bool SupportsAutoIncrement() const { return false; }
    virtual bool SupportsDefaultValue() const { return true; }
    // True when every name goes into the statements in double quotes: a name may then hold
    // blanks and any sign, and only control characters and the length are refused.
    virtual bool QuotesEveryName() const { return false; }
    // Whether the maxima count UTF-8 bytes rather than characters.
    virtual bool LengthInBytes() const { return false; }
    // A name's length as the maxima count it, and a name cut to a length (whole characters).
    int NameLength(const QString& name) const;
    QString CutName(const QString& name, int maxLength) const;

    void SetSqlExecutor(TSqlExecutor* executor) { SqlExecutor = executor; }
    void SetTableInfo(TTableInfo* info) { TableInfo = info; }

    // The statements of TableInfo / of a design, unchecked ("View SQL").
    void BuildSql();
    void BuildSql(const TTableDesign& design);
    // Runs the CREATE TABLE statement, then each index statement; errors of the executor
    // pass to the caller. The result is the success of CREATE TABLE.
    bool ExecuteSql();
    // Checks the design first (EConvertError with the fault's message), then builds and runs.
    bool CreateTable();
    bool CreateTable(const TTableDesign& design);
    // CreateTableSql + ";" CR LF + each index statement followed by ";" CR LF.
    QString GetSql() const;

    QString CleanTableName(const QString& name) const;
    QString CleanFieldName(const QString& name) const;
    // '' when the name passes; otherwise the message to show.
    QString CheckTableName(const QString& name) const;
    QString CheckFieldName(const QString& name) const;
    QString CheckIndexName(const QString& name) const;
    QString CheckConstraintName(const QString& name) const;
    // A type of TypesWithoutLength, where "(n)" stands for any length ("bit varying(n)" covers
    // "bit varying(8)" and "bit varying"): no key column can have it.
    bool TakesNoLength(const QString& type) const;

    // An index's column text split at the commas outside quotes and parentheses, each entry
    // trimmed; a name in double quotes without them (doubled quotes made single).
    static QStringList SplitColumns(const QString& columns);
    static QString UnquotedName(const QString& entry);

protected:
    // Fills the type lists, applies the configured default type and creates the helper;
    // called by the constructor of each concrete creator.
    void Initialize();

private:
    QString cleanName(const QString& name, int maxLength) const;
    QString checkName(const QString& name, int maxLength, const QString& what) const;
    void loadFieldInfo(const TColumnDesign& column);
    QString indexStatement(const TTableDesign& design, const TIndexDesign& index, QStringList& usedNames) const;
};

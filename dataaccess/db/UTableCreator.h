#pragma once
// Turns a TTableInfo into CREATE TABLE and CREATE INDEX statements, runs them through a
// statement executor, and holds the rules the create-table dialog applies to the names and
// types the user enters.
#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UFieldInfo.h"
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

    void SetSqlExecutor(TSqlExecutor* executor) { SqlExecutor = executor; }
    void SetTableInfo(TTableInfo* info) { TableInfo = info; }

    void BuildSql();
    // Runs the CREATE TABLE statement, then each index statement; errors of the executor
    // pass to the caller. The result is the success of CREATE TABLE.
    bool ExecuteSql();
    bool CreateTable();
    // CreateTableSql + CR LF + each index statement followed by CR LF.
    QString GetSql() const;

    QString CleanTableName(const QString& name) const;
    QString CleanFieldName(const QString& name) const;
    // '' when the name passes; otherwise the message to show.
    QString CheckTableName(const QString& name) const;
    QString CheckFieldName(const QString& name) const;
    QString CheckIndexName(const QString& name) const;

protected:
    // Fills the type lists, applies the configured default type and creates the helper;
    // called by the constructor of each concrete creator.
    void Initialize();

private:
    QString cleanName(const QString& name, int maxLength) const;
    QString checkName(const QString& name, int maxLength, const QString& what) const;
    void loadFieldInfo(const QString& name);
};

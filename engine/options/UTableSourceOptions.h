#pragma once
// A source that is a table (or view) of a source database. Its reader is the database
// reader of the source conversion factory's connection, and serves directly as the data
// reader: the selection of fields is part of the statement.
#include "engine/options/USourceOptions.h"
#include "engine/options/USourceSchemaOptions.h"
#include "engine/options/USourceTableOptions.h"

#include <memory>

class TDBConvertObjectFactory;
class TDBHelper;
class TDBObjectFactory;
class TDBReader;
class TDBTableStruct;

class TTableSourceOptions : public TSourceOptions {
    MORVANE_OBJECT(TTableSourceOptions)
public:
    // The source database's object factory and conversion factory (not owned).
    TTableSourceOptions(TDBObjectFactory* dbFactory, TDBConvertObjectFactory* convertFactory);
    ~TTableSourceOptions() override;

    // "Columns", the schema model, the table model and "SelectedFields" (comma-delimited,
    // names with blanks, commas or quotes in double quotes).
    void SaveToFile(const QString& fileName, const QString& section) override;
    // The same; "SelectedFields" (older key "UnloadFields") only from a section named
    // "Unload" (any case).
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;
    QStringList Describe() override;

    TTableStruct* CreateTableStruct() override;
    TDataReader* DataReader() override { return Reader(); }
    TDataReader* CreateReader() override;
    void OpenSampleReader() override;
    void PrepareReader() override;
    void FillTableStruct() override;
    QString SourceText() override;
    QString ItemName() override { return m_table.SourceTable.trimmed(); }
    void SetSourceName(const QString& name) override { m_table.SourceTable = name; }
    void SetOption(const QString& name, const QString& value) override {}
    void GetOption(const QString& name, QString& value) override {}

    // The explicit field list when set, else the names of the selected columns.
    QStringList SelectedFieldNames() const;
    // "a,b" / "\"a b\",c": names split at commas outside double quotes, quotes removed.
    static QStringList ParseFieldList(const QString& text);
    static QString FormatFieldList(const QStringList& names);

    TSourceSchemaOptions* SchemaOptions() { return &m_schema; }
    TSourceTableOptions* TableOptions() { return &m_table; }
    QStringList SelectedFields;

private:
    TDBReader* dbReader();
    TDBObjectFactory* m_dbFactory;
    TDBConvertObjectFactory* m_convertFactory;
    TSourceSchemaOptions m_schema;
    TSourceTableOptions m_table;
    std::unique_ptr<TDBHelper> m_helper;
};

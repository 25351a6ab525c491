#pragma once
// A source that is a query of a source database. New tables made from it are proposed the
// name "Data".
#include "engine/options/USourceOptions.h"
#include "engine/options/USourceQueryOptions.h"

class TDBConvertObjectFactory;
class TDBObjectFactory;
class TDBReader;

class TQuerySourceOptions : public TSourceOptions {
    MORVANE_OBJECT(TQuerySourceOptions)
public:
    // The source database's factories, and the destination database's object factory (null
    // when there is no destination database); none owned.
    TQuerySourceOptions(TDBObjectFactory* dbFactory, TDBConvertObjectFactory* convertFactory,
                        TDBObjectFactory* destFactory = nullptr);
    ~TQuerySourceOptions() override;

    // "Columns" and "Sql".
    void SaveToFile(const QString& fileName, const QString& section) override;
    void LoadFromFile(const QString& fileName, const QString& section) override;
    bool SameAs(TDataConvertModel* other) override;
    QStringList Describe() override;

    TTableStruct* CreateTableStruct() override;
    TDataReader* CreateReader() override;
    void PrepareReader() override;
    void FillTableStruct() override;
    // The base check; then, without a destination database, a selection that is not of every
    // column is cleared.
    void CheckSelectedColumns() override;
    // The query when shorter than 85 characters, else its first 80 and " ...".
    QString SourceText() override;
    QString ItemName() override { return DisplayName; }
    void SetSourceName(const QString& name) override {}
    void SetOption(const QString& name, const QString& value) override {}
    void GetOption(const QString& name, QString& value) override {}

    // The trimmed query without one trailing ";".
    QString RunnableSql() const;
    TSourceQueryOptions* QueryOptions() { return &m_query; }

private:
    TDBObjectFactory* m_dbFactory;
    TDBConvertObjectFactory* m_convertFactory;
    TDBObjectFactory* m_destFactory;
    TSourceQueryOptions m_query;
};

/*
 * Fills a table structure in two steps: the factory's dictionary gives the database's own type
 * names, then a query that returns no rows gives the field names and platform types. A factory has
 * to be set first, and Schema and TableName before FillStruct; without a factory both FillStruct
 * and FetchFieldNamesAndTypes throw.
 */
#include "dataaccess/db/UDBTableStruct.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/UniQuery.h"

void TDBTableStruct::SetFactory(TDBObjectFactory* factory)
{
    Factory = factory;
    SetDBName(factory ? factory->GetDBName() : QString());
}

void TDBTableStruct::FillStruct()
{
    if (!Factory)
        throw Exception(QStringLiteral("TDBTableStruct.FillStruct: no database factory is set."));
    TLog::Global()->Info(QStringLiteral("TDBTableStruct.FillStruct, DBType: ") + DBName);
    TDBDictionary* dict = Factory->GetDBDictionary();
    // A database error from either step is rethrown with the table named in its message;
    // exceptions of unrelated types pass through as they are.
    try {
        FieldDBTypes = dict->GetDBFieldTypes(Schema, TableName);
        TLog::Global()->Info(QStringLiteral("TDBTableStruct.FillStruct, GetFieldDBTypes: ") + Schema + u'.' + TableName);
        // The condition is false for every row, so the result carries columns only.
        const QString statement = dict->GetSelectAllSql(Schema, TableName) + QStringLiteral(" where 1=0");
        FetchFieldNamesAndTypes(statement);
        TLog::Global()->Info(QStringLiteral("TDBTableStruct.FillStruct, FetchFieldNamesAndTypes: ") + statement);
    } catch (const EUniError& e) {
        // A lock held elsewhere, a time-out, a lost connection: the table and the step are named.
        throw EUniError(ColumnsFailedText(e.message()), e.sqlState());
    } catch (const EDatabaseError& e) {
        throw EDatabaseError(ColumnsFailedText(e.message()));
    }
}

QString TDBTableStruct::QualifiedText() const
{
    QString table = u'"' + TableName + u'"';
    if (!Schema.isEmpty())
        table = u'"' + Schema + QStringLiteral("\".") + table;
    return table;
}

QString TDBTableStruct::ColumnsFailedText(const QString& reason) const
{
    // One arg call fills both places at once, so a "%2" inside a table name is not taken for a
    // place marker.
    return QStringLiteral("Reading the columns of table %1 failed: %2").arg(QualifiedText(), reason.trimmed());
}

void TDBTableStruct::FetchFieldNamesAndTypes(const QString& statement)
{
    if (!Factory)
        throw Exception(QStringLiteral("TDBTableStruct.FetchFieldNamesAndTypes: no database factory is set."));
    // Cleared before the query opens, so no fields of an earlier table remain when it fails.
    AllFieldNames.clear();
    FieldNames.clear();
    FieldTypes.clear();
    TUniQuery query(Factory->GetConnection());
    query.UniDirectional = true;
    query.FetchRows = 1;
    query.SetSQL(statement);
    query.Open();
    for (int i = 0; i < query.FieldCount(); ++i) {
        const TUniField& f = query.Fields(i);
        AllFieldNames << f.Name();
        FieldNames << f.Name();
        FieldTypes.insert(f.Name(), f.DataType());
    }
    query.Close();
}

/*
 * Rebuilds the column types for one destination: the type map must be switched to that database
 * before the first lookup, and both lists go to the debug log.
 */
#include "dataaccess/db/UTableCreateHelper.h"

#include "foundation/ULog.h"

void TTableCreateHelper::MapFieldTypes(const TStringList& fields, const QString& destDBName)
{
    FieldTypeMap.SelectDB(destDBName);
    TLogger* log = TLog::Global();
    log->Debug(QStringLiteral("Source DB Type: Query"));
    log->Debug(fields.Text());
    FieldTypes.clear();
    for (qsizetype i = 0; i < fields.size(); ++i)
        FieldTypes << fields.NameAt(i) + u'=' + FieldTypeMap.GetColumnType(fields.ValueAt(i));
    log->Debug(QStringLiteral("Dest DB Type: ") + destDBName);
    log->Debug(FieldTypes.Text());
}

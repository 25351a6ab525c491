#include "dataaccess/db/UTableCreator.h"

#include "dataaccess/db/UDBImportSettings.h"
#include "dataaccess/db/USqlExecutor.h"
#include "platform/Exceptions.h"

#include <QRandomGenerator>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

TTableCreator::TTableCreator()
{
    RemovedChars << QStringLiteral("\"") << QStringLiteral("[") << QStringLiteral("]");
    ForbiddenChars << QStringLiteral("(") << QStringLiteral(")") << QStringLiteral("'") << QStringLiteral("#")
                   << QStringLiteral("$");
    Separators << QStringLiteral(" ") << QStringLiteral("\t") << QStringLiteral("/") << QStringLiteral(".")
               << QStringLiteral(",") << QStringLiteral(";") << QStringLiteral(":") << QStringLiteral("-")
               << QStringLiteral("+") << QStringLiteral("<br/>") << QStringLiteral("<br>");
    WideParentheses << QString(QChar(0xFF08)) << QString(QChar(0xFF09));
}

TTableCreator::~TTableCreator() = default;

void TTableCreator::Initialize()
{
    FillDataTypes();
    FillTypesWithoutLength();
    if (!TDBImportSettings::DefaultFieldType().isEmpty())
        DefaultType = TDBImportSettings::DefaultFieldType();
    InitDBHelper();
}

QString TTableCreator::cleanName(const QString& name, int maxLength) const
{
    QString s = name.trimmed();
    for (const QString& c : RemovedChars)
        s.remove(c);
    for (const QString& c : ForbiddenChars)
        s.remove(c);
    for (const QString& c : Separators)
        s.replace(c, QStringLiteral("_"));
    for (const QString& c : WideParentheses)
        s.replace(c, QStringLiteral("_"));
    if (s.size() > maxLength)
        s.truncate(maxLength);
    return NormalizeName(s);
}

QString TTableCreator::CleanTableName(const QString& name) const
{
    return cleanName(name, GetMaxTableNameLength());
}

QString TTableCreator::CleanFieldName(const QString& name) const
{
    return cleanName(name, GetMaxFieldNameLength());
}

QString TTableCreator::checkName(const QString& name, int maxLength, const QString& what) const
{
    if (name.size() > maxLength)
        return what + QStringLiteral(" Name length can not > ") + QString::number(maxLength) + u'.';
    QString found;
    for (const QString& c : ForbiddenChars)
        if (name.contains(c))
            found += c + u' ';
    for (const QString& c : Separators)
        if (name.contains(c))
            found += c + u' ';
    if (found.isEmpty())
        return QString();
    return what + QStringLiteral(" Name can not contain char \" ") + found + QStringLiteral(" \".");
}

QString TTableCreator::CheckTableName(const QString& name) const
{
    return checkName(name, GetMaxTableNameLength(), QStringLiteral("Table"));
}

QString TTableCreator::CheckFieldName(const QString& name) const
{
    return checkName(name, GetMaxFieldNameLength(), QStringLiteral("Field"));
}

QString TTableCreator::CheckIndexName(const QString& name) const
{
    return checkName(name, GetMaxFieldNameLength(), QStringLiteral("Index"));
}

void TTableCreator::loadFieldInfo(const QString& name)
{
    FieldInfo.Name = name;
    FieldInfo.TypeName = TableInfo->FieldTypes.Value(name);
    FieldInfo.NotNull = TTableInfo::FlagOf(TableInfo->NotNulls, name);
    FieldInfo.PrimaryKey = TTableInfo::FlagOf(TableInfo->PrimaryKeys, name);
    FieldInfo.AutoIncrement = TTableInfo::FlagOf(TableInfo->AutoIncrements, name);
    FieldInfo.DefaultValue = TableInfo->DefaultValues.Value(name).trimmed();
    if (FieldInfo.TypeName.isEmpty())
        FieldInfo.TypeName = DefaultType;
}

void TTableCreator::BuildSql()
{
    if (!TableInfo)
        throw Exception(QStringLiteral("TTableCreator.BuildSql: no table description is set."));
    TTableInfo& info = *TableInfo;
    // Key columns, and the column of a one-column unique index, cannot hold NULL.
    for (qsizetype i = 0; i < info.PrimaryKeys.size(); ++i) {
        const QString col = info.PrimaryKeys.NameAt(i);
        if (TTableInfo::FlagOf(info.PrimaryKeys, col) && !TTableInfo::FlagOf(info.NotNulls, col))
            info.NotNulls.SetValue(col, QStringLiteral("-1"));
    }
    for (qsizetype i = 0; i < info.IndexKinds.size(); ++i) {
        if (info.IndexKinds.ValueAt(i) != QLatin1String("UNIQUE"))
            continue;
        const QString cols = info.IndexColumns.Value(info.IndexKinds.NameAt(i));
        if (!cols.isEmpty() && !cols.contains(u',') && !TTableInfo::FlagOf(info.NotNulls, cols))
            info.NotNulls.SetValue(cols, QStringLiteral("-1"));
    }

    QString sql = QStringLiteral("create table ") + DBHelper->GetQualifiedName(info.Schema, info.TableName)
                  + QStringLiteral(" (") + kCrLf;
    QString keys;
    for (const QString& name : info.FieldNames) {
        loadFieldInfo(name);
        // A type text goes into the statement as it is: it must not end the statement or
        // hide the rest of it in a comment.
        if (FieldInfo.TypeName.contains(u';') || FieldInfo.TypeName.contains(QLatin1String("--"))
            || FieldInfo.TypeName.contains(QLatin1String("/*")))
            throw EConvertError(QStringLiteral("Invalid type of field \"%1\": %2").arg(name, FieldInfo.TypeName));
        QString line = DBHelper->QuoteName(FieldInfo.Name) + u' ' + FormatFieldType(FieldInfo.TypeName);
        if (!FieldInfo.DefaultValue.isEmpty())
            line += GetDefaultClause();
        if (FieldInfo.NotNull)
            line += QStringLiteral(" not null ");
        if (FieldInfo.AutoIncrement)
            line += GetAutoIncrementClause();
        sql += line + u',' + kCrLf;
        if (FieldInfo.PrimaryKey)
            keys += DBHelper->QuoteName(FieldInfo.Name) + u',';
    }
    if (!keys.isEmpty() && !sql.toUpper().contains(QLatin1String("PRIMARY KEY"))) {
        keys.chop(1);
        QString constraint = QStringLiteral("pk_") + info.TableName;
        constraint.remove(u' ');
        constraint.replace(u'-', u'_');
        constraint.truncate(GetMaxFieldNameLength());
        sql += QStringLiteral("CONSTRAINT ") + DBHelper->QuoteName(NormalizeName(constraint))
               + QStringLiteral(" PRIMARY KEY(") + keys + u')';
    } else {
        sql = sql.trimmed();
        if (sql.endsWith(u','))
            sql.chop(1);
    }
    sql += kCrLf + u')' + GetCreateTableTail();
    CreateTableSql = sql;

    IndexStatements.clear();
    QStringList usedNames;
    for (qsizetype i = 0; i < info.IndexColumns.size(); ++i) {
        QString indexName = info.IndexColumns.NameAt(i);
        const QStringList columns = info.IndexColumns.ValueAt(i).split(u',');
        bool hasKey = false;
        for (const QString& c : columns)
            hasKey = hasKey || TTableInfo::FlagOf(info.PrimaryKeys, c);
        if (hasKey)
            continue;
        const bool unique = info.IndexKinds.Value(indexName) == QLatin1String("UNIQUE");
        if (!IndexNameIsPerTable() && !indexName.endsWith(info.TableName, Qt::CaseInsensitive))
            indexName += u'_' + info.TableName;
        indexName.remove(u' ');
        indexName.truncate(GetMaxFieldNameLength());
        indexName.replace(u'.', u'_');
        if (indexName.size() > 3) {
            while (usedNames.contains(indexName, Qt::CaseInsensitive))
                indexName = indexName.left(indexName.size() - 3) + u'_'
                            + QString::number(QRandomGenerator::global()->bounded(100));
        }
        usedNames << indexName;
        QStringList quotedCols;
        for (const QString& c : columns)
            quotedCols << DBHelper->QuoteName(c);
        IndexStatements << QStringLiteral("create ") + (unique ? QStringLiteral("unique ") : QString())
                               + QStringLiteral("index ") + DBHelper->QuoteName(NormalizeName(indexName))
                               + QStringLiteral(" on ") + DBHelper->GetQualifiedName(info.Schema, info.TableName)
                               + QStringLiteral(" (") + quotedCols.join(u',') + u')';
    }
}

bool TTableCreator::ExecuteSql()
{
    if (!SqlExecutor)
        throw Exception(QStringLiteral("TTableCreator.ExecuteSql: no statement executor is set."));
    const bool ok = SqlExecutor->Execute(CreateTableSql);
    if (ok) {
        for (const QString& stmt : IndexStatements)
            SqlExecutor->Execute(stmt);
    }
    return ok;
}

bool TTableCreator::CreateTable()
{
    BuildSql();
    return ExecuteSql();
}

QString TTableCreator::GetSql() const
{
    QString s = CreateTableSql + kCrLf;
    for (const QString& stmt : IndexStatements)
        s += stmt + kCrLf;
    return s;
}

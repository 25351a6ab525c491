/*
 * Answers questions about a database's tables in two ways: by building SQL text through the
 * dialect helper, and by reading the driver's metadata into type lists and table structures.
 * SetConnection comes first, since it supplies both the connection and the helper that the other
 * methods share. Subclasses steer the metadata reads through NormalizeName, which shapes the names
 * searched for, and AfterGetTableInfo, which gets the finished structure.
 */
#include "dataaccess/db/UDBDictionary.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniMetaData.h"
#include "platform/UniQuery.h"

TDBDictionary::TDBDictionary() = default;
TDBDictionary::~TDBDictionary() = default;

void TDBDictionary::SetConnection(TUniConnection* connection)
{
    m_connection = connection;
    // The helper matches the provider name as it is now; if that name changes later, SetConnection
    // must be called again. A null connection drops the helper, and the methods that use it fall
    // back to their defaults.
    m_dbHelper = connection ? TDBObjectFactory::NewDBHelper(connection->ProviderName) : nullptr;
}

bool TDBDictionary::HasSchemas() const
{
    const QString p = m_connection ? m_connection->ProviderName.toLower() : QString();
    // The name is lowercased first, so "SQLite" gives false. With no connection the name is empty,
    // matches neither, and the answer is true.
    return p != QLatin1String("access") && p != QLatin1String("sqlite");
}

QString TDBDictionary::GetDatabaseName() const
{
    return m_connection ? m_connection->Database : QString();
}

QString TDBDictionary::GetQualifiedName(const QString& schema, const QString& table) const
{
    // Without a helper the schema is left out and the table name is only trimmed: " Orders "
    // becomes "Orders".
    return m_dbHelper ? m_dbHelper->GetQualifiedName(schema, table) : table.trimmed();
}

QString TDBDictionary::GetSelectAllSql(const QString& schema, const QString& table) const
{
    return QStringLiteral("select * from ") + GetQualifiedName(schema, table);
}

QString TDBDictionary::GetSelectCountSql(const QString& schema, const QString& table) const
{
    return QStringLiteral("select count(1) from ") + GetQualifiedName(schema, table);
}

TStringList TDBDictionary::GetFieldNames(const QString& schema, const QString& table)
{
    TStringList names;
    // The condition is never true, so the server describes the columns without sending a row.
    const QString sql = GetSelectAllSql(schema, table) + QStringLiteral(" where 1=0");
    TLog::Global()->Info(QStringLiteral("TDBDictionary.GetFieldNames: ") + sql);
    try {
        TUniQuery q(m_connection);
        q.UniDirectional = true;
        q.FetchRows = 1;
        q.SetSQL(sql);
        q.Open();
        // Reached only when the query opened, so a failure before this leaves the list empty.
        names = q.FieldNames();
    } catch (const Exception&) {
    }
    return names;
}

bool TDBDictionary::CanUseRecordCount(const QString& statement) const
{
    return m_dbHelper ? m_dbHelper->CanUseRecordCount(m_connection, statement) : true;
}

TStringList TDBDictionary::GetDBFieldTypes(const QString& schema, const QString& table)
{
    TLog::Global()->Info(QStringLiteral("TDBDictionary.GetDBFieldTypes: ") + schema + u'.' + table);
    TStringList out;
    TUniMetaData md(m_connection);
    md.MetaDataKind = QStringLiteral("Columns");
    // The restrictions take the normalised names, while the log line above shows the names as the
    // caller gave them.
    md.Restrictions.SetValue(QStringLiteral("TABLE_SCHEMA"), NormalizeName(schema));
    md.Restrictions.SetValue(QStringLiteral("TABLE_NAME"), NormalizeName(table));
    md.Open();
    for (; !md.Eof(); md.Next()) {
        // Lowercased so that the comparisons below hold whatever case the driver reports; the type
        // text returned is lowercase too.
        const QString type = md.FieldByName(QStringLiteral("DATA_TYPE")).AsString().toLower();
        QString text = type;
        if (type == QLatin1String("decimal") || type == QLatin1String("numeric")) {
            // Precision and scale both go in: a column price of type DECIMAL with 10 and 2 ends as
            // "price=decimal(10,2)".
            text += u'(' + md.FieldByName(QStringLiteral("DATA_PRECISION")).AsString() + u','
                    + md.FieldByName(QStringLiteral("DATA_SCALE")).AsString() + u')';
        } else if (type == QLatin1String("varchar") || type == QLatin1String("nvarchar") || type == QLatin1String("char")
                   || type == QLatin1String("nchar") || type == QLatin1String("vargraphic")
                   || type == QLatin1String("varbinary")) {
            text += u'(' + md.FieldByName(QStringLiteral("DATA_LENGTH")).AsString() + u')';
        }
        out << md.FieldByName(QStringLiteral("COLUMN_NAME")).AsString() + u'=' + text;
    }
    return out;
}

TTableDesign TDBDictionary::GetTableDesign(const QString& schema, const QString& table)
{
    // The call is virtual, so a subclass's own GetTableInfo feeds the design. The temporary
    // structure lives until the end of this statement, long enough for the conversion to read it.
    return TTableDesign::FromTableInfo(*GetTableInfo(schema, table));
}

std::unique_ptr<TTableInfo> TDBDictionary::GetTableInfo(const QString& schema, const QString& table)
{
    TLog::Global()->Info(QStringLiteral("TDBDictionary.GetTableInfo: ") + schema + u'.' + table);
    auto info = std::make_unique<TTableInfo>();
    // The structure keeps the names as the caller gave them; only the restrictions below are
    // normalised.
    info->Schema = schema;
    info->TableName = table;
    {
        // Each of the three reads has its own block, so its metadata object is destroyed before
        // the next one is created.
        TUniMetaData md(m_connection);
        md.MetaDataKind = QStringLiteral("Columns");
        md.Restrictions.SetValue(QStringLiteral("TABLE_SCHEMA"), NormalizeName(schema));
        md.Restrictions.SetValue(QStringLiteral("TABLE_NAME"), NormalizeName(table));
        md.Open();
        for (; !md.Eof(); md.Next()) {
            const QString name = md.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
            const QString type = md.FieldByName(QStringLiteral("DATA_TYPE")).AsString().toLower();
            QString text = type;
            if (type == QLatin1String("decimal") || type == QLatin1String("numeric")) {
                text += u'(' + md.FieldByName(QStringLiteral("DATA_PRECISION")).AsString() + u','
                        + md.FieldByName(QStringLiteral("DATA_SCALE")).AsString() + u')';
            } else if (type == QLatin1String("varchar") || type == QLatin1String("nvarchar")
                       || type == QLatin1String("varchar2") || type == QLatin1String("nvarchar2")
                       || type == QLatin1String("vargraphic") || type == QLatin1String("varbinary")) {
                QString len = md.FieldByName(QStringLiteral("DATA_LENGTH")).AsString();
                // A length of -1 stands for no fixed limit and is written as MAX: varchar with -1
                // becomes "varchar(MAX)".
                if (len == QLatin1String("-1"))
                    len = QStringLiteral("MAX");
                text += u'(' + len + u')';
            } else if (type == QLatin1String("char") || type == QLatin1String("nchar")) {
                text += u'(' + md.FieldByName(QStringLiteral("DATA_LENGTH")).AsString() + u')';
            }
            // FieldNames keeps the columns in the order the metadata gives them; the type,
            // not-null flag and default are looked up by column name.
            info->FieldNames << name;
            info->FieldTypes.SetValue(name, text);
            // Only the exact text "0" marks the column as not null; any other value, an empty one
            // included, leaves it nullable.
            info->NotNulls.SetValue(name, TTableInfo::FlagText(md.FieldByName(QStringLiteral("NULLABLE")).AsString() == QLatin1String("0")));
            info->DefaultValues.SetValue(name, md.FieldByName(QStringLiteral("DEFAULT_VALUE")).AsString());
        }
    }
    {
        TUniMetaData md(m_connection);
        md.MetaDataKind = QStringLiteral("Indexes");
        md.Restrictions.SetValue(QStringLiteral("TABLE_SCHEMA"), NormalizeName(schema));
        md.Restrictions.SetValue(QStringLiteral("TABLE_NAME"), NormalizeName(table));
        md.Open();
        for (; !md.Eof(); md.Next()) {
            // Any number but 0 counts as unique.
            const bool unique = md.FieldByName(QStringLiteral("UNIQUE")).AsLargeInt() != 0;
            info->IndexKinds.SetValue(md.FieldByName(QStringLiteral("INDEX_NAME")).AsString(),
                                      unique ? QStringLiteral("UNIQUE") : QStringLiteral("NON_UNIQUE"));
        }
    }
    {
        TUniMetaData md(m_connection);
        md.MetaDataKind = QStringLiteral("IndexColumns");
        md.Restrictions.SetValue(QStringLiteral("TABLE_SCHEMA"), NormalizeName(schema));
        md.Restrictions.SetValue(QStringLiteral("TABLE_NAME"), NormalizeName(table));
        md.Open();
        for (; !md.Eof(); md.Next()) {
            const QString index = md.FieldByName(QStringLiteral("INDEX_NAME")).AsString();
            const QString column = md.FieldByName(QStringLiteral("COLUMN_NAME")).AsString();
            // One row comes per index column, so the list grows row by row: an empty value means
            // the index's first column, and later ones follow a comma. Rows A then B for one index
            // give "A,B", in the order they arrive.
            const QString cols = info->IndexColumns.Value(index);
            info->IndexColumns.SetValue(index, cols.isEmpty() ? column : cols + u',' + column);
        }
    }
    // Runs last, when columns and indexes are all filled in, so an override can add to or correct
    // the structure before the caller gets it.
    AfterGetTableInfo(schema, table, *info);
    return info;
}

/*
 * Turns each listing request into one filtered read of the catalogue: GetTables and GetViews
 * differ only in the type name they hand to tablesOfType, which gathers the names.
 */
#include "dataaccess/db/UUniDBDictionary.h"

#include "dataaccess/db/UDBUtil.h"
#include "platform/UniConnection.h"
#include "platform/UniMetaData.h"

QString TUniDBDictionary::GetConnectionCaption() const
{
    return m_connection ? ::GetConnectionCaption(*m_connection) : QString();
}

TStringList TUniDBDictionary::tablesOfType(const QString& schema, const QString& type)
{
    TStringList out;
    TUniMetaData md(m_connection);
    md.MetaDataKind = QStringLiteral("Tables");
    md.Restrictions.SetValue(QStringLiteral("TABLE_CATALOG"), m_connection ? m_connection->Database : QString());
    // The restrictions are set before Open so that they apply to the request; names keep the order
    // in which rows arrive, and no match gives an empty list.
    md.Restrictions.SetValue(QStringLiteral("TABLE_SCHEMA"), NormalizeName(schema));
    md.Restrictions.SetValue(QStringLiteral("TABLE_TYPE"), type);
    md.Open();
    for (; !md.Eof(); md.Next())
        out << md.FieldByName(QStringLiteral("TABLE_NAME")).AsString();
    return out;
}

TStringList TUniDBDictionary::GetTables(const QString& schema)
{
    return tablesOfType(schema, QStringLiteral("TABLE"));
}

TStringList TUniDBDictionary::GetViews(const QString& schema)
{
    return tablesOfType(schema, QStringLiteral("VIEW"));
}

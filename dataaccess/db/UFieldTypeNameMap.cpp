/*
 * Holds one list of "field type=column type" lines per database kind and looks names up in the
 * selected list. The constructor spreads the constant table over the seven lists, SelectDB picks
 * one through KindIndex, and GetColumnType reads it. SelectDB has to be given a known kind first,
 * since until then each look-up gives an empty text.
 */
#include "dataaccess/db/UFieldTypeNameMap.h"

#include "dataaccess/db/UDBUtil.h"

namespace {
struct TypeRow {
    const char* name;
    // The columns follow the order of Kinds(), because the same index picks the cell here and the
    // list in the map; reordering one without the other mixes up the databases.
    const char* perKind[7];
};

// field-type name -> column type per kind (nullptr: no line)
const TypeRow kFieldTypeNameRows[] = {
    {"integer", "number", "int", "number", "bigint", "integer", "integer", "integer"},
    {"largeint", "number", "bigint", "number", "bigint", "bigint", "bigint", "bigint"},
    {"bytes", "longbinary", "binary", "blob", "binary", "graphic(127)", "bit(127)", "string"},
    {"boolean", "yesno", "bit", "number(1)", "boolean", "smallint", "boolean", "boolean"},
    {"string", "text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)", "varchar(255)", "varchar(255)"},
    {"datetime", "datetime", "datetime", "date", "datetime", "date", "timestamp", "datetime"},
    {"date", "date", "datetime", "date", "date", "date", "date", "date"},
    {"time", "time", "datetime", "date", "time", "time", "time", "time"},
    {"timestamp", "timestamp", "datetime", "timestamp", "timestamp", "timestamp", "timestamp", "timestamp"},
    {"float", "number", "float", "number", "float", "double", "numeric", "double"},
    {"blob", "longbinary", "varbinary(MAX)", "blob", "longblob", "blob", "bytea", "blob"},
    {"widestring", "text(255)", "nvarchar(255)", "nvarchar2(255)", "varchar(255)", "vargraphic(255)", "varchar(255)", "vargraphic(255)"},
    {"memo", "memo", "varchar(MAX)", "clob", "longtext", "blob", "text", "text"},
    {"unknown", "text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)", "varchar(255)", "varchar(255)"},
    {"guid", nullptr, "uniqueidentifier", nullptr, nullptr, nullptr, nullptr, nullptr},
};
}  // namespace

const std::array<const char*, 7>& TFieldTypeNameMap::Kinds()
{
    static const std::array<const char*, 7> kinds = {"access", "mssql", "oracle", "mysql", "db2", "postgres", "sqlite"};
    return kinds;
}

int TFieldTypeNameMap::KindIndex(const QString& dbName)
{
    // Provider names are reduced to a kind first: "SQL Server" becomes "MsSql", then "mssql",
    // which is index 1.
    const QString kind = GetDBKind(dbName).toLower();
    for (int i = 0; i < 7; ++i)
        if (kind == QLatin1String(Kinds()[size_t(i)]))
            return i;
    return -1;
}

TFieldTypeNameMap::TFieldTypeNameMap()
{
    // A nullptr cell adds no line, so "guid" exists only in the mssql list.
    for (const TypeRow& row : kFieldTypeNameRows)
        for (int k = 0; k < 7; ++k)
            if (row.perKind[k])
                m_lists[size_t(k)] << QString::fromUtf8(row.name) + u'=' + QString::fromUtf8(row.perKind[k]);
}

void TFieldTypeNameMap::SelectDB(const QString& dbName)
{
    m_dbName = dbName;
    const int k = KindIndex(dbName);
    if (k >= 0)
        m_selected = k;
}

QString TFieldTypeNameMap::GetColumnType(const QString& fieldTypeName) const
{
    if (m_selected < 0)
        return QString();
    QString name = fieldTypeName.toLower();
    // Works on the lower-cased name: "ftWideString" becomes "widestring", which is "nvarchar(255)"
    // for mssql.
    name.remove(QLatin1String("ft"));
    const TStringList& list = m_lists[size_t(m_selected)];
    const qsizetype i = list.IndexOfName(name);
    // With oracle selected, "ftGuid" finds no line of its own and takes "varchar2(255)" from
    // "unknown".
    return i >= 0 ? list.ValueAt(i) : list.Value(QStringLiteral("unknown"));
}

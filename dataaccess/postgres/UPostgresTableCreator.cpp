/*
 * Supplies the PostgreSQL parts of table creation: the helper that quotes names, the types on
 * offer and the form of a default clause.
 */
#include "dataaccess/postgres/UPostgresTableCreator.h"

#include "dataaccess/postgres/UPostgresDBHelper.h"

// Initialize is called here because virtual calls made while the base class is being constructed
// would not reach the overrides of this class.
TPostgresTableCreator::TPostgresTableCreator()
{
    Initialize();
}

void TPostgresTableCreator::InitDBHelper()
{
    DBHelper = std::make_unique<TPostgresDBHelper>();
}

// The blanks on both sides let the clause be joined to its neighbours: 0 gives " DEFAULT 0 ". Text
// defaults must bring their own quotes.
QString TPostgresTableCreator::GetDefaultClause() const
{
    return QStringLiteral(" DEFAULT ") + FieldInfo.DefaultValue + u' ';
}

void TPostgresTableCreator::FillDataTypes()
{
    // Cleared first, so that filling again does not double the entries.
    DataTypes.clear();
    DataTypes << QStringLiteral("smallint") << QStringLiteral("integer") << QStringLiteral("bigint")
              << QStringLiteral("decimal") << QStringLiteral("numeric") << QStringLiteral("real")
              << QStringLiteral("double precision") << QStringLiteral("serial") << QStringLiteral("bigserial")
              << QStringLiteral("varchar(255)") << QStringLiteral("char(255)") << QStringLiteral("text")
              << QStringLiteral("timestamp") << QStringLiteral("interval") << QStringLiteral("date")
              << QStringLiteral("time") << QStringLiteral("boolean") << QStringLiteral("bit(n)")
              << QStringLiteral("bit varying(n)") << QStringLiteral("bytea") << QStringLiteral("xml")
              << QStringLiteral("point") << QStringLiteral("line") << QStringLiteral("lseg") << QStringLiteral("box")
              << QStringLiteral("path") << QStringLiteral("polygon") << QStringLiteral("circle")
              << QStringLiteral("cidr") << QStringLiteral("inet") << QStringLiteral("macaddr");
    DefaultType = QStringLiteral("varchar(255)");
}

void TPostgresTableCreator::FillTypesWithoutLength()
{
    TypesWithoutLength.clear();
    // "bit varying(n)" is spelled exactly as in DataTypes.
    TypesWithoutLength << QStringLiteral("text") << QStringLiteral("bytea") << QStringLiteral("bit varying(n)");
}

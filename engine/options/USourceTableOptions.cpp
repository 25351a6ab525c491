/*
 * Stores, loads and compares the table name of a database source; the schema and the show-views
 * flag take no part in any of these.
 */
#include "engine/options/USourceTableOptions.h"

#include "foundation/UMyIniFile.h"

void TSourceTableOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile(fileName).WriteString(section, QStringLiteral("SourceTable"), SourceTable);
}

void TSourceTableOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TMyIniFile ini(AbsoluteFileName(fileName));
    SourceTable = ini.ReadString(section, QStringLiteral("SourceTable"), QString());
    // The older key serves only when "SourceTable" is absent or empty.
    if (SourceTable.isEmpty())
        SourceTable = ini.ReadString(section, QStringLiteral("Table"), QString());
}

bool TSourceTableOptions::SameAs(TDataConvertModel* other)
{
    return SourceTable == SameClass<TSourceTableOptions>(other)->SourceTable;
}

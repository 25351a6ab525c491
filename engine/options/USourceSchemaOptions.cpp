/*
 * Keeps the schema and the show-views flag of a database source, starting from the dictionary's
 * default schema and then storing, loading and comparing both values.
 */
#include "engine/options/USourceSchemaOptions.h"

#include "dataaccess/db/UDBDictionary.h"
#include "foundation/UMyIniFile.h"

TSourceSchemaOptions::TSourceSchemaOptions(TDBDictionary* dictionary)
{
    if (dictionary)
        SourceSchema = dictionary->GetDefaultSchema();
}

void TSourceSchemaOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("SourceSchema"), SourceSchema);
    ini.WriteBool(section, QStringLiteral("ShowViews"), ShowViews);
}

void TSourceSchemaOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TMyIniFile ini(AbsoluteFileName(fileName));
    SourceSchema = ini.ReadString(section, QStringLiteral("SourceSchema"), QString());
    // The older key is asked only when the newer one is absent or empty, so "SourceSchema" wins
    // when both hold text. When neither does, the schema becomes empty, even if the constructor
    // had set a default.
    if (SourceSchema.isEmpty())
        SourceSchema = ini.ReadString(section, QStringLiteral("Schema"), QString());
    ShowViews = FlagOf(ini, fileName, section, QStringLiteral("ShowViews"));
}

bool TSourceSchemaOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TSourceSchemaOptions>(other);
    return SourceSchema == o->SourceSchema && ShowViews == o->ShowViews;
}

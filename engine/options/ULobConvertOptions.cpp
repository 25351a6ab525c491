/*
 * Keeps the two export flags for BLOB and CLOB values in an ini section, and compares and copies
 * them as a pair.
 */
#include "engine/options/ULobConvertOptions.h"

#include "foundation/UMyIniFile.h"

void TLobConvertOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteBool(section, QStringLiteral("ExportBlob"), ExportBlob);
    ini.WriteBool(section, QStringLiteral("ExportClob"), ExportClob);
}

void TLobConvertOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TMyIniFile ini(AbsoluteFileName(fileName));
    ExportBlob = FlagOf(ini, fileName, section, QStringLiteral("ExportBlob"));
    ExportClob = FlagOf(ini, fileName, section, QStringLiteral("ExportClob"));
}

bool TLobConvertOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TLobConvertOptions>(other);
    return ExportBlob == o->ExportBlob && ExportClob == o->ExportClob;
}

// Copies these two flags and nothing else, so a derived class with further settings has to
// override it to carry them along.
void TLobConvertOptions::Assign(const TLobConvertOptions& other)
{
    ExportBlob = other.ExportBlob;
    ExportClob = other.ExportClob;
}

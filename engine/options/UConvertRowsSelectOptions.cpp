#include "engine/options/UConvertRowsSelectOptions.h"

#include "platform/IniFile.h"

void TConvertRowsSelectOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("LoadRowsType"), LoadRowsType);
    ini.WriteString(section, QStringLiteral("LoadRows"), QString::number(LoadRows));
    ini.WriteString(section, QStringLiteral("SkipRows"), QString::number(SkipRows));
}

void TConvertRowsSelectOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TIniFile ini(AbsoluteFileName(fileName));
    LoadRowsType = ini.ReadString(section, QStringLiteral("LoadRowsType"), QString());
    LoadRows = ini.ReadInteger(section, QStringLiteral("LoadRows"), 0);
    SkipRows = ini.ReadInteger(section, QStringLiteral("SkipRows"), 0);
}

bool TConvertRowsSelectOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TConvertRowsSelectOptions>(other);
    return LoadRowsType == o->LoadRowsType && LoadRows == o->LoadRows && SkipRows == o->SkipRows;
}

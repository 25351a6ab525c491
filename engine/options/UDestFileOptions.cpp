/*
 * Stores a file destination's two settings in a session section and reads them back, accepting an
 * older key for the file name.
 */
#include "engine/options/UDestFileOptions.h"

#include "foundation/UMyIniFile.h"

void TDestFileOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("DestFile"), DestFile);
    ini.WriteString(section, QStringLiteral("UseUnicode"), BoolToText(UseUnicode));
}

void TDestFileOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TMyIniFile ini(AbsoluteFileName(fileName));
    DestFile = ini.ReadString(section, QStringLiteral("DestFile"), QString());
    // An empty DestFile counts like a missing one. When both keys are filled DestFile wins, and
    // saving writes DestFile only.
    if (DestFile.isEmpty())
        DestFile = ini.ReadString(section, QStringLiteral("DataFile"), QString());
    UseUnicode = FlagOf(ini, fileName, section, QStringLiteral("UseUnicode"));
}

bool TDestFileOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TDestFileOptions>(other);
    return DestFile == o->DestFile && UseUnicode == o->UseUnicode;
}

/*
 * Stores a folder destination's two settings in a session section and reads them back. The
 * proposed folder applies to a new model only, until a load replaces it.
 */
#include "engine/options/UDestFolderOptions.h"

#include "foundation/UMyIniFile.h"
#include "foundation/USystemUtil.h"

TDestFolderOptions::TDestFolderOptions() : DestFolder(DefaultFolder()) {}

QString TDestFolderOptions::DefaultFolder()
{
    return GetMyDocumentsFolder() + QStringLiteral("/export_tables");
}

void TDestFolderOptions::SaveToFile(const QString& fileName, const QString& section)
{
    TIniFile ini(fileName);
    ini.WriteString(section, QStringLiteral("DestFolder"), DestFolder);
    ini.WriteString(section, QStringLiteral("UseUnicode"), BoolToText(UseUnicode));
}

void TDestFolderOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    TMyIniFile ini(AbsoluteFileName(fileName));
    DestFolder = ini.ReadString(section, QStringLiteral("DestFolder"), QString());
    // There is no return to DefaultFolder here: when both keys are empty or missing, DestFolder
    // becomes empty, even though the constructor had filled it.
    if (DestFolder.isEmpty())
        DestFolder = ini.ReadString(section, QStringLiteral("DataFolder"), QString());
    UseUnicode = FlagOf(ini, fileName, section, QStringLiteral("UseUnicode"));
}

bool TDestFolderOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TDestFolderOptions>(other);
    return DestFolder == o->DestFolder && UseUnicode == o->UseUnicode;
}

/*
 * Keeps one column type for the whole process and copies it between memory and an INI file; it is
 * empty until a load or a setter fills it.
 */
#include "dataaccess/db/UDBImportSettings.h"

#include "dataaccess/db/UDBSettingsFile.h"
#include "foundation/UMyIniFile.h"

#include <QFileInfo>

namespace {
QString g_defaultFieldType;
}

QString TDBImportSettings::DefaultFieldType()
{
    return g_defaultFieldType;
}

void TDBImportSettings::SetDefaultFieldType(const QString& type)
{
    g_defaultFieldType = type;
}

void TDBImportSettings::StoreDefaultFieldType(const QString& type)
{
    // Must come before Save, which writes the variable.
    g_defaultFieldType = type;
    Save();
}

void TDBImportSettings::Load()
{
    LoadFrom(GetConfigIniFileName());
}

void TDBImportSettings::LoadFrom(const QString& fileName)
{
    // A missing file leaves the current value in place, whereas a file without the key resets it
    // to empty.
    if (!QFileInfo::exists(fileName))
        return;
    TMyIniFile ini(fileName);
    g_defaultFieldType = ini.ReadString(QStringLiteral("DBImport"), QStringLiteral("DefaultFieldType"), QString());
}

void TDBImportSettings::Save()
{
    SaveTo(GetConfigIniFileName());
}

void TDBImportSettings::SaveTo(const QString& fileName)
{
    TMyIniFile ini(fileName);
    ini.WriteString(QStringLiteral("DBImport"), QStringLiteral("DefaultFieldType"), g_defaultFieldType);
}

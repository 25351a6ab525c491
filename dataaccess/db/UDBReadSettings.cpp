/*
 * Keeps the read buffer size, in rows, for the whole process. Loading stores the number as found;
 * only ClampedReadBuffer checks its range.
 */
#include "dataaccess/db/UDBReadSettings.h"

#include "dataaccess/db/UDBSettingsFile.h"
#include "foundation/UMyIniFile.h"

#include <QFileInfo>

namespace {
int g_readBuffer = TDBReadSettings::DefaultReadBuffer;
}

int TDBReadSettings::ReadBuffer()
{
    return g_readBuffer;
}

void TDBReadSettings::SetReadBuffer(int rows)
{
    g_readBuffer = rows;
}

int TDBReadSettings::Clamp(int rows)
{
    // Out of range means the default, not the nearest limit: 0 and 70000 both give
    // DefaultReadBuffer.
    return rows >= 1 && rows <= 65535 ? rows : DefaultReadBuffer;
}

int TDBReadSettings::ClampedReadBuffer()
{
    return Clamp(g_readBuffer);
}

void TDBReadSettings::Load()
{
    LoadFrom(GetConfigIniFileName());
}

void TDBReadSettings::LoadFrom(const QString& fileName)
{
    g_readBuffer = DefaultReadBuffer;
    if (!QFileInfo::exists(fileName))
        return;
    TMyIniFile ini(fileName);
    g_readBuffer = ini.ReadInteger(QStringLiteral("DBRead"), QStringLiteral("ReadBuffer"), DefaultReadBuffer);
    // A "DBRead" value equal to the default counts as not set, so "Unload" can still replace it.
    if (g_readBuffer == DefaultReadBuffer)
        g_readBuffer = ini.ReadInteger(QStringLiteral("Unload"), QStringLiteral("ReadBuffer"), DefaultReadBuffer);
}

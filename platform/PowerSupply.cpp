/*
 * Reads the one-line attribute files of each supply entry and decides only after the last entry,
 * so their order does not matter.
 */
#include "platform/PowerSupply.h"

#include <QDir>
#include <QFile>

namespace {

QString readLine(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readLine()).trimmed() : QString();
}

}  // namespace

bool isOnBatteryPower(const QString& powerSupplyFolder)
{
    const QDir dir(powerSupplyFolder);
    bool battery = false, mainsOnline = false;
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QString base = dir.filePath(entry) + u'/';
        const QString type = readLine(base + QStringLiteral("type"));
        // A battery whose "present" file can't be read gives an empty text, not "0", and still
        // counts; a mains adapter counts only with a readable "1".
        if (type == QStringLiteral("Battery") && readLine(base + QStringLiteral("present")) != QStringLiteral("0"))
            battery = true;
        else if (type == QStringLiteral("Mains") && readLine(base + QStringLiteral("online")) == QStringLiteral("1"))
            mainsOnline = true;
    }
    return battery && !mainsOnline;
}

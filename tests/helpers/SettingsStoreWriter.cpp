// Test helper: writes <count> values into a settings store file, one change at a time, so
// that two of these running at once exercise the store's locking.
//   settings_store_writer <store file> <name prefix> <count>
#include "platform/Exceptions.h"
#include "platform/UserSettingsStore.h"

#include <QString>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <store file> <prefix> <count>\n", argv[0]);
        return 2;
    }
    UserSettingsStore store(QString::fromLocal8Bit(argv[1]));
    const QString prefix = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    const QString key = QStringLiteral("Software\\Kestavel\\Morvane\\Concurrent");
    try {
        for (int i = 0; i < count; ++i) {
            const QString name = prefix + QString::number(i);
            if (i % 2)
                store.writeInteger(key, name, i);
            else
                store.writeString(key, name, QStringLiteral(" value %1 of %2 ").arg(i).arg(prefix));
        }
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

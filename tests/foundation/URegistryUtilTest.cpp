/*
 * Checks that reading an absent string value creates it empty, and that key paths and value names
 * match whatever their case. The free functions and the directly opened store see the same data,
 * so each side confirms what the other did.
 */
#include "foundation/URegUtil.h"
#include "foundation/URegistryUtil.h"
#include "platform/UserSettingsStore.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

TEST(RegistryUtil, ReadingAMissingValueCreatesItEmpty)
{
    ScopedTestHome home;
    const QString key = QStringLiteral("Software\\Kestavel\\morvane");
    UserSettingsStore store = UserSettingsStore::user();
    EXPECT_FALSE(store.valueExists(key, QStringLiteral("AccessPath")));

    EXPECT_EQ(ReadUserRegString(key, QStringLiteral("AccessPath")), QString());
    EXPECT_EQ(store.readString(key, QStringLiteral("AccessPath")), std::optional<QString>(QString()));
    EXPECT_EQ(RegReadString(key, QStringLiteral("ExcelPath")), QString());
    EXPECT_EQ(store.valueNames(key), (QStringList{"AccessPath", "ExcelPath"}));

    // Key and name differ from the earlier ones only in case, so this write replaces ExcelPath and
    // leaves its own spelling, excelpath, in the list.
    RegWriteString(QStringLiteral("Software\\Kestavel\\Morvane"), QStringLiteral("excelpath"), QStringLiteral("/opt/x"));
    EXPECT_EQ(RegReadString(key, QStringLiteral("ExcelPath")), QStringLiteral("/opt/x"));
    EXPECT_EQ(store.valueNames(key), (QStringList{"AccessPath", "excelpath"}));

    // A key path that cannot be opened: nothing read, nothing written.
    EXPECT_EQ(RegReadString(QStringLiteral("\\"), QStringLiteral("x")), QString());
    RegWriteString(QString(), QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(store.subKeys(QString()), QStringList{"Software"});
}

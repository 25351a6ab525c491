/*
 * Checks a settings store that keeps registry-style keys and values in an ini file, from the bytes
 * of one entry up to two processes writing at once. Most tests open a store on a file in a
 * temporary folder, write through it and read back through the same object. The first goes through
 * the shared user() store in a test home, and the last leaves the writing to a helper program and
 * opens the store only afterwards. Where the file itself matters, its bytes, mode or parsed
 * sections are checked apart from the store. Keys and value names ignore case, so reads often
 * spell them differently from the writes.
 */
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/UserSettingsStore.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const QString kKey = QStringLiteral("Software\\Kestavel\\Morvane");

// The mask drops the file type bits that stat also puts in st_mode, so the result compares
// directly with 0600. A path that cannot be examined gives 0, which matches no mode expected here.
mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

}  // namespace

TEST(UserSettingsStore, LivesUnderTheConfigFolder)
{
    // Has to stand before the first use of user(), because the default path is expected inside
    // this home's config folder.
    ScopedTestHome home;
    EXPECT_EQ(UserSettingsStore::defaultFilePath(), home.configHome() + QStringLiteral("/Kestavel/registry.ini"));
    UserSettingsStore::user().writeString(kKey, QStringLiteral("NotShowLaunch"), QStringLiteral("-1"));
    const QString path = home.configHome() + QStringLiteral("/Kestavel/registry.ini");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared byte for byte: the key is the section name with its backslashes as they are, lines
    // end in CRLF, and a plain value gets no quotes.
    EXPECT_EQ(f.readAll(), QByteArray("[Software\\Kestavel\\Morvane]\r\nNotShowLaunch=-1\r\n"));
    EXPECT_EQ(modeOf(path), 0600u);
    EXPECT_EQ(modeOf(home.configHome() + QStringLiteral("/Kestavel")), 0700u);
}

TEST(UserSettingsStore, ValuesReadBackExactly)
{
    QTemporaryDir dir;
    UserSettingsStore store(dir.filePath(QStringLiteral("registry.ini")));
    // Values an ini reader could alter: outer blanks trimmed, quotes stripped, a semicolon taken
    // for a comment, [x] for a section. The null string has to come back as a present value, not
    // as nullopt.
    const QString values[] = {
        QString(), QStringLiteral(" padded "), QStringLiteral("\"quoted\""), QStringLiteral("'single'"),
        QStringLiteral("\""), QStringLiteral("a=b;c"), QStringLiteral("[x]"), QStringLiteral("Grüße €"),
        QStringLiteral("\ttab"), QStringLiteral("\"\""), QStringLiteral("C:\\Users\\x\\a b.xlf"),
    };
    int i = 0;
    for (const QString& v : values)
        store.writeString(kKey, QStringLiteral("v%1").arg(i++), v);
    i = 0;
    for (const QString& v : values) {
        // Written as v0 and read as V0, so each read also depends on names ignoring case.
        EXPECT_EQ(store.readString(kKey, QStringLiteral("V%1").arg(i)), std::optional<QString>(v)) << i;
        ++i;
    }
    store.writeInteger(kKey, QStringLiteral("Port"), 5432);
    store.writeInteger(kKey, QStringLiteral("Neg"), -1);
    EXPECT_EQ(store.readInteger(kKey, QStringLiteral("port"), 0), 5432);
    EXPECT_EQ(store.readInteger(kKey, QStringLiteral("Neg"), 0), -1);
    // v1 holds " padded ", which is no number, so the default 7 comes back and nothing is thrown.
    EXPECT_EQ(store.readInteger(kKey, QStringLiteral("v1"), 7), 7);
    // Leading, trailing and doubled backslashes drop out of the path and case is ignored, so this
    // is still kKey. A value written as an integer is readable as text.
    EXPECT_EQ(store.readString(QStringLiteral("\\software\\KESTAVEL\\\\morvane\\"), QStringLiteral("port")),
              std::optional<QString>(QStringLiteral("5432")));
    EXPECT_EQ(store.readString(kKey, QStringLiteral("missing")), std::nullopt);

    // A line break would split the entry and an = would move the border between name and value,
    // while an empty name or a key of backslashes alone addresses nothing. Each is refused with an
    // exception.
    EXPECT_THROW(store.writeString(kKey, QStringLiteral("multi"), QStringLiteral("a\r\nb")), ERegistryException);
    EXPECT_THROW(store.writeString(kKey, QStringLiteral("a=b"), QStringLiteral("x")), ERegistryException);
    EXPECT_THROW(store.writeString(kKey, QString(), QStringLiteral("x")), ERegistryException);
    EXPECT_THROW(store.writeString(QStringLiteral("\\"), QStringLiteral("n"), QStringLiteral("x")), ERegistryException);
}

TEST(UserSettingsStore, KeysSubkeysAndDeletion)
{
    QTemporaryDir dir;
    UserSettingsStore store(dir.filePath(QStringLiteral("registry.ini")));
    const QString list = QStringLiteral("Software\\Kestavel\\PostgresList");
    store.writeString(list + QStringLiteral("\\prod"), QStringLiteral("Server"), QStringLiteral("db1"));
    store.writeString(list + QStringLiteral("\\test\\deeper"), QStringLiteral("x"), QStringLiteral("1"));
    // The same key as test, which so far exists only through its subkey deeper. The spelling seen
    // first is the one subKeys reports.
    store.writeString(list + QStringLiteral("\\Test"), QStringLiteral("Server"), QStringLiteral("db2"));
    // Begins with the list's name but does not lie under it, so matching by text prefix alone
    // would wrongly list or delete it.
    store.writeString(QStringLiteral("Software\\Kestavel\\PostgresListOther"), QStringLiteral("y"), QStringLiteral("2"));
    store.createKey(list + QStringLiteral("\\empty"));

    // Direct children only, each once and in the order they first appeared; test stands for both
    // test\deeper and Test.
    EXPECT_EQ(store.subKeys(list), (QStringList{"prod", "test", "empty"}));
    EXPECT_EQ(store.subKeys(QStringLiteral("Software\\Kestavel")), (QStringList{"PostgresList", "PostgresListOther"}));
    EXPECT_TRUE(store.keyExists(list));  // only through its subkeys
    EXPECT_TRUE(store.keyExists(list + QStringLiteral("\\EMPTY")));
    EXPECT_FALSE(store.keyExists(list + QStringLiteral("\\none")));
    EXPECT_EQ(store.valueNames(list + QStringLiteral("\\prod")), QStringList{"Server"});

    EXPECT_TRUE(store.deleteValue(list + QStringLiteral("\\prod"), QStringLiteral("SERVER")));
    // The result says whether something was removed, so deleting the same value again gives false.
    EXPECT_FALSE(store.deleteValue(list + QStringLiteral("\\prod"), QStringLiteral("Server")));
    // The subtree has to go too, or test would still be listed through deeper.
    EXPECT_TRUE(store.deleteKey(list + QStringLiteral("\\TEST")));
    EXPECT_EQ(store.subKeys(list), (QStringList{"prod", "empty"}));
    EXPECT_TRUE(store.deleteKey(list));
    EXPECT_FALSE(store.keyExists(list));
    EXPECT_EQ(store.readString(QStringLiteral("Software\\Kestavel\\PostgresListOther"), QStringLiteral("y")),
              std::optional<QString>(QStringLiteral("2")));

    // A list rewritten in one step.
    store.update([&](UserSettingsStore::Batch& b) {
        // No such key exists yet, and the batch accepts that. On a later rewrite the delete
        // matters: without it, three items written over five would leave Item3 and Item4 behind.
        b.deleteKey(QStringLiteral("Software\\Kestavel\\Morvane\\SessionList"));
        for (int i = 0; i < 3; ++i)
            b.writeString(QStringLiteral("Software\\Kestavel\\Morvane\\SessionList"), QStringLiteral("Item%1").arg(i),
                          QStringLiteral("/s/%1.xlf").arg(i));
    });
    EXPECT_EQ(store.valueNames(QStringLiteral("Software\\Kestavel\\Morvane\\SessionList")),
              (QStringList{"Item0", "Item1", "Item2"}));
}

TEST(UserSettingsStore, AnyKeyNameReadsBackAsGiven)
{
    QTemporaryDir dir;
    UserSettingsStore store(dir.filePath(QStringLiteral("registry.ini")));
    const QString list = QStringLiteral("Software\\Kestavel\\PostgresList");
    // Names that would damage a section line if written raw: a ] ends the header early, a line
    // break splits it, outer blanks may be trimmed, and a literal %25 must not come back as %.
    const QStringList names = {QStringLiteral("u@h:5432:a]b"), QStringLiteral("[x]"), QStringLiteral("100%25 sure %"),
                               QStringLiteral("tail blank "), QStringLiteral(" lead blank"),
                               QStringLiteral("line\nbreak"), QStringLiteral("ünï//cödé=;#")};
    for (int i = 0; i < names.size(); ++i)
        store.writeInteger(list + u'\\' + names[i], QStringLiteral("Port"), i);
    EXPECT_EQ(store.subKeys(list), names);
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_TRUE(store.keyExists(list + u'\\' + names[i])) << names[i].toStdString();
        EXPECT_EQ(store.readInteger(list + u'\\' + names[i], QStringLiteral("Port")), i);
    }
    // This is what a reader stopping at the first ] would make of u@h:5432:a]b.
    EXPECT_FALSE(store.keyExists(list + QStringLiteral("\\u@h:5432:a")));
    EXPECT_TRUE(store.deleteKey(list + QStringLiteral("\\u@h:5432:A]B")));
    // Seven names less the deleted one leave six, and the parsed file has to show six sections as
    // well.
    EXPECT_EQ(store.subKeys(list).size(), names.size() - 1);
    // The file stays a plain ini file: one section per key, nothing cut short.
    EXPECT_EQ(IniDocument::fromBytes([&] {
                  QFile f(store.filePath());
                  f.open(QIODevice::ReadOnly);
                  return f.readAll();
              }()).sections().size(),
              names.size() - 1);
}

TEST(UserSettingsStore, TwoProcessesWritingAtOnceLoseNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Kestavel/registry.ini"));
    const int count = 200;
    QProcess a, b;
    for (QProcess* p : {&a, &b}) {
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        // Both writers start before either is waited for; waiting in this loop would run them one
        // after the other and leave nothing concurrent to test.
        p->start(QStringLiteral(SETTINGS_STORE_WRITER),
                 {path, p == &a ? QStringLiteral("a") : QStringLiteral("b"), QString::number(count)});
    }
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p->exitCode(), 0);
    }
    const QString key = QStringLiteral("Software\\Kestavel\\Morvane\\Concurrent");
    UserSettingsStore store(path);
    // The prefixes keep the two sets of names apart, so all 400 must be there. A writer saving
    // over the other's changes would lower the number.
    EXPECT_EQ(store.valueNames(key).size(), 2 * count);
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < count; ++i) {
            const QString name = QString::fromLatin1(prefix) + QString::number(i);
            // Has to agree with what the writer program stores: a3 is the bare number 3, and a4 is
            // " value 4 of a " with its outer blanks.
            const QString expected =
                i % 2 ? QString::number(i) : QStringLiteral(" value %1 of %2 ").arg(i).arg(QString::fromLatin1(prefix));
            EXPECT_EQ(store.readString(key, name), std::optional<QString>(expected)) << name.toStdString();
        }
    }
    // The file parses as a whole: one section, nothing else.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const IniDocument doc = IniDocument::fromBytes(f.readAll());
    EXPECT_EQ(doc.sections(), QStringList{key});
    EXPECT_EQ(modeOf(path), 0600u);
    // No temporary files left behind.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("Kestavel"))).entryList(QDir::Files).size(), 2);  // store + lock
}

/*
 * Moves the base logon settings, namely the password and its two flags, between memory, the
 * settings store and one section of an ini file, and keeps the list of recent servers. The store
 * paths go through GetEntryKey, which places an escaped caption under the list key supplied by the
 * derived class, and through Store, which picks the file to work on. Both save methods write a
 * non-empty password only as EncryptPassword output and set the encrypted flag to 1, which the
 * load methods read to decide whether to decrypt. Loading therefore also accepts text stored with
 * the flag off and takes it as it stands.
 */
#include "dataaccess/logon/ULogonOption.h"

#include "foundation/UBooleanText.h"
#include "foundation/UCryptUtil.h"
#include "foundation/UMyIniFile.h"
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/UserSettingsStore.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

QString TLogonOption::GetEntryKey(const QString& entryName) const
{
    return GetListKey() + u'\\' + EscapeEntryName(entryName);
}

QString TLogonOption::EscapeEntryName(const QString& entryName)
{
    // A backslash separates key levels, so a caption holding one would otherwise open a nested
    // subkey: "db\main" is stored as "db//main".
    QString s = entryName;
    s.replace(u'\\', QStringLiteral("//"));
    return s;
}

QString TLogonOption::UnescapeEntryName(const QString& keyName)
{
    QString s = keyName;
    s.replace(QStringLiteral("//"), QStringLiteral("\\"));
    // A second spelling of the backslash is accepted on reading; EscapeEntryName itself writes
    // only "//".
    s.replace(QStringLiteral("_$slash$_"), QStringLiteral("\\"));
    return s;
}

UserSettingsStore TLogonOption::Store() const
{
    return m_storeFile.isEmpty() ? UserSettingsStore::user() : UserSettingsStore(m_storeFile);
}

void TLogonOption::GetEntryNames(QStringList& names) const
{
    names.clear();
    UserSettingsStore store = Store();
    const QString listKey = GetListKey();
    // Although the method is const, listing can change the store, because a missing list key is
    // created here.
    if (!store.keyExists(listKey))
        store.createKey(listKey);
    for (const QString& name : store.subKeys(listKey)) {
        if (name == QLatin1String("LastTime"))
            continue;
        names.append(UnescapeEntryName(name));
    }
}

QStringList TLogonOption::GetEntryNames() const
{
    QStringList names;
    GetEntryNames(names);
    return names;
}

void TLogonOption::DeleteEntry(const QString& entryName)
{
    // With an empty name GetEntryKey would give the list key with nothing but a backslash after
    // it, so nothing is deleted.
    if (entryName.isEmpty())
        return;
    const QString listKey = GetListKey();
    Store().update([&](UserSettingsStore::Batch& b) {
        b.deleteKey(GetEntryKey(entryName));
        // The three roles give "LastServer", "LastSourceServer" and "LastDestServer". SetLastEntry
        // stores the caption unescaped, so it is compared with entryName and not with the key
        // name.
        for (const QString& role : {QString(), QStringLiteral("Source"), QStringLiteral("Dest")}) {
            const QString name = QStringLiteral("Last") + role + QStringLiteral("Server");
            if (b.readString(listKey, name) == entryName)
                b.deleteValue(listKey, name);
        }
    });
}

QString TLogonOption::GetLastEntry(const QString& role) const
{
    return Store().readString(GetListKey(), QStringLiteral("Last") + role + QStringLiteral("Server"), QString());
}

void TLogonOption::SetLastEntry(const QString& entryName, const QString& role)
{
    Store().writeString(GetListKey(), QStringLiteral("Last") + role + QStringLiteral("Server"), entryName);
}

qint64 TLogonOption::ReadRequiredInteger(const UserSettingsStore& store, const QString& key, const QString& name)
{
    // An empty optional stands for a value that could not be read as an integer; no default hides
    // it, unlike the reads in LoadFromRegistry.
    const std::optional<qint64> v = store.readInteger(key, name);
    if (!v)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
    return *v;
}

void TLogonOption::LoadFromRegistry(const QString& entryName)
{
    UserSettingsStore store = Store();
    const QString key = UserSettingsStore::normalizeKey(GetEntryKey(entryName));
    // An unknown entry leaves the fields as they were, so values of an earlier load survive this
    // return.
    if (entryName.isEmpty() || !store.keyExists(key))
        return;
    SavePassword = store.readInteger(key, QStringLiteral("Save Password"), 0) != 0;
    PasswordEncrypted = store.readInteger(key, QStringLiteral("PasswordEncrypted"), 0) != 0;
    const QString stored = store.readString(key, QStringLiteral("Password"), QString());
    Password = PasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
}

void TLogonOption::SaveToRegistry(const QString& entryName)
{
    if (entryName.isEmpty())
        return;
    const QString key = GetEntryKey(entryName);
    // With SavePassword off an empty text is written, which also overwrites a password kept by an
    // earlier save.
    const QString stored = SavePassword && !Password.isEmpty() ? EncryptPassword(Password) : QString();
    Store().update([&](UserSettingsStore::Batch& b) {
        b.writeInteger(key, QStringLiteral("Save Password"), SavePassword ? 1 : 0);
        // The flag is 1 even beside an empty text; LoadFromRegistry tests for empty text before it
        // decrypts.
        b.writeInteger(key, QStringLiteral("PasswordEncrypted"), 1);
        b.writeString(key, QStringLiteral("Password"), stored);
    });
}

bool TLogonOption::ReadIniFlag(const TIniFile& ini, const QString& section, const QString& key)
{
    return FlagOfKeyText(ini.ReadString(section, key, QString()), false, key, QString());
}

void TLogonOption::LoadFromIni(const QString& fileName, const QString& section)
{
    TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    SavePassword = ReadIniFlag(ini, section, QStringLiteral("SavePassword"));
    PasswordEncrypted = ReadIniFlag(ini, section, QStringLiteral("PasswordEncrypted"));
    const QString stored = ini.ReadString(section, QStringLiteral("Password"), QString());
    Password = PasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
}

void TLogonOption::SaveToIni(const QString& fileName, const QString& section)
{
    const QString stored = Password.isEmpty() ? QString() : EncryptPassword(Password);
    TIniFile ini(fileName);
    // The mode covers a file created by this save; a file that already exists with wider
    // permissions is left to ProtectFile.
    ini.setCreateMode(0600);
    ini.WriteInteger(section, QStringLiteral("SavePassword"), SavePassword ? 1 : 0);
    ini.WriteInteger(section, QStringLiteral("PasswordEncrypted"), 1);
    ini.WriteString(section, QStringLiteral("Password"), stored);
    if (!Password.isEmpty())
        ProtectFile(fileName);
}

void TLogonOption::ProtectFile(const QString& fileName)
{
    const QByteArray path = QFile::encodeName(fileName);
    struct stat st {};
    // Masking with 0700 keeps the owner's bits alone: 0644 becomes 0600 and 0755 becomes 0700. A
    // failed stat skips the change without an error.
    if (::stat(path.constData(), &st) == 0 && (st.st_mode & 077) != 0)
        ::chmod(path.constData(), st.st_mode & 0700);
}

QString TLogonOption::ParamValue(const QStringList& params, const QString& name)
{
    for (const QString& line : params) {
        // Only the first "=" divides the line, so "password=a=b" yields "a=b". The first line with
        // a matching name wins, and a line without "=" is passed over.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        if (QStringView(line).first(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

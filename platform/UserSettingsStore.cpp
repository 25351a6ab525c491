/*
 * Keeps a tree of keys in one ini document. A read loads the file anew, without a lock, and looks
 * the value up under the key's escaped section name. A change goes through update(), which locks,
 * reads the document, lets a Batch edit it in memory and saves it only when the Batch set its
 * changed flag. Paths are normalized before they are escaped; to match sections against a key, the
 * code goes the other way, unescaping, normalizing and folding the section names.
 */
#include "platform/UserSettingsStore.h"

#include "platform/Exceptions.h"
#include "platform/Folders.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One mutex for the whole process, shared by all store objects whatever their file.
QMutex& storeMutex()
{
    static QMutex m;
    return m;
}

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

// Ini reading trims blanks and drops one pair of enclosing quotes: a value that would lose
// something that way is written inside one more pair of double quotes.
QString encodeValue(const QString& v)
{
    if (v.isEmpty())
        return v;
    const QChar f = v.front();
    // 'x' with its quotes is written as "'x'", so that reading drops only the outer pair. A single
    // quote character alone is no pair and stays as it is.
    const bool quoted = v.size() >= 2 && (f == u'"' || f == u'\'') && v.back() == f;
    if (quoted || isBlank(f) || isBlank(v.back()))
        return u'"' + v + u'"';
    return v;
}

// Takes the key already escaped by sectionOf. Callers run it before they touch the document, so a
// refused name leaves nothing half changed.
void checkName(const QString& key, const QString& name, const QString& value)
{
    if (key.isEmpty())
        throw ERegistryException(QStringLiteral("Invalid settings key path"));
    if (name.trimmed().isEmpty())
        throw ERegistryException(QStringLiteral("Invalid settings value name \"%1\" under %2").arg(name, key));
    try {
        IniDocument::checkWritable(key, name, value);
    } catch (const ERegistryException&) {
        throw;
    } catch (const Exception& e) {
        // Callers then have one exception type to catch, with the message kept.
        throw ERegistryException(e.message());
    }
}

// Exclusive lock on the store's lock file for one read-modify-write.
class StoreFileLock {
public:
    explicit StoreFileLock(const QString& storePath)
    {
        // The lock sits on a file of its own because saving replaces the store: a lock on the
        // store itself would stay with the replaced file, and the next process would lock the new
        // one unhindered.
        const QByteArray path = QFile::encodeName(storePath + QStringLiteral(".lock"));
        m_fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0)
            fail(storePath, errno);
        // Waits without a time limit; a signal that interrupts the wait only starts it again.
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                // close() may change errno, so it is kept first. The descriptor must be closed
                // here, since the destructor does not run for an object whose constructor raised.
                const int err = errno;
                ::close(m_fd);
                fail(storePath, err);
            }
        }
    }
    ~StoreFileLock()
    {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    StoreFileLock(const StoreFileLock&) = delete;
    StoreFileLock& operator=(const StoreFileLock&) = delete;

private:
    [[noreturn]] static void fail(const QString& storePath, int err)
    {
        throw ERegistryException(
            QStringLiteral("Cannot lock the settings file %1: %2").arg(storePath, systemErrorText(err)));
    }
    int m_fd = -1;
};

void ensureFolder(const QString& storePath)
{
    const QString dir = QFileInfo(storePath).absolutePath();
    // A folder that is already there keeps its mode; only one made here is set to 0700.
    if (QFileInfo(dir).isDir())
        return;
    if (!makeFolderPath(dir))
        throw ERegistryException(QStringLiteral("Cannot create \"%1\"").arg(dir));
    ::chmod(QFile::encodeName(dir).constData(), 0700);
}

QString folded(const QString& s)
{
    return s.toCaseFolded();
}

// The section name of a normalized key path. What a section line cannot hold as it stands
// ("]", line breaks and other control characters, blanks at either end) is written as "%" and
// two hexadecimal digits, and "%" itself as "%25", so every key name reads back as given.
QString sectionOf(const QString& key)
{
    QString out;
    out.reserve(key.size());
    for (qsizetype i = 0; i < key.size(); ++i) {
        const QChar c = key[i];
        // Only the first and last character of the whole path count: " a b" becomes "%20a b".
        const bool edgeBlank = isBlank(c) && (i == 0 || i == key.size() - 1);
        // The escaped characters all lie below 0x80, so two digits are enough: "a]b" becomes
        // "a%5Db", and a tab gives "%09" thanks to the padding.
        if (c == u'%' || c == u']' || c.unicode() < 0x20 || c.unicode() == 0x7F || edgeBlank)
            out += u'%' + QString::number(c.unicode(), 16).rightJustified(2, u'0').toUpper();
        else
            out += c;
    }
    return out;
}

// The key path of a section name (the reverse of sectionOf).
QString keyOfSection(const QString& section)
{
    if (!section.contains(u'%'))
        return section;
    QString out;
    out.reserve(section.size());
    for (qsizetype i = 0; i < section.size(); ++i) {
        // A "%" without two characters after it, or with two that are not a number, is kept as
        // text, so a section name written by hand still gives a key.
        if (section[i] == u'%' && i + 2 < section.size()) {
            bool ok = false;
            const ushort code = section.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += section[i];
    }
    return out;
}

QStringList subKeysOf(const IniDocument& doc, const QString& key)
{
    QStringList out;
    QStringList seen;
    // The closing "\" keeps "Software2" from passing as a subkey of "Software". An empty key gives
    // an empty prefix, and the top-level names are listed.
    const QString prefix = key.isEmpty() ? QString() : folded(key) + u'\\';
    for (const QString& section : doc.sections()) {
        const QString s = UserSettingsStore::normalizeKey(keyOfSection(section));
        if (s.isEmpty() || !folded(s).startsWith(prefix) || s.size() == prefix.size())
            continue;
        // For the key "Software", the section "Software\Kestavel\Morvane" leaves
        // "Kestavel\Morvane", and its first part is the child. Thus "Kestavel" is found even
        // without a section of its own.
        const QString child = s.mid(prefix.size()).section(u'\\', 0, 0);
        if (!seen.contains(folded(child))) {
            seen.append(folded(child));
            out.append(child);
        }
    }
    return out;
}

bool deleteKeyIn(IniDocument& doc, const QString& key)
{
    const QString k = folded(key);
    bool any = false;
    for (const QString& section : doc.sections()) {
        const QString s = folded(UserSettingsStore::normalizeKey(keyOfSection(section)));
        if (s == k || s.startsWith(k + u'\\'))
            any = doc.removeSection(section) || any;
    }
    return any;
}

}  // namespace

UserSettingsStore UserSettingsStore::user()
{
    return UserSettingsStore(defaultFilePath());
}

QString UserSettingsStore::defaultFilePath()
{
    return userAppDataFolder() + QStringLiteral("/Kestavel/registry.ini");
}

UserSettingsStore::UserSettingsStore(const QString& filePath) : m_filePath(filePath) {}

QString UserSettingsStore::normalizeKey(const QString& key)
{
    const QStringList parts = key.split(u'\\', Qt::SkipEmptyParts);
    return parts.join(u'\\');
}

IniDocument UserSettingsStore::load() const
{
    return TIniFile::loadDocument(m_filePath);
}

std::optional<QString> UserSettingsStore::readString(const QString& key, const QString& name) const
{
    const QString k = sectionOf(normalizeKey(key));
    if (k.isEmpty())
        return std::nullopt;
    return load().value(k, name);
}

QString UserSettingsStore::readString(const QString& key, const QString& name, const QString& defaultValue) const
{
    return readString(key, name).value_or(defaultValue);
}

std::optional<qint64> UserSettingsStore::readInteger(const QString& key, const QString& name) const
{
    const std::optional<QString> v = readString(key, name);
    if (!v)
        return std::nullopt;
    bool ok = false;
    // Base 10 is fixed, so "0x10" gives nullopt, as does a number beyond 64 bits. The overload
    // with a default then returns its default, just as for a missing value.
    const qint64 n = v->trimmed().toLongLong(&ok, 10);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

qint64 UserSettingsStore::readInteger(const QString& key, const QString& name, qint64 defaultValue) const
{
    return readInteger(key, name).value_or(defaultValue);
}

bool UserSettingsStore::valueExists(const QString& key, const QString& name) const
{
    return readString(key, name).has_value();
}

bool UserSettingsStore::keyExists(const QString& key) const
{
    const QString k = normalizeKey(key);
    if (k.isEmpty())
        return false;
    const IniDocument doc = load();
    // A key can exist through its subkeys alone: writing to "A\B" makes "A" exist without a
    // section.
    return doc.hasSection(sectionOf(k)) || !subKeysOf(doc, k).isEmpty();
}

QStringList UserSettingsStore::valueNames(const QString& key) const
{
    const QString k = sectionOf(normalizeKey(key));
    return k.isEmpty() ? QStringList() : load().keys(k);
}

QStringList UserSettingsStore::subKeys(const QString& key) const
{
    return subKeysOf(load(), normalizeKey(key));
}

// The change function must not call the store's own writing methods, on this or another store
// object: the mutex is not recursive and the thread would wait for itself. It works through the
// Batch it is given. If it raises, nothing is saved and both locks are released.
void UserSettingsStore::update(const std::function<void(Batch&)>& change)
{
    QMutexLocker locker(&storeMutex());
    // The folder comes first, because the lock file is created in it.
    ensureFolder(m_filePath);
    StoreFileLock lock(m_filePath);

    // Read only once the lock is held; a document read earlier could miss another process's
    // change, and saving would undo that change. If the file does not exist, the document stays
    // empty and the first save creates it.
    IniDocument doc;
    QFile f(m_filePath);
    if (f.open(QIODevice::ReadOnly)) {
        doc = IniDocument::fromBytes(f.readAll());
        f.close();
    } else if (f.exists()) {
        // Never replace a store we could not read.
        throw ERegistryException(QStringLiteral("Cannot read the settings file %1: %2").arg(m_filePath, f.errorString()));
    }
    Batch batch(doc);
    change(batch);
    // A change that altered nothing leaves the file untouched.
    if (!batch.m_changed)
        return;
    try {
        TIniFile::saveDocument(m_filePath, doc, 0600, true, true);
    } catch (const ERegistryException&) {
        throw;
    } catch (const Exception& e) {
        throw ERegistryException(e.message());
    }
}

void UserSettingsStore::writeString(const QString& key, const QString& name, const QString& value)
{
    update([&](Batch& b) { b.writeString(key, name, value); });
}

void UserSettingsStore::writeInteger(const QString& key, const QString& name, qint64 value)
{
    update([&](Batch& b) { b.writeInteger(key, name, value); });
}

QString UserSettingsStore::readStringOrCreate(const QString& key, const QString& name)
{
    if (std::optional<QString> v = readString(key, name))
        return *v;
    QString result;
    update([&](Batch& b) {
        // Looks again under the lock: another process may have written the value since the first
        // read, and the empty string would overwrite it.
        if (std::optional<QString> v = b.readString(key, name))
            result = *v;
        else
            b.writeString(key, name, QString());
    });
    return result;
}

void UserSettingsStore::createKey(const QString& key)
{
    const QString k = sectionOf(normalizeKey(key));
    // Only the key is in question here; the name and the empty value just fill the parameters. A
    // bad key is refused before any folder or lock file is made.
    checkName(k, QStringLiteral("k"), QString());
    update([&](Batch& b) {
        if (!b.m_doc.hasSection(k)) {
            b.m_doc.ensureSection(k);
            b.m_changed = true;
        }
    });
}

bool UserSettingsStore::deleteValue(const QString& key, const QString& name)
{
    bool done = false;
    update([&](Batch& b) { done = b.deleteValue(key, name); });
    return done;
}

bool UserSettingsStore::deleteKey(const QString& key)
{
    bool done = false;
    update([&](Batch& b) { done = b.deleteKey(key); });
    return done;
}

// ---- Batch ---------------------------------------------------------------------------------

std::optional<QString> UserSettingsStore::Batch::readString(const QString& key, const QString& name) const
{
    const QString k = sectionOf(normalizeKey(key));
    if (k.isEmpty())
        return std::nullopt;
    return m_doc.value(k, name);
}

void UserSettingsStore::Batch::writeString(const QString& key, const QString& name, const QString& value)
{
    const QString k = sectionOf(normalizeKey(key));
    checkName(k, name, value);
    const QString encoded = encodeValue(value);
    // A missing value is nullopt and differs even from an empty string, so writing "" to a new
    // name does store it. An equal value leaves the changed flag alone and spares a save.
    if (m_doc.value(k, name) == value)
        return;
    m_doc.setValue(k, name, encoded);
    m_changed = true;
}

void UserSettingsStore::Batch::writeInteger(const QString& key, const QString& name, qint64 value)
{
    writeString(key, name, QString::number(value));
}

bool UserSettingsStore::Batch::deleteValue(const QString& key, const QString& name)
{
    const QString k = sectionOf(normalizeKey(key));
    if (k.isEmpty() || !m_doc.removeKey(k, name))
        return false;
    m_changed = true;
    return true;
}

bool UserSettingsStore::Batch::deleteKey(const QString& key)
{
    const QString k = normalizeKey(key);
    // The path goes in unescaped, because deleteKeyIn unescapes the section names it compares.
    if (k.isEmpty() || !deleteKeyIn(m_doc, k))
        return false;
    m_changed = true;
    return true;
}

QStringList UserSettingsStore::Batch::valueNames(const QString& key) const
{
    const QString k = sectionOf(normalizeKey(key));
    return k.isEmpty() ? QStringList() : m_doc.keys(k);
}

QStringList UserSettingsStore::Batch::subKeys(const QString& key) const
{
    return subKeysOf(m_doc, normalizeKey(key));
}

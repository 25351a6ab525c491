#pragma once
// The current user's settings store (what the program keeps "in the registry"): one ini file,
// $XDG_CONFIG_HOME/Kestavel/registry.ini (~/.config when unset), one section per key path
// written with "\" ("Software\Kestavel\Morvane"), string and integer values.
//
// - Key paths and value names are compared without regard to case; "\" at either end of a
//   key path and empty parts are dropped. A key has the subkeys whose paths continue its own.
// - Every value reads back exactly as written (blanks and quotes included); values with line
//   breaks, empty value names and names holding "=" cannot be stored (ERegistryException).
// - Every key name reads back as given: in the file, "%", "]", control characters and blanks
//   at either end of a key path are written as "%" and two hexadecimal digits.
// - Safe for several threads and processes at once: each change is a read-modify-write
//   under an in-process mutex and an flock() on "registry.ini.lock", written to a temporary
//   file that then replaces the store. Readers never see a half-written file.
// - The file holds reversible passwords: it is kept with mode 0600 (folder 0700 when made).
#include "platform/IniFile.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class UserSettingsStore {
public:
    // The store of the current user, at the path the environment gives now.
    static UserSettingsStore user();
    static QString defaultFilePath();

    explicit UserSettingsStore(const QString& filePath);
    const QString& filePath() const { return m_filePath; }

    std::optional<QString> readString(const QString& key, const QString& name) const;
    QString readString(const QString& key, const QString& name, const QString& defaultValue) const;
    // The value as a decimal integer; nullopt when missing or not an integer.
    std::optional<qint64> readInteger(const QString& key, const QString& name) const;
    qint64 readInteger(const QString& key, const QString& name, qint64 defaultValue) const;
    bool valueExists(const QString& key, const QString& name) const;
    // True when the key has a section of its own or subkeys.
    bool keyExists(const QString& key) const;
    QStringList valueNames(const QString& key) const;
    // The names of the direct subkeys, each once, in file order.
    QStringList subKeys(const QString& key) const;

    void writeString(const QString& key, const QString& name, const QString& value);
    void writeInteger(const QString& key, const QString& name, qint64 value);
    // The stored value; when missing, it is first written as the empty string.
    QString readStringOrCreate(const QString& key, const QString& name);
    // Makes the key exist (an empty section) when it does not.
    void createKey(const QString& key);
    bool deleteValue(const QString& key, const QString& name);
    // Deletes the key with its values and every subkey. True when something was deleted.
    bool deleteKey(const QString& key);

    // Several changes as one step under the lock (a rewritten list, for example).
    class Batch {
    public:
        std::optional<QString> readString(const QString& key, const QString& name) const;
        void writeString(const QString& key, const QString& name, const QString& value);
        void writeInteger(const QString& key, const QString& name, qint64 value);
        bool deleteValue(const QString& key, const QString& name);
        bool deleteKey(const QString& key);
        QStringList valueNames(const QString& key) const;
        QStringList subKeys(const QString& key) const;

    private:
        friend class UserSettingsStore;
        explicit Batch(IniDocument& doc) : m_doc(doc) {}
        IniDocument& m_doc;
        bool m_changed = false;
    };
    void update(const std::function<void(Batch&)>& change);

    // "Software\\Kestavel\\Morvane" from "\\Software\\\\Kestavel\\Morvane\\"; empty when invalid.
    static QString normalizeKey(const QString& key);

private:
    IniDocument load() const;

    QString m_filePath;
};

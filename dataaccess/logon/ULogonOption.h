#pragma once
// The base of the logon options: the password with its save flag, the list of recent servers
// in the settings store, and the logon section of a session file.
//
// Recent servers: one subkey per entry under GetListKey() ("Software\Kestavel\PostgresList"),
// named by the connection caption with every "\" stored as "//". The string value
// "Last" + role + "Server" under the list key names the entry of the last logon of a role.
// Each level of the option class chain reads and writes its own values of an entry or a
// section after those of the level above, so one call on the concrete class handles them all.
#include "platform/Object.h"

class TIniFile;

#include <QString>
#include <QStringList>

class UserSettingsStore;

class TLogonOption : public TObject {
    MORVANE_OBJECT(TLogonOption)
public:
    TLogonOption() = default;

    QString Password;                // plain text, in memory only
    bool SavePassword = false;
    bool PasswordEncrypted = false;  // as read from the store
    QString ErrorMessage;            // the message of the last failed Validate

    // "Software\Kestavel\" + list kind + "List".
    virtual QString GetListKey() const = 0;
    // Whether a logon must carry a password of its own. A batch file may store a logon without
    // one: the server then lets its run in as it let the window in (~/.pgpass, peer, trust).
    enum class TPasswordRule { Required, Optional };
    // Completeness check; false sets ErrorMessage. Raises nothing.
    virtual bool Validate(TPasswordRule rule = TPasswordRule::Required) = 0;
    // One recent-server entry. A key that cannot be opened (an empty entry name) is skipped.
    // Reading a value that must be there and is missing (or not a number) raises
    // ERegistryException "Invalid data type for '<value>'".
    virtual void LoadFromRegistry(const QString& entryName);
    virtual void SaveToRegistry(const QString& entryName);
    // One logon section of an ini file ("SourceDB", "TargetDB" of a session file). The file
    // is made with mode 0600, and a file that receives a password loses its group and other
    // permission bits.
    virtual void LoadFromIni(const QString& fileName, const QString& section);
    virtual void SaveToIni(const QString& fileName, const QString& section);
    // The provider name ("PostgreSQL").
    virtual QString GetDBType() const = 0;
    // From command-line pairs: a list of name=value lines.
    virtual void LoadFromParams(const QStringList& params) = 0;
    // The settings as command-line text (begins with a blank).
    virtual QString GetParamsText() const = 0;
    // Every parameter name LoadFromParams reads, in lower case; names naming one setting
    // ("postgres_server" and "server") are given as "postgres_server|server".
    virtual QStringList ParamNames() const { return {}; }

    // GetListKey() + "\" + EscapeEntryName(entryName).
    QString GetEntryKey(const QString& entryName) const;
    // "\" -> "//".
    static QString EscapeEntryName(const QString& entryName);
    // "//" -> "\", then "_$slash$_" -> "\".
    static QString UnescapeEntryName(const QString& keyName);
    // The entry names of the list (the list key is created when missing; "LastTime" is no
    // entry), in the store's order.
    void GetEntryNames(QStringList& names) const;
    QStringList GetEntryNames() const;
    // Removes the entry from the list (a server that is gone); when it was the last logon of
    // a role, that role has none any more.
    void DeleteEntry(const QString& entryName);
    // The entry of the last logon of the role ("Source", "Dest" or empty); empty when none.
    QString GetLastEntry(const QString& role) const;
    void SetLastEntry(const QString& entryName, const QString& role);

    // The store that holds the list: the current user's store unless one was set (tests).
    UserSettingsStore Store() const;
    void SetStoreFile(const QString& filePath) { m_storeFile = filePath; }

    // The value of name in name=value lines (names without regard to case), trimmed.
    static QString ParamValue(const QStringList& params, const QString& name);

protected:
    // An integer value that must exist under the key.
    static qint64 ReadRequiredInteger(const UserSettingsStore& store, const QString& key, const QString& name);
    // After a section was written: restricts a file that now holds a password to its owner.
    static void ProtectFile(const QString& fileName);
    // A flag of a logon section (FlagOfKeyText: "1", "-1", "0", "true" ...; missing: off); a text
    // that is no flag raises, naming the key (the section's reader names section and file).
    static bool ReadIniFlag(const TIniFile& ini, const QString& section, const QString& key);

private:
    QString m_storeFile;
};

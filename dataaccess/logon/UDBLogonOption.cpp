/*
 * Moves the Unicode flag and the SSH settings of a logon between the settings store, ini sections
 * and the live connection and tunnel. Each load or save runs the base class's part first and then
 * adds its own values under the same entry or section. Passwords are encrypted before a save
 * writes anything, and decrypted on load only when their flag says so. ReadFrom and WriteTo pair
 * the SSH part with the tunnel and leave the connection part to the derived class.
 */
#include "dataaccess/logon/UDBLogonOption.h"

#include "dataaccess/db/UDBUtil.h"
#include "dataaccess/logon/USSHConnection.h"
#include "foundation/UCryptUtil.h"
#include "foundation/UMyIniFile.h"
#include "foundation/UStringUtil.h"
#include "platform/IniFile.h"
#include "platform/UniConnection.h"
#include "platform/UserSettingsStore.h"

#include <QFileInfo>

TDBLogonOption::TDBLogonOption() : m_sshOption(std::make_unique<TSSHConnectionOption>()) {}

TDBLogonOption::~TDBLogonOption() = default;

QString TDBLogonOption::GetListKey() const
{
    QString kind = GetProviderName();
    // Other provider names pass unchanged. "SQL Server" gives a key that ends in "SqlServerList".
    kind.replace(QStringLiteral("PostgreSQL"), QStringLiteral("Postgres"));
    kind.replace(QStringLiteral("SQL Server"), QStringLiteral("SqlServer"));
    return QStringLiteral("Software\\Kestavel\\") + kind + QStringLiteral("List");
}

void TDBLogonOption::LoadFromRegistry(const QString& entryName)
{
    TLogonOption::LoadFromRegistry(entryName);
    UserSettingsStore store = Store();
    const QString key = UserSettingsStore::normalizeKey(GetEntryKey(entryName));
    // For an empty name or an unknown entry, UseUnicode, UseSSH and the SSH settings keep the
    // values they had before the call.
    if (entryName.isEmpty() || !store.keyExists(key))
        return;
    if (store.valueExists(key, QStringLiteral("UseUnicode")))
        UseUnicode = store.readInteger(key, QStringLiteral("UseUnicode"), 0) != 0 ? QStringLiteral("True")
                                                                                 : QStringLiteral("False");
    else
        UseUnicode = QStringLiteral("0");
    UseSSH = store.readInteger(key, QStringLiteral("UseSSH"), 0) != 0;
    // Without SSH the SSH settings are not reset, so values from an earlier load stay in the
    // object; UseSSH tells whether they count.
    if (UseSSH) {
        TSSHConnectionOption& ssh = SSHOption();
        ssh.HostName = store.readString(key, QStringLiteral("SSHHost"), QString());
        ssh.Port = int(ReadRequiredInteger(store, key, QStringLiteral("SSHPort")));
        ssh.UserName = store.readString(key, QStringLiteral("SSHUserName"), QString());
        ssh.SavePassword = ReadRequiredInteger(store, key, QStringLiteral("SSHSavePassword")) != 0;
        ssh.PasswordEncrypted = store.readInteger(key, QStringLiteral("SSHPasswordEncrypted"), 0) != 0;
        const QString stored = store.readString(key, QStringLiteral("SSHPassword"), QString());
        // Empty text is never passed to DecryptPassword, because savers set the encrypted flag
        // even when there is no password. An entry without the flag is taken as plain text.
        ssh.Password = ssh.PasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
    }
}

void TDBLogonOption::SaveToRegistry(const QString& entryName)
{
    // Everything that can fail before anything is written.
    const TSSHConnectionOption& ssh = SSHOption();
    // A password that is not to be saved becomes an empty string, which overwrites one stored
    // earlier under this entry when SSH is on.
    const QString sshStored = ssh.SavePassword && !ssh.Password.isEmpty() ? EncryptPassword(ssh.Password) : QString();
    // The result is dropped: the call only lets a failing encryption raise now, before the base
    // class has written half an entry.
    if (SavePassword && !Password.isEmpty())
        EncryptPassword(Password);
    TLogonOption::SaveToRegistry(entryName);
    if (entryName.isEmpty())
        return;
    const QString key = GetEntryKey(entryName);
    Store().update([&](UserSettingsStore::Batch& b) {
        // Normalises the text to a number: "True" is stored as 1, "0" as 0, and text that is no
        // Boolean as 0.
        b.writeInteger(key, QStringLiteral("UseUnicode"), StrToBoolDef(UseUnicode, false) ? 1 : 0);
        b.writeInteger(key, QStringLiteral("UseSSH"), UseSSH ? 1 : 0);
        // With SSH off, SSH values already in the entry stay there; the loader ignores them
        // because UseSSH is 0.
        if (UseSSH) {
            b.writeString(key, QStringLiteral("SSHHost"), ssh.HostName);
            b.writeInteger(key, QStringLiteral("SSHPort"), ssh.Port);
            b.writeString(key, QStringLiteral("SSHUserName"), ssh.UserName);
            b.writeInteger(key, QStringLiteral("SSHSavePassword"), ssh.SavePassword ? 1 : 0);
            b.writeInteger(key, QStringLiteral("SSHPasswordEncrypted"), 1);
            b.writeString(key, QStringLiteral("SSHPassword"), sshStored);
        }
    });
}

void TDBLogonOption::LoadFromIni(const QString& fileName, const QString& section)
{
    TLogonOption::LoadFromIni(fileName, section);
    TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    UseUnicode = ReadIniFlag(ini, section, QStringLiteral("UseUnicode")) ? QStringLiteral("True") : QStringLiteral("False");
    UseSSH = ReadIniFlag(ini, section, QStringLiteral("UseSSH"));
    // As with a stored entry, the SSH settings are replaced only when the section asks for SSH. A
    // missing SSHPort gives 22.
    if (UseSSH) {
        TSSHConnectionOption& ssh = SSHOption();
        ssh.HostName = ini.ReadString(section, QStringLiteral("SSHHost"), QString());
        ssh.Port = ini.ReadInteger(section, QStringLiteral("SSHPort"), 22);
        ssh.UserName = ini.ReadString(section, QStringLiteral("SSHUserName"), QString());
        ssh.SavePassword = ReadIniFlag(ini, section, QStringLiteral("SSHSavePassword"));
        ssh.PasswordEncrypted = ReadIniFlag(ini, section, QStringLiteral("SSHPasswordEncrypted"));
        const QString stored = ini.ReadString(section, QStringLiteral("SSHPassword"), QString());
        ssh.Password = ssh.PasswordEncrypted && !stored.isEmpty() ? DecryptPassword(stored) : stored;
    }
}

void TDBLogonOption::SaveToIni(const QString& fileName, const QString& section)
{
    // Everything that can fail before anything is written.
    const TSSHConnectionOption& ssh = SSHOption();
    // Unlike the registry road, SavePassword is not consulted here: a password that is set is
    // written, with the flag beside it.
    const QString sshStored = ssh.Password.isEmpty() ? QString() : EncryptPassword(ssh.Password);
    if (!Password.isEmpty())
        EncryptPassword(Password);
    TLogonOption::SaveToIni(fileName, section);
    TIniFile ini(fileName);
    // Set ahead of the writes, so that a file they create is readable and writable by its owner
    // alone.
    ini.setCreateMode(0600);
    ini.WriteInteger(section, QStringLiteral("UseUnicode"), StrToBoolDef(UseUnicode, false) ? 1 : 0);
    ini.WriteInteger(section, QStringLiteral("UseSSH"), UseSSH ? 1 : 0);
    ini.WriteString(section, QStringLiteral("DBType"), GetProviderName());
    if (UseSSH) {
        ini.WriteString(section, QStringLiteral("SSHHost"), ssh.HostName);
        ini.WriteInteger(section, QStringLiteral("SSHPort"), ssh.Port);
        ini.WriteString(section, QStringLiteral("SSHUserName"), ssh.UserName);
        ini.WriteInteger(section, QStringLiteral("SSHSavePassword"), ssh.SavePassword ? 1 : 0);
        ini.WriteInteger(section, QStringLiteral("SSHPasswordEncrypted"), 1);
        ini.WriteString(section, QStringLiteral("SSHPassword"), sshStored);
        if (!ssh.Password.isEmpty())
            ProtectFile(fileName);
    }
}

void TDBLogonOption::ReadFrom(const TUniConnection& connection, const TSSHConnection& tunnel)
{
    // Taken from the live tunnel, not from the earlier setting: a tunnel that is configured but
    // closed gives false, though its settings are still copied.
    UseSSH = tunnel.IsConnected();
    SSHOption().ReadFrom(tunnel);
    ReadFromConnection(connection);
}

// Only hands settings over and opens nothing. The tunnel receives the SSH part even when UseSSH is
// false, so the caller decides whether to connect it.
void TDBLogonOption::WriteTo(TUniConnection& connection, TSSHConnection& tunnel) const
{
    SSHOption().WriteTo(tunnel);
    WriteToConnection(connection);
}

QString TDBLogonOption::GetEntryName(const TUniConnection& connection) const
{
    return GetConnectionCaption(connection);
}

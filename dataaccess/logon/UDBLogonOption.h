#pragma once
// A logon option of a database reached through the data-access layer: the Unicode flag of
// the connection, the SSH tunnel settings, and the hooks between option, connection and tunnel.
#include "dataaccess/logon/ULogonOption.h"
#include "dataaccess/logon/USSHConnectionOption.h"

#include <memory>

class TUniConnection;
class TSSHConnection;

class TDBLogonOption : public TLogonOption {
    MORVANE_OBJECT(TDBLogonOption)
public:
    TDBLogonOption();
    ~TDBLogonOption() override;

    // A text that holds a Boolean, handed unchanged to the connection's "UseUnicode":
    // "True"/"False" from the form, a section or an entry that has it, "0" from an entry
    // without it, the lower-cased command-line text. Savers convert it with StrToBoolDef.
    QString UseUnicode;
    bool UseSSH = false;
    // Owned, created with the option.
    TSSHConnectionOption& SSHOption() { return *m_sshOption; }
    const TSSHConnectionOption& SSHOption() const { return *m_sshOption; }

    // "Software\Kestavel\" + list kind + "List"; the list kind is the provider name with
    // "PostgreSQL" -> "Postgres" and "SQL Server" -> "SqlServer".
    QString GetListKey() const override;
    void LoadFromRegistry(const QString& entryName) override;
    void SaveToRegistry(const QString& entryName) override;
    void LoadFromIni(const QString& fileName, const QString& section) override;
    void SaveToIni(const QString& fileName, const QString& section) override;
    QString GetDBType() const override { return GetProviderName(); }

    virtual void ReadFromConnection(const TUniConnection& connection) = 0;
    virtual void WriteToConnection(TUniConnection& connection) const = 0;
    virtual QString GetProviderName() const = 0;
    // UseSSH := the tunnel is connected; the SSH part from the tunnel; then ReadFromConnection.
    virtual void ReadFrom(const TUniConnection& connection, const TSSHConnection& tunnel);
    // The SSH part into the tunnel, then WriteToConnection.
    virtual void WriteTo(TUniConnection& connection, TSSHConnection& tunnel) const;
    // Called once when the logon object is made; nothing here.
    virtual void BeforeConnect(TUniConnection& connection) {}
    // Called after every logon; nothing here.
    virtual void AfterConnect(TUniConnection& connection) {}
    // The connection caption "user@server:port:database".
    virtual QString GetEntryName(const TUniConnection& connection) const;

private:
    std::unique_ptr<TSSHConnectionOption> m_sshOption;
};

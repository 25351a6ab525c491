#pragma once
// The logon of one database kind. It owns the connection and what opening it needs: the
// provider component, the SSH tunnel, the logon form (when a form class is registered) and
// the logon option. Three roads: the form (window mode), a logon section of a session file
// (LogonByIni, with the tunnel when the section asks for it) and command-line pairs
// (LogonByParams, never a tunnel).
#include "platform/Object.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TUniConnection;
class TUniProvider;
class TSSHConnection;
class TDBLogonForm;
class TDBLogonOption;

class TDBLogon : public TObject {
    MORVANE_OBJECT(TDBLogon)
public:
    // kindName: "Postgres". Raises "Can not find class type: ..." when the provider or the
    // logon option of the kind is not registered, "Cast Error: ..." for a wrong class.
    explicit TDBLogon(const QString& kindName);
    ~TDBLogon() override;

    const QString& KindName() const { return m_kindName; }
    TUniConnection* GetConnection() const { return m_connection.get(); }
    TSSHConnection* GetTunnel() const { return m_tunnel.get(); }
    TDBLogonOption* GetLogonOption() const { return m_option.get(); }
    // The form, created on first need when it was not registered at construction.
    TDBLogonForm* GetLogonForm();

    // Loads the section, opens the tunnel when it asks for SSH, connects (a tunnel of an
    // earlier logon is closed first, on both roads). Raises
    // "Can not via ini login database <db>. At SSH connect: <msg>" or
    // "Can not via ini login database <db>. <msg>". Writes nothing to the settings store.
    bool LogonByIni(const QString& fileName, const QString& section);
    // From name=value lines; raises "Can not via cmd login database <db>. <msg>".
    bool LogonByParams(const QStringList& params);
    // The form in single-logon mode; true when connected after it closed. The connection
    // then reopens a session the server ended (TUniConnection::ReopenIfLost), and so do the
    // SQL windows' sessions that copy its settings.
    bool ShowLogonForm();
    // Disconnects the connection, then closes the tunnel.
    void Logoff();
    bool IsConnected() const;
    // Probes with the kind's test statement; when the probe fails, opens the connection
    // again with its settings (the tunnel is not reopened). A failed reopen goes to the
    // message shower. True when the connection is good or was reopened.
    bool CheckConnection();
    // "user@server:port:database".
    QString GetEntryName() const;

    // Shows the text of a failed reopen (window mode: a message box). Without one the text
    // is logged at error level on Global.
    void SetMessageShower(std::function<void(const QString&)> shower) { m_showMessage = std::move(shower); }

private:
    void CloseOpenTunnel();

    QString m_kindName;
    std::unique_ptr<TUniProvider> m_provider;
    std::unique_ptr<TSSHConnection> m_tunnel;
    std::unique_ptr<TDBLogonForm> m_form;
    std::unique_ptr<TDBLogonOption> m_option;
    std::unique_ptr<TUniConnection> m_connection;
    std::function<void(const QString&)> m_showMessage;
};

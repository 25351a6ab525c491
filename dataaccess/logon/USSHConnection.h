#pragma once
// The SSH tunnel of a logon: password authentication against HostName:Port, host keys
// checked against a known-hosts file of our own (<app-data>/Morvane/known_hosts), and local
// port forwarding from 127.0.0.1:LocalPort to DestPort on the SSH host as the SSH server sees
// it. LocalPort starts at 4217 and keeps the port reached from one connect to the next.
#include "platform/Object.h"
#include "platform/SshTunnel.h"

#include <QString>

#include <functional>
#include <memory>

class TSSHConnection : public TObject {
    MORVANE_OBJECT(TSSHConnection)
public:
    static constexpr int FirstLocalPort = 4217;
    static constexpr int LocalPortTries = 20;
    static constexpr int TimeoutSeconds = 15;

    TSSHConnection();
    ~TSSHConnection() override;

    QString HostName;
    int Port = 0;
    QString UserName;
    QString AuthenticationKind = QStringLiteral("Password");  // only password logons exist
    QString Password;
    int LocalPort = FirstLocalPort;
    int DestPort = 0;

    // Connects, checks the host key, authenticates, binds the first free local port from
    // LocalPort (LocalPortTries ports in all) and starts forwarding. Raises Exception; with
    // every port busy "Can not use SSH tunneling: bing listen port error.".
    void Connect();
    // Stops forwarding and closes the SSH session; nothing when closed.
    void Disconnect();
    bool IsConnected() const;

    // Asked about a host key that is not in the known-hosts file; the text to show is
    // SshTunnel::hostKeyPromptText(info). Without one (the command line) such a key is
    // refused with a message that begins "The authenticity of server can not be verified.".
    void SetHostKeyConfirmer(SshHostKeyConfirmer confirmer) { m_confirmer = std::move(confirmer); }
    const SshHostKeyConfirmer& HostKeyConfirmer() const { return m_confirmer; }

    // <app-data>/Morvane/known_hosts unless another file was set.
    QString KnownHostsFile() const;
    void SetKnownHostsFile(const QString& fileName) { m_knownHostsFile = fileName; }
    static QString DefaultKnownHostsFile();

    // Forwarded connections open now (diagnostics and tests).
    int OpenChannels() const;

private:
    std::unique_ptr<SshTunnel> m_tunnel;
    SshHostKeyConfirmer m_confirmer;
    QString m_knownHostsFile;
};

/*
 * Runs an SSH tunnel by handing the logon fields to an SshTunnel, which is owned for the object's
 * whole life. Connect must open the session before it listens and must know the port before it
 * forwards; a failure in the later two steps stops the tunnel again.
 */
#include "dataaccess/logon/USSHConnection.h"

#include "foundation/USystemUtil.h"
#include "platform/Exceptions.h"

TSSHConnection::TSSHConnection() : m_tunnel(std::make_unique<SshTunnel>()) {}

TSSHConnection::~TSSHConnection()
{
    Disconnect();
}

QString TSSHConnection::DefaultKnownHostsFile()
{
    return GetAppDataSubFolder(QStringLiteral("Morvane")) + QStringLiteral("known_hosts");
}

QString TSSHConnection::KnownHostsFile() const
{
    return m_knownHostsFile.isEmpty() ? DefaultKnownHostsFile() : m_knownHostsFile;
}

void TSSHConnection::Connect()
{
    // A second Connect first drops the running tunnel, freeing its port.
    Disconnect();
    SshTunnelSettings settings;
    settings.host = HostName;
    settings.port = Port;
    settings.user = UserName;
    settings.password = Password;
    settings.knownHostsFile = KnownHostsFile();
    settings.timeoutSeconds = TimeoutSeconds;
    m_tunnel->connect(settings, m_confirmer);
    const int port = m_tunnel->listen(LocalPort, LocalPortTries);
    if (port < 0) {
        m_tunnel->stop();
        throw Exception(QStringLiteral("Can not use SSH tunneling: bing listen port error."));
    }
    // The port reached becomes the next starting point: with 4217 busy, 4218 is kept.
    LocalPort = port;
    try {
        m_tunnel->start(HostName, DestPort);
    } catch (...) {
        m_tunnel->stop();
        throw;
    }
}

void TSSHConnection::Disconnect()
{
    m_tunnel->stop();
}

bool TSSHConnection::IsConnected() const
{
    return m_tunnel->isConnected();
}

int TSSHConnection::OpenChannels() const
{
    return m_tunnel->openChannels();
}

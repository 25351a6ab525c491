#include "platform/SshTunnel.h"

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QDir>
#include <QFileInfo>

#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

std::once_flag g_sshInit;

void ensureInit()
{
    std::call_once(g_sshInit, [] { ssh_init(); });
}

QString sshError(ssh_session s)
{
    return QString::fromUtf8(ssh_get_error(s));
}

quint32 readU32(const QByteArray& b, int& pos, bool& ok)
{
    if (pos + 4 > b.size()) {
        ok = false;
        return 0;
    }
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData() + pos);
    pos += 4;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

QByteArray readString(const QByteArray& b, int& pos, bool& ok)
{
    quint32 len = readU32(b, pos, ok);
    if (!ok || len > quint32(b.size() - pos)) {
        ok = false;
        return {};
    }
    QByteArray out = b.mid(pos, int(len));
    pos += int(len);
    return out;
}

int mpintBits(const QByteArray& m)
{
    int i = 0;
    while (i < m.size() && m[i] == 0)
        ++i;
    if (i == m.size())
        return 0;
    int bits = (m.size() - i - 1) * 8;
    unsigned char top = static_cast<unsigned char>(m[i]);
    while (top) {
        ++bits;
        top >>= 1;
    }
    return bits;
}

int keyBits(ssh_key key)
{
    switch (ssh_key_type(key)) {
    case SSH_KEYTYPE_ED25519:
    case SSH_KEYTYPE_SK_ED25519:
        return 256;
    case SSH_KEYTYPE_ECDSA_P256:
    case SSH_KEYTYPE_SK_ECDSA:
        return 256;
    case SSH_KEYTYPE_ECDSA_P384:
        return 384;
    case SSH_KEYTYPE_ECDSA_P521:
        return 521;
    case SSH_KEYTYPE_RSA:
    case SSH_KEYTYPE_DSS: {
        char* b64 = nullptr;
        if (ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK || !b64)
            return 0;
        QByteArray blob = QByteArray::fromBase64(QByteArray(b64));
        ssh_string_free_char(b64);
        int pos = 0;
        bool ok = true;
        readString(blob, pos, ok);                // key type name
        QByteArray first = readString(blob, pos, ok);  // RSA: e; DSS: p
        if (ssh_key_type(key) == SSH_KEYTYPE_DSS)
            return ok ? mpintBits(first) : 0;
        QByteArray modulus = readString(blob, pos, ok);
        return ok ? mpintBits(modulus) : 0;
    }
    default:
        return 0;
    }
}

struct Forward {
    int fd = -1;
    ssh_channel channel = nullptr;
    bool fdEof = false;       // the local client finished sending
    bool channelEof = false;  // the remote end finished sending
};

bool writeAllFd(int fd, const char* data, int len)
{
    while (len > 0) {
        ssize_t n = ::send(fd, data, size_t(len), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        len -= int(n);
    }
    return true;
}

bool writeAllChannel(ssh_channel ch, const char* data, int len)
{
    while (len > 0) {
        int n = ssh_channel_write(ch, data, uint32_t(len));
        if (n == SSH_ERROR)
            return false;
        data += n;
        len -= n;
    }
    return true;
}

}  // namespace

struct SshTunnel::Impl {
    ssh_session session = nullptr;
    int listenFd = -1;
    int stopFd = -1;
    QByteArray destHost;
    int destPort = 0;
    std::atomic<bool> connected{false};
};

SshTunnel::SshTunnel() : d(std::make_unique<Impl>()) {}

SshTunnel::~SshTunnel()
{
    stop();
}

QString SshTunnel::hostKeyPromptText(const SshHostKeyInfo& info)
{
    return QStringLiteral("The authenticity of server can not be verified.\r\n"
                          "Fingerprint for the key received from server: %1.\r\n"
                          "Key length: %2 bits.\r\n"
                          "Are you sure you want to continue connecting?")
        .arg(info.fingerprint)
        .arg(info.bits);
}

void SshTunnel::connect(const SshTunnelSettings& settings, const SshHostKeyConfirmer& confirmer)
{
    stop();
    ensureInit();
    ssh_session s = ssh_new();
    if (!s)
        throw Exception(QStringLiteral("Can not create an SSH session."));
    auto fail = [&](const QString& message) {
        ssh_disconnect(s);
        ssh_free(s);
        throw Exception(message);
    };
    const QByteArray host = settings.host.toUtf8();
    const QByteArray user = settings.user.toUtf8();
    const QByteArray knownHosts = settings.knownHostsFile.toUtf8();
    unsigned int port = unsigned(settings.port > 0 ? settings.port : 22);
    long timeout = settings.timeoutSeconds;
    bool processConfig = false;
    // Small packets (a COMMIT after a burst of rows) go out at once instead of waiting for the
    // peer's delayed acknowledgement of the burst.
    int noDelay = 1;
    ssh_options_set(s, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(s, SSH_OPTIONS_PORT, &port);
    if (!user.isEmpty())
        ssh_options_set(s, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(s, SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_options_set(s, SSH_OPTIONS_PROCESS_CONFIG, &processConfig);
    ssh_options_set(s, SSH_OPTIONS_NODELAY, &noDelay);
    ssh_options_set(s, SSH_OPTIONS_KNOWNHOSTS, knownHosts.isEmpty() ? "/dev/null" : knownHosts.constData());
    ssh_options_set(s, SSH_OPTIONS_GLOBAL_KNOWNHOSTS, "/dev/null");

    if (ssh_connect(s) != SSH_OK)
        fail(QStringLiteral("Can not connect to SSH server %1:%2: %3").arg(settings.host).arg(port).arg(sshError(s)));

    // Host key.
    ssh_key key = nullptr;
    if (ssh_get_server_publickey(s, &key) != SSH_OK || !key)
        fail(QStringLiteral("Can not read the host key of SSH server %1: %2").arg(settings.host, sshError(s)));
    SshHostKeyInfo info;
    info.host = settings.host;
    info.port = int(port);
    info.keyType = QString::fromLatin1(ssh_key_type_to_char(ssh_key_type(key)));
    info.bits = keyBits(key);
    unsigned char* hash = nullptr;
    size_t hashLen = 0;
    if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &hashLen) == SSH_OK) {
        char* hex = ssh_get_hexa(hash, hashLen);
        info.fingerprint = QString::fromLatin1(hex);
        ssh_string_free_char(hex);
        ssh_clean_pubkey_hash(&hash);
    }
    ssh_key_free(key);

    switch (ssh_session_is_known_server(s)) {
    case SSH_KNOWN_HOSTS_OK:
        break;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        fail(QStringLiteral("The host key of SSH server %1 has changed (received %2 key, fingerprint %3); "
                            "the connection is refused. Remove the old key from \"%4\" only when the change is expected.")
                 .arg(settings.host, info.keyType, info.fingerprint, settings.knownHostsFile));
        break;
    case SSH_KNOWN_HOSTS_UNKNOWN:
    case SSH_KNOWN_HOSTS_NOT_FOUND: {
        const bool accepted = confirmer ? confirmer(info) : false;
        if (!accepted)
            fail(QStringLiteral("The authenticity of server can not be verified. Fingerprint for the key received "
                                "from server: %1. Key length: %2 bits. The key was not accepted.")
                     .arg(info.fingerprint)
                     .arg(info.bits));
        if (!knownHosts.isEmpty())
            QDir().mkpath(QFileInfo(settings.knownHostsFile).absolutePath());
        if (knownHosts.isEmpty() || ssh_session_update_known_hosts(s) != SSH_OK)
            fail(QStringLiteral("Can not store the host key of SSH server %1 in \"%2\": %3")
                     .arg(settings.host, settings.knownHostsFile, sshError(s)));
        break;
    }
    case SSH_KNOWN_HOSTS_ERROR:
    default:
        fail(QStringLiteral("Can not check the host key of SSH server %1: %2").arg(settings.host, sshError(s)));
    }

    const QByteArray password = settings.password.toUtf8();
    int rc = ssh_userauth_password(s, nullptr, password.constData());
    if (rc != SSH_AUTH_SUCCESS) {
        QString why = sshError(s);
        if (why.isEmpty())
            why = QStringLiteral("Access denied.");
        fail(QStringLiteral("SSH authentication of user %1 on %2 failed: %3").arg(settings.user, settings.host, why));
    }
    d->session = s;
    d->connected = true;
}

bool SshTunnel::isLocalPortBusy(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true;
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool busy = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0;
    ::close(fd);
    return busy;
}

int SshTunnel::listen(int firstPort, int tries)
{
    if (d->listenFd >= 0) {
        ::close(d->listenFd);
        d->listenFd = -1;
    }
    for (int port = firstPort; port < firstPort + tries && port <= 65535; ++port) {
        int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return -1;
        int one = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(quint16(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // never on other interfaces
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 16) == 0) {
            d->listenFd = fd;
            m_localPort = port;
            return port;
        }
        ::close(fd);
    }
    return -1;
}

void SshTunnel::start(const QString& destHost, int destPort)
{
    if (!d->session || d->listenFd < 0)
        throw Exception(QStringLiteral("The SSH tunnel is not connected."));
    if (m_thread.joinable())
        return;
    d->destHost = destHost.toUtf8();
    d->destPort = destPort;
    d->stopFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (d->stopFd < 0)
        throw Exception(QStringLiteral("Can not start the SSH tunnel: no event descriptor."));
    m_thread = std::thread([this] { run(); });
}

void SshTunnel::run()
{
    std::vector<Forward> forwards;
    std::vector<pollfd> pfds;
    char buf[32768];
    const int sshFd = ssh_get_fd(d->session);

    auto closeForward = [this](Forward& f) {
        if (f.channel) {
            ssh_channel_close(f.channel);
            ssh_channel_free(f.channel);
            f.channel = nullptr;
        }
        if (f.fd >= 0) {
            ::close(f.fd);
            f.fd = -1;
        }
        m_openChannels.fetch_sub(1);
    };

    bool running = true;
    while (running) {
        pfds.clear();
        pfds.push_back({d->stopFd, POLLIN, 0});
        pfds.push_back({d->listenFd, POLLIN, 0});
        pfds.push_back({sshFd, POLLIN, 0});
        for (const Forward& f : forwards)
            pfds.push_back({f.fdEof ? -1 : f.fd, POLLIN, 0});
        const size_t polled = forwards.size();  // forwards accepted below were not polled
        int n = ::poll(pfds.data(), nfds_t(pfds.size()), 100);
        if (n < 0 && errno != EINTR)
            break;
        if (pfds[0].revents & POLLIN)
            break;  // stop requested

        if (pfds[1].revents & POLLIN) {
            int client = ::accept4(d->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) {
                int one = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                ssh_channel ch = ssh_channel_new(d->session);
                if (ch && ssh_channel_open_forward(ch, d->destHost.constData(), d->destPort, "127.0.0.1",
                                                   m_localPort) == SSH_OK) {
                    forwards.push_back({client, ch, false, false});
                    m_openChannels.fetch_add(1);
                } else {
                    if (ch)
                        ssh_channel_free(ch);
                    ::close(client);
                }
            }
        }

        // Local clients -> channels.
        for (size_t i = 0; i < polled; ++i) {
            Forward& f = forwards[i];
            const short re = pfds[3 + i].revents;
            if (f.fdEof || !(re & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t got = ::recv(f.fd, buf, sizeof buf, 0);
            if (got > 0) {
                if (!writeAllChannel(f.channel, buf, int(got))) {
                    f.fdEof = f.channelEof = true;
                }
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                f.fdEof = true;
                ssh_channel_send_eof(f.channel);
            }
        }

        // Channels -> local clients (also drains what libssh buffered for other channels).
        for (Forward& f : forwards) {
            if (f.channelEof)
                continue;
            for (;;) {
                int got = ssh_channel_read_nonblocking(f.channel, buf, sizeof buf, 0);
                if (got > 0) {
                    if (!writeAllFd(f.fd, buf, got)) {
                        f.fdEof = f.channelEof = true;
                        break;
                    }
                    continue;
                }
                if (got == SSH_ERROR || ssh_channel_is_eof(f.channel) || ssh_channel_is_closed(f.channel)) {
                    f.channelEof = true;
                    ::shutdown(f.fd, SHUT_WR);
                }
                break;
            }
        }

        for (size_t i = 0; i < forwards.size();) {
            if (forwards[i].fdEof && forwards[i].channelEof) {
                closeForward(forwards[i]);
                forwards.erase(forwards.begin() + long(i));
            } else {
                ++i;
            }
        }
        if (!ssh_is_connected(d->session))
            running = false;
    }
    for (Forward& f : forwards)
        closeForward(f);
    d->connected = false;
}

void SshTunnel::stop()
{
    if (m_thread.joinable()) {
        uint64_t one = 1;
        [[maybe_unused]] ssize_t w = ::write(d->stopFd, &one, sizeof one);
        m_thread.join();
    }
    if (d->stopFd >= 0) {
        ::close(d->stopFd);
        d->stopFd = -1;
    }
    if (d->listenFd >= 0) {
        ::close(d->listenFd);
        d->listenFd = -1;
    }
    if (d->session) {
        ssh_disconnect(d->session);
        ssh_free(d->session);
        d->session = nullptr;
    }
    d->connected = false;
}

bool SshTunnel::isConnected() const
{
    return d->session && d->connected.load();
}

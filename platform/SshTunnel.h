#pragma once
// An SSH client session with password authentication, a known-hosts file of our own (OpenSSH
// format; ~/.ssh/config and the global known-hosts file are never consulted), and local port
// forwarding: connections to 127.0.0.1:<local port> are carried to <dest host>:<dest port> as
// the SSH server sees it. After start() one listener thread owns the SSH session; stop() wakes
// it, joins it and frees every channel, socket and the session.
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

struct SshHostKeyInfo {
    QString host;         // the SSH server as named in the settings
    int port = 22;
    QString keyType;      // "ssh-ed25519", "ssh-rsa", ...
    QString fingerprint;  // SHA256 digest, colon-separated hexadecimal
    int bits = 0;         // key length in bits
};

// Asked about a host key that is not in the known-hosts file; true accepts (and stores) it.
using SshHostKeyConfirmer = std::function<bool(const SshHostKeyInfo&)>;

struct SshTunnelSettings {
    QString host;
    int port = 22;
    QString user;
    QString password;
    QString knownHostsFile;  // created (with its folder) when a key is accepted
    int timeoutSeconds = 15;
};

class SshTunnel {
public:
    SshTunnel();
    ~SshTunnel();
    SshTunnel(const SshTunnel&) = delete;
    SshTunnel& operator=(const SshTunnel&) = delete;

    // Connects, checks the host key and authenticates. An unknown key goes to the confirmer
    // (none given: refused); a changed key is refused without asking. Raises Exception.
    void connect(const SshTunnelSettings& settings, const SshHostKeyConfirmer& confirmer);

    // Binds the listener on 127.0.0.1, trying firstPort and the ports above it, `tries` in
    // all. Returns the bound port, or -1 when every port was busy.
    int listen(int firstPort, int tries);

    // Starts the listener thread forwarding to destHost:destPort. Needs connect() and listen().
    void start(const QString& destHost, int destPort);

    // Stops forwarding and closes the session; safe to call twice.
    void stop();

    bool isConnected() const;
    int localPort() const { return m_localPort; }
    // Number of forwarded connections currently open (for tests and diagnostics).
    int openChannels() const { return m_openChannels.load(); }

    // The confirmation text shown for an unknown host key.
    static QString hostKeyPromptText(const SshHostKeyInfo& info);
    // True when something listens on 127.0.0.1:port (a bind there fails with "in use").
    static bool isLocalPortBusy(int port);

private:
    struct Impl;
    void run();
    std::unique_ptr<Impl> d;
    std::thread m_thread;
    int m_localPort = -1;
    std::atomic<int> m_openChannels{0};
};

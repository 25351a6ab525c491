#pragma once
// The SSH tunnel's part of a logon option: the SSH server, its port, the account and its
// password. Copied into and out of the tunnel object by WriteTo / ReadFrom.
#include "platform/Object.h"

#include <QString>

class TSSHConnection;

class TSSHConnectionOption : public TObject {
    MORVANE_OBJECT(TSSHConnectionOption)
public:
    QString HostName;                // the SSH server; also the host the tunnel reaches
    int Port = 0;                    // the SSH server's port (22 when read from a section without it)
    QString UserName;
    bool SavePassword = false;       // whether a registry entry keeps the SSH password
    QString Password;                // plain text, in memory only
    bool PasswordEncrypted = false;  // the stored text was read as encrypted

    // Host name, port, user name and password into / from the tunnel.
    void WriteTo(TSSHConnection& tunnel) const;
    void ReadFrom(const TSSHConnection& tunnel);
};

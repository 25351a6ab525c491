/*
 * Copies the SSH server and account between option and tunnel; LocalPort and DestPort are not
 * touched, so they are set on the tunnel itself.
 */
#include "dataaccess/logon/USSHConnectionOption.h"

#include "dataaccess/logon/USSHConnection.h"

void TSSHConnectionOption::WriteTo(TSSHConnection& tunnel) const
{
    tunnel.HostName = HostName;
    tunnel.Port = Port;
    tunnel.UserName = UserName;
    tunnel.Password = Password;
}

void TSSHConnectionOption::ReadFrom(const TSSHConnection& tunnel)
{
    HostName = tunnel.HostName;
    Port = tunnel.Port;
    UserName = tunnel.UserName;
    Password = tunnel.Password;
}

/*
 * Connects a form's session, through the SSH tunnel if the option asks for one.
 */
#include "dataaccess/logon/UDBLogonForm.h"

#include "dataaccess/logon/UDBLogonOption.h"
#include "dataaccess/logon/USSHConnection.h"
#include "platform/UniConnection.h"

void TDBLogonForm::DoConnect(const std::atomic<bool>* stop)
{
    if (LogonOption && LogonOption->UseSSH && Tunnel) {
        // Read before Port becomes LocalPort; zero or less falls back to 5432.
        Tunnel->DestPort = Connection->Port > 0 ? Connection->Port : 5432;
        Tunnel->Connect();
        Connection->Server = QStringLiteral("127.0.0.1");
        Connection->Port = Tunnel->LocalPort;
    }
    Connection->Connect(stop);
}

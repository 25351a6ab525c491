#pragma once
// Test support for logons through the SSH tunnel: a logon option that asks for the tunnel to
// the test sshd, the database being the test PostgreSQL as the SSH host sees it. The database
// password is left to the caller (typed in the window, or stored in a session's section).
//
//   TPostgresDBLogonOption section;
//   testenv::describeTunnel(section, pg, ssh);
//   section.Password = pg.password;
#include "support/TestEnv.h"

#include "dataaccess/postgres/UPostgresDBLogonOption.h"

namespace testenv {

inline void describeTunnel(TPostgresDBLogonOption& o, const PgParams& pg, const SshParams& ssh)
{
    o.Username = pg.user;
    o.Server = pg.host;
    o.Port = pg.port;
    o.Database = pg.database;
    o.UseUnicode = QStringLiteral("True");
    o.UseSSH = true;
    o.SSHOption().HostName = ssh.host;
    o.SSHOption().Port = ssh.port.toInt();
    o.SSHOption().UserName = ssh.user;
    o.SSHOption().Password = ssh.password;
    o.SSHOption().SavePassword = true;
}

}  // namespace testenv

#pragma once
// Facts about the running system and two small services: a shell command with captured
// output, and the question whether a local TCP port is taken.
#include <QByteArray>
#include <QString>

// True on a 64-bit system (the CPU architecture the kernel runs).
bool is64BitSystem();
// "<distribution> (Version <kernel major.minor>, 64-bit Edition)" or "... 32-bit Edition";
// holds "64" exactly on 64-bit systems.
QString operatingSystemDescription();

// Runs the command through "/bin/sh -c" in the folder (the current one when empty), with
// standard output and standard error captured together, and waits for its end. Standard
// input is empty. Returns false (and no bytes) when the shell cannot be started.
bool runShellCommand(const QString& command, const QString& folder, QByteArray& output);

// True when something listens on the TCP port of 127.0.0.1: binding the port fails with
// "address in use", or (where binding is not allowed) a connection is accepted.
bool isLocalPortInUse(int port);

// The login name of the user this process runs as ($USER when the account has no entry).
QString currentUserName();
// Whether the system's user database knows a user of the login name, as getpwnam_r answers
// (/etc/passwd and whatever the name service switch adds: LDAP, sssd, systemd's dynamic
// users). Failed: the database did not answer (a directory server out of reach, no memory);
// why then holds the system's reason. An empty name, or one holding a NUL, is Unknown. One
// look-up per call, which a directory server may make slow: ask on a user's action, not per
// keystroke.
enum class UserAccountLookup { Known, Unknown, Failed };
UserAccountLookup lookUpUserAccount(const QString& name, QString* why = nullptr);
// True when this process runs with the effective user id 0 (root), the one user the system
// lets do everything.
bool runsAsRoot();
// The computer's host name.
QString localHostName();

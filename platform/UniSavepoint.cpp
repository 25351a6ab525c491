/*
 * Guards a step inside a transaction with a savepoint: the constructor sets it, and unless Release
 * or RollBack ran first, the destructor undoes the step.
 */
#include "platform/UniSavepoint.h"

#include "platform/UniConnection.h"

#include <QString>

TUniSavepoint::TUniSavepoint(TUniConnection& conn, const char* name) : m_conn(conn), m_name(name)
{
    // If this raises, the destructor never runs, so no rollback to an unset savepoint follows.
    m_conn.ExecSQL(QString::fromLatin1(MakeSql(name)));
}

TUniSavepoint::~TUniSavepoint()
{
    if (!m_open)
        return;
    try {
        Undo(m_conn, m_name);
    } catch (...) {
        // The step's own error is what the caller reports; a session lost meanwhile ends the
        // transaction anyway.
    }
}

void TUniSavepoint::Release()
{
    // Cleared before the command, so a failing release is not followed by an undo from the
    // destructor.
    m_open = false;
    m_conn.ExecSQL(QString::fromLatin1(ReleaseSql(m_name)), TUniConnection::TStatement::Ending);
}

void TUniSavepoint::RollBack()
{
    m_open = false;
    Undo(m_conn, m_name);
}

QByteArray TUniSavepoint::MakeSql(const char* name)
{
    // The name goes in unquoted, so it must be a plain SQL identifier.
    return QByteArray("SAVEPOINT ") + name;
}

QByteArray TUniSavepoint::ReleaseSql(const char* name)
{
    return QByteArray("RELEASE SAVEPOINT ") + name;
}

QByteArray TUniSavepoint::RollbackSql(const char* name)
{
    return QByteArray("ROLLBACK TO SAVEPOINT ") + name;
}

void TUniSavepoint::Undo(TUniConnection& conn, const char* name)
{
    // Rolling back leaves the savepoint itself defined; the release after it removes it.
    conn.ExecSQL(QString::fromLatin1(RollbackSql(name)), TUniConnection::TStatement::Ending);
    conn.ExecSQL(QString::fromLatin1(ReleaseSql(name)), TUniConnection::TStatement::Ending);
}

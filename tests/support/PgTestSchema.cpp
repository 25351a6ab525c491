#include "support/PgTestSchema.h"


#include <atomic>
#include <unistd.h>

namespace testenv {

void configure(TUniConnection& conn, const PgParams& p)
{
    conn.Server = p.host;
    conn.Port = p.port.toInt();
    conn.Database = p.database;
    conn.Username = p.user;
    conn.Password = p.password;
    conn.ConnectTimeout = 10;
}

bool relationExists(TUniConnection& conn, const QString& qualifiedName)
{
    QString literal = qualifiedName;
    literal.replace(u'\'', QStringLiteral("''"));
    return !conn.ExecScalar(QStringLiteral("select to_regclass('%1')").arg(literal)).isEmpty();
}

}  // namespace testenv

namespace {
std::atomic<int> g_counter{0};
}

ScopedPgSchema::ScopedPgSchema(const testenv::PgParams& p, const QString& prefix)
{
    testenv::configure(m_conn, p);
    m_conn.Connect();
    m_name = QStringLiteral("%1_%2_%3").arg(prefix).arg(::getpid()).arg(++g_counter);
    m_conn.ExecSQL(QStringLiteral("drop schema if exists %1 cascade").arg(quoted()));
    m_conn.ExecSQL(QStringLiteral("create schema %1").arg(quoted()));
}

ScopedPgSchema::~ScopedPgSchema()
{
    try {
        if (!m_conn.Connected())
            m_conn.Reconnect();
        m_conn.ExecSQL(QStringLiteral("drop schema if exists %1 cascade").arg(quoted()));
    } catch (...) {
    }
}

QString ScopedPgSchema::quoted() const
{
    QString n = m_name;
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

ScopedPgDatabase::ScopedPgDatabase(const testenv::PgParams& p, const QString& prefix) : m_params(p)
{
    testenv::configure(m_conn, p);
    m_conn.Connect();
    m_name = QStringLiteral("%1_%2_%3").arg(prefix).arg(::getpid()).arg(++g_counter).toLower();
    m_conn.ExecSQL(QStringLiteral("drop database if exists \"%1\" with (force)").arg(m_name));
    m_conn.ExecSQL(QStringLiteral("create database \"%1\"").arg(m_name));
}

ScopedPgDatabase::~ScopedPgDatabase()
{
    try {
        if (!m_conn.Connected())
            m_conn.Reconnect();
        m_conn.ExecSQL(QStringLiteral("drop database if exists \"%1\" with (force)").arg(m_name));
    } catch (...) {
    }
}

testenv::PgParams ScopedPgDatabase::params() const
{
    testenv::PgParams p = m_params;
    p.database = m_name;
    return p;
}

#include "support/PgLockHolder.h"

#include <chrono>

PgLockHolder::PgLockHolder(const testenv::PgParams& pg, const QString& table, const QString& mode)
    : PgLockHolder(pg, QStringLiteral("lock table %1 in %2 mode").arg(table, mode))
{
}

PgLockHolder::PgLockHolder(const testenv::PgParams& pg, const QString& statement)
{
    testenv::configure(m_conn, pg);
    m_conn.Connect();
    Pid = m_conn.BackendPid();
    m_conn.StartTransaction();
    m_conn.ExecSQL(statement);
    m_thread = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_letGo; });
        m_conn.Rollback();
        m_released = true;
    });
}

PgLockHolder::~PgLockHolder()
{
    LetGo();
}

bool PgLockHolder::Held()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_released;
}

void PgLockHolder::LetGo()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_letGo = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

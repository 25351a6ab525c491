#pragma once
// A session of its own that takes a lock in a transaction (as "begin; lock table ... in access
// exclusive mode" in psql) and keeps it until it is told to let go, or at the latest after a
// minute, so that whatever waits for the lock ends:
//
//   PgLockHolder holder(db->params(), QStringLiteral("public.orders"), QStringLiteral("access exclusive"));
//   ... the program waits, holder.Pid names the server process that holds the lock ...
//   holder.LetGo();
#include "support/PgTestSchema.h"

#include "platform/UniConnection.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class PgLockHolder {
public:
    // "lock table <table> in <mode> mode".
    PgLockHolder(const testenv::PgParams& pg, const QString& table, const QString& mode);
    // Any statement that takes a lock until the transaction ends ("select pg_advisory_xact_lock(1)").
    PgLockHolder(const testenv::PgParams& pg, const QString& statement);
    ~PgLockHolder();
    PgLockHolder(const PgLockHolder&) = delete;
    PgLockHolder& operator=(const PgLockHolder&) = delete;

    // Whether the lock is still held.
    bool Held();
    // Ends the transaction and waits until it has ended; nothing the second time.
    void LetGo();

    int Pid = 0;  // the holder's server process

private:
    TUniConnection m_conn;  // the holder thread's once it runs
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_letGo = false;
    bool m_released = false;
    std::thread m_thread;
};

// What a session waits for, asked on a second session: the answers' texts read and said, and a session
// that waits for a lock another session holds, then no longer, on the test PostgreSQL.
#include "dataaccess/db/UServerWaitProbe.h"
#include "support/PgTestSchema.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

// An answer is three parts split by colons: the kind of wait, the process ids of the lock's
// holders split by commas, and the rows a COPY has done. "Lock:812,907:" gives Kind::Lock, holders
// 812 and 907, and -1 copied rows because the third part has nothing in it. A copied count of 0 is
// a COPY without a row so far, so 0 and -1 must stay apart.
TEST(ServerWaitProbe, ReadsTheAnswersTexts)
{
    using Kind = TServerWaitProbe::TAnswer::Kind;
    const struct {
        const char* text;
        Kind what;
        QList<int> holders;
        qint64 copied;
        const char* said;
        const char* trap;
    } cases[] = {
        {"Lock:812:", Kind::Lock, {812}, -1, "Waiting for a lock held by another session (server process 812)",
         "a lock and its holder"},
        {"Lock:812,907:", Kind::Lock, {812, 907}, -1,
         "Waiting for a lock held by another session (server processes 812, 907)", "several holders"},
        {"Lock::", Kind::Lock, {}, -1, "Waiting for a lock held by another session", "a holder gone meanwhile"},
        {"IO::", Kind::Other, {}, -1, "Waiting for the server", "the server's own work"},
        {"::1500", Kind::Other, {}, 1500, "Waiting for the server", "no wait, a COPY under way"},
        {"Client::0", Kind::Other, {}, 0, "Waiting for the server", "a COPY waiting for its rows"},
        {"", Kind::Unknown, {}, -1, "Waiting for the server", "the session is gone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        const TServerWaitProbe::TAnswer a = TServerWaitProbe::Parse(QLatin1String(c.text));
        EXPECT_EQ(a.What, c.what);
        EXPECT_EQ(a.Holders, c.holders);
        EXPECT_EQ(a.CopiedRows, c.copied);
        EXPECT_EQ(TServerWaitProbe::WaitText(a), QLatin1String(c.said));
    }
    EXPECT_TRUE(TServerWaitProbe::Question(7, QStringLiteral("15.4")).contains(QStringLiteral("pg_stat_progress_copy")));
    // The version has to be compared by its major number: as text, "9.6.3" would sort after "14"
    // and bring in a view such a server does not have.
    EXPECT_FALSE(TServerWaitProbe::Question(7, QStringLiteral("13.9")).contains(QStringLiteral("pg_stat_progress_copy")))
        << "listed from version 14 on";
    EXPECT_FALSE(TServerWaitProbe::Question(7, QStringLiteral("9.6.3")).contains(QStringLiteral("pg_stat_progress_copy")));
}

namespace {

// Asks the probe as a waiting run does, until the answer is of the kind (at most 30 s).
TServerWaitProbe::TAnswer askUntil(TServerWaitProbe& probe, TServerWaitProbe::TAnswer::Kind kind)
{
    QElapsedTimer t;
    t.start();
    TServerWaitProbe::TAnswer a;
    while (t.elapsed() < 30000) {
        probe.Ask();
        a = probe.Latest();
        if (a.What == kind)
            break;
        QThread::msleep(20);
    }
    // After 30 s the last answer comes back whatever its kind, so callers must check What
    // themselves.
    return a;
}

}  // namespace

TEST(ServerWaitProbe, TellsALockAndWhoHoldsItWhileTheSessionWaits)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("probe"));
    TUniConnection holder, waiter;
    for (TUniConnection* c : {&holder, &waiter}) {
        testenv::configure(*c, pg);
        c->Connect();
    }
    // Created before the transaction starts, so the table is committed and the waiting session can
    // see it.
    holder.ExecSQL(QStringLiteral("create table %1.t (id int)").arg(schema.quoted()));
    {
        TServerWaitProbe never(waiter);
        EXPECT_EQ(never.Latest().What, TServerWaitProbe::TAnswer::Kind::Unknown) << "nothing asked, nothing opened";
    }
    holder.StartTransaction();
    // EXCLUSIVE mode conflicts with the ROW EXCLUSIVE lock an insert takes, so the insert below
    // has to wait.
    holder.ExecSQL(QStringLiteral("lock table %1.t in exclusive mode").arg(schema.quoted()));
    TServerWaitProbe probe(waiter);
    EXPECT_EQ(probe.WatchedPid(), waiter.BackendPid());
    // ExecSQL blocks until the lock is free, hence the thread of its own. It uses waiter and
    // schema by reference, so it must be joined before they go out of scope.
    std::thread waiting([&] { waiter.ExecSQL(QStringLiteral("insert into %1.t values (1)").arg(schema.quoted())); });
    const TServerWaitProbe::TAnswer locked = askUntil(probe, TServerWaitProbe::TAnswer::Kind::Lock);
    // The rollback must precede the join: the insert ends only once the lock is released, and join
    // would otherwise wait forever.
    holder.Rollback();
    waiting.join();
    EXPECT_EQ(locked.What, TServerWaitProbe::TAnswer::Kind::Lock);
    EXPECT_EQ(locked.Holders, QList<int>{holder.BackendPid()});
    EXPECT_EQ(locked.CopiedRows, -1);

    // Once the lock goes, the answer follows: the session waits for no lock any more.
    const TServerWaitProbe::TAnswer after = askUntil(probe, TServerWaitProbe::TAnswer::Kind::Other);
    // The insert is done and its session idle but still connected, so the answer is Other, not
    // Unknown.
    EXPECT_EQ(after.What, TServerWaitProbe::TAnswer::Kind::Other);
    EXPECT_TRUE(after.Holders.isEmpty());
}

// The SQL window's engine without a window, on the test PostgreSQL: every statement runs once
// (volatile functions and sequences are the oracle), rows come in batches counted as they
// come, Stop cancels a sleeping statement and ends a script, errors read as psql writes them,
// and a posted change is committed when the post ends, beside a cursor that still reads.
#include "support/PgLockHolder.h"
#include "support/PgTestSchema.h"

#include "dataaccess/db/UCachedUpdates.h"
#include "dataaccess/db/USqlRun.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "platform/Exceptions.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Handles the run's signals until the condition holds.
using testenv::waitFor;

class SqlRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_IN(pg);
        RegisterPostgresDBClasses();
        testenv::configure(logon, pg);
        logon.Connect();
        schema.emplace(pg, QStringLiteral("sqlrun"));
        QObject::connect(&run, &TSqlRun::Finished, [this](const TSqlRunResult& r) { result = r; });
        QObject::connect(&run, &TSqlRun::RowsFetched, [this](const TUniRowBatchPtr& b, bool) { fetched += b->RowCount(); });
        QObject::connect(&run, &TSqlRun::FetchEnded, [this](const QString& e, bool) { fetchError = e; });
        QObject::connect(&run, &TSqlRun::PostEnded, [this](const TSqlPostResult& r) { posted = r; });
    }
    void TearDown() override
    {
        run.Close();
        schema.reset();
    }
    QString T(const QString& name) const { return schema->quoted() + u'.' + name; }
    QString Scalar(const QString& sql) { return logon.ExecScalar(sql); }
    // Runs the text and waits for its result.
    const TSqlRunResult& Run(const QString& text)
    {
        result = TSqlRunResult();
        EXPECT_TRUE(run.Start(text, logon));
        EXPECT_TRUE(waitFor([this] { return !run.Busy(); })) << "the run did not end";
        return result;
    }
    bool WaitIdle() { return waitFor([this] { return !run.Busy(); }); }

    testenv::PgParams pg;
    TUniConnection logon;
    std::optional<ScopedPgSchema> schema;
    TSqlRun run;
    TSqlRunResult result;
    qint64 fetched = 0;
    QString fetchError;
    TSqlPostResult posted;
};

}  // namespace

// The trap of each row: a count or a second statement that ran the user's text again.
TEST_F(SqlRun, EveryStatementRunsOnce)
{
    logon.ExecSQL(QStringLiteral("create table %1 (n int)").arg(T("calls")));
    logon.ExecSQL(QStringLiteral("create sequence %1").arg(T("s")));
    logon.ExecSQL(QStringLiteral("create function %1() returns int volatile language sql as "
                                 "$$ insert into %2 values (1) returning 1 $$")
                      .arg(T("f"), T("calls")));
    struct Case {
        QString text;
        bool readAll;
        qint64 calls;
        const char* trap;
    } cases[] = {
        {QStringLiteral("select %1()").arg(T("f")), false, 1, "a query with a count"},
        {QStringLiteral("select %1() from generate_series(1, 1234)").arg(T("f")), true, 1234,
         "batches through a cursor"},
        {QStringLiteral("select 1; select %1()").arg(T("f")), false, 1, "the last statement of a script"},
        {QStringLiteral("with x as (select %1() as v) select v from x").arg(T("f")), false, 1, "WITH"},
        {QStringLiteral("select %1() as v into %2").arg(T("f"), T("copied")), false, 1,
         "a select that a cursor cannot hold"},
        {QStringLiteral("select %1() from no_such_table").arg(T("f")), false, 0, "a failing query"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        logon.ExecSQL(QStringLiteral("truncate %1").arg(T("calls")));
        const TSqlRunResult& r = Run(c.text);
        if (c.readAll) {
            ASSERT_TRUE(r.HasRows);
            fetched = r.FirstRows->RowCount();
            ASSERT_TRUE(run.FetchAll());
            ASSERT_TRUE(WaitIdle());
            EXPECT_EQ(fetched, c.calls) << "the count is the rows read";
        }
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from %1").arg(T("calls"))), QString::number(c.calls));
    }
    const TSqlRunResult& next = Run(QStringLiteral("select nextval('%1')").arg(T("s")));
    ASSERT_TRUE(next.HasRows);
    EXPECT_EQ(QString::fromUtf8(next.FirstRows->Value(0, 0)), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("select last_value from %1").arg(T("s"))), QStringLiteral("1"));

    // A statement that takes a second takes a second, not two.
    QElapsedTimer t;
    t.start();
    const TSqlRunResult& sleep = Run(QStringLiteral("select pg_sleep(1)"));
    EXPECT_TRUE(sleep.HasRows);
    EXPECT_LT(t.elapsed(), 1900);
    EXPECT_GE(sleep.ElapsedMs, 1000);
}

TEST_F(SqlRun, RowsComeInBatchesAsTheyAreAskedFor)
{
    const TSqlRunResult& r = Run(QStringLiteral("select g, 'row ' || g as label from generate_series(1, 1234) g"));
    ASSERT_TRUE(r.HasRows);
    EXPECT_EQ(r.Road, TSqlRoad::Query);
    ASSERT_EQ(r.Fields.size(), 2u);
    EXPECT_EQ(r.Fields[1].Name, QStringLiteral("label"));
    EXPECT_EQ(r.FirstRows->RowCount(), TSqlRun::FetchRows);
    EXPECT_FALSE(r.AllFetched);
    EXPECT_TRUE(run.CursorOpen());
    ASSERT_TRUE(run.FetchMore());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(fetched, 500);
    EXPECT_TRUE(fetchError.isEmpty());
    ASSERT_TRUE(run.FetchAll());
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(fetched, 734);
    EXPECT_FALSE(run.CursorOpen());
    EXPECT_FALSE(run.FetchMore()) << "nothing is left to read";
    EXPECT_FALSE(run.Session().InTransaction()) << "the cursor's transaction ended with its last row";
}

// Stop sends the cancel request: a sleeping statement ends at once, a script before its next
// statement, and the session stays usable (a transaction of the user's left aborted is
// rolled back, with a note, when the next text starts).
TEST_F(SqlRun, StopCancelsWhatRunsAndEndsAScript)
{
    struct Case {
        QString text;
        const char* error;
        const char* trap;
    } cases[] = {
        {QStringLiteral("select pg_sleep(30)"), "ERROR:  canceling statement due to user request",
         "the first rows of a cursor"},
        {QStringLiteral("begin;\nselect pg_sleep(30);"), "ERROR:  canceling statement due to user request",
         "in a transaction of the user's"},
        {QString(QStringLiteral("select pg_sleep(0.02);\n")).repeated(2000), "",
         "a script: the statement running, or before the next one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        result = TSqlRunResult();
        ASSERT_TRUE(run.Start(c.text, logon));
        QThread::msleep(300);
        QElapsedTimer t;
        t.start();
        run.Stop();
        ASSERT_TRUE(WaitIdle());
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_TRUE(result.Failed);
        EXPECT_TRUE(result.Stopped);
        if (*c.error)
            EXPECT_TRUE(result.Error.startsWith(QLatin1String(c.error))) << result.Error.toStdString();
        else
            EXPECT_TRUE(result.Error.startsWith(QLatin1String("ERROR:  canceling statement due to user request"))
                        || result.Error.startsWith(QLatin1String("Stopped before statement ")))
                << result.Error.toStdString();
    }
    // A reading statement that waits for a lock held elsewhere waits at its cursor's
    // declaration: Stop cancels it there, and it is not sent a second time (to wait for the
    // lock once more, the Stop spent).
    logon.ExecSQL(QStringLiteral("create table %1 (id int)").arg(T("locked")));
    {
        PgLockHolder holder(pg, T("locked"), QStringLiteral("access exclusive"));
        result = TSqlRunResult();
        ASSERT_TRUE(run.Start(QStringLiteral("select * from %1").arg(T("locked")), logon));
        ASSERT_TRUE(waitFor([&] {
            return Scalar(QStringLiteral("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                                         "and query like 'DECLARE%' and datname = current_database()")) != QLatin1String("0");
        })) << "the statement never waited for the lock";
        QElapsedTimer t;
        t.start();
        run.Stop();
        ASSERT_TRUE(WaitIdle());
        EXPECT_LT(t.elapsed(), 5000);
        EXPECT_TRUE(result.Stopped);
        EXPECT_TRUE(result.Error.startsWith(QLatin1String("ERROR:  canceling statement due to user request")))
            << result.Error.toStdString();
        EXPECT_TRUE(holder.Held());
    }
    const TSqlRunResult& after = Run(QStringLiteral("select 42"));
    ASSERT_TRUE(after.HasRows) << after.Error.toStdString();
    EXPECT_EQ(QString::fromUtf8(after.FirstRows->Value(0, 0)), QStringLiteral("42"));
    EXPECT_FALSE(run.Session().TransactionFailed());
}

// COPY to or from the client has nobody to send rows to or take them from: it is refused with
// what to do instead, nothing is copied, and the session takes the next statement (a
// transaction it ran in stays sound when it only sent rows).
TEST_F(SqlRun, CopyToOrFromTheClientIsRefusedAndTheSessionGoesOn)
{
    logon.ExecSQL(QStringLiteral("create table %1 (id int)").arg(T("c")));
    logon.ExecSQL(QStringLiteral("insert into %1 select generate_series(1, 3000)").arg(T("c")));
    const QString out = QStringLiteral("ERROR:  COPY to the client (TO STDOUT) is not supported here");
    const QString in = QStringLiteral("ERROR:  COPY from the client (FROM STDIN) is not supported here");
    struct Case {
        QString text;
        QString error;
        int statement;
        bool inTransaction;
        const char* trap;
    } cases[] = {
        {QStringLiteral("copy %1 to stdout").arg(T("c")), out, 1, false, "\"Unknown database error.\", rows left unread"},
        {QStringLiteral("copy (select * from %1) to stdout with (format csv)").arg(T("c")), out, 1, false, "a query's rows"},
        {QStringLiteral("copy %1 from stdin").arg(T("c")), in, 1, false, "the server left waiting for rows"},
        {QStringLiteral("select 1;\ncopy %1 from stdin;\nselect 2").arg(T("c")), in, 2, false,
         "in a script: the later statements do not run"},
        {QStringLiteral("begin;\ncopy %1 to stdout").arg(T("c")), out, 2, true, "the user's transaction stays sound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        const TSqlRunResult& r = Run(c.text);
        EXPECT_TRUE(r.Failed);
        EXPECT_TRUE(r.Error.startsWith(c.error)) << r.Error.toStdString();
        EXPECT_TRUE(r.Error.contains(QLatin1String("\nHINT:  Copy "))) << r.Error.toStdString();
        EXPECT_EQ(r.FailedStatement, c.statement);
        EXPECT_EQ(run.Session().InTransaction(), c.inTransaction);
        EXPECT_FALSE(run.Session().TransactionFailed());
        const TSqlRunResult& next = Run(QStringLiteral("select count(*) from %1").arg(T("c")));
        ASSERT_TRUE(next.HasRows) << next.Error.toStdString();
        EXPECT_TRUE(next.Notes.isEmpty()) << next.Notes.join(u' ').toStdString();
        EXPECT_EQ(QString::fromUtf8(next.FirstRows->Value(0, 0)), QStringLiteral("3000"));
        if (c.inTransaction)
            Run(QStringLiteral("rollback"));
    }
}

TEST_F(SqlRun, ErrorsReadAsPsqlWritesThem)
{
    logon.ExecSQL(QStringLiteral("create table %1 (id int primary key, name text)").arg(T("t")));
    logon.ExecSQL(QStringLiteral("insert into %1 values (1, 'a')").arg(T("t")));
    const QString t = T("t");
    struct Case {
        QString text;
        QString error;
        int statement;
        const char* trap;
    } cases[] = {
        {QStringLiteral("select nme from %1").arg(t),
         QStringLiteral("ERROR:  column \"nme\" does not exist\n"
                        "LINE 1: select nme from %1\n"
                        "               ^\n"
                        "HINT:  Perhaps you meant to reference the column \"t.name\".")
             .arg(t),
         1, "the caret under the place, the server's hint"},
        {QStringLiteral("select 1;\n\n  insert into %1 values (2, 'b', 'extra');").arg(t),
         QStringLiteral("ERROR:  INSERT has more expressions than target columns\n"
                        "LINE 3:   insert into %1 values (2, 'b', 'extra');\n"
                        "%2^")
             .arg(t, QString(int(QStringLiteral("LINE 3:   insert into %1 values (2, 'b', ").arg(t).size()), u' ')),
         2, "a later statement: the line of the text"},
        {QStringLiteral("select '€😀' as e, nme from %1").arg(t),
         QStringLiteral("ERROR:  column \"nme\" does not exist\n"
                        "LINE 1: select '€😀' as e, nme from %1\n"
                        "%2^\n"
                        "HINT:  Perhaps you meant to reference the column \"t.name\".")
             .arg(t, QString(26, u' ')),
         1, "characters beyond one UTF-16 unit count once"},
        {QStringLiteral("insert into %1 values (1, 'again')").arg(t),
         QStringLiteral("ERROR:  duplicate key value violates unique constraint \"t_pkey\"\n"
                        "DETAIL:  Key (id)=(1) already exists."),
         1, "DETAIL"},
        {QStringLiteral("do $$ begin raise exception 'boom' using detail = 'why', hint = 'what now'; end $$"),
         QStringLiteral("ERROR:  boom\nDETAIL:  why\nHINT:  what now\n"
                        "CONTEXT:  PL/pgSQL function inline_code_block line 1 at RAISE"),
         1, "HINT and CONTEXT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        const TSqlRunResult& r = Run(c.text);
        EXPECT_TRUE(r.Failed);
        EXPECT_FALSE(r.Stopped);
        EXPECT_EQ(r.Error, c.error);
        EXPECT_EQ(r.FailedStatement, c.statement);
    }
    // The place of the error in the text, for the editor.
    const QString text = QStringLiteral("select 1;\nselect nme from %1").arg(t);
    const TSqlRunResult& r = Run(text);
    EXPECT_EQ(r.ErrorPosition, text.indexOf(QLatin1String("nme")));
    EXPECT_EQ(text.mid(r.FailedSpan.pos, r.FailedSpan.len), QStringLiteral("select nme from %1").arg(t));
}

// A change posted while a cursor still reads is committed when the post ends: through a
// second session beside the cursor's transaction, or, for a temporary table only the first
// session sees, after the rest of the rows was read. In a transaction of the user's it waits
// for the user's commit, and says so.
TEST_F(SqlRun, APostedChangeIsCommittedWhenThePostEnds)
{
    logon.ExecSQL(QStringLiteral("create table %1 (id int primary key, name text)").arg(T("items")));
    logon.ExecSQL(QStringLiteral("insert into %1 select g, 'n' || g from generate_series(1, 2000) g").arg(T("items")));
    auto post = [this](const TSqlRunResult& r, const QString& value) {
        TCachedUpdates changes;
        changes.SetTarget(r.Target);
        changes.RecordEdit(0, {QStringLiteral("1"), QStringLiteral("n1")}, 1, value);
        posted = TSqlPostResult();
        EXPECT_TRUE(run.Post(changes));
        EXPECT_TRUE(WaitIdle());
        EXPECT_TRUE(posted.Ok) << posted.Error.toStdString();
    };
    const QString select = QStringLiteral("select id, name from %1 order by id").arg(T("items"));
    const TSqlRunResult& r = Run(select);
    ASSERT_TRUE(r.Target.Editable()) << r.Target.ReadOnlyReason.toStdString();
    ASSERT_TRUE(run.CursorOpen());
    post(r, QStringLiteral("first"));
    EXPECT_FALSE(posted.InUserTransaction);
    EXPECT_EQ(Scalar(QStringLiteral("select name from %1 where id = 1").arg(T("items"))), QStringLiteral("first"));
    EXPECT_TRUE(run.CursorOpen()) << "the rows read on";
    ASSERT_TRUE(run.FetchAll());
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(fetchError.isEmpty()) << fetchError.toStdString();
    EXPECT_EQ(fetched, 1500);

    // A temporary table: the rest is read first, then the post commits on the first session.
    const TSqlRunResult& temp = Run(QStringLiteral("create temp table tt as select * from %1;\n"
                                                   "alter table tt add primary key (id);\n"
                                                   "select id, name from tt order by id")
                                        .arg(T("items")));
    ASSERT_TRUE(temp.Target.Editable()) << temp.Target.ReadOnlyReason.toStdString();
    fetched = 0;
    post(temp, QStringLiteral("temp"));
    EXPECT_EQ(fetched, 1500) << "the rest was read before the post";
    EXPECT_FALSE(run.Session().InTransaction());
    EXPECT_EQ(run.Session().ExecScalar(QStringLiteral("select name from tt where id = 1")), QStringLiteral("temp"));

    // The user's own transaction keeps it until the user's commit.
    const TSqlRunResult& own = Run(QStringLiteral("begin;\n") + select);
    ASSERT_TRUE(own.InUserTransaction);
    post(own, QStringLiteral("mine"));
    EXPECT_TRUE(posted.InUserTransaction);
    EXPECT_EQ(Scalar(QStringLiteral("select name from %1 where id = 1").arg(T("items"))), QStringLiteral("first"));
    Run(QStringLiteral("commit"));
    EXPECT_EQ(Scalar(QStringLiteral("select name from %1 where id = 1").arg(T("items"))), QStringLiteral("mine"));
}

TEST(SqlRunText, RoadsAndPositions)
{
    struct Case {
        const char* text;
        TSqlRoad road;
    } cases[] = {
        {"  SELECT 1", TSqlRoad::Query},
        {"select 1;", TSqlRoad::Query},
        {"select 1; select 2", TSqlRoad::Script},
        {"with x as (select 1) select * from x", TSqlRoad::Script},
        {"pragma x", TSqlRoad::Query},
        {"insert into t values (1)", TSqlRoad::Script},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSqlRun::RoadOf(QString::fromUtf8(c.text)), c.road) << c.text;
    EXPECT_EQ(TSqlRun::PositionIndex(QStringLiteral("a😀b"), 3), 3) << "the emoji is one character";
    EXPECT_EQ(TSqlRun::PositionIndex(QStringLiteral("abc"), 0), -1);
    EXPECT_EQ(TSqlRun::PositionIndex(QStringLiteral("abc"), 9), -1);
}

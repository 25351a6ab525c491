// The savepoint guard against the real server: a step that raises is undone alone and the
// transaction goes on, a released step stays, an explicit rollback says when the session is
// gone, and the transaction status the roads read.
#include "support/PgTestSchema.h"

#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniSavepoint.h"

#include <gtest/gtest.h>

TEST(UniSavepoint, AStepThatRaisesIsUndoneAloneAndAReleasedOneStays)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("savepoint"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    const QString t = schema.quoted() + QStringLiteral(".t");
    conn.ExecSQL(QStringLiteral("create table %1 (k int primary key)").arg(t));
    using Status = TUniConnection::TTransactionStatus;
    EXPECT_EQ(conn.TransactionStatus(), Status::Idle);

    conn.StartTransaction();
    conn.ExecSQL(QStringLiteral("insert into %1 values (1)").arg(t));
    {
        TUniSavepoint point(conn, "morvane_step");
        conn.ExecSQL(QStringLiteral("insert into %1 values (2)").arg(t));
        point.Release();
    }
    try {
        TUniSavepoint point(conn, "morvane_step");
        conn.ExecSQL(QStringLiteral("insert into %1 values (3)").arg(t));
        conn.ExecSQL(QStringLiteral("insert into %1 values (1)").arg(t));  // a duplicate key: the step fails
        ADD_FAILURE() << "no error";
    } catch (const EUniError&) {
    }
    // The failed step's own row went with it; the transaction is sound again.
    EXPECT_EQ(conn.TransactionStatus(), Status::InTransaction);
    conn.Commit();
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select string_agg(k::text, ',' order by k) from %1").arg(t)), QStringLiteral("1,2"));

    // A rollback the session cannot do is said, not swallowed.
    conn.StartTransaction();
    TUniSavepoint point(conn, "morvane_step");
    EXPECT_THROW(conn.ExecSQL(QStringLiteral("select pg_terminate_backend(pg_backend_pid())")), EUniError);
    EXPECT_THROW(point.RollBack(), EUniError);
}

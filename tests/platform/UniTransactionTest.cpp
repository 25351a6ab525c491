// The transaction guard against the real server: a committed step stays, a step that raises
// goes as a whole, and inside the user's own transaction the guard leaves its end to the user.
#include "support/PgTestSchema.h"

#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniTransaction.h"

#include <gtest/gtest.h>

TEST(UniTransaction, ACommittedStepStaysARaisingOneGoesAndTheUsersTransactionIsLeftAlone)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("transaction"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    const QString t = schema.quoted() + QStringLiteral(".t");
    conn.ExecSQL(QStringLiteral("create table %1 (k int primary key)").arg(t));
    auto insert = [&](int k) { conn.ExecSQL(QStringLiteral("insert into %1 values (%2)").arg(t).arg(k)); };
    auto rows = [&] { return conn.ExecScalar(QStringLiteral("select string_agg(k::text, ',' order by k) from %1").arg(t)); };

    {
        TUniTransaction transaction(conn);
        EXPECT_TRUE(conn.InTransaction());
        insert(1);
        transaction.Commit();
    }
    EXPECT_FALSE(conn.InTransaction());
    try {
        TUniTransaction transaction(conn);
        insert(2);
        insert(1);  // a duplicate key: the step fails
        ADD_FAILURE() << "no error";
    } catch (const EUniError&) {
    }
    EXPECT_FALSE(conn.InTransaction()) << "rolled back";
    {
        TUniTransaction transaction(conn);
        insert(3);
        transaction.RollBack();
    }
    EXPECT_EQ(rows(), QStringLiteral("1"));

    // The user's transaction: neither a commit nor a failure of the step ends it.
    conn.StartTransaction();
    {
        TUniTransaction transaction(conn);
        insert(4);
        transaction.Commit();
    }
    {
        TUniTransaction transaction(conn);
        insert(5);
    }
    EXPECT_TRUE(conn.InTransaction());
    conn.Rollback();
    EXPECT_EQ(rows(), QStringLiteral("1"));
}

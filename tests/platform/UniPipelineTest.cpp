// Pipelined executions: each row its own transaction, answers in order, the connection
// usable afterwards.
#include "support/PgTestSchema.h"

#include "platform/UniPipeline.h"
#include "platform/UniQuery.h"

#include <gtest/gtest.h>

// A thousand inserts go through one TUniPipeline, eleven of them made to fail, and each answer is
// matched to its row by number. The parameters are set on the query before each Send; TakeResults
// collects what has been answered so far, and Drain before the last take brings in the rest. A
// second connection counts the rows in mid-run. The same query then serves a second pipeline for a
// value that Send refuses.
TEST(UniPipeline, RowsCommitAloneAndAnswersComeInOrder)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("pipe"));
    TUniConnection conn, other;
    testenv::configure(conn, pg);
    testenv::configure(other, pg);
    conn.Connect();
    other.Connect();
    const QString t = schema.quoted() + QStringLiteral(".t");
    conn.ExecSQL(QStringLiteral("create table %1 (k int primary key, v text, d timestamptz)").arg(t));

    TUniQuery ins(&conn);
    ins.SetSQL(QStringLiteral("insert into %1 values (:k, :v, to_timestamp(:d, 'YYYY-MM-DD HH24:MI:SS'))").arg(t));
    TUniPipeline pipe(ins);
    pipe.Begin();
    const int rows = 1000;
    std::vector<TUniPipelineResult> results;
    // Row 100 sends key 99 again, so key 100 is never stored. Row 555 has month 13 and is no
    // multiple of 100, so the two kinds of failure never meet in one row.
    for (int i = 1; i <= rows; ++i) {
        // every 100th row repeats an earlier key; row 500 has a bad date
        ins.ParamByName(QStringLiteral("k")).SetAsInteger(i % 100 == 0 ? i - 1 : i);
        ins.ParamByName(QStringLiteral("v")).SetAsString(QStringLiteral("v%1").arg(i));
        ins.ParamByName(QStringLiteral("d")).SetAsString(i == 555 ? QStringLiteral("2020-13-45 00:00:00")
                                                                  : QStringLiteral("2020-01-02 03:04:05"));
        pipe.WaitUntil(63);
        EXPECT_EQ(pipe.Send(), i);
        for (auto& r : pipe.TakeResults())
            results.push_back(r);
        // Of the first 300 rows, 100, 200 and 300 fail, which leaves 297. Without Drain, some of
        // the rows sent might not be committed yet when the other session counts.
        if (i == 300) {
            pipe.Drain();
            EXPECT_EQ(other.ExecScalar(QStringLiteral("select count(*) from %1").arg(t)), QStringLiteral("297"))
                << "rows are visible to others while the run goes on";
        }
    }
    pipe.Drain();
    for (auto& r : pipe.TakeResults())
        results.push_back(r);
    pipe.End();
    ASSERT_EQ(int(results.size()), rows);
    int failed = 0;
    for (int i = 0; i < rows; ++i) {
        const TUniPipelineResult& r = results[size_t(i)];
        // Sequence numbers start at 1, as Send returned them, while the vector starts at 0.
        EXPECT_EQ(r.Sequence, i + 1);
        const bool shouldFail = (i + 1) % 100 == 0 || i + 1 == 555;
        EXPECT_EQ(r.Ok, !shouldFail) << i + 1 << " " << r.Message.toStdString();
        if (!r.Ok) {
            ++failed;
            if (i + 1 == 555)
                EXPECT_TRUE(r.Message.contains(QStringLiteral("out of range"))) << r.Message.toStdString();
            else
                EXPECT_EQ(r.SqlState, QStringLiteral("23505"));
        } else {
            EXPECT_EQ(r.RowsAffected, 1);
        }
    }
    // Ten multiples of 100 up to 1000, plus row 555.
    EXPECT_EQ(failed, 11);
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select count(*) from %1").arg(t)), QString::number(rows - 11));
    EXPECT_FALSE(conn.InTransaction());

    // NUL refused before sending; an empty pipeline begins and ends cleanly.
    TUniPipeline again(ins);
    again.Begin();
    ins.ParamByName(QStringLiteral("v")).SetAsString(QStringLiteral("a") + QChar(0));
    EXPECT_THROW(again.Send(), EUniError);
    EXPECT_EQ(again.InFlight(), 0);
    again.End();
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select 1")), QStringLiteral("1"));
}

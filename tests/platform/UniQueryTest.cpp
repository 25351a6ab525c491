// The PostgreSQL layer against the real test server: logon keywords, exact binding, NULLs,
// field types, batches, single-statement safety, scripts, reopening and catalogue requests.
#include "support/PgTestSchema.h"

#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniMetaData.h"
#include "platform/UniQuery.h"
#include "platform/UniScript.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// Statements run on a real server and their results are compared with known text, so the client's
// own parsing and the server's view of it are tested together. TUniQuery, TUniScript and
// TUniMetaData all work over a TUniConnection, and after a failure or the end of a cursor the
// tests look at its state and often run one more statement on it. messageOf turns a thrown
// Exception into its text, and gives a fixed text when nothing was thrown, so that a missing error
// fails the comparison instead of passing unseen.
QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no error>");
}

}  // namespace

TEST(UniConnection, LogonValuesAreSeparateKeywords)
{
    REQUIRE_PG(pg);
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.SpecificOptions.SetValue(QStringLiteral("UseUnicode"), QStringLiteral("True"));
    conn.Connect();
    EXPECT_TRUE(conn.Connected());
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("show client_encoding")), QStringLiteral("UTF8"));
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select current_setting('application_name')")), QStringLiteral("Morvane"));
    // Set as UseUnicode and read as useunicode: option names are matched without regard to case.
    EXPECT_EQ(conn.SpecificOptions.Value(QStringLiteral("useunicode")), QStringLiteral("True"));
    EXPECT_FALSE(conn.ServerVersion().isEmpty());

    // A database name that looks like a connection string is only a (missing) name.
    TUniConnection crafted;
    testenv::configure(crafted, pg);
    // Were this text expanded as a connection string, it would name the existing test database and
    // the logon would succeed. The error shows that the whole text was taken as one name.
    crafted.Database = QStringLiteral("dbname=%1 options='-c search_path=evil'").arg(pg.database);
    const QString msg = messageOf([&] { crafted.Connect(); });
    EXPECT_TRUE(msg.contains(QStringLiteral("does not exist"))) << msg.toStdString();
    EXPECT_FALSE(crafted.Connected());

    // An empty database means "postgres", not a database named after the user.
    TUniConnection server;
    testenv::configure(server, pg);
    server.Database.clear();
    server.Connect();
    EXPECT_EQ(server.ExecScalar(QStringLiteral("select current_database()")), QStringLiteral("postgres"));
}

TEST(UniQuery, ValuesRoundTripExactlyAsText)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("uq_types"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    const QString t = schema.quoted() + QStringLiteral(".t");
    conn.ExecSQL(QStringLiteral("create table %1 (b bigint, n numeric(30,10), i integer, s varchar(20), "
                                "x text, d timestamp, tz timestamptz, f boolean, y bytea, r real)").arg(t));
    TUniQuery ins(&conn);
    ins.SetSQL(QStringLiteral("insert into %1 values (:b, :n, :i, :s, :x, :d, :tz, :f, :y, :r)").arg(t));
    ASSERT_EQ(ins.ParamCount(), 10);
    ins.Prepare();
    // This is 2^53 + 1, which a double cannot hold: it would come back as 9007199254740992. It
    // therefore goes in as text and is read back below both as text and with AsLargeInt.
    ins.ParamByName(QStringLiteral("b")).SetAsString(QStringLiteral("9007199254740993"));
    // Twenty digits before the point and ten after fill numeric(30,10) completely, far beyond the
    // 15 to 17 digits of a double.
    ins.ParamByName(QStringLiteral("n")).SetAsString(QStringLiteral("12345678901234567890.0123456789"));
    ins.ParamByName(QStringLiteral("i")).SetAsInteger(-42);
    ins.ParamByName(QStringLiteral("s")).SetAsString(QStringLiteral("O'Brien \"q\" ä€"));
    ins.ParamByName(QStringLiteral("x")).SetNull();
    ins.ParamByName(QStringLiteral("d")).SetAsString(QStringLiteral("2017-03-04 05:06:07"));
    // The server writes a timestamptz in the session's time zone, so the expected +00 below needs
    // a session whose offset is zero on that date.
    ins.ParamByName(QStringLiteral("tz")).SetAsString(QStringLiteral("2017-03-04 05:06:07+00"));
    ins.ParamByName(QStringLiteral("f")).SetAsBoolean(true);
    // The length is given because the first byte is NUL; without it the array would be empty.
    ins.ParamByName(QStringLiteral("y")).SetAsBytes(QByteArray("\x00\x01\xff", 3));
    ins.ParamByName(QStringLiteral("r")).SetAsFloat(0.1);
    ins.Execute();
    EXPECT_EQ(ins.RowsAffected(), 1);
    EXPECT_TRUE(ins.Prepared());

    // Second row through the same prepared statement: every value NULL.
    for (int i = 0; i < ins.ParamCount(); ++i)
        ins.Param(i).Clear();
    ins.Execute();

    TUniQuery q(&conn);
    // The NULL in b sorts last, so the row with the values comes first and the row of NULLs
    // second.
    q.SetSQL(QStringLiteral("select * from %1 order by b nulls last").arg(t));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 2);
    struct Expect {
        const char* field;
        TFieldType type;
        const char* text;
    };
    // AsString gives the server's text unchanged: the numeric column is typed ftFloat and still
    // keeps all thirty digits, and bytea comes in the server's hex form. The NULL in x reads as an
    // empty text, so IsNull has to tell it from a real one.
    const Expect expects[] = {
        {"b", ftLargeint, "9007199254740993"},
        {"n", ftFloat, "12345678901234567890.0123456789"},
        {"i", ftInteger, "-42"},
        {"s", ftString, "O'Brien \"q\" ä€"},
        {"x", ftMemo, ""},
        {"d", ftDateTime, "2017-03-04 05:06:07"},
        {"tz", ftDateTime, "2017-03-04 05:06:07+00"},
        {"f", ftBoolean, "t"},
        {"y", ftBlob, "\\x0001ff"},
        {"r", ftFloat, "0.1"},
    };
    for (const Expect& e : expects) {
        TUniField& f = q.FieldByName(QString::fromLatin1(e.field));
        EXPECT_EQ(f.DataType(), e.type) << e.field;
        EXPECT_EQ(f.AsString(), QString::fromUtf8(e.text)) << e.field;
        // The QByteArray makes this a comparison of contents; two char pointers would be compared
        // by address.
        EXPECT_EQ(f.IsNull(), QByteArray(e.field) == "x") << e.field;
    }
    EXPECT_EQ(q.FieldByName(QStringLiteral("y")).AsBytes(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(q.FieldByName(QStringLiteral("b")).AsLargeInt(), 9007199254740993LL);
    q.Next();
    ASSERT_FALSE(q.Eof());
    for (int i = 0; i < q.FieldCount(); ++i)
        EXPECT_TRUE(q.Fields(i).IsNull()) << q.Fields(i).Name().toStdString();
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST(UniQuery, RefusesWhatWouldBeAlteredOrSmuggled)
{
    REQUIRE_PG(pg);
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    TUniQuery q(&conn);

    // A NUL inside a text value: refused before anything is sent.
    q.SetSQL(QStringLiteral("select :v::text"));
    // A text parameter handed over as a C string ends at its first NUL, so without the refusal the
    // server would get "ab" and nobody would notice the loss.
    q.ParamByName(QStringLiteral("v")).SetAsString(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd"));
    const QString nul = messageOf([&] { q.Execute(); });
    EXPECT_TRUE(nul.contains(QStringLiteral("NUL character"))) << nul.toStdString();
    EXPECT_TRUE(nul.contains(QStringLiteral("\"v\""))) << nul.toStdString();

    // The server's own message for a value of the wrong kind.
    q.SetSQL(QStringLiteral("select :v::integer"));
    q.ParamByName(QStringLiteral("v")).SetAsString(QStringLiteral("12.5"));
    EXPECT_EQ(messageOf([&] { q.Execute(); }), QStringLiteral("invalid input syntax for type integer: \"12.5\""));

    // Two commands in one statement: refused, prepared or not; nothing of it ran.
    q.SetSQL(QStringLiteral("select 1; create temp table smuggled (a int)"));
    // A prepared statement may hold one command, so the server refuses the text while parsing it,
    // before its first command can run.
    EXPECT_TRUE(messageOf([&] { q.Prepare(); }).contains(QStringLiteral("cannot insert multiple commands")));
    EXPECT_TRUE(messageOf([&] { q.Execute(); }).contains(QStringLiteral("cannot insert multiple commands")));
    // Temporary tables have a row in pg_class as well, so a count of 0 proves that the second
    // command did not run in this session either.
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select count(*) from pg_class where relname = 'smuggled'")),
              QStringLiteral("0"));

    EXPECT_EQ(messageOf([&] { q.ParamByName(QStringLiteral("nope")); }), QStringLiteral("Parameter 'nope' not found"));
}

TEST(UniQuery, ServerAgreesOnTheParametersFound)
{
    REQUIRE_PG(pg);
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    conn.ExecSQL(QStringLiteral("set time zone 'UTC'"));
    // Every parameter found is bound to "7"; the server refuses a count that does not match.
    struct Case {
        const char* sql;
        int params;
        const char* result;  // the last column of the row
    };
    // Most cases hide a colon where it starts no parameter: in a quoted name, a string, a
    // dollar-quoted text, a comment or a :: cast. In the E'' string the backslash escapes the
    // quote, so the string runs on past :x. Block comments nest in PostgreSQL, so :still is inside
    // one too. In the last case :p and :P are one parameter, and 7 + 7 gives 14.
    const Case cases[] = {
        {"select to_char(to_timestamp(:p_d,'YYYY-MM-DD HH24:MI:SS'), 'YYYY') as y", 1, ""},
        {"select '12'::int + 1 as x", 0, "13"},
        {"select :a::int * 2", 1, "14"},
        {"select 1 as \"we:ird\", :b::text", 1, "7"},
        {"select 'it''s :x' , :y::text", 1, "7"},
        {"select E'\\' :x' , :y::text", 1, "7"},
        {"select $$ :x $$, $tag$ :y $ $tag$, :z::text", 1, "7"},
        {"select 1 -- :x\n, :y::text", 1, "7"},
        {"select /* :x /* :nested */ :still */ :y::text", 1, "7"},
        {"select :p::int + :P::int", 1, "14"},
    };
    for (const Case& c : cases) {
        TUniQuery q(&conn);
        q.SetSQL(QString::fromUtf8(c.sql));
        EXPECT_EQ(q.ParamCount(), c.params) << c.sql;
        for (int i = 0; i < q.ParamCount(); ++i)
            q.Param(i).SetAsString(QStringLiteral("7"));
        // The value 7 does not fit the date format, so the first case gets a real date in its
        // place.
        if (c.params == 1 && QByteArray(c.sql).contains("to_timestamp"))
            q.Param(0).SetAsString(QStringLiteral("2017-03-04 05:06:07"));
        q.Open();
        ASSERT_FALSE(q.Eof()) << c.sql;
        // An empty result in the table stands for 2017, the year of the date bound just above.
        const QString expected = *c.result ? QString::fromUtf8(c.result) : QStringLiteral("2017");
        EXPECT_EQ(q.Fields(q.FieldCount() - 1).AsString(), expected) << c.sql;
    }
}

TEST(UniQuery, ReadsInBatchesThroughACursor)
{
    REQUIRE_PG(pg);
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    for (bool forward : {true, false}) {
        TUniQuery q(&conn);
        // With FetchAll off the rows come in batches from a server cursor. Such a cursor lives
        // inside a transaction, which is why InTransaction is true after Open although the test
        // started none.
        q.SpecificOptions.SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
        q.FetchRows = 3;
        q.UniDirectional = forward;
        q.QueryRecCount = true;
        q.SetSQL(QStringLiteral("select g as n, :label::text as l from generate_series(1, 10) g"));
        q.ParamByName(QStringLiteral("label")).SetAsString(QStringLiteral("x"));
        q.Open();
        EXPECT_TRUE(conn.InTransaction());
        // QueryRecCount makes the total known at once: 10, while a batch holds 3 rows.
        EXPECT_EQ(q.RecordCount(), 10);
        QStringList seen;
        for (; !q.Eof(); q.Next())
            seen << q.FieldByName(QStringLiteral("n")).AsString();
        EXPECT_EQ(seen.join(u','), QStringLiteral("1,2,3,4,5,6,7,8,9,10"));
        EXPECT_FALSE(conn.InTransaction()) << "the reading transaction ends with the rows";
        // A query that is not unidirectional keeps the rows it has read, so First works even after
        // the cursor is gone. A forward one cannot go back and throws.
        if (!forward) {
            q.First();
            EXPECT_EQ(q.RecNo(), 1);
            EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("1"));
        } else {
            EXPECT_THROW(q.First(), EUniError);
        }
        q.Close();
    }
    // Row counts at the batch edges: none, an exact multiple of the batch, one more.
    for (int rows : {0, 1, 3, 6, 7}) {
        TUniQuery q(&conn);
        q.SpecificOptions.SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
        // Batches of 3 make the row counts matter: 1 ends in a short first batch, 7 needs a third
        // batch for one row, and with 3 and 6 the last batch is full, so its size does not show
        // that the rows are at an end.
        q.FetchRows = 3;
        q.UniDirectional = true;
        q.SetSQL(QStringLiteral("select g from generate_series(1, :n) g"));
        q.ParamByName(QStringLiteral("n")).SetAsInteger(rows);
        q.Open();
        EXPECT_EQ(q.IsEmpty(), rows == 0) << rows;
        int seen = 0;
        // The check counts as it compares: ++seen is the expected number, since the series starts
        // at 1 and has no gaps.
        for (; !q.Eof(); q.Next())
            EXPECT_EQ(q.Fields(0).AsLargeInt(), ++seen) << rows;
        EXPECT_EQ(seen, rows);
        // QueryRecCount is not set here, yet once the rows have been read to the end RecordCount
        // is their exact number.
        EXPECT_EQ(q.RecordCount(), rows);
        EXPECT_FALSE(conn.InTransaction()) << rows;
    }
    // A row-returning statement a cursor cannot hold is read whole.
    TUniQuery q(&conn);
    q.SpecificOptions.SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
    q.SetSQL(QStringLiteral("with x as (select 1 as a) select a from x"));
    q.Open();
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("1"));
    // The structure of a table without its rows.
    q.SetSQL(QStringLiteral("select 1 as a, 'x'::varchar as b where 1=0"));
    q.Open();
    // A result without rows still has its columns, so the field names can be read although Eof is
    // true from the start.
    EXPECT_EQ(q.FieldNames().join(u','), QStringLiteral("a,b"));
    EXPECT_TRUE(q.Eof());
    EXPECT_EQ(q.RecordCount(), 0);
}

TEST(UniQuery, FetchesOnDemandAndReadsAnyFetchedRow)
{
    REQUIRE_PG(pg);
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    TUniQuery q(&conn);
    q.SpecificOptions.SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
    // Ten rows in batches of 4 come as 4, 4 and 2; Open itself fetches the first batch.
    q.FetchRows = 4;
    q.SetSQL(QStringLiteral("select g, case when g % 3 = 0 then null else 'v' || g end as t "
                            "from generate_series(1, 10) g"));
    q.Open();
    EXPECT_EQ(q.FetchedCount(), 4);
    EXPECT_FALSE(q.AllFetched());
    EXPECT_EQ(q.FetchMore(), 4);
    EXPECT_EQ(q.FetchMore(), 2) << "the short batch is the last";
    EXPECT_TRUE(q.AllFetched());
    EXPECT_FALSE(conn.InTransaction()) << "the reading transaction ends with the last batch";
    EXPECT_EQ(q.FetchMore(), 0);
    // Rows across the batch edges, read without moving the current row.
    for (qint64 row : {0, 3, 4, 7, 8, 9}) {
        // Row indexes start at 0, so index 3 is the last row of the first batch and holds 4, and
        // index 4 opens the second. Indexes 7 and 8 lie on either side of the next edge.
        EXPECT_EQ(QString::fromUtf8(q.ValuePtrAt(row, 0)), QString::number(row + 1)) << row;
        EXPECT_EQ(q.ValueIsNullAt(row, 1), (row + 1) % 3 == 0) << row;
    }
    // Index 9 holds g = 10, which is no multiple of 3, so the text is v10 with a length of 3.
    EXPECT_EQ(q.ValueLengthAt(9, 1), 3);
    EXPECT_EQ(q.ValuePtrAt(10, 0), nullptr) << "past the rows";
    // An index outside the rows is answered as NULL and not with an exception, so a caller that
    // must tell the two apart has to check the range itself.
    EXPECT_TRUE(q.ValueIsNullAt(-1, 0));
    EXPECT_EQ(q.RecNo(), 1);
    // A failed first batch leaves nothing open.
    q.SetSQL(QStringLiteral("select 10 / (2 - g) from generate_series(1, 10) g"));
    // The division by zero comes at g = 2, inside the first batch of 4, so Open itself fails.
    EXPECT_THROW(q.Open(), EUniError);
    EXPECT_FALSE(q.Active());
    EXPECT_FALSE(conn.InTransaction());
    // A failed later batch ends the cursor's transaction and leaves the session usable.
    q.SetSQL(QStringLiteral("select 10 / (6 - g) from generate_series(1, 10) g"));
    q.Open();
    // Here the zero divisor comes at g = 6. Open gets rows 1 to 4 without trouble, and the next
    // batch, rows 5 to 8, fails.
    EXPECT_THROW(q.FetchMore(), EUniError);
    // AllFetched says that nothing more can be fetched, not that the result is complete: after
    // this failure it is true with rows missing.
    EXPECT_TRUE(q.AllFetched());
    EXPECT_FALSE(conn.InTransaction());
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select 1")), QStringLiteral("1"));
}

TEST(UniScript, FailingStatementKeepsEarlierOnesAndReportsServerMessage)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("us_script"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    const QString t = schema.quoted() + QStringLiteral(".t");

    TUniScript script(&conn);
    QStringList done;
    // Notes the first six letters of a statement and its row count, so the create statement
    // appears as "create:0".
    script.AfterExecute = [&](const QString& stmt, qint64 rows, bool) { done << QStringLiteral("%1:%2").arg(stmt.left(6)).arg(rows); };
    // The second statement breaks the key within itself by inserting 1 twice, so neither of its
    // rows stays.
    script.SetSQL(QStringLiteral("create table %1 (a int primary key);\n"
                                 "insert into %1 values (1), (1);\n"
                                 "insert into %1 values (3);").arg(t));
    // With no OnError set, the first failure leaves Execute as an exception and the third
    // statement is not reached. That is why the count below is 0 and not 1.
    const QString msg = messageOf([&] { script.Execute(); });
    EXPECT_TRUE(msg.startsWith(QStringLiteral("duplicate key value violates unique constraint"))) << msg.toStdString();
    EXPECT_EQ(done.join(u'|'), QStringLiteral("create:0"));
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select count(*) from %1").arg(t)), QStringLiteral("0"))
        << "the table of the first statement exists";

    // The error hook decides: go on with the rest.
    QStringList failed;
    script.OnError = [&](const QString& stmt, const EUniError& e, TErrorAction& action) {
        failed << e.sqlState();
        action = eaContinue;
    };
    // Execute returns false if a statement failed, even when the hook let the script run to its
    // end.
    EXPECT_FALSE(script.Execute());
    // The table exists from the first run, so create now fails with 42P07 (duplicate table) and
    // the double key with 23505 (unique violation). The third insert goes through and leaves the
    // single row 3.
    EXPECT_EQ(failed.join(u','), QStringLiteral("42P07,23505"));
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select string_agg(a::text, ',') from %1").arg(t)), QStringLiteral("3"));

    // Macros, and the rows of the last statement in a data set.
    TUniQuery rows;
    script.DataSet = &rows;
    // Without the hook an error throws again, so a failure in this part cannot be passed over.
    script.OnError = nullptr;
    script.SetSQL(QStringLiteral("insert into %1 values (&v);\nselect a from %1 order by a").arg(t));
    EXPECT_EQ(script.MacroNames().join(u','), QStringLiteral("v"));
    // The macro is found as v and set as V, so case does not matter. &v becomes 7, which joins the
    // 3 left by the run before.
    script.SetMacro(QStringLiteral("V"), QStringLiteral("7"));
    EXPECT_TRUE(script.Execute());
    QStringList values;
    for (; !rows.Eof(); rows.Next())
        values << rows.Fields(0).AsString();
    EXPECT_EQ(values.join(u','), QStringLiteral("3,7"));
}

TEST(UniConnection, ProbeFailsAfterTerminationAndReopenWorks)
{
    REQUIRE_PG(pg);
    TUniConnection conn, admin;
    testenv::configure(conn, pg);
    testenv::configure(admin, pg);
    conn.Connect();
    admin.Connect();
    TUniQuery probe(&conn);
    probe.SetSQL(QStringLiteral("select now()"));
    probe.Prepare();
    probe.Open();
    const QString pid = conn.ExecScalar(QStringLiteral("select pg_backend_pid()"));
    admin.ExecSQL(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    // ReopenIfLost is not set on this connection, so the ended session shows as an error. After
    // this failure Connected is false, and the test has to call Reconnect itself.
    EXPECT_THROW(probe.Open(), EUniError);
    EXPECT_FALSE(conn.Connected());
    conn.Reconnect();
    EXPECT_FALSE(probe.Prepared()) << "statements of the old session are gone";
    // No new Prepare is needed: the query keeps its text, and Open runs it in the new session.
    probe.Open();
    EXPECT_FALSE(probe.Eof());
    EXPECT_EQ(probe.Fields(0).DataType(), ftDateTime);
}

// An idle session the server ends (an administrator's pg_terminate_backend, a restart) is
// opened again by the next statement as soon as the server's last message has come, not only
// once its stream has ended: here the ended process is held in its clean-up (its temporary
// table's catalogue rows are locked elsewhere), so that the end of the stream comes late, as a
// process that takes its time to exit on a busy server.
TEST(UniConnection, AnIdleSessionTheServerEndsIsOpenedAgainAsSoonAsItsLastMessageHasCome)
{
    REQUIRE_PG(pg);
    // pg_depend belongs to one database, and the lock taken below holds up any session there that
    // creates or drops objects. A separate database keeps that away from everything else on the
    // server.
    ScopedPgDatabase db(pg, QStringLiteral("reopen"));
    TUniConnection conn, admin;
    testenv::configure(conn, db.params());
    testenv::configure(admin, db.params());
    conn.ReopenIfLost = true;
    conn.Connect();
    admin.Connect();
    // A process that ends must drop its temporary tables, which deletes rows from pg_depend.
    // Without this table the process would have nothing to wait for and could exit at once.
    conn.ExecSQL(QStringLiteral("create temp table held (id int)"));
    const QString pid = conn.ExecScalar(QStringLiteral("select pg_backend_pid()"));
    // The lock holds the ended process until the test lets go, or at the latest for 30 s (a
    // statement sent to the ended session would wait for that long).
    admin.StartTransaction();
    // Share mode conflicts with the row exclusive lock that a delete needs. The lock lasts as long
    // as admin's transaction, so the Rollback in the thread below is what frees the ended process.
    admin.ExecSQL(QStringLiteral("lock table pg_catalog.pg_depend in share mode"));
    std::mutex mutex;
    std::condition_variable changed;
    bool letGo = false;
    // From here on admin belongs to this thread, which is why the test uses a third connection,
    // killer, for its own statements.
    std::thread holder([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a wake-up without cause, and also a letGo set before the wait
        // began, which would otherwise cost the full 30 s.
        changed.wait_for(lock, std::chrono::seconds(30), [&] { return letGo; });
        admin.Rollback();
    });
    auto release = [&] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            letGo = true;
        }
        changed.notify_all();
        if (holder.joinable())
            holder.join();
    };
    TUniConnection killer;
    testenv::configure(killer, db.params());
    killer.Connect();
    killer.ExecSQL(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
    const auto start = std::chrono::steady_clock::now();
    // Polls for up to 10 s for the server's message to arrive without reading it; the statement
    // further down has to find it by itself.
    while (!conn.InputWaiting() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const bool arrived = conn.InputWaiting();
    // The ended process is still there: the stream has not ended.
    const QString stillThere = killer.ExecScalar(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid));
    QString answer, failure;
    // The error is kept and not checked here, because the lock must be let go whatever the
    // statement did.
    try {
        answer = conn.ExecScalar(QStringLiteral("select pg_backend_pid()"));
    } catch (const Exception& e) {
        failure = e.message();
    }
    // This must come before the first ASSERT: a failed ASSERT returns from the test, and
    // destroying a std::thread that is still joinable ends the whole program.
    release();
    ASSERT_TRUE(arrived) << "the server's last message did not come";
    EXPECT_EQ(stillThere, QStringLiteral("1"));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_FALSE(answer.isEmpty());
    // A different process number proves that a new session answered, and not the old one after a
    // wait.
    EXPECT_NE(answer, pid) << "a new session answered";
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select 1")), QStringLiteral("1"));
}

// The cancel request comes from another thread while the session waits for the server; a
// closed session says why nothing was sent.
TEST(UniConnection, CancelStopsTheStatementRunningOnAnotherThread)
{
    REQUIRE_PG(pg);
    TUniConnection conn;
    testenv::configure(conn, pg);
    QString why;
    // On a connection that is not open, Cancel returns false and puts the reason in its argument,
    // which may be left out, as the call in the thread shows.
    EXPECT_FALSE(conn.Cancel(&why));
    EXPECT_EQ(why, QStringLiteral("Connection is not opened."));
    conn.Connect();
    std::thread stopper([&conn] {
        // The pause lets the statement start first: a cancel request that reaches an idle session
        // has no effect, and pg_sleep would then run its full 30 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        conn.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    try {
        conn.ExecSQL(QStringLiteral("select pg_sleep(30)"));
        // ADD_FAILURE does not leave the test, so the join below is still reached.
        ADD_FAILURE() << "the statement was not cancelled";
    } catch (const EUniError& e) {
        EXPECT_TRUE(e.IsCancel()) << e.sqlState().toStdString();
        EXPECT_EQ(e.message(), QStringLiteral("canceling statement due to user request"));
    }
    stopper.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select 1")), QStringLiteral("1")) << "the session goes on";
}

TEST(UniMetaData, CatalogueRequestsByKind)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("um_meta"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    const QString s = schema.quoted();
    conn.ExecSQL(QStringLiteral("create table %1.orders (id int, line int, code varchar(50) not null, "
                                "amount numeric(10,2), note text default 'n', primary key (id, line))").arg(s));
    conn.ExecSQL(QStringLiteral("create unique index ux_code on %1.orders (code, line desc)").arg(s));
    conn.ExecSQL(QStringLiteral("create view %1.v_orders as select id from %1.orders").arg(s));

    // Makes one line of text from a catalogue request: values joined by a slash, rows by a space.
    // An empty value keeps its place between two slashes, so the position tells which column it
    // belongs to.
    auto collect = [&](const QString& kind, const QList<QPair<QString, QString>>& restrictions, const QStringList& cols) {
        TUniMetaData md(&conn);
        md.MetaDataKind = kind;
        for (const auto& r : restrictions)
            md.Restrictions.SetValue(r.first, r.second);
        md.Open();
        QStringList rows;
        for (; !md.Eof(); md.Next()) {
            QStringList vals;
            for (const QString& c : cols)
                vals << md.FieldByName(c).AsString();
            rows << vals.join(u'/');
        }
        return rows.join(u' ');
    };
    const QString sn = schema.name();
    EXPECT_EQ(collect(QStringLiteral("Tables"), {{"TABLE_SCHEMA", sn}, {"TABLE_TYPE", "TABLE"}}, {"TABLE_NAME"}),
              QStringLiteral("orders"));
    EXPECT_EQ(collect(QStringLiteral("Tables"), {{"TABLE_SCHEMA", sn}, {"TABLE_TYPE", "VIEW"}}, {"TABLE_NAME"}),
              QStringLiteral("v_orders"));
    EXPECT_EQ(collect(QStringLiteral("Tables"), {{"TABLE_CATALOG", pg.database}, {"TABLE_SCHEMA", sn}}, {"TABLE_NAME", "TABLE_TYPE"}),
              QStringLiteral("orders/TABLE v_orders/VIEW"));
    // Read code as length 50, no precision, no scale, not nullable, no default; amount as no
    // length, precision 10, scale 2, nullable. id and line are not nullable because they are in
    // the primary key. The default of note comes back as the server writes it, with its cast.
    EXPECT_EQ(collect(QStringLiteral("Columns"), {{"TABLE_SCHEMA", sn}, {"TABLE_NAME", "orders"}},
                      {"COLUMN_NAME", "DATA_TYPE", "DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE", "NULLABLE", "DEFAULT_VALUE"}),
              QStringLiteral("id/int4//32/0/0/ line/int4//32/0/0/ code/varchar/50///0/ amount/numeric//10/2/1/ "
                             "note/text////1/'n'::text"));
    // orders_pkey is the name PostgreSQL gives a primary key by itself. Its index counts as unique
    // too, hence 1/1 against 1/0 for ux_code.
    EXPECT_EQ(collect(QStringLiteral("Indexes"), {{"TABLE_SCHEMA", sn}, {"TABLE_NAME", "orders"}}, {"INDEX_NAME", "UNIQUE", "PRIMARY"}),
              QStringLiteral("orders_pkey/1/1 ux_code/1/0"));
    // There is one row for each column of an index, with positions counted from 1 within that
    // index; desc applies to line alone.
    EXPECT_EQ(collect(QStringLiteral("IndexColumns"), {{"TABLE_SCHEMA", sn}, {"TABLE_NAME", "orders"}},
                      {"INDEX_NAME", "COLUMN_NAME", "COLUMN_POSITION", "SORT_ORDER"}),
              QStringLiteral("orders_pkey/id/1/ASC orders_pkey/line/2/ASC ux_code/code/1/ASC ux_code/line/2/DESC"));
    TUniMetaData bad(&conn);
    // An unknown kind can be set without an error; Open is what refuses it.
    bad.MetaDataKind = QStringLiteral("Nope");
    EXPECT_EQ(messageOf([&] { bad.Open(); }), QStringLiteral("Unknown metadata kind: Nope"));
}

// Where each result column comes from: the grid edits a result only when its columns are
// plain columns of one table. The traps: an alias hides the column's name, an expression
// has no origin, a join mixes two tables, and rows read through a cursor must still say it.
TEST(UniQuery, ColumnOriginsNameTableAndColumn)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("uq_origin"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    const QString s = schema.quoted();
    conn.ExecSQL(QStringLiteral("create table %1.a (id int primary key, dropped int, name text)").arg(s));
    // PostgreSQL does not give the number of a dropped column to another, so name stays column 3
    // although it is now the second one visible.
    conn.ExecSQL(QStringLiteral("alter table %1.a drop column dropped").arg(s));
    conn.ExecSQL(QStringLiteral("create table %1.b (id int primary key)").arg(s));
    conn.ExecSQL(QStringLiteral("insert into %1.a values (1, 'x')").arg(s));
    conn.ExecSQL(QStringLiteral("insert into %1.b values (1)").arg(s));
    // Table OIDs differ from run to run, so the server is asked for them before the results are
    // compared.
    const unsigned a = conn.ExecScalar(QStringLiteral("select '%1.a'::regclass::oid").arg(s)).toUInt();
    const unsigned b = conn.ExecScalar(QStringLiteral("select '%1.b'::regclass::oid").arg(s)).toUInt();
    // The same checks run on a result read whole and on one read through a cursor, since both must
    // report the same origins.
    for (const char* fetchAll : {"True", "False"}) {
        SCOPED_TRACE(fetchAll);
        TUniQuery q(&conn);
        q.SpecificOptions.SetValue(QStringLiteral("FetchAll"), QString::fromLatin1(fetchAll));
        q.SetSQL(QStringLiteral("select a.name as n, a.id, upper(a.name) as u, b.id as bid from %1.a join %1.b "
                                "on a.id = b.id")
                     .arg(s));
        q.Open();
        ASSERT_EQ(q.FieldCount(), 4);
        EXPECT_EQ(q.Fields(0).TableOid(), a);
        EXPECT_EQ(q.Fields(0).TableColumn(), 3) << "the column's number counts the dropped one";
        EXPECT_EQ(q.Fields(1).TableOid(), a);
        EXPECT_EQ(q.Fields(1).TableColumn(), 1);
        // The result of upper() is a new value even though it is made from a column, so table and
        // column number are both 0.
        EXPECT_EQ(q.Fields(2).TableOid(), 0u);
        EXPECT_EQ(q.Fields(2).TableColumn(), 0);
        // The alias bid changes the field's name, not its origin, which is still table b.
        EXPECT_EQ(q.Fields(3).TableOid(), b);
        q.Close();
    }
}

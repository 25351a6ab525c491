// The table writer on the test PostgreSQL: NULL and number rules, exact big numbers, long
// texts, the write modes, failing rows that cost only themselves, and the same outcome from
// both flows (one row at a time, pipelined in groups).
#include "WriterLoop.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBTableStruct.h"
#include "dataaccess/db/UUniDBWriter.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"
#include "support/BooleanTextCases.h"
#include "support/PgTestSchema.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class UniDBWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_IN(pg)
        RegisterPostgresDBClasses();
        TPostgresDateFormatParser::RegisterClass();
        schema = std::make_unique<ScopedPgSchema>(pg, QStringLiteral("writer"));
        factory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
        testenv::configure(*factory->GetConnection(), pg);
        factory->GetConnection()->Connect();
        testenv::configure(other, pg);
        other.Connect();
    }

    TUniConnection& conn() { return *factory->GetConnection(); }
    QString table(const QString& name) const { return schema->quoted() + u'.' + name; }
    void exec(const QString& sql) { conn().ExecSQL(sql); }

    // A structure over the table with the given fields (all when empty).
    std::unique_ptr<TDBTableStruct> structure(const QString& name, const QString& mode, const QStringList& fields = {})
    {
        auto st = std::make_unique<TDBTableStruct>();
        st->SetFactory(factory.get());
        st->Reset();
        st->Schema = schema->name();
        st->TableName = name;
        st->WriteMode = mode;
        st->FillStruct();
        if (!fields.isEmpty())
            st->SetFieldNames(fields);
        return st;
    }

    std::unique_ptr<TUniDBWriter> writer(TTableStruct* st, TDBWriteFlow flow = wfPipelineGrouped)
    {
        auto w = std::make_unique<TUniDBWriter>();
        w->SetConnection(&conn());
        w->SetTableStruct(st);
        w->SetFailureSink(&failures);
        w->Flow = flow;
        return w;
    }

    // The failures a writer reports, kept until taken; the run always goes on.
    struct CollectingSink : TWriteFailureSink {
        std::vector<TWriteFailure> kept;
        bool RowFailed(const TWriteFailure& f) override
        {
            kept.push_back(f);
            return true;
        }
        std::vector<TWriteFailure> take()
        {
            std::vector<TWriteFailure> out;
            out.swap(kept);
            return out;
        }
    } failures;

    // Rows of a query as "a|b|c" texts, NULL shown as <null>.
    QStringList rows(const QString& sql, TUniConnection* c = nullptr)
    {
        TUniQuery q(c ? c : &conn());
        q.SetSQL(sql);
        q.Open();
        QStringList out;
        while (!q.Eof()) {
            QStringList cells;
            for (int i = 0; i < q.FieldCount(); ++i)
                cells << (q.Fields(i).IsNull() ? QStringLiteral("<null>") : q.Fields(i).AsString());
            out << cells.join(u'|');
            q.Next();
        }
        return out;
    }

    testenv::PgParams pg;
    std::unique_ptr<ScopedPgSchema> schema;
    std::unique_ptr<TDBObjectFactory> factory;
    TUniConnection other;
};

const TDBWriteFlow kFlows[] = {wfOneByOne, wfPipelineGrouped};

}  // namespace

TEST_F(UniDBWriterTest, NullRulesNumbersAndTextsInEveryFlow)
{
    exec(QStringLiteral("create table %1 (k int, t text, v varchar(20), i int, b bigint, n numeric(30,10), "
                        "f float8, ok boolean, d date, ts timestamp, tz timestamptz)").arg(table("vals")));
    const QString long5000 = QString(5000, u'x') + QStringLiteral("é");
    const QList<QStringList> data = {
        // k  t            v         i        b                     n                                   f       ok       d             ts                     tz
        {"1", "null", "(null)", "", "", "", "", "", "", "", ""},
        {"2", "NULL", "nix", "N/A", "n/a", "N/a", "n/A", "N/A", "1899-12-30", "", "1899-12-30"},
        {"3", "O'Brien", "NIX", "(15)", "9007199254740993", "12345678901234567890.0123456789", "1.5", "true",
         "2020-01-31", "2020-01-31 13:45:10", "2020-01-31 13:45:10"},
        {"4", long5000, "", "1234567890", "-9223372036854775807", "-0.0000000001", "(2.25)", "0", "2021-12-31",
         "2021-12-31 23:59:59", "2021-12-31 00:00:00"},
    };
    for (TDBWriteFlow flow : kFlows) {
        exec(QStringLiteral("delete from %1").arg(table("vals")));
        auto st = structure(QStringLiteral("vals"), QStringLiteral("Append"));
        st->NullTexts.SetValue(QStringLiteral("v"), QStringLiteral("Nix"));
        st->DateFormats.SetValue(QStringLiteral("d"), QStringLiteral("yyyy-mm-dd"));
        st->DateFormats.SetValue(QStringLiteral("ts"), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
        st->DateFormats.SetValue(QStringLiteral("tz"), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
        auto w = writer(st.get(), flow);
        TMemoryDataReader reader(st->FieldNames, data);
        const LoopResult r = RunWriterLoop(reader, *w);
        EXPECT_EQ(r.ErrorCount, 0) << r.Errors.join(u'\n').toStdString();
        // Dates are bound as ISO text: no string-to-date function reads them by a pattern.
        EXPECT_FALSE(w->Query->SQL().contains(QLatin1String("to_timestamp")));
        const QStringList got = rows(QStringLiteral(
            "select k, t, v, i, b, n, f, ok, d, ts, to_char(tz at time zone 'UTC', 'YYYY-MM-DD HH24:MI:SS') from %1 order by k")
                                         .arg(table("vals")));
        ASSERT_EQ(got.size(), 4) << int(flow);
        EXPECT_EQ(got[0], QStringLiteral("1|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"));
        // Capital NULL is a text (the literal test is case-sensitive); the null text matches in any case.
        EXPECT_EQ(got[1], QStringLiteral("2|NULL|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>|<null>"));
        // Parentheses are an accounting negative: the sign is kept.
        EXPECT_EQ(got[2], QStringLiteral("3|O'Brien|<null>|-15|9007199254740993|12345678901234567890.0123456789|1.5|t|"
                                         "2020-01-31|2020-01-31 13:45:10|2020-01-31 13:45:10"));
        EXPECT_EQ(got[3], QStringLiteral("4|%1||1234567890|-9223372036854775807|-0.0000000001|-2.25|f|2021-12-31|"
                                         "2021-12-31 23:59:59|2021-12-31 00:00:00").arg(long5000));
    }
}

TEST_F(UniDBWriterTest, BadValuesFailTheirRowWithTheTextsOfTheWriter)
{
    exec(QStringLiteral("create table %1 (k int primary key, i int, n numeric)").arg(table("bad")));
    for (TDBWriteFlow flow : kFlows) {
        exec(QStringLiteral("delete from %1").arg(table("bad")));
        auto st = structure(QStringLiteral("bad"), QStringLiteral("append"));
        auto w = writer(st.get(), flow);
        TMemoryDataReader reader(st->FieldNames, {{"1", "5", "1"}, {"2", "x1", "2"}, {"3", "3", "abc"},
                                                  {"1", "4", "4"}, {"5", "12345678901", "5"}, {"6", "6", "6"}});
        const LoopResult r = RunWriterLoop(reader, *w);
        ASSERT_EQ(r.Errors.size(), 4) << r.Errors.join(u'\n').toStdString();
        EXPECT_TRUE(r.Errors[0].startsWith(QStringLiteral("row 2: set Set value to field i\r\n"))) << r.Errors[0].toStdString();
        EXPECT_TRUE(r.Errors[1].startsWith(QStringLiteral("row 3: set Set value to field n\r\n"))) << r.Errors[1].toStdString();
        const QString statement = w->Query->SQL();
        EXPECT_EQ(statement, QStringLiteral("insert into %1 (\"k\",\"i\",\"n\") \r\n  values (:p_k,:p_i,:p_n) ").arg(table("\"bad\"")));
        // The server's message, not the statement.
        EXPECT_TRUE(r.Errors[2].startsWith(QStringLiteral("row 4: duplicate key"))) << r.Errors[2].toStdString();
        // Past the integer range: refused before the server, naming the field and the value.
        EXPECT_TRUE(r.Errors[3].startsWith(QStringLiteral("row 5: set Set value to field i\r\n12345678901 lies outside the range")))
            << r.Errors[3].toStdString();
        EXPECT_EQ(rows(QStringLiteral("select k from %1 order by k").arg(table("bad"))).join(u','), QStringLiteral("1,6"));
    }
}

TEST_F(UniDBWriterTest, WriteModesInAnyCase)
{
    exec(QStringLiteral("create table %1 (id int, name text)").arg(table("m")));
    exec(QStringLiteral("insert into %1 values (1, 'one'), (2, 'two')").arg(table("m")));
    auto run = [&](const QString& mode, const QList<QStringList>& data, const QString& key = QString()) {
        auto st = structure(QStringLiteral("m"), mode);
        st->KeyField = key;
        auto w = writer(st.get());
        TMemoryDataReader reader(st->FieldNames, data);
        return RunWriterLoop(reader, *w);
    };
    EXPECT_EQ(run(QStringLiteral("append"), {{"3", "three"}}).ErrorCount, 0);
    EXPECT_EQ(rows(QStringLiteral("select id from %1 order by id").arg(table("m"))).join(u','), QStringLiteral("1,2,3"));
    EXPECT_EQ(run(QStringLiteral("UPDATE"), {{"2", "TWO"}, {"3", "THREE"}}, QStringLiteral("ID")).ErrorCount, 0);
    EXPECT_EQ(rows(QStringLiteral("select id, name from %1 order by id").arg(table("m"))).join(u','),
              QStringLiteral("1|one,2|TWO,3|THREE"));
    // Replace empties the table once, also when no row follows.
    EXPECT_EQ(run(QStringLiteral("REPLACE"), {}).ErrorCount, 0);
    EXPECT_TRUE(rows(QStringLiteral("select id from %1").arg(table("m"))).isEmpty());
    EXPECT_EQ(run(QStringLiteral("Replace"), {{"7", "seven"}, {"8", "eight"}}).ErrorCount, 0);
    EXPECT_EQ(rows(QStringLiteral("select id from %1 order by id").arg(table("m"))).join(u','), QStringLiteral("7,8"));
}

TEST_F(UniDBWriterTest, RefusedConfigurationsTouchNothing)
{
    exec(QStringLiteral("create table %1 (id int, name text)").arg(table("r")));
    exec(QStringLiteral("insert into %1 values (1, 'one')").arg(table("r")));
    // Update without the key among the fields, or without a key: no UPDATE without WHERE.
    const struct {
        const char* key;
        const char* says;
    } updates[] = {{"id", "key field \"id\" is not one of them"},
                   {"", "needs a key field (UpdateKey) to find each row of "},
                   {"  ", "needs a key field (UpdateKey) to find each row of "}};
    for (const auto& u : updates) {
        auto st = structure(QStringLiteral("r"), QStringLiteral("Update"), {QStringLiteral("name")});
        st->KeyField = QLatin1String(u.key);
        auto w = writer(st.get());
        try {
            w->BeforeWork();
            ADD_FAILURE() << "no error for \"" << u.key << '"';
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(u.says))) << e.message().toStdString();
        }
    }
    {
        // A statement that cannot be prepared leaves the table as it was, also in Replace.
        auto st = structure(QStringLiteral("r"), QStringLiteral("Replace"), {QStringLiteral("id"), QStringLiteral("nosuch")});
        auto w = writer(st.get());
        try {
            w->BeforeWork();
            FAIL() << "no error";
        } catch (const Exception& e) {
            // The table in the user's words, the server's reason; not the program's statement.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Writing into %1 failed: column \"nosuch\"").arg(table("\"r\""))))
                << e.message().toStdString();
        }
    }
    {
        auto st = structure(QStringLiteral("r"), QStringLiteral("Replace"), {QStringLiteral("id")});
        st->FieldNames.clear();
        auto w = writer(st.get());
        try {
            w->BeforeWork();
            FAIL() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.message(), QStringLiteral("FieldNames is not init."));
        }
    }
    EXPECT_EQ(rows(QStringLiteral("select id from %1").arg(table("r"))).join(u','), QStringLiteral("1"));
}

TEST_F(UniDBWriterTest, AFailingRowKeepsEveryOtherRowVisibleDuringTheRun)
{
    exec(QStringLiteral("create table %1 (id int primary key)").arg(table("k")));
    for (TDBWriteFlow flow : kFlows) {
        exec(QStringLiteral("delete from %1").arg(table("k")));
        auto st = structure(QStringLiteral("k"), QStringLiteral("Append"));
        auto w = writer(st.get(), flow);
        w->BeforeWork();
        auto put = [&](const QString& v) {
            w->BeginRecord();
            w->SetValue(0, v);
            try {
                w->Write();
            } catch (const Exception&) {
            }
        };
        put(QStringLiteral("1"));
        put(QStringLiteral("1"));  // fails
        put(QStringLiteral("2"));
        w->Flush();
        // Rows before and after the failing one are stored; on the INSERT road they are
        // committed, for a second session too; the COPY road's run commits them at its end.
        const QString seen = rows(QStringLiteral("select id from %1 order by id").arg(table("k")), &other).join(u',');
        EXPECT_EQ(seen, w->Road() == TUniDBWriter::TRoad::Copy ? QString() : QStringLiteral("1,2"));
        EXPECT_EQ(w->Road(), flow == wfOneByOne ? TUniDBWriter::TRoad::Insert : TUniDBWriter::TRoad::Copy);
        const auto reported = failures.take();
        if (flow != wfOneByOne) {
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_EQ(reported[0].RecordNo, 2);
        }
        w->AfterWork();
        EXPECT_EQ(rows(QStringLiteral("select id from %1 order by id").arg(table("k")), &other).join(u','), QStringLiteral("1,2"));
    }
}

TEST_F(UniDBWriterTest, AutoDetectDateFormatFromSampleRows)
{
    exec(QStringLiteral("create table %1 (a text, d timestamp)").arg(table("ad")));
    auto st = structure(QStringLiteral("ad"), QStringLiteral("Append"));
    st->DateFormats.SetValue(QStringLiteral("d"), QStringLiteral("Auto Detect"));
    st->DateFormats.SetValue(QStringLiteral("elsewhere"), QStringLiteral("auto detect"));  // not written: skipped
    auto w = writer(st.get());
    ASSERT_TRUE(w->NeedReadSourceSample());
    const QList<QStringList> data = {{"x", "31/01/2020 10:11:12"}, {"y", "29/02/2020 00:00:01"}};
    w->ReadSourceSample(data);
    EXPECT_NE(st->DateFormats.Value(QStringLiteral("d")).toLower(), QStringLiteral("auto detect"));
    TMemoryDataReader reader(st->FieldNames, data);
    const LoopResult r = RunWriterLoop(reader, *w);
    EXPECT_EQ(r.ErrorCount, 0) << r.Errors.join(u'\n').toStdString();
    EXPECT_EQ(rows(QStringLiteral("select d from %1 order by a").arg(table("ad"))).join(u','),
              QStringLiteral("2020-01-31 10:11:12,2020-02-29 00:00:01"));
}

// 20,000 rows with duplicate keys, bad numbers, impossible dates and check violations
// scattered through them: every flow gives the same table, bad-row file, errors and counts,
// also when an error limit stops the run in the middle.
TEST_F(UniDBWriterTest, EveryFlowGivesTheOutcomeOfTheOneRowAtATimeLoop)
{
    exec(QStringLiteral("create table %1 (id int primary key, name text, amount numeric(12,2), d date, "
                        "n int check (n >= 0))").arg(table("diff")));
    QList<QStringList> data;
    for (int r = 1; r <= 20000; ++r) {
        QString id = QString::number(r);
        QString amount = QStringLiteral("%1.%2").arg(r).arg(r % 100);
        QString d = QStringLiteral("2020-%1-%2").arg(1 + r % 12, 2, 10, QChar(u'0')).arg(1 + r % 28, 2, 10, QChar(u'0'));
        QString n = QString::number(r % 1000);
        if (r % 97 == 0)
            id = QString::number(r - 50);  // duplicate key
        if (r % 389 == 0)
            amount = QStringLiteral("12x");  // set-value failure
        if (r % 211 == 0)
            d = QStringLiteral("2020-02-31");  // the server refuses the date
        if (r % 157 == 0)
            n = QStringLiteral("-1");  // check violation
        data << QStringList{id, QStringLiteral("name \"%1\"\r\nline").arg(r), amount, d, n};
    }
    QTemporaryDir dir;
    struct Outcome {
        LoopResult loop;
        QStringList table;
        QByteArray bad;
    };
    auto run = [&](TDBWriteFlow flow, int maxErrors, int window = 256) {
        auto st = structure(QStringLiteral("diff"), QStringLiteral("Replace"));
        st->DateFormats.SetValue(QStringLiteral("d"), QStringLiteral("yyyy-mm-dd"));
        auto w = writer(st.get(), flow);
        w->Window = window;
        TMemoryDataReader reader(st->FieldNames, data);
        reader.SetHeader(true);
        reader.BadFileName = dir.filePath(QStringLiteral("src_bad.csv"));
        TBadFileCreator bad;
        Outcome o;
        o.loop = RunWriterLoop(reader, *w, maxErrors, &bad);
        o.table = rows(QStringLiteral("select id, name, amount, d, n from %1 order by id").arg(table("diff")));
        QFile f(reader.BadFileName);
        if (f.open(QIODevice::ReadOnly))
            o.bad = f.readAll();
        return o;
    };
    for (int maxErrors : {0, 150}) {
        const Outcome ref = run(wfOneByOne, maxErrors);
        EXPECT_GT(ref.loop.ErrorCount, 100);
        EXPECT_EQ(ref.loop.Stopped, maxErrors > 0);
        EXPECT_FALSE(ref.bad.isEmpty());
        // Grouped with the default window keeps several groups in flight.
        for (auto [flow, window] : {std::pair{wfPipelineGrouped, 256}, std::pair{wfPipelineGrouped, TUniDBWriter().Window}}) {
            const Outcome o = run(flow, maxErrors, window);
            EXPECT_EQ(o.loop.ErrorCount, ref.loop.ErrorCount) << int(flow) << "/" << maxErrors;
            EXPECT_EQ(o.loop.Written, ref.loop.Written) << int(flow) << "/" << maxErrors;
            EXPECT_EQ(o.loop.Stopped, ref.loop.Stopped);
            EXPECT_TRUE(o.loop.Errors == ref.loop.Errors) << int(flow) << "/" << maxErrors;
            for (qsizetype i = 0; i < qMin(o.loop.Errors.size(), ref.loop.Errors.size()); ++i)
                if (o.loop.Errors[i] != ref.loop.Errors[i]) {
                    ADD_FAILURE() << o.loop.Errors[i].toStdString() << "\n vs \n" << ref.loop.Errors[i].toStdString();
                    break;
                }
            EXPECT_TRUE(o.table == ref.table) << int(flow) << "/" << maxErrors << ": " << o.table.size() << " vs " << ref.table.size();
            EXPECT_TRUE(o.bad == ref.bad) << int(flow) << "/" << maxErrors;
        }
    }
}

TEST_F(UniDBWriterTest, AnErrorLimitKeepsTheRowsInFlight)
{
    // A run with an error limit sends its rows as one without: as many rows in one COPY, or in
    // one several-row INSERT, since no row after the one that passes the limit is stored
    // anyway. Every statement records its start on the rows it stores.
    exec(QStringLiteral("create table %1 (id int, at timestamptz)").arg(table("lim")));
    exec(QStringLiteral("create function %1.stamp() returns trigger language plpgsql as "
                        "$$ begin new.at := statement_timestamp(); return new; end $$")
             .arg(schema->quoted()));
    exec(QStringLiteral("create trigger stamp before insert on %1 for each row execute function %2.stamp()")
             .arg(table("lim"), schema->quoted()));
    QList<QStringList> data;
    for (int r = 1; r <= 3000; ++r)
        data << QStringList{QString::number(r)};
    for (const char* road : {"copy", "insert"}) {
        for (int maxErrors : {0, 1, 50}) {
            SCOPED_TRACE(testing::Message() << road << ", error limit " << maxErrors);
            exec(QStringLiteral("truncate %1").arg(table("lim")));
            auto st = structure(QStringLiteral("lim"), QStringLiteral("Append"), {QStringLiteral("id")});
            auto w = writer(st.get());
            if (QLatin1String(road) == QLatin1String("insert"))
                w->PreferredRoad = TUniDBWriter::TRoad::Insert;
            TMemoryDataReader reader(st->FieldNames, data);
            const LoopResult loop = RunWriterLoop(reader, *w, maxErrors);
            EXPECT_EQ(loop.ErrorCount, 0);
            EXPECT_EQ(rows(QStringLiteral("select count(*) from %1").arg(table("lim"))), QStringList{QStringLiteral("3000")});
            const int statements = rows(QStringLiteral("select count(distinct at) from %1").arg(table("lim"))).value(0).toInt();
            EXPECT_LE(statements, 100);
        }
    }
}

TEST_F(UniDBWriterTest, BytesAndTextsThatCannotBeStored)
{
    exec(QStringLiteral("create table %1 (k int, data bytea, t text)").arg(table("lob")));
    QStringList messages;
    for (TDBWriteFlow flow : kFlows) {
        exec(QStringLiteral("delete from %1").arg(table("lob")));
        auto st = structure(QStringLiteral("lob"), QStringLiteral("Append"));
        auto w = writer(st.get(), flow);
        TMemoryDataReader reader(st->FieldNames, {{"1", "abc", "x"}, {"2", "d", QStringLiteral("a") + QChar(0) + u'b'}, {"3", "", "z"}});
        const LoopResult r = RunWriterLoop(reader, *w);
        ASSERT_EQ(r.Errors.size(), 1);
        EXPECT_TRUE(r.Errors[0].startsWith(QStringLiteral("row 2: The value of field \"t\" contains a NUL character")))
            << r.Errors[0].toStdString();
        messages << r.Errors[0];
        EXPECT_EQ(rows(QStringLiteral("select k, encode(data, 'hex'), t from %1 order by k").arg(table("lob"))).join(u','),
                  QStringLiteral("1|616263|x,3||z"));
    }
    EXPECT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.count(messages[0]), 2);  // the same text in every flow
}

// Which road a run takes: COPY only where it stores what the INSERT would, row for row.
TEST_F(UniDBWriterTest, TheRoadOfARun)
{
    using R = TUniDBWriter::TRoad;
    const struct {
        const char* ddl;  // %1: the table; one statement a line
        const char* mode;
        QStringList fields;
        R road;
        const char* trap;
    } cases[] = {
        {"create table %1 (k int, t text, d date)", "Append", {}, R::Copy, "plain values"},
        {"create table %1 (k int, t text, d date)", "Replace", {}, R::Copy, "a replace too"},
        {"create table %1 (k int primary key, t text)", "Update", {}, R::Insert, "update by key"},
        {"create table %1 (k int, b bytea)", "Append", {}, R::Insert, "bytes bound as such"},
        {"create table %1 (k int generated always as identity, t text)", "Append", {"t"}, R::Copy,
         "the identity left to the table"},
        {"create table %1 (k int, t text)\ncreate function %1_f() returns trigger language plpgsql as "
         "$$ begin return null; end $$\ncreate trigger s after insert on %1 for each statement execute function %1_f()",
         "Append", {}, R::Insert, "a statement trigger fires per row on the INSERT road"},
        {"create table %1 (k int, t text)\ncreate rule r as on insert to %1 do also select 1", "Append", {}, R::Insert,
         "COPY applies no rule"},
        {"create table %1_base (k int, t text)\ncreate view %1 as select * from %1_base", "Append", {}, R::Insert, "a view"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString name = QStringLiteral("road%1").arg(++n);
        for (const QString& ddl : QString::fromLatin1(c.ddl).arg(table(name)).split(u'\n'))
            exec(ddl);
        auto st = structure(name, QLatin1String(c.mode), c.fields);
        st->KeyField = QStringLiteral("k");
        auto w = writer(st.get());
        w->BeforeWork();
        EXPECT_EQ(w->Road(), c.road);
        EXPECT_EQ(w->UndoesWholeRun(), c.road == R::Copy || QLatin1String(c.mode) == QLatin1String("Replace"));
        w->AfterWork();
    }
}

// The logon's UseUnicode, handed to the writer as the connection's option, is a settings flag:
// the writer reads it as the logon's savers do, false when it is no boolean.
TEST_F(UniDBWriterTest, UseUnicodeOfTheConnectionIsASettingsFlag)
{
    exec(QStringLiteral("create table %1 (k int)").arg(table("flag")));
    auto st = structure(QStringLiteral("flag"), QStringLiteral("Append"));
    for (const booleantext::SettingsFlagCase& c : booleantext::kSettingsFlagCases) {
        conn().SpecificOptions.SetValue(QStringLiteral("UseUnicode"), QString::fromUtf8(c.text));
        auto w = writer(st.get());
        w->BeforeWork();
        EXPECT_EQ(w->UseUnicode, c.value == 1) << "\"" << c.text << "\" " << c.trap;
        w->AfterWork();
    }
}

TEST_F(UniDBWriterTest, AWriterFreedMidRunLeavesItsRowsAndAUsableConnection)
{
    exec(QStringLiteral("create table %1 (id int)").arg(table("mid")));
    // The INSERT road's append keeps the rows on their way; the COPY road's run is one
    // transaction, which goes with the writer.
    for (auto [road, kept] : {std::pair{TUniDBWriter::TRoad::Insert, "150"}, std::pair{TUniDBWriter::TRoad::Copy, "0"}}) {
        exec(QStringLiteral("delete from %1").arg(table("mid")));
        {
            auto st = structure(QStringLiteral("mid"), QStringLiteral("Append"));
            auto w = writer(st.get());
            w->PreferredRoad = road;
            w->BeforeWork();
            EXPECT_EQ(w->Road(), road);
            EXPECT_EQ(w->UndoesWholeRun(), road == TUniDBWriter::TRoad::Copy);
            for (int i = 1; i <= 150; ++i) {
                w->BeginRecord();
                w->SetValue(0, QString::number(i));
                w->Write();
            }
            // No Flush, no AfterWork: the run ended by an error elsewhere.
        }
        EXPECT_EQ(rows(QStringLiteral("select count(*) from %1").arg(table("mid"))).join(u','), QLatin1String(kept));
        EXPECT_EQ(rows(QStringLiteral("select count(*) from %1").arg(table("mid")), &other).join(u','), QLatin1String(kept));
    }
}

// A replace is one transaction: while it runs, every other session sees the old rows and
// waits to write; it ends with the new rows when it commits and with the old rows, exactly,
// whatever else ends it (a stop, a lost connection, a commit the server refuses, a writer
// freed mid-run). A row the server refuses inside it costs only that row.
TEST_F(UniDBWriterTest, AReplaceEndsWithTheOldRowsOrTheNewNeverAMix)
{
    exec(QStringLiteral("create table %1 (id int primary key, note text unique deferrable initially deferred)").arg(table("rt")));
    enum End { Commit, Stop, LostConnection, RefusedCommit, Freed };
    const struct {
        End end;
        const char* trap;
    } cases[] = {
        {Commit, "the new rows, without the refused ones"},
        {Stop, "a stop rolls back, also after groups were settled"},
        {LostConnection, "the server rolls back what it held; nothing is reported as a rejected row"},
        {RefusedCommit, "a deferred constraint fails only at the commit"},
        {Freed, "a writer freed mid-run (an error elsewhere) rolls back"},
    };
    auto oldRows = [&] { return rows(QStringLiteral("select count(*), min(id), max(id) from %1").arg(table("rt")), &other); };
    for (TDBWriteFlow flow : kFlows) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.trap) + (flow == wfOneByOne ? " (one by one)" : " (grouped)"));
            if (!conn().Connected())
                conn().Connect();
            other.ExecSQL(QStringLiteral("truncate %1").arg(table("rt")));
            other.ExecSQL(QStringLiteral("insert into %1 select i, 'old ' || i from generate_series(1001, 1100) i").arg(table("rt")));
            const QString pid = conn().ExecScalar(QStringLiteral("select pg_backend_pid()"));
            auto st = structure(QStringLiteral("rt"), QStringLiteral("Replace"));
            auto w = writer(st.get(), flow);
            QString rolledBack;
            int refused = 0;
            try {
                w->BeforeWork();
                for (int i = 1; i <= 300; ++i) {
                    w->BeginRecord();
                    // Every 50th row repeats the id before it: the server refuses it.
                    w->SetValue(0, QString::number(i % 50 == 0 ? i - 1 : i));
                    w->SetValue(1, c.end == RefusedCommit && i == 299 ? QStringLiteral("row 1") : QStringLiteral("row %1").arg(i));
                    try {
                        w->Write();
                    } catch (const EWriteRolledBack&) {
                        throw;
                    } catch (const Exception&) {
                        ++refused;
                    }
                    refused += int(failures.take().size());
                    if (i != 150)
                        continue;
                    w->Flush();
                    refused += int(failures.take().size());
                    // Mid-run: the old rows for everyone else, and no other writer gets in.
                    EXPECT_EQ(oldRows(), QStringList{QStringLiteral("100|1001|1100")});
                    other.ExecSQL(QStringLiteral("set lock_timeout = '50ms'"));
                    EXPECT_THROW(other.ExecSQL(QStringLiteral("insert into %1 values (5000, 'other')").arg(table("rt"))), EUniError);
                    other.ExecSQL(QStringLiteral("reset lock_timeout"));
                    if (c.end == LostConnection)
                        other.ExecSQL(QStringLiteral("select pg_terminate_backend(%1)").arg(pid));
                    if (c.end == Freed)
                        break;
                }
                w->Flush();
                refused += int(failures.take().size());
                if (c.end == Stop)
                    w->AfterStop();
                else if (c.end != Freed)
                    w->AfterWork();
                w.reset();
            } catch (const EWriteRolledBack& e) {
                rolledBack = e.message();
                w.reset();
            }
            if (c.end == Commit) {
                EXPECT_EQ(rolledBack, QString());
                EXPECT_EQ(refused, 6);
                EXPECT_EQ(oldRows(), QStringList{QStringLiteral("294|1|299")});
                continue;
            }
            EXPECT_EQ(oldRows(), QStringList{QStringLiteral("100|1001|1100")});
            if (c.end != Freed)
                EXPECT_TRUE(rolledBack.endsWith(QStringLiteral("The replace was rolled back: ") + table("\"rt\"") +
                                                QStringLiteral(" holds the rows it had before the run.")))
                    << rolledBack.toStdString();
            if (c.end == RefusedCommit)
                EXPECT_TRUE(rolledBack.startsWith(QStringLiteral("duplicate key value"))) << rolledBack.toStdString();
            if (c.end == LostConnection)
                EXPECT_LE(refused, 3);  // only the rows refused before the connection was lost
        }
    }
    // The writer's connection is usable again after a freed writer.
    if (!conn().Connected())
        conn().Connect();
    EXPECT_EQ(conn().ExecScalar(QStringLiteral("select count(*) from %1").arg(table("rt"))), QStringLiteral("100"));
}

// Update by key: a row whose UPDATE changed no row (its key is not in the table, or empty) is
// a failure of its own, also inside a group that is sent again after another row's failure
// and when the error limit sends rows one by one; every flow gives the same outcome. Keys
// that come in several rows are counted.
TEST_F(UniDBWriterTest, UpdateByKeyRefusesRowsThatChangeNothing)
{
    exec(QStringLiteral("create table %1 (id int primary key, code text, n int check (n >= 0))").arg(table("up")));
    QList<QStringList> data;
    for (int r = 1; r <= 400; ++r) {
        QString id = QString::number(r);
        if (r % 37 == 0)
            id = QString::number(5000 + r);  // not in the table
        if (r % 101 == 0)
            id = QString();  // empty key
        if (r % 53 == 0)
            id = QString::number(r - 1);  // repeated key
        data << QStringList{id, QStringLiteral("c%1").arg(r), r % 61 == 0 ? QStringLiteral("-1") : QString::number(r)};
    }
    struct Outcome {
        LoopResult loop;
        QStringList table;
        QStringList notes;
    };
    auto run = [&](TDBWriteFlow flow, int maxErrors) {
        exec(QStringLiteral("truncate %1").arg(table("up")));
        exec(QStringLiteral("insert into %1 select i, 'old', 0 from generate_series(1, 400) i").arg(table("up")));
        auto st = structure(QStringLiteral("up"), QStringLiteral("Update"));
        st->KeyField = QStringLiteral("id");
        auto w = writer(st.get(), flow);
        TMemoryDataReader reader(st->FieldNames, data);
        Outcome o;
        o.loop = RunWriterLoop(reader, *w, maxErrors);
        o.table = rows(QStringLiteral("select id, code, n from %1 where code <> 'old' order by id").arg(table("up")));
        o.notes = w->TakeRunNotes();
        return o;
    };
    for (int maxErrors : {0, 12}) {
        const Outcome ref = run(wfOneByOne, maxErrors);
        const Outcome grouped = run(wfPipelineGrouped, maxErrors);
        EXPECT_TRUE(grouped.loop.Errors == ref.loop.Errors) << maxErrors << ":\n"
                                                             << grouped.loop.Errors.join(u'\n').toStdString() << "\n vs \n"
                                                             << ref.loop.Errors.join(u'\n').toStdString();
        EXPECT_TRUE(grouped.table == ref.table) << maxErrors;
        EXPECT_EQ(grouped.notes, ref.notes);
        EXPECT_EQ(ref.loop.Stopped, maxErrors > 0);
        if (maxErrors > 0)
            continue;
        // 10 keys not in the table, 3 empty, 6 refused values by the check.
        EXPECT_EQ(ref.loop.ErrorCount, 10 + 3 + 6) << ref.loop.Errors.join(u'\n').toStdString();
        EXPECT_TRUE(ref.loop.Errors.contains(QStringLiteral("row 37: no row with id = 5037")));
        EXPECT_TRUE(ref.loop.Errors.contains(QStringLiteral("row 101: no row with id = NULL")));
        // Row 371's key is 370, whose own row has a key not in the table: 6 repeated keys.
        EXPECT_EQ(ref.table.size(), 400 - 19 - 6);
        EXPECT_TRUE(ref.table.contains(QStringLiteral("52|c53|53")));  // the last row of a key wins
        EXPECT_EQ(ref.notes, QStringList{QStringLiteral("Update by key id: 6 keys came in more than one row (6 rows after the "
                                                        "first of each); the last row of each key wins.")});
    }
    // A text key is named as a literal.
    exec(QStringLiteral("create table %1 (code text, n int)").arg(table("tk")));
    auto st = structure(QStringLiteral("tk"), QStringLiteral("update"));
    st->KeyField = QStringLiteral("CODE");
    auto w = writer(st.get());
    TMemoryDataReader reader(st->FieldNames, {{"it's", "1"}});
    EXPECT_EQ(RunWriterLoop(reader, *w).Errors, QStringList{QStringLiteral("row 1: no row with code = 'it''s'")});
}

// Rows/s of the table writer into a PostgreSQL table, through the writer interface as the
// converter drives it (BeginRecord, SetValue per column, Write, failures taken after each
// row), for each flow, and of COPY of the same rows in the same run; peak memory after each.
//
//   BenchTableWriter [rows=100000] [slowrows=20000] [bigrows=0]
// The server comes from TEST_PG_HOST, TEST_PG_PORT, TEST_PG_USER, TEST_PG_PASSWORD, TEST_PG_DB.
// The test services run without fsync; the figures that matter come from a server with the
// default durability settings (the first line printed shows which one was used).
// The one-row-at-a-time flow writes `slowrows` rows (it is slow by design); `bigrows` > 0
// adds a grouped run of that many rows and prints the peak memory before and after it.
#include "BenchMemory.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBTableStruct.h"
#include "dataaccess/db/UUniDBWriter.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"

#include <libpq-fe.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace {

// Writes generated rows into one table three ways, one by one, pipelined and by COPY, all over the
// single connection of one factory. MakeRow supplies the same texts to the writer and to COPY, so
// the rates differ only by the way the rows travel. Each run replaces or deletes what the run
// before left in the table. The peak memory printed after a run is that of the whole process so
// far, so it also covers the earlier runs.
QString Env(const char* name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}

// Overwrites the ten texts in place, in the order of the table's columns; row must already have
// ten entries, as indexing does not add any. The values depend on r alone, so every run gets equal
// data.
void MakeRow(int r, QStringList& row)
{
    row[0] = QString::number(r);
    row[1] = QStringLiteral("name of row %1").arg(r);
    row[2] = QString::number(r % 100000);
    // Row 1,234,567 gives 234567.67: the padding keeps two decimals, so row 5 gives 5.05 and not
    // 5.5.
    row[3] = QStringLiteral("%1.%2").arg(r % 1000000).arg(r % 100, 2, 10, QChar(u'0'));
    row[4] = QStringLiteral("%1.25").arg(r % 9973);
    // Months stay within 1 to 12 and days within 1 to 28, so the date is always valid: row 100
    // gives 2020-05-17.
    row[5] = QStringLiteral("2020-%1-%2").arg(1 + r % 12, 2, 10, QChar(u'0')).arg(1 + r % 28, 2, 10, QChar(u'0'));
    // Row 100 gives 2021-05-17 04:40:05, from 100 % 24 = 4 and 100 % 60 = 40.
    row[6] = QStringLiteral("2021-%1-%2 %3:%4:05")
                 .arg(1 + r % 12, 2, 10, QChar(u'0'))
                 .arg(1 + r % 28, 2, 10, QChar(u'0'))
                 .arg(r % 24, 2, 10, QChar(u'0'))
                 .arg(r % 60, 2, 10, QChar(u'0'));
    row[7] = (r % 2) ? QStringLiteral("true") : QStringLiteral("false");
    row[8] = QStringLiteral("second text %1").arg(r * 7);
    row[9] = QStringLiteral("third");
}

// Returns rows per second and sets failures to the count of this run alone. Failures arrive by two
// ways, as an Exception from Write and through the sink, and both are added up.
double RunWriter(TDBObjectFactory& factory, const QString& schema, TDBWriteFlow flow, int rows, int& failures)
{
    TDBTableStruct st;
    st.SetFactory(&factory);
    st.Reset();
    st.Schema = schema;
    st.TableName = QStringLiteral("bench_rows");
    st.WriteMode = QStringLiteral("Replace");
    st.FillStruct();
    // These formats have to match the texts MakeRow builds for columns d and ts.
    st.DateFormats.SetValue(QStringLiteral("d"), QStringLiteral("yyyy-mm-dd"));
    st.DateFormats.SetValue(QStringLiteral("ts"), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
    struct CountingSink : TWriteFailureSink {
        int failed = 0;
        bool RowFailed(const TWriteFailure&) override
        {
            ++failed;
            return true;
        }
    } sink;
    // Declared after st and sink, whose addresses it is given, so it is destroyed before them.
    TUniDBWriter w;
    w.SetConnection(factory.GetConnection());
    w.SetTableStruct(&st);
    w.SetFailureSink(&sink);
    w.Flow = flow;
    QStringList row;
    for (int i = 0; i < 10; ++i)
        row << QString();
    QElapsedTimer t;
    t.start();
    w.BeforeWork();
    failures = 0;
    for (int r = 1; r <= rows; ++r) {
        MakeRow(r, row);
        w.BeginRecord();
        for (int c = 0; c < 10; ++c)
            w.SetValue(c, row[c]);
        try {
            w.Write();
        } catch (const Exception&) {
            // The loop goes on with the next row, so one refused row does not end the run.
            ++failures;
        }
    }
    w.Flush();
    w.AfterWork();
    // Added only after Flush and AfterWork, since rows still under way can be reported to the sink
    // until then.
    failures += sink.failed;
    // Divides the rows asked for, failed ones included, by the time up to the end of AfterWork.
    return rows / (t.nsecsElapsed() / 1e9);
}

// Loads the same rows through libpq on the connection's own handle. From the COPY command until
// the last result is fetched, the connection can run no other statement.
double RunCopy(TUniConnection& conn, const QString& schema, int rows)
{
    QElapsedTimer t;
    t.start();
    // COPY only adds rows, so those of the last writer run are removed first, within the measured
    // time.
    conn.ExecSQL(QStringLiteral("delete from \"%1\".bench_rows").arg(schema));
    PGconn* pg = conn.Handle();
    const QByteArray copy = QStringLiteral("copy \"%1\".bench_rows from stdin").arg(schema).toUtf8();
    PGresult* res = PQexec(pg, copy.constData());
    if (PQresultStatus(res) != PGRES_COPY_IN) {
        std::fprintf(stderr, "COPY failed: %s\n", PQerrorMessage(pg));
        std::exit(1);
    }
    PQclear(res);
    QStringList row;
    for (int i = 0; i < 10; ++i)
        row << QString();
    QByteArray chunk;
    for (int r = 1; r <= rows; ++r) {
        MakeRow(r, row);
        // COPY's text format splits columns at tabs and rows at line feeds and treats backslashes
        // as escapes. MakeRow's texts contain none of these, so they need no escaping.
        chunk += row.join(u'\t').toUtf8();
        chunk += '\n';
        // Rows are gathered until the chunk passes 65,536 bytes, which saves a libpq call per row
        // and keeps memory flat however many rows there are.
        if (chunk.size() > 1 << 16) {
            PQputCopyData(pg, chunk.constData(), int(chunk.size()));
            chunk.clear();
        }
    }
    // Sends what is left after the last full chunk; this may be nothing.
    PQputCopyData(pg, chunk.constData(), int(chunk.size()));
    // A null message ends the COPY normally; a text here would make the server abandon it.
    PQputCopyEnd(pg, nullptr);
    // Errors in the data show up only in these results, and libpq wants them read until null
    // before the next command.
    while ((res = PQgetResult(pg))) {
        if (PQresultStatus(res) != PGRES_COMMAND_OK)
            std::fprintf(stderr, "COPY failed: %s\n", PQresultErrorMessage(res));
        PQclear(res);
    }
    return rows / (t.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char** argv)
{
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int slowRows = argc > 2 ? std::atoi(argv[2]) : 20000;
    const int bigRows = argc > 3 ? std::atoi(argv[3]) : 0;
    RegisterPostgresDBClasses();
    TPostgresDateFormatParser::RegisterClass();
    TDBObjectFactory factory(QStringLiteral("Postgres"));
    TUniConnection& conn = *factory.GetConnection();
    // The connection belongs to the factory, so the settings made here also serve the writers that
    // RunWriter builds from it.
    conn.Server = Env("TEST_PG_HOST");
    conn.Port = Env("TEST_PG_PORT").toInt();
    conn.Username = Env("TEST_PG_USER");
    conn.Password = Env("TEST_PG_PASSWORD");
    conn.Database = Env("TEST_PG_DB");
    try {
        conn.Connect();
        // applicationPid is static and needs no application object. The id keeps the schemas of
        // simultaneous runs apart.
        const QString schema = QStringLiteral("bench_writer_%1").arg(QCoreApplication::applicationPid());
        conn.ExecSQL(QStringLiteral("create schema \"%1\"").arg(schema));
        conn.ExecSQL(QStringLiteral("create table \"%1\".bench_rows (id int, name text, qty int, amount numeric(14,2), "
                                    "f float8, d date, ts timestamp, flag bool, t2 text, t3 text)").arg(schema));
        std::printf("server fsync=%s synchronous_commit=%s\n", qPrintable(conn.ExecScalar(QStringLiteral("show fsync"))),
                    qPrintable(conn.ExecScalar(QStringLiteral("show synchronous_commit"))));
        int failures = 0;
        const double oneByOne = RunWriter(factory, schema, wfOneByOne, slowRows, failures);
        std::printf("one row at a time  %9d rows  %10.0f rows/s  failures %d  peak %ld KB\n", slowRows, oneByOne, failures, PeakRssKiB());
        const double grouped = RunWriter(factory, schema, wfPipelineGrouped, rows, failures);
        std::printf("pipeline, grouped  %9d rows  %10.0f rows/s  failures %d  peak %ld KB\n", rows, grouped, failures, PeakRssKiB());
        const double copy = RunCopy(conn, schema, rows);
        std::printf("COPY               %9d rows  %10.0f rows/s  peak %ld KB\n", rows, copy, PeakRssKiB());
        // Rates are compared, not times, because the slow flow writes fewer rows. 60,000 against
        // 6,000 rows/s prints 10.0x, and 0.50 means half the speed of COPY.
        std::printf("default (grouped) / one at a time: %.1fx   default / COPY: %.2f\n", grouped / oneByOne, grouped / copy);
        if (bigRows > 0) {
            // Read before the run because the peak only ever rises; the difference is what the big
            // run needed beyond all earlier ones.
            const long before = PeakRssKiB();
            const double big = RunWriter(factory, schema, wfPipelineGrouped, bigRows, failures);
            std::printf("pipeline, grouped  %9d rows  %10.0f rows/s  peak before %ld KB, after %ld KB\n", bigRows, big, before, PeakRssKiB());
        }
        conn.ExecSQL(QStringLiteral("drop schema \"%1\" cascade").arg(schema));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}

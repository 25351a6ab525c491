// Rows per second of the table writer on the same PostgreSQL, once over a direct logon and
// once over a logon from a session section through the SSH tunnel, in one run. Needs the
// services of scripts/services.sh (TEST_PG_* and TEST_SSH_*); rows as the first argument
// (default 50,000). Prints rows/s for every flow of the writer and the peak memory.
#include "BenchMemory.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UDBTableStruct.h"
#include "dataaccess/db/UUniDBWriter.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/logon/USSHConnection.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"

#include <QCoreApplication>
#include <QTemporaryDir>


#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

// Saves one set of logon options as two sections of a session file, logs on with each, and writes
// the same rows through both connections for two writer flows. The schema and table are made and
// dropped over the direct connection, and both connections write to that one table in turn, so
// each run empties it first. A run counts only if the table holds exactly the rows asked for at
// its end. A missing service host ends the program with 2, an Exception with 1.
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// The table's rows as the writer would get them from a sheet: an integer, a text, a number
// and a date per row.
double writeRows(TDBObjectFactory& factory, const QString& schema, int rows, TDBWriteFlow flow)
{
    TUniConnection& conn = *factory.GetConnection();
    // Without this the count at the end would include the rows of the run before, as the write
    // mode is Append.
    conn.ExecSQL(QStringLiteral("truncate %1.bench").arg(schema));
    TDBTableStruct st;
    st.SetFactory(&factory);
    st.Reset();
    st.Schema = schema;
    st.TableName = QStringLiteral("bench");
    st.WriteMode = QStringLiteral("Append");
    st.FillStruct();
    // Must match the text built for column d below, such as 2024-03-05.
    st.DateFormats.SetValue(QStringLiteral("d"), QStringLiteral("yyyy-mm-dd"));
    struct FailingSink : TWriteFailureSink {
        bool failed = false;
        bool RowFailed(const TWriteFailure&) override
        {
            failed = true;
            return false;
        }
    } sink;
    // The writer holds pointers to st and sink, which are declared before it and so are destroyed
    // after it.
    TUniDBWriter w;
    w.SetConnection(&conn);
    w.SetTableStruct(&st);
    w.SetFailureSink(&sink);
    w.Flow = flow;
    // The clock starts after the table structure is read and covers BeforeWork, making the texts,
    // Flush and AfterWork.
    const auto t0 = std::chrono::steady_clock::now();
    w.BeforeWork();
    // Kept outside the loop so that their buffers can be used again from row to row.
    QString id, name, amount, day;
    for (int i = 1; i <= rows; ++i) {
        id.setNum(i);
        name = QStringLiteral("row number ");
        name += id;
        // Quarters need two decimals at most, so the numeric(12,2) column keeps them exactly: i =
        // 3 gives 0.75.
        amount.setNum(i * 0.25, 'f', 2);
        day = QStringLiteral("2024-03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0'));
        w.BeginRecord();
        w.SetValue(0, id);
        w.SetValue(1, name);
        w.SetValue(2, amount);
        w.SetValue(3, day);
        w.Write();
        if (sink.failed)
            throw Exception(QStringLiteral("a benchmark row failed"));
    }
    w.Flush();
    w.AfterWork();
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    // The count is taken after the time. It also catches rows lost during Flush or AfterWork,
    // after the last look at sink.failed.
    const QString count = conn.ExecScalar(QStringLiteral("select count(*) from %1.bench").arg(schema));
    if (count.toInt() != rows)
        throw Exception(QStringLiteral("expected %1 rows, found %2").arg(rows).arg(count));
    return rows / secs;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 50000;
    if (env("TEST_PG_HOST").isEmpty() || env("TEST_SSH_HOST").isEmpty()) {
        std::fprintf(stderr, "TEST_PG_* and TEST_SSH_* must name the services (source scripts/services.sh)\n");
        return 2;
    }
    // The tunnel's known-hosts file goes below a temporary application-data folder.
    QTemporaryDir home;
    // Has to be set before a logon opens the tunnel. The folder is deleted with home, which
    // outlives both factories.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    // Both registrations come before the first factory is asked for Postgres by name.
    RegisterPostgresDBClasses();
    TPostgresDateFormatParser::RegisterClass();

    TPostgresDBLogonOption o;
    o.Username = env("TEST_PG_USER");
    o.Password = env("TEST_PG_PASSWORD");
    o.Server = env("TEST_PG_HOST");
    o.Port = env("TEST_PG_PORT");
    o.Database = env("TEST_PG_DB");
    o.UseUnicode = QStringLiteral("True");
    o.SSHOption().HostName = env("TEST_SSH_HOST");
    o.SSHOption().Port = env("TEST_SSH_PORT").toInt();
    o.SSHOption().UserName = env("TEST_SSH_USER");
    o.SSHOption().Password = env("TEST_SSH_PASSWORD");
    const QString file = home.filePath(QStringLiteral("bench.xlf"));
    o.SaveToIni(file, QStringLiteral("Direct"));
    // The SSH fields are filled in for both sections; this switch is the only thing changed
    // between the two saves.
    o.UseSSH = true;
    o.SaveToIni(file, QStringLiteral("Tunnel"));

    // The process id keeps runs at the same time apart: process 4242 uses bench_tunnel_4242.
    const QString schema = QStringLiteral("bench_tunnel_%1").arg(QCoreApplication::applicationPid());
    try {
        TDBObjectFactory direct(QStringLiteral("Postgres"));
        direct.GetDBLogon()->LogonByIni(file, QStringLiteral("Direct"));
        direct.GetConnection()->ExecSQL(QStringLiteral("create schema %1").arg(schema));
        direct.GetConnection()->ExecSQL(
            QStringLiteral("create table %1.bench (id integer, name text, amount numeric(12,2), d date)").arg(schema));

        TDBObjectFactory tunnelled(QStringLiteral("Postgres"));
        tunnelled.GetDBLogon()->GetTunnel()->SetHostKeyConfirmer([](const SshHostKeyInfo&) { return true; });
        tunnelled.GetDBLogon()->LogonByIni(file, QStringLiteral("Tunnel"));
        std::printf("tunnel on 127.0.0.1:%d, %d rows per run\n", tunnelled.GetDBLogon()->GetTunnel()->LocalPort, rows);

        const struct {
            TDBWriteFlow flow;
            const char* name;
        } flows[] = {{wfOneByOne, "one by one"}, {wfPipelineGrouped, "pipelined, grouped commits"}};
        // Direct and tunnelled runs follow each other within a flow, so both meet the server in a
        // similar state.
        for (const auto& f : flows) {
            const double d = writeRows(direct, schema, rows, f.flow);
            const double t = writeRows(tunnelled, schema, rows, f.flow);
            std::printf("%-28s direct %10.0f rows/s   through the tunnel %10.0f rows/s\n", f.name, d, t);
        }
        // Logged off first, as a lock still held by this session would make the drop wait.
        tunnelled.GetDBLogon()->Logoff();
        direct.GetConnection()->ExecSQL(QStringLiteral("drop schema %1 cascade").arg(schema));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.message().toUtf8().constData());
        return 1;
    }
    std::printf("peak memory %ld KiB\n", PeakRssKiB());
    return 0;
}

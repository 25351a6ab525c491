// The real program on the command line, with no display, against the test PostgreSQL.
#include "CommandLineFixture.h"

namespace {
using e2e::CommandLineEndToEnd;
using e2e::RunResult;


// Runs the same session twice, differing only in how the password is stored, and checks exit
// status, table, log and bad file each time. Paths travel as separate process arguments, so their
// blanks need no shell quoting.
TEST_F(CommandLineEndToEnd, SessionWithBlanksInPathsLogsOnFromTargetDB)
{
    // Brings pg into scope, as this fixture has no such member, so it has to come before every use
    // of pg.
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("e2e"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    // The typed date columns matter: the example's one row with a text for a date is refused here,
    // while text columns would take all 48 rows.
    createTable(conn, schema.quoted());
    // Both passes load into one table. LoadType 1 replaces its rows, so the second pass also ends
    // at 47 instead of colliding with the primary keys of the first.
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted password" : "plain password");
        const QString session = m_work + QStringLiteral("/load orders.xlf");
        const QString log = m_work + QStringLiteral("/load orders.log");
        // The logon is written into the session file, and the run below gets no logon parameters,
        // so a successful load proves that [TargetDB] was read and, in the second pass, its
        // password decrypted.
        writeFile(session, sessionText(schema.name(), QStringLiteral("1"), targetDB(pg, encrypted)));
        // As a task scheduled to run this program starts it: named by its last parameter.
        const RunResult r = run({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log,
                                 QStringLiteral("task=Nightly orders")});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();  // one row rejected
        EXPECT_EQ(count(conn, schema.quoted() + QStringLiteral(".orders")), kGoodRows);
        const QString text = readFile(log);
        // The path is escaped because its dots would otherwise match any character. Milliseconds
        // follow a third colon, and the line ends in CRLF.
        EXPECT_TRUE(text.contains(QRegularExpression(
            QStringLiteral("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\] \\[info\\]\t") +
            QRegularExpression::escape(session) + QStringLiteral("\r\n"))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("[info]\tStarted by the scheduled task \"Nightly orders\".\r\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("] Start Convert\r\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Please see the Bad File: "))) << text.toStdString();
        // The bad file takes its name and folder from the workbook, not from the session file.
        EXPECT_TRUE(QFile::exists(m_work + QStringLiteral("/orders book_bad.csv")));
        // Without this, the log checks of the second pass could match lines left by the first.
        QFile::remove(log);
    }
}

TEST_F(CommandLineEndToEnd, LogonFromParametersWorkspaceAndScripts)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("e2e"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    createTable(conn, schema.quoted());

    // A script on the destination: earlier statements stay when a later one fails.
    const QString sql = m_work + QStringLiteral("/setup.sql");
    // The third statement fails because 'x' is no integer, and the fourth must then not run: t1
    // keeps 1 row, where going on would give 2 and rolling everything back would leave no table to
    // count.
    writeFile(sql, QStringLiteral("create table %1.t1 (a int);\ninsert into %1.t1 values (1);\n"
                                  "insert into %1.t1 values ('x');\ninsert into %1.t1 values (3);\n")
                       .arg(schema.quoted()));
    const QString log = m_work + QStringLiteral("/sql.log");
    RunResult r = run(QStringList{QStringLiteral("dest_sql=") + sql, QStringLiteral("logfile=") + log} + logonParams(pg));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(count(conn, schema.quoted() + QStringLiteral(".t1")), 1);
    QString text = readFile(log);
    EXPECT_TRUE(text.contains(QStringLiteral("[info]\tstart execute sql.\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("[error]\texception: ")));
    // The closing line is expected even though the script stopped on an error.
    EXPECT_TRUE(text.contains(QStringLiteral("[info]\tend execute sql.\r\n")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("exception: ")));  // errors reach stderr too

    // The logon parameters describe only a destination, so source_sql has nowhere to run. Status 2
    // alone would not show that, since running this script again would also fail on the existing
    // t1; the message tells the two apart.
    r = run(QStringList{QStringLiteral("source_sql=") + sql} + logonParams(pg));
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("can not execute sql file, check your parameter sql/source_sql/dest_sql.")));

    // sql= runs on the destination when there is no source database.
    const QString sql2 = m_work + QStringLiteral("/more.sql");
    writeFile(sql2, QStringLiteral("create table %1.t2 (a int);\ninsert into %1.t2 values (7);\n").arg(schema.quoted()));
    r = run(QStringList{QStringLiteral("sql=") + sql2} + logonParams(pg));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(count(conn, schema.quoted() + QStringLiteral(".t2")), 1);

    // A workspace of two sessions (append twice after a replace), logon from parameters.
    const QString s1 = m_work + QStringLiteral("/first.xlf"), s2 = m_work + QStringLiteral("/second.xlf");
    // An empty last argument leaves out [TargetDB], so both sessions depend on the logon
    // parameters of the run.
    writeFile(s1, sessionText(schema.name(), QStringLiteral("1"), QString()));
    QString appendSession = sessionText(schema.name(), QStringLiteral("0"), QString());
    writeFile(s2, appendSession.replace(QStringLiteral("ErrorsToAllow=0"), QStringLiteral("ErrorsToAllow=0")));
    const QString workspace = m_work + QStringLiteral("/all.wsp");
    // A workspace is plain text with one session path per line.
    writeFile(workspace, s1 + QStringLiteral("\n") + s2 + QStringLiteral("\n"));
    r = run(QStringList{QStringLiteral("workspace=") + workspace} + logonParams(pg));
    // The second session appends the same keys again: every row of it is rejected.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // The replace stores 47 of 48 rows and the append adds none: 47 repeat a key and the other
    // still has its bad date. Rejected rows give status 1 however many they are, even with
    // ErrorsToAllow=0.
    EXPECT_EQ(count(conn, schema.quoted() + QStringLiteral(".orders")), kGoodRows);
}

// Every case must end with status 2 and its own message on stderr. The files are built so that
// just one thing is wrong in each, which keeps a case from passing for another reason.
TEST_F(CommandLineEndToEnd, FailuresAndTheirExitStatus)
{
    REQUIRE_PG(pg);
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        // A fragment looked for anywhere in stderr, so paths and server texts around it may vary.
        const char* err;
    };
    const QString missing = m_work + QStringLiteral("/none.xlf");
    const QString upper = m_work + QStringLiteral("/a.XLF");
    // The file exists and holds a working logon, which leaves the upper-case extension as the only
    // ground for refusal.
    writeFile(upper, QStringLiteral("[Load]\r\n") + targetDB(pg, false));
    const QString noLogon = m_work + QStringLiteral("/nologon.xlf");
    writeFile(noLogon, QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\n"));
    const QString sessionOnBook = m_work + QStringLiteral("/book.xlf");
    // The workbook appears only as SourceFile inside this session, so the clash with the log file
    // can be found only by reading the session.
    writeFile(sessionOnBook, sessionText(QStringLiteral("public"), QStringLiteral("0"), targetDB(pg, false)));
    const QString wsp = m_work + QStringLiteral("/w.txt");
    writeFile(wsp, noLogon + QStringLiteral("\n"));
    const Case cases[] = {
        {"missing session", QStringList{QStringLiteral("session=") + missing} + logonParams(pg), 2,
         "session file: "},
        {"extension with other case", {QStringLiteral("session=") + upper}, 2, "invalid session file: "},
        {"no logon anywhere", {QStringLiteral("workspace=") + wsp}, 2,
         "Can not logon Target DB, no cmd params, no ini values."},
        {"wrong password", {QStringLiteral("session=") + noLogon, QStringLiteral("server=") + pg.host,
                            QStringLiteral("port=") + pg.port, QStringLiteral("database=") + pg.database,
                            QStringLiteral("username=") + pg.user, QStringLiteral("password=wrong")},
         2, "Can not via cmd login database "},
        {"log file is the session file", {QStringLiteral("session=") + noLogon, QStringLiteral("logfile=") + noLogon}, 2,
         "choose another log file"},
        {"log file is the workbook", {QStringLiteral("session=") + sessionOnBook, QStringLiteral("logfile=") + m_workbook}, 2,
         "choose another log file"},
    };
    // Read before any case runs, as the reference for the comparison after the loop.
    const QByteArray bookBytes = [&] { QFile f(m_workbook); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
    // The refusal must come before the log file is opened for writing; otherwise the session, and
    // likewise the workbook below, would be truncated or gain log lines.
    EXPECT_EQ(readFile(noLogon), QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\n"));
    QFile book(m_workbook);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_EQ(book.readAll(), bookBytes);

    // Help and version need neither a session nor a logon, and their text goes to stdout, with
    // status 0.
    const RunResult help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("session=")));
    const RunResult version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("morvane ")));
}

}  // namespace

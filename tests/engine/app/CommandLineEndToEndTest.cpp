// The real program on the command line, with no display, against the test PostgreSQL.
#include "support/PgTestSchema.h"

#include "engine/cmdline/UBatchOptions.h"
#include "foundation/UCryptUtil.h"
#include "platform/UniQuery.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct RunResult {
    int exitCode = -1;
    QString out, err;
};

class CommandLineEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_work = m_dir.filePath(QStringLiteral("my data"));
        QDir().mkpath(m_work);
        m_workbook = m_work + QStringLiteral("/orders book.xlsx");
        ASSERT_TRUE(QFile::copy(QStringLiteral(MORVANE_SOURCE_DIR "/examples/orders.xlsx"), m_workbook));
    }

    // Runs the program with a home of its own, without DISPLAY or WAYLAND_DISPLAY.
    RunResult run(const QStringList& args, const QString& program = QStringLiteral(MORVANE_BINARY))
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), m_dir.filePath(QStringLiteral("docs")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(120000));
        RunResult r;
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    static QString readFile(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    static void writeFile(const QString& path, const QString& text)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    void createTable(TUniConnection& conn, const QString& schema)
    {
        conn.ExecSQL(QStringLiteral(
                         "create table %1.orders (order_id integer primary key, customer varchar(60), product text, "
                         "order_date date, shipped_at timestamp, quantity integer, unit_price numeric(12,2), "
                         "paid boolean, note text)")
                         .arg(schema));
    }

    // A session of the example workbook into <schema>.orders.
    QString sessionText(const QString& schema, const QString& loadType, const QString& targetDB) const
    {
        return QStringLiteral(
                   "[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n"
                   "SourceStoreType=File\r\nSourceFile=%1\r\nSheet=Orders\r\nHeader=-1\r\n"
                   "DestSchema=%2\r\nDestTable=orders\r\nLoadType=%3\r\n"
                   "DestFields=order_id***|customer***|product***|order_date**auto detect*|"
                   "shipped_at**auto detect*|quantity***|unit_price***N/A|paid***|note***\r\n"
                   "LoadRowsType=All\r\nErrorsToAllow=0\r\n")
                   .arg(m_workbook, schema, loadType) +
               targetDB;
    }

    static QString targetDB(const testenv::PgParams& p, bool encrypted)
    {
        return QStringLiteral("[TargetDB]\r\nServer=%1\r\nPort=%2\r\nDatabase=%3\r\nUsername=%4\r\n"
                              "PasswordEncrypted=%5\r\nPassword=%6\r\nSavePassword=1\r\nUseUnicode=1\r\n")
            .arg(p.host, p.port, p.database, p.user, encrypted ? QStringLiteral("1") : QStringLiteral("0"),
                 encrypted ? EncryptPassword(p.password) : p.password);
    }

    static QStringList logonParams(const testenv::PgParams& p)
    {
        return {QStringLiteral("postgres_server=") + p.host, QStringLiteral("postgres_port=") + p.port,
                QStringLiteral("postgres_database=") + p.database, QStringLiteral("postgres_username=") + p.user,
                QStringLiteral("postgres_password=") + p.password};
    }

    static qint64 count(TUniConnection& conn, const QString& table)
    {
        TUniQuery q(&conn);
        q.SetSQL(QStringLiteral("select count(*) from ") + table);
        q.Open();
        return q.Fields(0).AsString().toLongLong();
    }

    QTemporaryDir m_dir;
    QString m_work, m_workbook;
};

// 48 data rows, one of them with a text where a date belongs.
constexpr int kGoodRows = 47;

TEST_F(CommandLineEndToEnd, SessionWithBlanksInPathsLogsOnFromTargetDB)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("e2e"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    createTable(conn, schema.quoted());
    for (bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted ? "encrypted password" : "plain password");
        const QString session = m_work + QStringLiteral("/load orders.xlf");
        const QString log = m_work + QStringLiteral("/load orders.log");
        writeFile(session, sessionText(schema.name(), QStringLiteral("1"), targetDB(pg, encrypted)));
        const RunResult r = run({QStringLiteral("session=") + session, QStringLiteral("logfile=") + log});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();  // one row rejected
        EXPECT_EQ(count(conn, schema.quoted() + QStringLiteral(".orders")), kGoodRows);
        const QString text = readFile(log);
        EXPECT_TRUE(text.contains(QRegularExpression(
            QStringLiteral("\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}\\] \\[info\\]\t") +
            QRegularExpression::escape(session) + QStringLiteral("\r\n"))))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("] Start Convert\r\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Please see the Bad File: "))) << text.toStdString();
        EXPECT_TRUE(QFile::exists(m_work + QStringLiteral("/orders book_bad.csv")));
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
    EXPECT_TRUE(text.contains(QStringLiteral("[info]\tend execute sql.\r\n")));
    EXPECT_TRUE(r.err.contains(QStringLiteral("exception: ")));  // errors reach stderr too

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
    writeFile(s1, sessionText(schema.name(), QStringLiteral("1"), QString()));
    QString appendSession = sessionText(schema.name(), QStringLiteral("0"), QString());
    writeFile(s2, appendSession.replace(QStringLiteral("ErrorsToAllow=0"), QStringLiteral("ErrorsToAllow=0")));
    const QString workspace = m_work + QStringLiteral("/all.wsp");
    writeFile(workspace, s1 + QStringLiteral("\n") + s2 + QStringLiteral("\n"));
    r = run(QStringList{QStringLiteral("workspace=") + workspace} + logonParams(pg));
    // The second session appends the same keys again: every row of it is rejected.
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(count(conn, schema.quoted() + QStringLiteral(".orders")), kGoodRows);
}

TEST_F(CommandLineEndToEnd, FailuresAndTheirExitStatus)
{
    REQUIRE_PG(pg);
    struct Case {
        const char* name;
        QStringList args;
        int exitCode;
        const char* err;
    };
    const QString missing = m_work + QStringLiteral("/none.xlf");
    const QString upper = m_work + QStringLiteral("/a.XLF");
    writeFile(upper, QStringLiteral("[Load]\r\n") + targetDB(pg, false));
    const QString noLogon = m_work + QStringLiteral("/nologon.xlf");
    writeFile(noLogon, QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\n"));
    const QString sessionOnBook = m_work + QStringLiteral("/book.xlf");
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
    const QByteArray bookBytes = [&] { QFile f(m_workbook); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.err))) << r.err.toStdString();
    }
    EXPECT_EQ(readFile(noLogon), QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\n"));
    QFile book(m_workbook);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    EXPECT_EQ(book.readAll(), bookBytes);

    const RunResult help = run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("session=")));
    const RunResult version = run({QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("morvane ")));
}

TEST_F(CommandLineEndToEnd, ShellScriptAndTunnel)
{
    REQUIRE_PG(pg);
    REQUIRE_SSH(ssh);
    ScopedPgSchema schema(pg, QStringLiteral("e2e"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    createTable(conn, schema.quoted());
    // The database port is reached through the SSH server: the session names the database
    // server as seen from the SSH host.
    QString tunnel = targetDB(pg, false);
    tunnel += QStringLiteral("UseSSH=1\r\nSSHHost=%1\r\nSSHPort=%2\r\nSSHUserName=%3\r\nSSHPassword=%4\r\n"
                             "SSHPasswordEncrypted=0\r\nSSHSavePassword=1\r\n")
                  .arg(ssh.host, ssh.port, ssh.user, ssh.password);
    // A command-line run cannot ask about an unknown host key: the key is known beforehand,
    // as after a first logon from the window or an ssh-keyscan into the program's known_hosts.
    QProcess scan;
    scan.start(QStringLiteral("ssh-keyscan"), {QStringLiteral("-p"), ssh.port, ssh.host});
    ASSERT_TRUE(scan.waitForFinished(30000));
    const QByteArray keys = scan.readAllStandardOutput();
    ASSERT_FALSE(keys.isEmpty());
    QDir().mkpath(m_dir.filePath(QStringLiteral("config/Morvane")));
    writeFile(m_dir.filePath(QStringLiteral("config/Morvane/known_hosts")), QString::fromUtf8(keys));
    const QString session = m_work + QStringLiteral("/it's $tunnelled.xlf");
    writeFile(session, sessionText(schema.name(), QStringLiteral("1"), tunnel));
    TBatchOptions batch;
    batch.Program = QStringLiteral(MORVANE_BINARY);
    batch.PresetFromSession(session);
    batch.LogFile = m_work + QStringLiteral("/tunnel \"run\".log");
    ASSERT_TRUE(batch.Validate()) << batch.ErrorText.toStdString();
    batch.Save();
    const QString script = batch.BatchFile, log = batch.LogFile;
    const RunResult r = run({script}, QStringLiteral("/bin/sh"));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString() << readFile(log).toStdString();
    EXPECT_EQ(count(conn, schema.quoted() + QStringLiteral(".orders")), kGoodRows);
}

}  // namespace

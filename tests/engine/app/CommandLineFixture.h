#pragma once
// The real program on the command line, with no display, against the test PostgreSQL.
#include "support/FullDisk.h"
#include "support/PgTestSchema.h"
#include "support/TestWorkbook.h"

#include "engine/cmdline/UBatchOptions.h"
#include "foundation/UCryptUtil.h"
#include "platform/UniQuery.h"
#include "platform/UniScript.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

namespace e2e {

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

    // Starts the program with a home of its own, without DISPLAY or WAYLAND_DISPLAY, with the
    // stop signals at their defaults whatever the test runner ignores.
    void start(QProcess& p, const QStringList& args, const QString& program = QStringLiteral(MORVANE_BINARY))
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // The locale of the test script (English texts and separators), also when the test
        // binary is run by hand.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        env.insert(QStringLiteral("HOME"), m_dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DOCUMENTS_DIR"), m_dir.filePath(QStringLiteral("docs")));
        if (!m_road.isEmpty())
            env.insert(QStringLiteral("MORVANE_TABLE_ROAD"), m_road);
        for (auto it = m_env.cbegin(); it != m_env.cend(); ++it)
            env.insert(it.key(), it.value());
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(m_dir.path());
        p.setChildProcessModifier([limit = m_fileSizeLimit] {
            ::signal(SIGINT, SIG_DFL);
            ::signal(SIGTERM, SIG_DFL);
            if (limit > 0)
                fulldisk::FileSizeLimit::ChildLimitAsShell(limit);  // the program ignores SIGXFSZ itself
        });
        p.start(program, args);
    }

    // Runs the program to its end (start()).
    RunResult run(const QStringList& args, const QString& program = QStringLiteral(MORVANE_BINARY))
    {
        QProcess p;
        start(p, args, program);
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

    // <schema>.orders with its dates as texts, and at path a replace session of the example
    // workbook into it with no field settings and no logon: every one of its rows goes in
    // (kGoodRows + 1), so a run of it ends with status 0.
    void writeEveryRowSession(TUniConnection& conn, const ScopedPgSchema& schema, const QString& path)
    {
        conn.ExecSQL(QStringLiteral("create table %1.orders (order_id integer primary key, customer varchar(60), "
                                    "product text, order_date text, shipped_at text, quantity integer, "
                                    "unit_price numeric(12,2), paid boolean, note text)")
                         .arg(schema.quoted()));
        writeFile(path, QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n"
                                       "SourceStoreType=File\r\nSourceFile=%1\r\nSheet=Orders\r\nHeader=-1\r\n"
                                       "DestSchema=%2\r\nDestTable=orders\r\nLoadType=1\r\nLoadRowsType=All\r\n"
                                       "ErrorsToAllow=0\r\n")
                            .arg(m_workbook, schema.name()));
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

    // An .xlsx workbook of one sheet: a cell that is a plain decimal number is a number cell,
    // any other a text (line breaks kept).
    static QByteArray xlsx(const QString& sheet, const QList<QStringList>& rows)
    {
        static const QRegularExpression number(QStringLiteral("^-?\\d{1,15}(\\.\\d+)?$"));
        testbook::Sheet s{sheet, {}};
        s.rows.reserve(size_t(rows.size()));
        for (const QStringList& row : rows) {
            std::vector<testbook::Cell> cells;
            for (const QString& v : row)
                cells.push_back(number.match(v).hasMatch() ? testbook::Cell::Number(v.toDouble()) : testbook::Cell::Text(v));
            s.rows.push_back(std::move(cells));
        }
        return testbook::XlsxFile(testbook::Book{{s}});
    }
    static void writeWorkbook(const QString& path, const QString& sheet, const QList<QStringList>& rows)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(xlsx(sheet, rows));
    }
    // A session of a workbook's sheet "Data" (header row) into <schema>.<table>; logon from
    // parameters.
    static QString session(const QString& book, const QString& schema, const QString& table, int loadType,
                           int errorsToAllow, const QString& more = QString())
    {
        return QStringLiteral("[Load]\r\nConvertType=ExcelToTable\r\nSourceType=Excel\r\nDestType=Table\r\n"
                              "SourceFile=%1\r\nSheet=Data\r\nHeader=-1\r\nDestSchema=%2\r\nDestTable=%3\r\n"
                              "LoadType=%4\r\nErrorsToAllow=%5\r\n")
                   .arg(book, schema, table)
                   .arg(loadType)
                   .arg(errorsToAllow) +
               more;
    }

    // Runs every statement of a SQL file the program wrote; a statement that fails is a test
    // failure (a row the server refuses there is a row lost).
    static void runSqlFile(TUniConnection& conn, const QString& path)
    {
        TUniScript script(&conn);
        script.SetSQL(readFile(path));
        script.OnError = [](const QString& statement, const EUniError& e, TErrorAction& action) {
            ADD_FAILURE() << "a statement of the SQL file fails: " << e.message().toStdString() << "\n"
                          << statement.left(300).toStdString();
            action = eaContinue;
        };
        script.Execute();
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
    // "insert" keeps the table writer on its INSERT road; empty: the road it chooses.
    QString m_road;
    // More of the program's environment.
    QHash<QString, QString> m_env;
    // Above 0: no file of the program may grow past it (a disk that fills: fulldisk).
    qint64 m_fileSizeLimit = 0;
};

// The same against a schema of its own in the test PostgreSQL, with a connection to it.
class CommandLineWithSchema : public CommandLineEndToEnd {
protected:
    explicit CommandLineWithSchema(const char* prefix) : m_prefix(QLatin1String(prefix)) {}
    void SetUp() override
    {
        CommandLineEndToEnd::SetUp();
        REQUIRE_PG_IN(pg);
        schema = std::make_unique<ScopedPgSchema>(pg, m_prefix);
        testenv::configure(conn, pg);
        conn.Connect();
    }

    // The table "t" of the schema, quoted.
    QString table() const { return schema->quoted() + QStringLiteral(".t"); }

    // Writes the session of the workbook's sheet "Data" into the table "t" of the schema
    // (session()) as the file `name` of the work folder; its path.
    QString writeSession(const QString& name, const QString& book, int loadType, int errorsToAllow = 0,
                         const QString& more = QString())
    {
        const QString path = m_work + u'/' + name;
        writeFile(path, session(book, schema->name(), QStringLiteral("t"), loadType, errorsToAllow, more));
        return path;
    }

    // The first column of every row of a query, NULL as "<NULL>".
    QStringList values(const QString& sql)
    {
        TUniQuery q(&conn);
        q.SetSQL(sql);
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << (q.Fields(0).IsNull() ? QStringLiteral("<NULL>") : q.Fields(0).AsString());
        return out;
    }

    // The workbook "book.xlsx" of the work folder, rows "id, note" (1 to rows, "row <n>"), and
    // the table "t" (id primary key, note) whose trigger on `events` ("insert", "insert or
    // update") takes the server `delay` seconds a row (an SQL expression of new.id), counts the
    // rows in the schema's sequence "progress" and names the process of its session in
    // "writer". The workbook's path.
    QString slowTableAndBook(int rows, const QString& delay, const QString& events = QStringLiteral("insert"))
    {
        QList<QStringList> data{{QStringLiteral("id"), QStringLiteral("note")}};
        for (int i = 1; i <= rows; ++i)
            data << QStringList{QString::number(i), QStringLiteral("row %1").arg(i)};
        const QString book = m_work + QStringLiteral("/book.xlsx");
        writeWorkbook(book, QStringLiteral("Data"), data);
        const QString s = schema->quoted();
        conn.ExecSQL(QStringLiteral("create table %1 (id int primary key, note text)").arg(table()));
        conn.ExecSQL(QStringLiteral("create sequence %1.progress").arg(s));
        conn.ExecSQL(QStringLiteral("create sequence %1.writer").arg(s));
        setDelay(delay);
        conn.ExecSQL(QStringLiteral("create trigger slow before %1 on %2 for each row execute function %3.slow()").arg(events, table(), s));
        return book;
    }
    // The time the trigger of slowTableAndBook takes a row from now on.
    void setDelay(const QString& delay)
    {
        conn.ExecSQL(QStringLiteral("create or replace function %1.slow() returns trigger language plpgsql as $$ begin "
                                    "perform nextval('%1.progress'); perform setval('%1.writer', pg_backend_pid()); "
                                    "perform pg_sleep(%2); return new; end $$")
                         .arg(schema->quoted(), delay));
    }
    // Rows the trigger of slowTableAndBook went through so far, and the process it last ran in.
    qint64 progress() { return conn.ExecScalar(QStringLiteral("select last_value from %1.progress").arg(schema->quoted())).toLongLong(); }
    qint64 writer() { return conn.ExecScalar(QStringLiteral("select last_value from %1.writer").arg(schema->quoted())).toLongLong(); }

    // A logon role of the schema's name and a suffix, superuser, with the settings given
    // ("statement_timeout = '300ms'"), dropped with the guard; its logon parameters.
    struct ScopedRole {
        TUniConnection& conn;
        QString name;
        ~ScopedRole() { conn.ExecSQL(QStringLiteral("drop role if exists %1").arg(name)); }
    };
    ScopedRole makeRole(const QString& suffix, const QString& setting)
    {
        const QString role = schema->name() + u'_' + suffix;
        conn.ExecSQL(QStringLiteral("create role %1 login superuser password 'pw'").arg(role));
        conn.ExecSQL(QStringLiteral("alter role %1 set %2").arg(role, setting));
        return ScopedRole{conn, role};
    }
    QStringList roleLogon(const ScopedRole& role) const
    {
        return {QStringLiteral("server=") + pg.host, QStringLiteral("port=") + pg.port, QStringLiteral("database=") + pg.database,
                QStringLiteral("username=") + role.name, QStringLiteral("password=pw")};
    }

    testenv::PgParams pg;
    std::unique_ptr<ScopedPgSchema> schema;
    TUniConnection conn;

private:
    QString m_prefix;
};

}  // namespace e2e

// 48 data rows, one of them with a text where a date belongs.
constexpr int kGoodRows = 47;

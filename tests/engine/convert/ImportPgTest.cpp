// Whole runs of session files into the test PostgreSQL: .xlsx and .xls workbooks into a table
// with Append, Replace and Update, into a SQL file, a folder of workbooks, and rows that end
// in the bad-row file. And what a window's run tells while the server works (the status's
// ticks): the rows the server has taken, never more, and what the run waits for, with the
// server process that holds the lock it waits for.
#include "RunLogMessages.h"
#include "engine/convert/UConvertSessionExecutor.h"
#include "engine/convert/UGridDataConverter.h"
#include "engine/convert/ULogConvertOutputer.h"
#include "engine/options/UFileSourceOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "engine/session/UConvertSession.h"
#include "engine/session/UTollarkSessionObjectFactory.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "foundation/UDebugHelper.h"
#include "foundation/ULog.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "foundation/UReadableText.h"
#include "platform/UniQuery.h"
#include "support/BiffBuilder.h"
#include "support/CfbWriter.h"
#include "support/PgTestSchema.h"
#include "support/TestEnv.h"
#include "support/TestWorkbook.h"
#include "support/UnicodeLines.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray FileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString readText(const QString& file)
{
    return QString::fromUtf8(FileBytes(file));
}

class ImportPgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_IN(pg)
        RegisterPostgresDBClasses();
        TPostgresDateFormatParser::RegisterClass();
        RegisterConvertRunClasses();
        schema = std::make_unique<ScopedPgSchema>(pg, QStringLiteral("import"));
        dbFactory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
        testenv::configure(*dbFactory->GetConnection(), pg);
        dbFactory->GetConnection()->Connect();
        TTableDestOptions::DestDBObjectFactory() = dbFactory.get();
        exec(QStringLiteral("create table %1.items (id integer primary key, name text, amount numeric(10,2), day date)")
                 .arg(schema->quoted()));
        log = dir.filePath(QStringLiteral("run.log"));
    }
    void TearDown() override { TTableDestOptions::DestDBObjectFactory() = nullptr; }

    void exec(const QString& sql) { dbFactory->GetConnection()->ExecSQL(sql); }
    QStringList rows(const QString& sql)
    {
        TUniQuery q(dbFactory->GetConnection());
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
    QStringList items() { return rows(QStringLiteral("select id, name, amount, day from %1.items order by id").arg(schema->quoted())); }

    QString copyFixture(const char* name, const QString& folder = QString())
    {
        const QString target = (folder.isEmpty() ? dir.path() : folder) + u'/' + QString::fromLatin1(name);
        QFile::remove(target);
        QFile::copy(testenv::dataFile(QStringLiteral("engine/") + QString::fromLatin1(name)), target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        return target;
    }
    QString session(const QString& name, const QString& body)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QString text = QStringLiteral("[Load]\r\nDestSchema=") + schema->name() + QStringLiteral("\r\nDestTable=items\r\nHeader=-1\r\n");
        if (!body.contains(QStringLiteral("ErrorsToAllow=")))
            text += QStringLiteral("ErrorsToAllow=0\r\n");
        f.write((text + body).toUtf8());
        return path;
    }
    // A row trigger on the items, its body in PL/pgSQL (before "return new").
    void rowTrigger(const QString& body)
    {
        exec(QStringLiteral("create function %1.on_row() returns trigger language plpgsql as $$ begin %2 return new; end $$")
                 .arg(schema->quoted(), body));
        exec(QStringLiteral("create trigger on_row before insert on %1.items for each row execute function %1.on_row()")
                 .arg(schema->quoted()));
    }
    // A session appending a workbook of n items (ids 1..n) to the table; its path.
    QString itemsSession(int rows)
    {
        using testbook::Cell;
        testbook::Sheet sheet{QStringLiteral("Items"), {{Cell::Text(QStringLiteral("id")), Cell::Text(QStringLiteral("name"))}}};
        for (int i = 1; i <= rows; ++i)
            sheet.rows.push_back({Cell::Number(i), Cell::Text(QStringLiteral("item %1").arg(i))});
        const QString book = testenv::writeFile(dir, QStringLiteral("many.xlsx"), testbook::XlsxFile({{sheet}}));
        return session(QStringLiteral("many.xlf"), QStringLiteral("SourceFile=") + book +
                                                       QStringLiteral("\r\nSheet=Items\r\nLoadType=0\r\nDestFields=id*integer**|name*text**\r\n"));
    }
    QString scalar(const QString& sql) { return dbFactory->GetConnection()->ExecScalar(sql); }

    // Runs the session as the command line does, or with a pump as a window runs it (the pump
    // between rows and in the waits).
    TConvertRunResult run(const QString& path, const std::function<void(const TConvertStatus&)>& pump = {})
    {
        std::unique_ptr<TTaskSession> task = sessionFactory.LoadSession(path);
        TConvertSessionExecutor executor;
        TLogConvertOutputer outputer;
        outputer.SetLogFile(log);
        executor.SetSession(task.get());
        executor.SetOutputer(&outputer);
        if (pump)
            executor.SetProcessMessages([&] { pump(*executor.Converter()->Status()); });
        else
            executor.SetCommandLineRun(true);
        EXPECT_TRUE(executor.Execute());
        return executor.Result();
    }

    testenv::PgParams pg;
    ScopedTestHome home;
    QTemporaryDir dir;
    QString log;
    std::unique_ptr<ScopedPgSchema> schema;
    std::unique_ptr<TDBObjectFactory> dbFactory;
    TTollarkSessionObjectFactory sessionFactory;
};

const char* DayFields = "DestFields=id*integer**|name*text**|amount*numeric**|day*date*yyyy-mm-dd*\r\n";

}  // namespace

TEST_F(ImportPgTest, WorkbookIntoATableWithAppendReplaceAndUpdate)
{
    const QString book = copyFixture("items.xlsx");
    const QString path = session(QStringLiteral("append.xlf"), QStringLiteral("SourceFile=") + book + QStringLiteral("\r\nLoadType=0\r\n") +
                                                                   QLatin1String(DayFields));
    TConvertRunResult r = run(path);
    EXPECT_TRUE(r.AllSucceeded()) << LogMessages(log).join(u'\n').toStdString();
    const QStringList five = {"1|one|1.50|2024-01-01", "2|two|2.25|2024-02-02", "3|three|3.00|2024-03-03",
                              "4|four|4.75|2024-04-04", "5|five|5.00|2024-05-05"};
    EXPECT_EQ(items(), five);
    // Appending the same rows again fails on every key: the rows go to the bad-row file.
    r = run(path);
    EXPECT_EQ(r.Partly, 1);
    EXPECT_EQ(r.RowsRejected, 5);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("items_bad.csv"))));
    // Replace empties the table first.
    const QString replace = session(QStringLiteral("replace.xlf"), QStringLiteral("SourceFile=") + book + QStringLiteral("\r\nLoadType=1\r\n") +
                                                                       QLatin1String(DayFields));
    r = run(replace);
    EXPECT_TRUE(r.AllSucceeded());
    EXPECT_EQ(items(), five);
    // The clean run leaves no file of its own and never touches the earlier run's.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("items_bad*")}), QStringList{QStringLiteral("items_bad.csv")});
    // Update by key changes rows 2 and 4 only.
    const QString update = session(QStringLiteral("update.xlf"), QStringLiteral("SourceFile=") + copyFixture("items_update.xlsx") +
                                                                     QStringLiteral("\r\nLoadType=2\r\nUpdateKey=id\r\n") + QLatin1String(DayFields));
    r = run(update);
    EXPECT_TRUE(r.AllSucceeded()) << LogMessages(log).join(u'\n').toStdString();
    EXPECT_EQ(items(), QStringList({"1|one|1.50|2024-01-01", "2|TWO|20.00|2025-02-02", "3|three|3.00|2024-03-03",
                                    "4|FOUR|40.00|2025-04-04", "5|five|5.00|2024-05-05"}));
}

TEST_F(ImportPgTest, BinaryWorkbookIntoATable)
{
    using namespace testbiff;
    Stream s;
    s.dimensions(0, 3, 0, 4);
    s.label(0, 0, QStringLiteral("id")).label(0, 1, QStringLiteral("name")).label(0, 2, QStringLiteral("amount")).label(0, 3, QStringLiteral("day"));
    s.number(1, 0, 7).label(1, 1, QStringLiteral("seven")).number(1, 2, 7.5).label(1, 3, QStringLiteral("2024-07-07"));
    s.number(2, 0, 8).label(2, 1, QString::fromUtf8("acht \u00e4")).number(2, 2, 8).label(2, 3, QStringLiteral("2024-08-08"));
    const QString book = dir.filePath(QStringLiteral("old.xls"));
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(testcfb::BuildFile({{QStringLiteral("Workbook"), Workbook({{QStringLiteral("Items"), s.bytes}})}}));
    f.close();
    const QStringList two = {"7|seven|7.50|2024-07-07", QString::fromUtf8("8|acht \u00e4|8.00|2024-08-08")};
    // Append into the empty table, then Replace, then Update by key: the same two rows.
    const std::pair<const char*, const char*> loads[] = {{"0", ""}, {"1", ""}, {"2", "UpdateKey=id\r\n"}};
    for (const auto& [type, extra] : loads) {
        const TConvertRunResult r = run(session(QStringLiteral("xls.xlf"), QStringLiteral("SourceFile=") + book +
                                                                              QStringLiteral("\r\nSheet=Items\r\nLoadType=") + QLatin1String(type) +
                                                                              QStringLiteral("\r\n") + QLatin1String(extra) + QLatin1String(DayFields)));
        EXPECT_TRUE(r.AllSucceeded()) << type << LogMessages(log).join(u'\n').toStdString();
        EXPECT_EQ(r.RowsWritten, 2) << type;
        EXPECT_EQ(items(), two) << type;
    }
    // And into a SQL file.
    const QString sql = dir.filePath(QStringLiteral("xls.sql"));
    const TConvertRunResult r = run(session(QStringLiteral("xlssql.xlf"), QStringLiteral("SourceFile=") + book +
                                                                             QStringLiteral("\r\nLoadType=0\r\nSaveToSqlFile=") + sql +
                                                                             QStringLiteral("\r\n") + QLatin1String(DayFields)));
    EXPECT_TRUE(r.AllSucceeded());
    const QString text = QString::fromLocal8Bit(FileBytes(sql));
    EXPECT_EQ(text.count(QStringLiteral("insert into"), Qt::CaseInsensitive), 2) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("seven"))) << text.toStdString();
}

TEST_F(ImportPgTest, SqlFileInsteadOfTheTable)
{
    const QString sql = dir.filePath(QStringLiteral("out.sql"));
    {
        QFile old(sql);
        old.open(QIODevice::WriteOnly);
        old.write("old\r\n");
    }
    const TConvertRunResult r = run(session(QStringLiteral("sql.xlf"), QStringLiteral("SourceFile=") + copyFixture("items.xlsx") +
                                                                          QStringLiteral("\r\nLoadType=2\r\nUpdateKey=id\r\nSaveToSqlFile=") + sql +
                                                                          QStringLiteral("\r\n") + QLatin1String(DayFields)));
    EXPECT_TRUE(r.AllSucceeded()) << LogMessages(log).join(u'\n').toStdString();
    EXPECT_EQ(FileBytes(sql + QStringLiteral(".bak")), QByteArray("old\r\n"));
    const QString text = QString::fromLocal8Bit(FileBytes(sql));
    EXPECT_EQ(text.count(QStringLiteral("update ")) + text.count(QStringLiteral("UPDATE ")), 5) << text.toStdString();
    EXPECT_TRUE(items().isEmpty());  // nothing reached the database
}

TEST_F(ImportPgTest, BadDateAndDuplicateKeyEndInTheBadRowFile)
{
    exec(QStringLiteral("insert into %1.items values (12, 'there', 0, '2020-01-01')").arg(schema->quoted()));
    const QString book = copyFixture("items_bad.xlsx");
    const TConvertRunResult r = run(session(QStringLiteral("bad.xlf"), QStringLiteral("SourceFile=") + book +
                                                                          QStringLiteral("\r\nLoadType=0\r\n") + QLatin1String(DayFields)));
    EXPECT_EQ(r.Partly, 1);
    EXPECT_EQ(r.RowsRejected, 3);
    EXPECT_EQ(items(), QStringList({"10|ten|1.00|2024-01-10", "12|there|0.00|2020-01-01", "13|thirteen|5.00|2024-01-14"}));
    const QString badFile = dir.filePath(QStringLiteral("items_bad_bad.csv"));
    EXPECT_EQ(FileBytes(badFile), QByteArray("\"id\",\"name\",\"amount\",\"day\"\r\n"
                                             "\"11\",\"eleven\",\"2\",\"not a date\"\r\n"
                                             "\"12\",\"twelve\",\"3\",\"2024-01-12\"\r\n"
                                             "\"10\",\"dup\",\"4\",\"2024-01-13\"\r\n"));
    const QString lines = LogMessages(log).join(u'\n');
    EXPECT_TRUE(lines.contains(QStringLiteral(" Sheet Items Row 3"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Write Data Error, at:  Sheet Items Row 5"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Please see the Bad File: ") + badFile + u'.')) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("2 records    Elapsed: "))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("From File: ") + book + QStringLiteral(" Sheet Items\n"))) << lines.toStdString();
}

TEST_F(ImportPgTest, ErrorLimitStopsWhereARowByRowRunWould)
{
    // Row 2 has a bad date, row 4 a duplicate key: with one error allowed the run stops
    // before row 5, although the table writer keeps rows in flight.
    const TConvertRunResult r = run(session(QStringLiteral("limit.xlf"), QStringLiteral("SourceFile=") + copyFixture("items_bad.xlsx") +
                                                                            QStringLiteral("\r\nLoadType=0\r\nErrorsToAllow=1\r\n") +
                                                                            QLatin1String(DayFields)));
    EXPECT_EQ(r.RowsRejected, 2);
    EXPECT_EQ(r.RowsWritten, 2);
    EXPECT_EQ(items(), QStringList({"10|ten|1.00|2024-01-10", "12|twelve|3.00|2024-01-12"}));
    EXPECT_TRUE(LogMessages(log).contains(QStringLiteral("Maxinum error count (1) exceeded. ")));
}

TEST_F(ImportPgTest, FolderOfWorkbooksReplacesOnceAndMovesOnlyCleanWorkbooks)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    const QString done = dir.filePath(QStringLiteral("done"));
    QDir().mkpath(in);
    QDir().mkpath(done);
    copyFixture("set_a.xlsx", in);
    copyFixture("set_b.xlsx", in);
    copyFixture("set_c.xlsx", in);
    exec(QStringLiteral("insert into %1.items values (1, 'old', 0, '2020-01-01')").arg(schema->quoted()));
    const TConvertRunResult r = run(session(QStringLiteral("set.xln"), QStringLiteral("DataFolder=") + in +
                                                                          QStringLiteral("\r\nFilter=*.xlsx\r\nMoveFiles=1\r\nMoveToFolder=") + done +
                                                                          QStringLiteral("\r\nLoadType=1\r\n") + QLatin1String(DayFields)));
    EXPECT_EQ(r.Items, 3);
    EXPECT_EQ(r.Succeeded, 2);
    EXPECT_EQ(r.Partly, 1);
    // The old row went with the first workbook's replace; the others appended.
    EXPECT_EQ(items(), QStringList({"100|a1|1.00|2024-06-01", "101|a2|2.00|2024-06-02", "200|b1|1.00|2024-07-01",
                                    "300|c1|1.00|2024-08-01"}));
    EXPECT_EQ(QDir(done).entryList(QDir::Files), QStringList({"set_a.xlsx", "set_c.xlsx"}));
    EXPECT_TRUE(QDir(in).entryList(QDir::Files).contains(QStringLiteral("set_b.xlsx")));
    const QStringList lines = LogMessages(log);
    EXPECT_TRUE(lines.contains(QStringLiteral("Total 3 files")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Succeeded 2 files")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Failed (partly) 1 files")));
}

// A workbook cut short in a folder run: the reason is the program's two lines, "Can not read
// file ... as Excel file." and the reader's own, and every log gets them as two lines: the run
// log (which the convert page shows line by line, as its outputer gets them), exception.log
// and the debug log. The file name's line feed stays inside its line, escaped, so it writes no
// line of its own. (The reason showed a literal "\r\n" between its lines in each of them.)
TEST_F(ImportPgTest, AReasonInTwoLinesIsTwoLinesOfEveryLogAndAFileNameStaysInItsLine)
{
    const QString in = dir.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    using testbook::Cell;
    const testbook::Book book{{{QStringLiteral("Items"),
                                {{Cell::Text(QStringLiteral("id")), Cell::Text(QStringLiteral("name"))},
                                 {Cell::Number(1), Cell::Text(QStringLiteral("one"))}}}}};
    const QByteArray whole = testbook::XlsFile(book);
    const auto put = [&in](const QString& name, const QByteArray& bytes) {
        QFile f(in + u'/' + name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    put(QStringLiteral("s01.xls"), whole);
    const QString stamp = QStringLiteral("[2026-12-14 10:00:00:000] ");
    const QString cut = put(QStringLiteral("s03\n") + stamp + QStringLiteral("End Convert.xls"), whole.left(whole.size() / 2));
    const QString exceptionLog = dir.filePath(QStringLiteral("exception.log"));
    TFileLogAppender exceptions(exceptionLog);  // as window mode keeps it
    exceptions.SetErrorLevel();
    TLogAppenderAttachment attached(TLog::Global(), &exceptions);
    TDebugHelper::Clear();

    // What the convert page's outputer gets: a line of its list each.
    class TShownOutputer : public TLogConvertOutputer {
    public:
        void Output(const QString& text) override
        {
            Shown << text;
            TLogConvertOutputer::Output(text);
        }
        QStringList Shown;
    } outputer;
    outputer.SetLogFile(log);
    std::unique_ptr<TTaskSession> task = sessionFactory.LoadSession(
        session(QStringLiteral("set.xln"), QStringLiteral("DataFolder=") + in + QStringLiteral("\r\nFilter=*.xls\r\nSheet=Items\r\nLoadType=0\r\n"
                                                                                   "DestFields=id*integer**|name*text**\r\n")));
    TConvertSessionExecutor executor;
    executor.SetSession(task.get());
    executor.SetOutputer(&outputer);
    executor.SetCommandLineRun(true);
    EXPECT_TRUE(executor.Execute());
    EXPECT_EQ(executor.Result().Succeeded, 1);
    EXPECT_EQ(executor.Result().Failed, 1);

    const QString head = QStringLiteral("Can not read file \"") + ReadableLine(cut) + QStringLiteral("\" as Excel file.");
    const QStringList lines = LogMessages(log);
    const int at = int(lines.indexOf(QStringLiteral("Convert Failed")));
    ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.value(at + 1), head);
    const QString reason = lines.value(at + 2);
    EXPECT_FALSE(reason.isEmpty() || reason.startsWith(QLatin1String("Total Convert"))) << lines.join(u'\n').toStdString();
    // The convert page shows each line the outputer gets as the log does (ReadableLine).
    const QStringList shown = outputer.Shown.mid(outputer.Shown.indexOf(QStringLiteral("Convert Failed")), 3);
    EXPECT_EQ(shown.value(1), QStringLiteral("Can not read file \"") + cut + QStringLiteral("\" as Excel file."));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadableLine(shown.value(i)), lines.value(at + i));

    const QString exceptionText = readText(exceptionLog);
    EXPECT_TRUE(exceptionText.contains(QStringLiteral("] [error]\tConvert Failed: ") + head + QStringLiteral("\r\n[")))
        << exceptionText.toStdString();
    EXPECT_TRUE(exceptionText.contains(QStringLiteral("] [error]\t") + reason + QStringLiteral("\r\n"))) << exceptionText.toStdString();
    const QString debugLog = TDebugHelper::GetLog();
    EXPECT_TRUE(debugLog.contains(QStringLiteral("\tConvert Failed: ") + head + QStringLiteral("\r\n"))) << debugLog.toStdString();
    for (const QString& text : {readText(log), exceptionText, debugLog}) {
        EXPECT_FALSE(text.contains(QLatin1String("as Excel file.\\r\\n"))) << text.toStdString();
        // No line a file name began, for any reader.
        for (const QString& line : UnicodeLines(text))
            EXPECT_FALSE(line.startsWith(stamp)) << line.toStdString();
    }
}

// Each row takes the server a moment and counts itself in a sequence, which other sessions
// see at once: whenever the run ticks, the rows it says the server has taken are no more than
// the server has seen. (Counting the rows handed on, it said all of them long before.)
TEST_F(ImportPgTest, TheRowsTakenAreNeverMoreThanTheServerHasSeen)
{
    exec(QStringLiteral("create sequence %1.seen").arg(schema->quoted()));
    rowTrigger(QStringLiteral("perform nextval('%1.seen'); perform pg_sleep(0.005);").arg(schema->quoted()));
    const QString path = itemsSession(300);
    TUniConnection other;  // the pump's questions go beside the run's session
    testenv::configure(other, pg);
    other.Connect();
    int ticks = 0, ahead = 0, firstAhead = -1, firstSeen = -1;
    const TConvertRunResult r = run(path, [&](const TConvertStatus& status) {
        if (status.TotalRows != 300)
            return;  // not started yet
        const int shown = status.TakenRows();
        const int seen = other.ExecScalar(QStringLiteral("select case when is_called then last_value else 0 end from %1.seen")
                                              .arg(schema->quoted()))
                             .toInt();
        ++ticks;
        if (shown > seen && ahead++ == 0) {
            firstAhead = shown;
            firstSeen = seen;
        }
    });
    EXPECT_TRUE(r.AllSucceeded()) << LogMessages(log).join(u'\n').toStdString();
    EXPECT_GT(ticks, 10) << "the run ticked while the server worked";
    EXPECT_EQ(ahead, 0) << "said " << firstAhead << " rows taken when the server had seen " << firstSeen;
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1.items").arg(schema->quoted())), QStringLiteral("300"));
}

// The server takes 20 rows, then waits at the 21st for a lock another session holds: once the
// wait has lasted a moment, the status names the lock's holder and counts the 20 rows its COPY
// took; the run goes on when the holder lets go.
TEST_F(ImportPgTest, AWaitForALockNamesItsHolderAndCountsTheRowsTakenBeforeIt)
{
    rowTrigger(QStringLiteral("if new.id > 20 then perform pg_advisory_xact_lock_shared(4141); end if;"));
    const QString path = itemsSession(50);
    TUniConnection holder;
    testenv::configure(holder, pg);
    holder.Connect();
    holder.ExecSQL(QStringLiteral("select pg_advisory_lock(4141)"));
    const QString waiting = QStringLiteral("Waiting for a lock held by another session (server process %1)").arg(holder.BackendPid());
    QString said, lastWait = QStringLiteral("(no tick)");
    int taken = -1;
    bool released = false;
    QElapsedTimer running;  // a run that never says it lets go after half a minute
    running.start();
    const TConvertRunResult r = run(path, [&](const TConvertStatus& status) {
        lastWait = status.WaitText;
        if (released || (status.WaitText != waiting && running.elapsed() < 30000))
            return;
        if (status.WaitText == waiting)
            said = status.WaitText;
        taken = status.TakenRows();
        holder.ExecSQL(QStringLiteral("select pg_advisory_unlock(4141)"));
        released = true;
    });
    if (!released)
        holder.ExecSQL(QStringLiteral("select pg_advisory_unlock(4141)"));
    EXPECT_EQ(said, waiting) << "last said: " << lastWait.toStdString();
    EXPECT_EQ(taken, 20);
    EXPECT_TRUE(r.AllSucceeded()) << LogMessages(log).join(u'\n').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1.items").arg(schema->quoted())), QStringLiteral("50"));
}

// A steady slow run: every row costs the server 4 ms, so the server holds the rows it was sent
// for seconds while it takes them one by one. As long as the rows taken rise, the run moves:
// what it waits for is said only once neither a row read nor a row taken came for a moment
// (never beside rows the server took a moment before), and mostly the remaining time shows.
TEST_F(ImportPgTest, ASteadySlowRunSaysNoWaitWhileTheServerTakesItsRows)
{
    rowTrigger(QStringLiteral("perform pg_sleep(0.004);"));
    const QString path = itemsSession(600);
    int ticks = 0, waits = 0, saidBesideAMove = 0;
    double lastMove = CurrentTickMs();
    int lastConverted = -1, lastTaken = -1;
    QString firstBesideAMove;
    const TConvertRunResult r = run(path, [&](const TConvertStatus& status) {
        if (status.TotalRows != 600)
            return;  // not started yet
        const double now = CurrentTickMs();
        if (status.ConvertedRows != lastConverted || status.TakenRows() != lastTaken) {
            lastConverted = status.ConvertedRows;
            lastTaken = status.TakenRows();
            lastMove = now;
        }
        ++ticks;
        if (status.WaitText.isEmpty())
            return;
        ++waits;
        // The tick that saw a move is a little later than the run's own look: some slack.
        if (now - lastMove < TConvertSessionExecutor::WaitMomentMs - 100 && saidBesideAMove++ == 0)
            firstBesideAMove = QStringLiteral("%1 at %2 of 600 taken, %3 ms after a move")
                                   .arg(status.WaitText)
                                   .arg(status.TakenRows())
                                   .arg(now - lastMove);
    });
    EXPECT_TRUE(r.AllSucceeded()) << LogMessages(log).join(u'\n').toStdString();
    EXPECT_GT(ticks, 20) << "the run ticked while the server worked";
    EXPECT_EQ(saidBesideAMove, 0) << firstBesideAMove.toStdString() << " (" << waits << " of " << ticks << " ticks said a wait)";
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1.items").arg(schema->quoted())), QStringLiteral("600"));
}

// A window's run stopped while it waits for a lock before its first row (reading the table's
// columns under another session's lock): the stop ends it, and the run's last word on what it
// waits for is none (the page's wait line goes with the run).
TEST_F(ImportPgTest, ARunStoppedInALockWaitEndsWaitingForNothing)
{
    // Loaded first: loading reads the table's columns too, with no window to stop it.
    std::unique_ptr<TTaskSession> task = sessionFactory.LoadSession(itemsSession(5));
    TUniConnection holder;
    testenv::configure(holder, pg);
    holder.Connect();
    holder.StartTransaction();
    holder.ExecSQL(QStringLiteral("lock table %1.items in access exclusive mode").arg(schema->quoted()));
    TConvertSessionExecutor executor;
    TLogConvertOutputer outputer;
    outputer.SetLogFile(log);
    executor.SetSession(task.get());
    executor.SetOutputer(&outputer);
    QString said;
    QElapsedTimer running;
    running.start();
    executor.SetProcessMessages([&] {
        const TConvertStatus& status = *executor.Converter()->Status();
        if (said.isEmpty() && (!status.WaitText.isEmpty() || running.elapsed() > 30000)) {
            said = status.WaitText;
            executor.Stop();
        }
    });
    executor.Execute();
    holder.Rollback();
    EXPECT_TRUE(said.startsWith(QStringLiteral("Waiting for a lock held by another session"))) << said.toStdString();
    EXPECT_TRUE(executor.Result().Stopped);
    EXPECT_EQ(executor.Converter()->Status()->WaitText, QString()) << "the wait outlived the run";
    EXPECT_EQ(executor.Converter()->Status()->UnsettledRows, 0);
}

// The SQL window on the test PostgreSQL (TEST_PG_*), offscreen: the time until the first
// rows of a select over 1,000,000 rows show and the memory that took, the time until the
// first row of a statement that takes 5 s on the server and the longest pause of the window
// meanwhile (a timer asks for a repaint every 10 ms), a full copy of 100,000 rows x 5
// columns, and statements per second of a 10,000-statement script.
// Targets: first rows under 0.5 s and 100 MB; the 5 s statement's row within 5.5 s (it runs
// once) with no pause of the window over 250 ms (a window that waits for the server pauses
// for all 5 s); the copy under 5 s.
//   QT_QPA_PLATFORM=offscreen build/bench/sql_window
#include "BenchMemory.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "ui/sql/UPanDBGrid.h"
#include "ui/sql/USqlForm.h"
#include "ui/sql/USqlQueryModel.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// The resident set now, in KiB.
long RssKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double secondsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Handles events until the condition holds; the longest time between two handled events
// while it does not hold yet goes into `pause` when given.
template <class F>
void waitFor(F done, qint64* pause = nullptr)
{
    auto last = std::chrono::steady_clock::now();
    while (!done()) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        const auto now = std::chrono::steady_clock::now();
        if (pause && !done())
            *pause = std::max<qint64>(*pause, std::chrono::duration_cast<std::chrono::milliseconds>(now - last).count());
        last = now;
    }
}

// Runs the editor's text and waits for its result.
void run(TSqlForm* form)
{
    form->Execute();
    waitFor([form] { return !form->IsRunning(); });
}

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (env("TEST_PG_HOST").isEmpty()) {
        std::fprintf(stderr, "sql_window: TEST_PG_* not set (source scripts/services.sh; services_start_pg)\n");
        return 2;
    }
    try {
        RegisterPostgresDBClasses();
        TDBObjectFactory factory(QStringLiteral("Postgres"));
        TUniConnection* conn = factory.GetConnection();
        conn->Server = env("TEST_PG_HOST");
        conn->Port = env("TEST_PG_PORT").toInt();
        conn->Database = env("TEST_PG_DB");
        conn->Username = env("TEST_PG_USER");
        conn->Password = env("TEST_PG_PASSWORD");
        conn->Connect();
        conn->ExecSQL(QStringLiteral("drop schema if exists bench_sql_window cascade"));
        conn->ExecSQL(QStringLiteral("create schema bench_sql_window"));
        conn->ExecSQL(QStringLiteral("create table bench_sql_window.rows (id integer primary key, name text, "
                                     "amount numeric(12,2), day date, flag boolean)"));
        conn->ExecSQL(QStringLiteral("insert into bench_sql_window.rows select g, 'customer number ' || g, "
                                     "(g % 100000) / 4.0, date '2024-01-01' + g % 365, g % 2 = 0 "
                                     "from generate_series(1, 1000000) g"));
        conn->ExecSQL(QStringLiteral("analyze bench_sql_window.rows"));
        conn->ExecSQL(QStringLiteral("create table bench_sql_window.script (id integer)"));

        auto* form = new TSqlForm;
        form->SetDBObjectFactory(&factory);
        form->resize(1000, 700);
        form->show();
        settle();
        // The session is opened once, so its cost is not counted as the query's.
        form->SetSqlText(QStringLiteral("select 1"));
        run(form);
        settle();

        // 1. The first rows of a million.
        const long rssBefore = RssKiB();
        form->SetSqlText(QStringLiteral("select * from bench_sql_window.rows"));
        auto t0 = std::chrono::steady_clock::now();
        run(form);
        form->Grid()->viewport()->repaint();
        const double firstRows = secondsSince(t0);
        settle();
        const long rssGrowth = RssKiB() - rssBefore;
        std::printf("first rows of 1,000,000: %.3f s (target < 0.5 s); %d rows fetched, status \"%s\"\n", firstRows,
                    form->Model()->rowCount(), qPrintable(form->StatusText()));
        std::printf("memory growth for them: %.1f MB (target < 100 MB)\n", rssGrowth / 1024.0);

        // 2. A statement that takes 5 s on the server, while the window repaints.
        QTimer repaint;
        QObject::connect(&repaint, &QTimer::timeout, form, [form] { form->update(); });
        repaint.start(10);
        form->SetSqlText(QStringLiteral("select 'ready' as state from pg_sleep(5)"));
        qint64 pause = 0;
        t0 = std::chrono::steady_clock::now();
        form->Execute();
        waitFor([form] { return !form->IsRunning(); }, &pause);
        const double slowFirstRow = secondsSince(t0);
        repaint.stop();
        std::printf("first row of a 5 s statement: %.3f s (target < 5.5 s), longest pause of the window %lld ms "
                    "(target < 250 ms); status \"%s\"\n",
                    slowFirstRow, static_cast<long long>(pause), qPrintable(form->StatusText()));

        // 3. A full copy of 100,000 x 5 (the rows fetched as the copy needs them).
        form->SetSqlText(QStringLiteral("select * from bench_sql_window.rows where id <= 100000 order by id"));
        run(form);
        settle();
        QGuiApplication::clipboard()->clear();
        form->Grid()->findChild<QAbstractButton*>()->click();
        t0 = std::chrono::steady_clock::now();
        form->CopyGridAction()->trigger();
        waitFor([] { return !QGuiApplication::clipboard()->text().isEmpty(); });
        const double copy = secondsSince(t0);
        const QString text = QGuiApplication::clipboard()->text();
        std::printf("full copy of 100,000 x 5: %.3f s (target < 5 s); %lld characters, %lld lines\n", copy,
                    static_cast<long long>(text.size()), static_cast<long long>(text.count(QStringLiteral("\r\n"))));

        // 4. A script of 10,000 statements.
        QString script;
        for (int i = 1; i <= 10000; ++i)
            script += QStringLiteral("insert into bench_sql_window.script values (%1);\n").arg(i);
        form->SetSqlText(script);
        t0 = std::chrono::steady_clock::now();
        run(form);
        const double scriptSeconds = secondsSince(t0);
        std::printf("script of 10,000 statements: %.3f s, %.0f statements/s (\"%s\")\n", scriptSeconds,
                    10000 / scriptSeconds, qPrintable(form->InfoText().split(u'\n').first()));

        delete form;
        conn->ExecSQL(QStringLiteral("drop schema if exists bench_sql_window cascade"));
        std::printf("peak memory: %.1f MB\n", PeakRssKiB() / 1024.0);
        const bool met = firstRows < 0.5 && rssGrowth < 100 * 1024 && slowFirstRow < 5.5 && pause < 250 && copy < 5.0;
        std::printf("targets %s\n", met ? "met" : "NOT met");
        return met ? 0 : 1;
    } catch (const Exception& e) {
        std::fprintf(stderr, "sql_window: %s\n", qPrintable(e.message()));
        return 2;
    }
}

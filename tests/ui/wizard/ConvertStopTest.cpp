// Stop on the convert page while the run waits for the server: another session holds a lock
// on the destination table (as "lock table ... in exclusive mode" in psql), so the run's first
// statement on it waits (reading the table's columns under an ACCESS EXCLUSIVE lock, the
// replace's own lock under an EXCLUSIVE one). The window handles its events meanwhile, Stop
// cancels the statement waited for, the run returns while the lock is still held, the run
// counts as stopped (no error report), and the table is as it was.
#include "ImportWizardFixture.h"

#include "platform/UniConnection.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOutputDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/UWizardFrame.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A session of its own that locks a table in a transaction and keeps the lock until it is told
// to let go, or at the latest after a minute (so that a run that waits for the lock ends).
class TLockHolder {
public:
    TLockHolder(const testenv::PgParams& pg, const QString& table, const QString& mode)
    {
        testenv::configure(m_conn, pg);
        m_conn.Connect();
        m_conn.StartTransaction();
        m_conn.ExecSQL(QStringLiteral("lock table %1 in %2 mode").arg(table, mode));
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_letGo; }))
                m_timedOut = true;
            m_conn.Rollback();
            m_released = true;
        });
    }
    ~TLockHolder() { LetGo(); }

    // Whether the lock is still held.
    bool Held()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return !m_released;
    }
    void LetGo()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    TUniConnection m_conn;  // the holder thread's once it runs
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_letGo = false;
    bool m_released = false;
    bool m_timedOut = false;
    std::thread m_thread;
};

}  // namespace

TEST_F(ImportWizard, StopCutsAWaitForALockAndTheWindowStaysLive)
{
    const struct {
        const char* lock;
        const char* trap;
    } cases[] = {
        {"access exclusive", "the run waits to read the table's columns"},
        {"exclusive", "the replace waits for its own lock"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        prompter.Messages.clear();
        Sql(QStringLiteral("drop table if exists public.orders"));
        Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
        Sql(QStringLiteral("insert into public.orders select g, 'old ' || g, date '2020-01-01' from generate_series(1, 7) g"));
        auto wizard = NewWizard();
        ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx"), 50));
        Next(SourcePage(*wizard));
        TSetTableDlg* dest = DestPage(*wizard);
        const int replace = dest->cbbLoadType->findText(QStringLiteral("Replace"));
        dest->cbbLoadType->setCurrentIndex(replace);
        emit dest->cbbLoadType->activated(replace);
        Next(dest);
        TOutputDlg* convert = ConvertPage(*wizard);

        // A second session sees what the run's session waits for.
        TUniConnection watcher;
        testenv::configure(watcher, db->params());
        watcher.Connect();
        auto runWaitsForLock = [&] {
            return watcher.ExecScalar(QStringLiteral("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                                                     "and datname = current_database() and pid <> pg_backend_pid()")) != QLatin1String("0");
        };
        TLockHolder holder(db->params(), QStringLiteral("public.orders"), QLatin1String(c.lock));

        // While the run waits for the lock, the window's events come: the page is live, and Stop
        // is pressed.
        bool sawTheWait = false, heldWhenStopped = false;
        QTimer inside;
        inside.setInterval(20);
        QObject::connect(&inside, &QTimer::timeout, [&] {
            if (!convert->Running() || !runWaitsForLock())
                return;
            inside.stop();
            sawTheWait = true;
            heldWhenStopped = holder.Held();
            QTest::mouseClick(convert->btnStop, Qt::LeftButton);
        });
        inside.start();
        prompter.Answers = {TPrompter::Answer::No};
        Next(SummaryPage(*wizard));  // the run, until it has returned
        const bool heldWhenReturned = holder.Held();
        const bool waitsAfter = runWaitsForLock();
        holder.LetGo();

        EXPECT_TRUE(sawTheWait) << "the window handled no event while the run waited for the lock";
        EXPECT_TRUE(heldWhenStopped);
        EXPECT_TRUE(heldWhenReturned) << "the run waited for the lock after Stop";
        EXPECT_FALSE(waitsAfter) << "the statement is still waiting on the server";
        EXPECT_FALSE(convert->Running());
        const QString output = convert->memOutput->toPlainText();
        EXPECT_TRUE(output.contains(QStringLiteral("Stopped"))) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("The run was stopped."))) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("canceling statement due to user request"))) << output.toStdString();
        EXPECT_FALSE(output.contains(QStringLiteral("Convert Failed"))) << output.toStdString();
        // What the user asked for is no error: no report opens.
        EXPECT_FALSE(prompter.Texts().join(u'|').contains(QStringLiteral("Convert Has Exception."))) << prompter.Texts().join(u'|').toStdString();
        // The replace did nothing: the old rows, and no new one.
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) || ' ' || sum(id) from public.orders where name like 'old %'")).toStdString(),
                  "7 28");
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.orders")).toInt(), 7);
    }
}

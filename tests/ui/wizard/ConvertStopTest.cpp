// Stop on the convert page while the run waits for the server: another session holds a lock
// on the destination table (as "lock table ... in exclusive mode" in psql), so the run's first
// statement on it waits (reading the table's columns under an ACCESS EXCLUSIVE lock, the
// replace's own lock under an EXCLUSIVE one). The window handles its events meanwhile, Stop
// cancels the statement waited for, the run returns while the lock is still held, the run
// counts as stopped (no error report), and the table is as it was. And what the page shows
// while the server holds the rows: the rows it has taken, a clock that runs, and the lock.
#include "ImportWizardFixture.h"
#include "support/PgLockHolder.h"

#include "platform/UniConnection.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOutputDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/UWizardFrame.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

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
        auto wizard = ReplaceOrdersWizard(50);
        TSetTableDlg* dest = DestPage(*wizard);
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
        PgLockHolder holder(db->params(), QStringLiteral("public.orders"), QLatin1String(c.lock));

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

// The server takes 20 rows, then waits at the 21st for a lock another session holds (a row
// trigger that asks for it): the page shows the 20 rows taken of the 50, not 50 of 50, its clock
// runs, and it says what the run waits for and who holds it. Once the lock goes, the run ends.
TEST_F(ImportWizard, TheProgressCountsWhatTheServerTookAndSaysWhatTheRunWaitsFor)
{
    Sql(QStringLiteral("create table public.orders (id int, name text, created date)"));
    Sql(QStringLiteral("create function public.held() returns trigger language plpgsql as "
                       "$$ begin if new.id > 20 then perform pg_advisory_xact_lock_shared(4242); end if; return new; end $$"));
    Sql(QStringLiteral("create trigger held before insert on public.orders for each row execute function public.held()"));
    auto wizard = NewWizard();
    ChooseWorkbook(*wizard, OrdersBook(QStringLiteral("orders.xlsx"), 50));
    Next(SourcePage(*wizard));
    Next(DestPage(*wizard));
    TOutputDlg* convert = ConvertPage(*wizard);
    PgLockHolder holder(db->params(), QStringLiteral("select pg_advisory_xact_lock(4242)"));
    const QString waiting = QStringLiteral("Waiting for a lock held by another session (server process %1)").arg(holder.Pid);

    // Polled while the run goes on: once the page says what the run waits for, the lock goes.
    QString shown, percent;
    QStringList messages;
    QElapsedTimer running;
    running.start();
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!convert->Running())
            return;
        const QString message = convert->lblMessage->toolTip();
        if (messages.isEmpty() || messages.last() != message)
            messages << message;
        if (!message.contains(waiting) && running.elapsed() < 30000)
            return;
        poll.stop();
        shown = message;
        percent = convert->lblPercent->text();
        holder.LetGo();
    });
    poll.start();
    Next(SummaryPage(*wizard));  // the run, until it has returned
    holder.LetGo();

    EXPECT_TRUE(shown.startsWith(QStringLiteral("20 records / 50 records    Elapsed: ")))
        << shown.toStdString() << "\n" << messages.join(u'\n').toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("    ") + waiting)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("Elapsed: 00:00:00"))) << "the clock runs while the server holds the rows";
    EXPECT_EQ(percent, QStringLiteral("40 %"));
    for (const QString& m : messages)
        EXPECT_FALSE(m.startsWith(QStringLiteral("50 records / 50 records"))) << "all taken before the server took them";
    EXPECT_FALSE(convert->Running());
    EXPECT_TRUE(convert->lblMessage->toolTip().startsWith(QStringLiteral("50 records,    Elapsed: "))) << convert->lblMessage->toolTip().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from public.orders")), QStringLiteral("50"));
}

// The run stopped while it waits for a lock another session holds on the table (a replace of
// a workbook with a date column, whose format the column map keeps): the wizard is as it was
// before the run. Close asks whether to save the session and closes; the Target page's Next
// goes on to the summary, and a run once the lock is gone replaces the rows. No message names a
// part of the program, and the line of the wait goes with the run.
TEST_F(ImportWizard, AStoppedLockWaitLeavesTheWizardAsItWas)
{
    const struct {
        const char* then;
        bool close;
    } cases[] = {
        {"Close: the question whether to save, then the wizard closes", true},
        {"Back to the Target page, Next, and a run once the lock is gone", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.then);
        prompter.Messages.clear();
        auto wizard = ReplaceOrdersWizard(50);
        TSetTableDlg* dest = DestPage(*wizard);
        ASSERT_EQ(Mapped(*wizard), QStringLiteral("id,name,created/YYYY-MM-DD"));
        Next(dest);
        TOutputDlg* convert = ConvertPage(*wizard);

        PgLockHolder holder(db->params(), QStringLiteral("public.orders"), QStringLiteral("access exclusive"));
        const QString waiting = QStringLiteral("Waiting for a lock held by another session (server process %1)").arg(holder.Pid);
        bool sawTheWait = false;
        QTimer inside;
        inside.setInterval(20);
        QObject::connect(&inside, &QTimer::timeout, [&] {
            if (!convert->Running() || convert->lblMessage->toolTip() != waiting)
                return;
            inside.stop();
            sawTheWait = true;
            QTest::mouseClick(convert->btnStop, Qt::LeftButton);
        });
        inside.start();
        Next(SummaryPage(*wizard));  // the run, until Stop has ended it
        inside.stop();
        ASSERT_TRUE(sawTheWait) << convert->lblMessage->toolTip().toStdString();
        EXPECT_FALSE(convert->lblMessage->toolTip().contains(QStringLiteral("Waiting"))) << "the wait outlived the run";
        EXPECT_FALSE(convert->lblMessage->text().contains(QStringLiteral("Waiting")));
        EXPECT_TRUE(convert->memOutput->toPlainText().contains(QStringLiteral("The run was stopped.")));
        EXPECT_TRUE(holder.Held());

        if (c.close) {
            prompter.Answers = {TPrompter::Answer::No};  // not saved
            QTest::mouseClick(convert->btnClose, Qt::LeftButton);
            EXPECT_FALSE(wizard->Frame()->isVisible()) << prompter.Texts().join(u'|').toStdString();
            for (const TScriptedPrompter::Shown& shown : prompter.Messages)
                EXPECT_EQ(shown.Kind, TPrompter::Icon::Question) << shown.Text.toStdString();
        } else {
            QTest::mouseClick(convert->btnBack, Qt::LeftButton);
            QTest::mouseClick(SummaryPage(*wizard)->findChild<QPushButton*>(QStringLiteral("btnBack")), Qt::LeftButton);
            ASSERT_EQ(CurrentPage(*wizard), dest);
            EXPECT_EQ(Mapped(*wizard), QStringLiteral("id,name,created/YYYY-MM-DD"));
            Next(dest);
            EXPECT_EQ(CurrentPage(*wizard), SummaryPage(*wizard)) << prompter.Texts().join(u'|').toStdString();
            holder.LetGo();
            Next(SummaryPage(*wizard));  // the run again
            EXPECT_TRUE(convert->lblMessage->toolTip().startsWith(QStringLiteral("50 records,    Elapsed: ")))
                << convert->lblMessage->toolTip().toStdString() << "\n" << convert->memOutput->toPlainText().toStdString();
            EXPECT_EQ(Scalar(QStringLiteral("select count(*) || ' ' || sum(id) || ' ' || max(created) from public.orders")),
                      QStringLiteral("50 1275 2024-03-28"));
            EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
        }
        for (const QString& text : prompter.Texts())
            EXPECT_FALSE(text.contains(QStringLiteral("Class: "))) << text.toStdString();
        holder.LetGo();
    }
}

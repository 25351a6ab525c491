// End to end: a batch script written by the batch-file options is scheduled as a task (through
// the fake command runner), and the ExecStart of its unit, run by hand as systemd would run it
// for its trigger, imports the example workbook into the test PostgreSQL and records exit code
// 0 in the task's state file.
#include "TaskTestSupport.h"

#include "engine/app/CommandLineFixture.h"

#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "tasks/core/saTask.h"

namespace {

class TaskEndToEnd : public e2e::CommandLineEndToEnd {};

TEST_F(TaskEndToEnd, ScheduledBatchScriptImportsWhenItsExecStartRuns)
{
    REQUIRE_PG(pg);
    ScopedTestHome home;
    ScopedPgSchema schema(pg, QStringLiteral("task_e2e"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();

    // The session and its batch script, as the batch-file dialog writes them.
    const QString session = m_work + QStringLiteral("/nightly orders.xlf");
    writeEveryRowSession(conn, schema, session);
    TPostgresDBLogonOption logon;
    logon.Server = pg.host;
    logon.Port = pg.port;
    logon.Database = pg.database;
    logon.Username = pg.user;
    logon.Password = pg.password;
    logon.SavePassword = true;
    TLogonBatchOptions batch;
    batch.DestLogonOption = &logon;
    batch.PresetFromSession(session);
    batch.Program = QStringLiteral(MORVANE_BINARY);
    ASSERT_TRUE(batch.Validate()) << batch.ErrorText.toStdString();
    batch.Save();

    // Scheduled daily at this minute through the fake command runner.
    tasktest::FakeCommandRunner commands;
    TTaskScheduler::Setup setup;
    setup.configHome = home.configHome();
    setup.runnerPath = tasktest::runnerBinary();
    setup.commands = &commands;
    TTaskScheduler scheduler(setup);
    scheduler.SetActive(true);
    TTaskItem* task = scheduler.CreateNewItem(QStringLiteral("Nightly orders 100%"));
    task->SetApplicationName(batch.BatchFile);
    task->SetWorkingDirectory(m_work);
    const QDateTime now = QDateTime::currentDateTime();
    TTrigger* daily = task->Triggers().Add(ttDaily);
    daily->SetBeginDate(now.date());
    daily->SetStartTime(now.time());
    task->Deactivate(true);
    ASSERT_TRUE(commands.systemctlLines().contains(
        QStringLiteral("systemctl --user enable --now morvane-task-Nightly\\x20orders\\x20100\\x25@1.timer")));

    const QString service = QString::fromUtf8(tasktest::readFile(
        home.configHome() + QStringLiteral("/systemd/user/morvane-task-Nightly\\x20orders\\x20100\\x25@.service")));
    const qsizetype at = service.indexOf(QStringLiteral("ExecStart="));
    ASSERT_GE(at, 0) << service.toStdString();
    const QString line = service.mid(at + 10, service.indexOf(u'\n', at) - at - 10);
    const QStringList words = tasktest::execStartWords(line, QStringLiteral("1"));
    ASSERT_EQ(words, (QStringList{tasktest::runnerBinary(), task->TaskFile(), QStringLiteral("1")}));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(words[0], words.mid(1));
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("ran: exit code 0"))) << err.toStdString();
    EXPECT_EQ(count(conn, schema.quoted() + QStringLiteral(".orders")), kGoodRows + 1);
    const TTaskRunState state = TTaskStore::loadState(task->TaskFile());
    EXPECT_EQ(state.result, TTaskRunState::Result::Finished);
    EXPECT_EQ(state.exitCode, 0);
    EXPECT_EQ(state.trigger, 1);
    EXPECT_TRUE(readFile(batch.LogFile).contains(QStringLiteral("Start Convert")));
    EXPECT_EQ(task->Status(), tsReady);
}

}  // namespace

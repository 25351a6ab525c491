// The main window reaches the task windows only through the hook they install: "Scheduled
// Tasks" shows the task list of the scheduler set up (the fake command runner here), and a
// build without the task windows names what is missing.
#include "support/TaskFakes.h"
#include "support/TestEnv.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "tasks/windows/URegisterTaskWindows.h"
#include "ui/UComponentLookup.h"
#include "ui/UTaskWindows.h"
#include "ui/main/UMainForm.h"

#include <QAction>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

class TaskWindowsHook : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPostgresDBClasses();
        factory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
        form = std::make_unique<TMainForm>(factory.get());
        form->show();
    }
    void TearDown() override { TTaskWindows::Install({}); }
    void scheduledTasks() { FindComponentOrRaise<QAction>(form.get(), QStringLiteral("ScheduledTasks1"))->trigger(); }

    ScopedTestHome home;
    TScriptedPrompter prompter;
    TScopedPrompter use{&prompter};
    tasktest::FakeCommandRunner commands;
    std::unique_ptr<TDBObjectFactory> factory;
    std::unique_ptr<TMainForm> form;
};

TEST_F(TaskWindowsHook, ScheduledTasksShowsTheTaskListOfTheSchedulerSetUp)
{
    TTaskScheduler::Setup setup;
    setup.commands = &commands;
    setup.hostName = QStringLiteral("ledger.example.test");
    RegisterTaskWindows(setup);
    ModalDriver driver;
    driver.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Task Scheduler"));
        EXPECT_EQ(FindComponentOrRaise<QLabel>(modal, QStringLiteral("pnlTarget"))->text(),
                  QStringLiteral(" Scheduled tasks on ledger.example.test"));
        modal->close();
    });
    scheduledTasks();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(prompter.Messages.isEmpty());

    // No backend answers: the list cannot open, and says why.
    commands.systemdAnswers = false;
    commands.crontabInstalled = false;
    scheduledTasks();
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")), QStringList{"Task Scheduler service is not running."});
}

TEST_F(TaskWindowsHook, WithoutTheTaskWindowsTheMenuItemSaysSo)
{
    TTaskWindows::Install({});
    scheduledTasks();
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")), QStringList{"No task windows in this build."});
}

}  // namespace

// The task windows where the login manager answers: its stand-in on the test D-Bus daemon as
// the system bus (serial: the stand-in owns the login manager's name on the one test bus).
// Saving a session task or a task to start only while its user is logged on says nothing
// then, nor does the wizard's "Account Info", and the task list shows why a run did not start
// when the user has no session.
#include "helpers/SessionBusStandIn.h"
#include "TaskWindowFixture.h"

#include "tasks/windows/Props.h"
#include "tasks/windows/TaskList.h"
#include "tasks/windows/TaskWizard.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QTreeWidget>

#include <pwd.h>
#include <unistd.h>

namespace {

QString userName()
{
    const passwd* pw = ::getpwuid(::getuid());
    return pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

// The stand-in answering on a thread of its own, so that it answers while the window waits
// for the runner it asked.
class StandInThread {
public:
    explicit StandInThread(const QString& address) : bus(std::make_unique<SessionBusStandIn>(address))
    {
        m_thread.start();
        bus->moveToThread(&m_thread);
    }
    ~StandInThread()
    {
        m_thread.quit();
        m_thread.wait();
        bus.reset();
    }
    StandInThread(const StandInThread&) = delete;
    StandInThread& operator=(const StandInThread&) = delete;

    std::unique_ptr<SessionBusStandIn> bus;

private:
    QThread m_thread;
};

class TaskWindowsWithLoginManager : public TaskWindowTest {
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("TEST_DBUS_ADDRESS")) {
            if (testenv::inCI())
                FAIL() << "TEST_DBUS_ADDRESS is missing (start the tests through scripts/test.sh)";
            GTEST_SKIP() << "no test D-Bus daemon (TEST_DBUS_ADDRESS not set; run scripts/test.sh)";
        }
        m_bus = std::make_unique<testenv::ScopedEnvironmentVariable>("DBUS_SYSTEM_BUS_ADDRESS", qgetenv("TEST_DBUS_ADDRESS"));
        m_standIn = std::make_unique<StandInThread>(qEnvironmentVariable("TEST_DBUS_ADDRESS"));
        ASSERT_TRUE(m_standIn->bus->connected());
    }
    void TearDown() override
    {
        m_standIn.reset();
        m_bus.reset();
    }
    SessionBusStandIn& bus() { return *m_standIn->bus; }

private:
    std::unique_ptr<testenv::ScopedEnvironmentVariable> m_bus;
    std::unique_ptr<StandInThread> m_standIn;
};

TEST_F(TaskWindowsWithLoginManager, SavingSaysNothingWhereTheLoginManagerAnswers)
{
    // The wizard: a lock task.
    {
        auto s = scheduler();
        ModalDriver driver;
        driver.Then([](QWidget* w) {
            click(w, "btnNext");
            type(w, "edtTaskName", QStringLiteral("Lock note"));
            choose(w, "ComboBox1", QStringLiteral("On workstation lock"));
            click(w, "btnNext");
            // "Account Info" says what starts the task, and nothing of a login manager that answers.
            const QString runsWhen = find<QLabel>(w, "lblRunsWhen")->text();
            EXPECT_TRUE(runsWhen.contains(QStringLiteral("when a session of any user is locked"))) << runsWhen.toStdString();
            EXPECT_FALSE(runsWhen.contains(QStringLiteral("does not answer"))) << runsWhen.toStdString();
            for (int page = 0; page < 2; ++page)
                click(w, "btnNext");
        });
        TTaskItem* item = nullptr;
        ASSERT_TRUE(ShowNewTaskWizard(s.get(), item, QStringLiteral("/bin/true")));
        EXPECT_TRUE(driver.Done());
    }
    // The properties form: "Start Only when user logged on" ticked.
    addTask(QStringLiteral("At desk"));
    {
        auto s = scheduler();
        s->Refresh();
        ModalDriver driver;
        driver.Then([](QWidget* form) {
            find<QListWidget>(form, "ListVistaFlags")->item(tfvNeedLogon)->setCheckState(Qt::Checked);
            click(form, "btnOK");
        });
        ASSERT_TRUE(EditTaskProperties(s->ActivateTask(QStringLiteral("At desk"))));
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'\n').toStdString();
    EXPECT_TRUE(store().exists(QStringLiteral("Lock note")));
    EXPECT_TRUE(stored(QStringLiteral("At desk")).needLogon);
}

TEST_F(TaskWindowsWithLoginManager, TheListSaysWhyARunForALoggedOnUserDidNotStart)
{
    addTask(QStringLiteral("At desk"));
    setFlag(QStringLiteral("At desk"), tfvNeedLogon);
    bus().addSession({QStringLiteral("c9"), QStringLiteral("someone-else")});  // not the user's
    TTaskListForm list(setup());
    list.show();
    auto* view = find<QTreeWidget>(&list, "ListView");
    QTreeWidgetItem* row = view->topLevelItem(0);
    ASSERT_NE(row, nullptr);
    const struct {
        const char* trap;
        std::function<void()> before;
        const char* shown;
    } runs[] = {
        {"nobody of the user's logged on", [] {}, "Did not start: the user is not logged on"},
        {"an ssh login counts", [&] { bus().addSession({QStringLiteral("s1"), userName(), true}); }, "Succeeded"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.trap);
        r.before();
        commands.calls.clear();
        row->setSelected(true);
        find<QAction>(&list, "acRun")->trigger();
        ASSERT_EQ(runStartedServices(), 1);
        EXPECT_TRUE(testenv::waitFor([&] { return row->text(5) == QLatin1String(r.shown); })) << row->text(5).toStdString();
    }
}

}  // namespace

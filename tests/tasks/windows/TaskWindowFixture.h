#pragma once
// The task windows' tests: a home of their own, the fake command runner (no systemctl,
// crontab or loginctl is ever run; the real runner answers whether the login manager does), a
// clock fixed at Monday 4 March 2024 12:00, the real runner, no system bus (a socket path that
// is not there; a test may point DBUS_SYSTEM_BUS_ADDRESS at the test bus), and the scripted
// prompter; helpers that drive a window's controls by object name.
#include "support/TaskFakes.h"
#include "support/TestEnv.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ScriptedPrompter.h"

#include "platform/LocaleSettings.h"
#include "tasks/core/UTaskStore.h"
#include "tasks/core/saTask.h"
#include "ui/UComponentLookup.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <list>

#include <memory>

class TaskWindowTest : public ::testing::Test {
protected:
    ScopedTestHome home;
    // What the runner says of a computer without a system bus names this socket.
    QString noBusSocket = home.path() + QStringLiteral("/no-system-bus");
    testenv::ScopedEnvironmentVariable noSystemBus{"DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + noBusSocket).toUtf8()};
    ScopedLocaleSettings locale{LocaleSettings::enUS()};
    tasktest::FakeCommandRunner commands;
    tasktest::FakeClock clock{QDateTime(QDate(2024, 3, 4), QTime(12, 0))};
    TScriptedPrompter prompter;
    TScopedPrompter usePrompter{&prompter};

    TaskWindowTest() { commands.realPrograms << QStringLiteral(MORVANE_TASK_BINARY); }

    TTaskScheduler::Setup setup()
    {
        TTaskScheduler::Setup s;
        s.configHome = configHome();
        s.runnerPath = QStringLiteral(MORVANE_TASK_BINARY);
        s.commands = &commands;
        s.clock = &clock;
        s.hostName = QStringLiteral("ledger.example.test");
        s.userName = QStringLiteral("clerk");
        return s;
    }
    std::unique_ptr<TTaskScheduler> scheduler()
    {
        auto s = std::make_unique<TTaskScheduler>(setup());
        s->SetActive(true);
        return s;
    }
    // A saved task with one trigger (daily at 07:30 unless given).
    void addTask(const QString& name, TTriggerType type = ttDaily, const QString& application = QStringLiteral("/bin/true"))
    {
        auto s = scheduler();
        TTaskItem* t = s->CreateNewItem(name);
        t->SetApplicationName(application);
        t->Triggers().Add(type)->SetStartTime(QTime(7, 30));
        t->Deactivate(true);
    }
    // Sets a flag of a saved task ("Start Only when user logged on", "Hiden", ...) and saves it.
    void setFlag(const QString& name, TTaskVistaFlag flag)
    {
        auto s = scheduler();
        TTaskItem* t = s->ActivateTask(name);
        t->SetVistaFlags(t->VistaFlags() | VistaFlag(flag));
        t->Deactivate(true);
    }
    TTaskStore store() const { return TTaskStore(); }
    TTaskDefinition stored(const QString& name) const { return store().load(name); }
    // The home in force: the fixture's, or a test's own ScopedTestHome made after it.
    static QString configHome() { return qEnvironmentVariable("XDG_CONFIG_HOME"); }
    static QString unitFolder() { return configHome() + QStringLiteral("/systemd/user"); }

    // Controls by object name.
    template <class T = QWidget>
    static T* find(const QWidget* window, const char* name)
    {
        return FindComponentOrRaise<T>(window, QLatin1String(name));
    }
    static void click(const QWidget* window, const char* name)
    {
        auto* button = find<QAbstractButton>(window, name);
        EXPECT_TRUE(button->isEnabled()) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static void type(const QWidget* window, const char* name, const QString& text)
    {
        auto* edit = find<QLineEdit>(window, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    static void choose(const QWidget* window, const char* name, const QString& text)
    {
        auto* list = find<QComboBox>(window, name);
        const int index = list->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        list->setCurrentIndex(index);
    }
    static bool enabled(const QWidget* window, const char* name) { return find(window, name)->isEnabled(); }

    // What systemd would do for each "systemctl --user start" recorded since the calls were
    // cleared: the runner of the instance's service, as its ExecStart line says, run to its
    // end in this process's environment, one after the other. How many ran.
    int runStartedServices()
    {
        int ran = 0;
        for (const QStringList& words : startedServices()) {
            QProcess runner;
            runner.start(words.value(0), words.mid(1));
            EXPECT_TRUE(runner.waitForFinished(60000)) << words.join(u' ').toStdString();
            ++ran;
        }
        return ran;
    }
    // The same, started into runners and not waited for; the calls are cleared.
    void startStartedServices(std::list<QProcess>& runners)
    {
        for (const QStringList& words : startedServices()) {
            QProcess& runner = runners.emplace_back();
            runner.start(words.value(0), words.mid(1));
            EXPECT_TRUE(runner.waitForStarted()) << words.join(u' ').toStdString();
        }
        commands.calls.clear();
    }
    // The command line of the runner of each service started.
    QList<QStringList> startedServices()
    {
        QList<QStringList> out;
        for (const tasktest::RecordedCommand& c : commands.calls) {
            if (c.program != QStringLiteral("systemctl") || c.arguments.value(1) != QStringLiteral("start"))
                continue;
            const QString unit = c.arguments.last();
            const QString instance = unit.section(u'@', 1).section(QStringLiteral(".service"), 0, 0);
            QFile service(unitFolder() + u'/' + unit.section(u'@', 0, 0) + QStringLiteral("@.service"));
            if (!service.open(QIODevice::ReadOnly)) {
                ADD_FAILURE() << "no service " << service.fileName().toStdString();
                continue;
            }
            const QString text = QString::fromUtf8(service.readAll());
            const qsizetype at = text.indexOf(QStringLiteral("ExecStart="));
            out << tasktest::execStartWords(text.mid(at + 10, text.indexOf(u'\n', at) - at - 10), instance);
        }
        return out;
    }
};

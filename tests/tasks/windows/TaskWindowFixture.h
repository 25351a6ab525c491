#pragma once
// The task windows' tests: a home of their own, the fake command runner (no systemctl,
// crontab or loginctl is ever run), a clock fixed at Monday 4 March 2024 12:00, the real
// runner, and the scripted prompter; helpers that drive a window's controls by object name.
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
#include <QLineEdit>
#include <QTest>

#include <memory>

class TaskWindowTest : public ::testing::Test {
protected:
    ScopedTestHome home;
    ScopedLocaleSettings locale{LocaleSettings::enUS()};
    tasktest::FakeCommandRunner commands;
    tasktest::FakeClock clock{QDateTime(QDate(2024, 3, 4), QTime(12, 0))};
    TScriptedPrompter prompter;
    TScopedPrompter usePrompter{&prompter};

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
};

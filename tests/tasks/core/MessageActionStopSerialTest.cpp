// The message action's waits on the bus end at the run-time limit and at a stop request, as a
// program's run does: the runner as its own program, its clock sixty times as fast, against a
// notification server on the test D-Bus daemon that takes every call and never answers. Serial:
// it owns the notification server's well-known name on the one test bus.
#include "TaskTestSupport.h"

#include "tasks/core/UTaskStore.h"
#include "tasks/core/saTask.h"

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcessEnvironment>
#include <QUuid>

namespace {

constexpr double kSpeed = 60;  // a minute of the runner's clock in a second

// "org.freedesktop.Notifications" that reads its calls and answers none.
class SilentNotificationServer : public QDBusVirtualObject {
public:
    explicit SilentNotificationServer(const QString& address)
        : m_name(QStringLiteral("silent-notifications-") + QUuid::createUuid().toString(QUuid::WithoutBraces)),
          m_bus(QDBusConnection::connectToBus(address, m_name))
    {
        m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this);
        m_owned = m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    ~SilentNotificationServer() override
    {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(m_name);
    }
    bool owned() const { return m_owned; }
    QString introspect(const QString&) const override { return QString(); }
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }  // and no answer

private:
    QString m_name;
    QDBusConnection m_bus;
    bool m_owned = false;
};

TEST(MessageActionStop, TheLimitAndAStopRequestEndAMessageTheBusHoldsUp)
{
    const QString address = qEnvironmentVariable("TEST_DBUS_ADDRESS");
    if (address.isEmpty()) {
        if (testenv::inCI())
            FAIL() << "TEST_DBUS_ADDRESS is missing (start the tests through scripts/test.sh)";
        GTEST_SKIP() << "no test D-Bus daemon (TEST_DBUS_ADDRESS not set; run scripts/test.sh)";
    }
    SilentNotificationServer server(address);
    ASSERT_TRUE(server.owned());
    ScopedTestHome home;
    const TTaskStore store(home.path() + QStringLiteral("/tasks"));
    const QDateTime origin = QDateTime::currentDateTime();

    const struct {
        const char* trap;
        bool limit;  // else a stop request
        const char* result;
        const char* said;
    } cases[] = {
        {"the run-time limit", true, "Stopped: time limit", "ran: stopped: time limit while showing the message \"Import done\""},
        {"a stop request", false, "Stopped: a new run started",
         "ran: stopped: a new run started while showing the message \"Import done\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        TTaskDefinition d;
        TTaskAction message;
        message.kind = akMessage;
        message.title = QStringLiteral("Import done");
        message.body = QStringLiteral("1000 rows");
        d.actions = {message};
        if (c.limit)
            d.timeSettings[tsExecutionTimeLimit] = QStringLiteral("PT1M");
        store.save(QStringLiteral("Tell"), d);
        const QString file = store.fileOf(QStringLiteral("Tell"));
        QFile::remove(TTaskStore::stateFileOf(file));

        QProcess runner;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        env.insert(QStringLiteral("MORVANE_TEST_TASK_CLOCK"), QStringLiteral("%1:%2").arg(origin.toMSecsSinceEpoch()).arg(kSpeed));
        runner.setProcessEnvironment(env);
        QElapsedTimer took;
        took.start();
        runner.start(tasktest::runnerBinary(), {file, QStringLiteral("0")});
        ASSERT_TRUE(runner.waitForStarted());
        if (!c.limit) {
            QDeadlineTimer running(30000);
            while (TTaskStore::loadState(file).result != TTaskRunState::Result::Running && !running.hasExpired())
                QThread::msleep(10);
            TTaskStore::requestStop(file, TTaskStopReason::NewRun);  // as a "stop existing" start does
            took.restart();
        }
        // Each call on the bus would wait 10 s for its answer, twice.
        EXPECT_TRUE(runner.waitForFinished(30000));
        EXPECT_LT(took.elapsed(), 8000) << "ended by the runner, not by the bus's time-out";
        EXPECT_EQ(runner.exitCode(), 1);
        const QString said = QString::fromUtf8(runner.readAllStandardError());
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.said))) << said.toStdString();
        const TTaskRunState st = TTaskStore::loadState(file);
        EXPECT_EQ(st.result, TTaskRunState::Result::Terminated) << st.message.toStdString();
        EXPECT_EQ(TaskResultText(st).toStdString(), c.result);
    }
}

}  // namespace

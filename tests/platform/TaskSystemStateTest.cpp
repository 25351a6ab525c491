// What the task runner asks of the system: the run and state locks of a task (one lock file,
// a slot each, held side by side or alone, asked about without being taken, and held by a
// program given the lock's descriptor until it ends), the processes it names by pid and start,
// and whether a network connection is up, from a kernel tree made in a temporary folder and from
// the real one.
#include "platform/ChildProcess.h"
#include "platform/FileLock.h"
#include "platform/NetworkState.h"
#include "platform/ProcessIdentity.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Mode = FileLock::Mode;

TEST(FileLock, SlotsModesAndAskingWithoutTaking)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("task.job.lock"));
    EXPECT_FALSE(FileLock::isHeld(file)) << "a missing file is not locked";

    FileLock first, second, third, state;
    ASSERT_TRUE(first.tryLock(file, Mode::Shared));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(FileLock::isHeld(file)) << "a shared holder counts";
    EXPECT_TRUE(second.tryLock(file, Mode::Shared)) << "shared holders go on side by side";
    EXPECT_FALSE(third.tryLock(file, Mode::Exclusive)) << "not beside them";
    EXPECT_TRUE(state.tryLock(file, Mode::Exclusive, 1)) << "another slot of the same file is apart";
    EXPECT_TRUE(FileLock::isHeld(file, 1));
    EXPECT_FALSE(FileLock::isHeld(file, 2));

    // Asking takes nothing: an exclusive start right after a question still gets the lock.
    first.unlock();
    second.unlock();
    EXPECT_FALSE(FileLock::isHeld(file));
    EXPECT_TRUE(third.tryLock(file, Mode::Exclusive));
    EXPECT_TRUE(FileLock::isHeld(file));
    EXPECT_FALSE(first.tryLock(file, Mode::Shared)) << "nothing beside an exclusive holder";
    third.unlock();
    EXPECT_TRUE(first.tryLock(file, Mode::Shared));

    QString error;
    FileLock nowhere;
    EXPECT_FALSE(nowhere.tryLock(dir.filePath(QStringLiteral("missing/x.lock")), Mode::Exclusive, 0, &error));
    EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot open \""))) << error.toStdString();
}

TEST(FileLock, AChildGivenTheDescriptorHoldsTheLockUntilItEnds)
{
    // The runner hands its program the run's lock: a runner killed (SIGKILL) while the program
    // runs leaves the lock held, so no second run starts beside the program.
    for (const bool inherited : {true, false}) {
        SCOPED_TRACE(inherited ? "given the descriptor" : "not given it: close-on-exec");
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("task.job.lock"));
        FileLock run;
        ASSERT_TRUE(run.tryLock(file, Mode::Exclusive));
        ChildProcess child;
        if (inherited)
            child.setInherited(run.descriptor());
        ASSERT_TRUE(child.start(QStringLiteral("sleep"), {QStringLiteral("60")}, QString()));
        run.unlock();  // as the runner's end (or its death) closes its descriptor
        EXPECT_EQ(FileLock::isHeld(file), inherited);
        FileLock second;
        EXPECT_EQ(second.tryLock(file, Mode::Shared), !inherited) << "no second run beside the program";
        second.unlock();
        child.sendSignal(SIGKILL);
        while (!child.poll())
            QThread::msleep(5);
        EXPECT_FALSE(FileLock::isHeld(file)) << "the lock goes with the program";
        EXPECT_TRUE(second.tryLock(file, Mode::Exclusive));
    }
}

TEST(ProcessIdentity, ANumberHandedOutAgainIsNotTheProcessNamed)
{
    const ProcessIdentity self = ProcessIdentity::self();
    EXPECT_TRUE(self.isKnown());
    EXPECT_TRUE(self.alive());

    ChildProcess child;
    ASSERT_TRUE(child.start(QStringLiteral("sleep"), {QStringLiteral("60")}, QString()));
    const ProcessIdentity running = ProcessIdentity::of(child.pid());
    const struct {
        const char* trap;
        ProcessIdentity who;
        bool alive;
    } cases[] = {
        {"the child itself", running, true},
        {"its number with another start: a process given the number later", {running.pid, running.started + 1}, false},
        {"its number, start not known", {running.pid, 0}, false},
        {"no number", {0, running.started}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        EXPECT_EQ(c.who.alive(), c.alive);
        if (!c.alive) {
            EXPECT_FALSE(c.who.signalGroup(SIGTERM)) << "never signalled";
        }
    }

    // Ended but not yet reaped (a zombie): gone; reaped: gone, its number free.
    ASSERT_TRUE(running.signalGroup(SIGTERM)) << "the child leads its own group";
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(child.pid()), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(running.alive()) << "a zombie";
    EXPECT_FALSE(running.signalGroup(SIGKILL));
    ASSERT_TRUE(child.poll());
    EXPECT_EQ(child.signal(), SIGTERM);
    EXPECT_FALSE(running.alive());
    EXPECT_NE(ProcessIdentity::of(running.pid), running) << "whatever has the number now is another process";
}

// A program that starts a process in the background and ends: its group, read at its start,
// lives on in what it left, is signalled, and ends with it. The session /proc showed for it
// goes into *session.
void expectGroupLeftFoundAndStopped(qint64* session)
{
    ChildProcess child;
    ASSERT_TRUE(child.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 60 & exit 0")}, QString()));
    const ProcessGroup group = ProcessGroup::ledBy(ProcessIdentity::of(child.pid()));
    *session = group.session;
    ASSERT_TRUE(group.isKnown()) << "session " << group.session;
    ASSERT_TRUE(testenv::waitFor([&] { return child.poll(); }));
    EXPECT_TRUE(group.alive()) << "the sleep the program left";
    EXPECT_EQ(group.processes().size(), 1);
    EXPECT_FALSE(group.processes().contains(group.leader)) << "the leader is gone";
    ASSERT_TRUE(group.signal(SIGTERM));
    EXPECT_TRUE(testenv::waitFor([&] { return !group.alive(); }));
    EXPECT_FALSE(group.signal(SIGTERM)) << "nothing left to signal";
}

// Where the test runs inside the pid namespace the test below makes.
const char* const kInPidNamespace = "MORVANE_TEST_IN_PID_NAMESPACE";

TEST(ProcessGroup, WhatAProgramLeftIsFoundAlsoWhereItsSessionLiesOutsideThePidNamespace)
{
    // In a container or a sandbox the session's leader often lies outside the processes' pid
    // namespace, and /proc shows the session as 0: such a group is a group like any other.
    qint64 session = -1;
    expectGroupLeftFoundAndStopped(&session);
    if (session == 0 || qEnvironmentVariableIsSet(kInPidNamespace))
        return;  // this process runs in such a namespace already: the case is shown
    QStringList args;
    if (::geteuid() != 0)
        args << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    args << QStringLiteral("--pid") << QStringLiteral("--fork") << QStringLiteral("--mount-proc")
         << QStringLiteral("sh") << QStringLiteral("-c")
         << QStringLiteral("grep -q '^[0-9]* (sh) [A-Z] [0-9]* [0-9]* 0 ' /proc/$$/stat || { echo 'session shown'; exit 3; }; "
                           "exec \"$0\" --gtest_filter=ProcessGroup.*OutsideThePidNamespace")
         << QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    QProcess inside;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kInPidNamespace), QStringLiteral("1"));
    inside.setProcessEnvironment(env);
    inside.setProcessChannelMode(QProcess::MergedChannels);
    inside.start(QStringLiteral("unshare"), args);
    ASSERT_TRUE(inside.waitForFinished(60000));
    const QString said = QString::fromUtf8(inside.readAll());
    if (said.contains(QStringLiteral("unshare failed")) || inside.error() == QProcess::FailedToStart) {
        GTEST_SKIP() << "no pid namespace could be made here: " << said.toStdString();
    }
    EXPECT_EQ(inside.exitCode(), 0) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("[  PASSED  ] 1 test"))) << said.toStdString();
}

// A kernel tree: the routes (IPv4 and IPv6) and the interfaces with their flags and state.
struct Tree {
    QTemporaryDir dir;
    QString root() const { return dir.path(); }
    void put(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(dir.filePath(name)).absolutePath());
        testenv::writeFile(dir, name, bytes);
    }
    void route(const QByteArray& ipv4, const QByteArray& ipv6 = {})
    {
        put(QStringLiteral("proc/net/route"),
                           "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n" + ipv4);
        put(QStringLiteral("proc/net/ipv6_route"), ipv6);
    }
    void link(const char* name, const QByteArray& flags, const QByteArray& state)
    {
        put(QStringLiteral("sys/class/net/%1/flags").arg(QLatin1String(name)), flags + '\n');
        put(QStringLiteral("sys/class/net/%1/operstate").arg(QLatin1String(name)), state + '\n');
    }
};

TEST(NetworkState, ADefaultRouteThroughALinkThatIsUp)
{
    const QByteArray viaEth0 = "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
                               "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    const QByteArray lanOnly = "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n";
    const QByteArray v6Default = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                                 "fe800000000000000000000000000001 00000400 00000002 00000000 00000003     wlan0\n";
    const QByteArray v6Reject = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                                "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";
    const struct {
        const char* trap;
        QByteArray ipv4, ipv6, flags, state;
        bool connected;
    } cases[] = {
        {"a default route through eth0, up", viaEth0, {}, "0x1003", "up", true},
        {"a virtual link reports its state as unknown", viaEth0, {}, "0x1091", "unknown", true},
        {"the link is down", viaEth0, {}, "0x1002", "down", false},
        {"administratively up, no carrier", viaEth0, {}, "0x1003", "lowerlayerdown", false},
        {"a network without a gateway", lanOnly, {}, "0x1003", "up", false},
        {"nothing at all", {}, {}, "0x1003", "up", false},
        {"IPv6 alone", {}, v6Default, "0x1003", "up", true},
        {"the loopback's reject route is no way out", {}, v6Reject, "0x1003", "up", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        Tree tree;
        tree.route(c.ipv4, c.ipv6);
        tree.link("eth0", c.flags, c.state);
        tree.link("wlan0", c.flags, c.state);
        tree.link("lo", "0x9", "unknown");
        EXPECT_EQ(isNetworkConnected(tree.root()), c.connected);
    }
    Tree empty;
    EXPECT_FALSE(isNetworkConnected(empty.root())) << "no files: no connection";

    // The real system: where "ip route" shows an IPv4 default route through a link, so does this.
    QProcess ip;
    ip.start(QStringLiteral("ip"), {QStringLiteral("-4"), QStringLiteral("route"), QStringLiteral("show"), QStringLiteral("default")});
    if (ip.waitForStarted() && ip.waitForFinished() && ip.exitCode() == 0 &&
        ip.readAllStandardOutput().contains("default via")) {
        EXPECT_TRUE(isNetworkConnected()) << "\"ip route\" has a default route";
    }
}

}  // namespace

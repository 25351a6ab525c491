// The programs running on the machine, as the scheduler asks whether a cron daemon runs: read
// from a /proc made in a temporary folder (numbered folders with "comm", busybox applets by
// their "cmdline"), and from the real /proc.
#include "platform/CommandRunner.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A process folder of the fake /proc: its "comm" (none: the process ended while listed) and
// its "cmdline" (words joined by NUL).
void process(const QTemporaryDir& proc, const char* pid, const QByteArray& comm, const QByteArray& cmdline = {})
{
    QDir(proc.path()).mkpath(QLatin1String(pid));
    if (!comm.isNull())
        testenv::writeFile(proc, QLatin1String(pid) + QStringLiteral("/comm"), comm);
    if (!cmdline.isNull())
        testenv::writeFile(proc, QLatin1String(pid) + QStringLiteral("/cmdline"), cmdline);
}

TEST(RunningProgramNames, EachProcessByItsNameAndNothingWhenTheListIsNotWhole)
{
    QTemporaryDir proc;
    process(proc, "1", "systemd\n");
    process(proc, "42", "cron\n");
    process(proc, "77", "busybox\n", QByteArray("busybox\0crond\0-f\0", 17));  // started as "busybox crond"
    process(proc, "78", "busybox\n", QByteArray("busybox\0", 8));              // no applet named: itself
    process(proc, "99", QByteArray());                                         // ended while listed
    process(proc, "self", "bash\n");                                           // no process number
    QDir(proc.path()).mkpath(QStringLiteral("sys"));
    std::optional<QStringList> names = CommandRunner::RunningProgramNames(proc.path());
    ASSERT_TRUE(names.has_value());
    names->sort();
    EXPECT_EQ(*names, (QStringList{"busybox", "cron", "crond", "systemd"}));

    // Process 1 not listed (/proc mounted with hidepid, other users' processes hidden): whether
    // a program runs cannot be told.
    QDir(proc.path() + QStringLiteral("/1")).removeRecursively();
    EXPECT_FALSE(CommandRunner::RunningProgramNames(proc.path()).has_value());
    EXPECT_FALSE(CommandRunner::RunningProgramNames(proc.path() + QStringLiteral("/none")).has_value());

    // The real /proc lists this test.
    const std::optional<QStringList> real = ProcessCommandRunner().runningPrograms();
    ASSERT_TRUE(real.has_value());
    EXPECT_TRUE(real->contains(QStringLiteral("test_platform"))) << real->join(u' ').toStdString();
}

}  // namespace

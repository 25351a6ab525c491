#pragma once
// Test support of the scheduler core: the fakes of support/TaskFakes.h, the runner beside the
// tests, files, and the real systemd-analyze for calendars and unit files.
#include "support/TaskFakes.h"
#include "support/TestEnv.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

namespace tasktest {

inline QString runnerBinary()
{
    return QStringLiteral(MORVANE_TASK_BINARY);
}

inline void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions perms = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    f.close();
    if (perms)
        f.setPermissions(perms);
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// systemd-analyze: fails the test (in CI as everywhere) when it is missing.
struct AnalyzeResult {
    int exitCode = -1;
    QString out, err;
};
inline AnalyzeResult systemdAnalyze(const QStringList& args, const QString& folder = QString())
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(QStringLiteral("systemd-analyze"), args);
    AnalyzeResult r;
    if (!p.waitForStarted(10000)) {
        ADD_FAILURE() << "systemd-analyze is missing (package systemd; scripts/deps.sh installs it)";
        return r;
    }
    p.waitForFinished(60000);
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

}  // namespace tasktest

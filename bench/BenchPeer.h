#pragma once
// gnumeric's ssconvert as the peer of a reading benchmark: the seconds it takes to convert a
// workbook to CSV, or a negative number when it is not installed (or XLSX_BENCH_NO_PEER is set).
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

inline double SsconvertSeconds(const QString& workbook, const QString& csv, int& exitCode)
{
    const QString ssconvert = qEnvironmentVariableIsSet("XLSX_BENCH_NO_PEER")
                                  ? QString()
                                  : QStandardPaths::findExecutable(QStringLiteral("ssconvert"));
    if (ssconvert.isEmpty())
        return -1;
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(ssconvert, {QStringLiteral("--export-type=Gnumeric_stf:stf_csv"), workbook, csv});
    p.waitForFinished(-1);
    exitCode = p.exitCode();
    return t.nsecsElapsed() / 1e9;
}

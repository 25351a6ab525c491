// A folder session whose folder holds no workbook loads with no items, and its run says so.
#include "engine/convert/UConvertSessionExecutor.h"
#include "engine/convert/ULogConvertOutputer.h"
#include "engine/session/FakeSessionTypes.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(EmptyFolderRun, LoadsWithNoItemsAndReportsNothingFound)
{
    ScopedTestHome home;
    QTemporaryDir dir;
    TTollarkSessionObjectFactory factory;
    // The fakes are registered before LoadSession, which needs the factory to know the types named
    // in the file.
    fakes::RegisterFakes(factory);
    const QString path = dir.filePath(QStringLiteral("empty.xln"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("[Load]\r\nConvertType=ExcelSetToTable\r\nSourceType=ExcelSet\r\nDestType=Table\r\n"
            "DataFolder=/nowhere/incoming\r\nFilter=*.xlsx\r\nDestTable=t\r\n");
    f.close();
    std::unique_ptr<TTaskSession> session = factory.LoadSession(path);
    // ASSERT stops here if items were found, as the log text below holds for an empty session
    // alone.
    ASSERT_EQ(static_cast<TConvertSession*>(session.get())->ItemCount(), 0);

    const QString log = dir.filePath(QStringLiteral("run.log"));
    TLogConvertOutputer outputer;
    outputer.SetLogFile(log);
    TConvertSessionExecutor executor;
    executor.SetSession(session.get());
    executor.SetOutputer(&outputer);
    executor.SetCommandLineRun(true);
    // Finding nothing is not a failure: Execute still returns true and the log tells what
    // happened.
    EXPECT_TRUE(executor.Execute());
    QFile in(log);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QStringList lines;
    // Each log line starts with a prefix ending in "] ", which is cut off so that the comparison
    // covers the message alone. A line without that mark would lose its first character and fail
    // the comparison.
    for (const QString& line : QString::fromUtf8(in.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        lines.append(line.mid(line.indexOf(QStringLiteral("] ")) + 2));
    EXPECT_EQ(lines.join(u'\n').toStdString(),
              "Start Convert\nNo files found in /nowhere/incoming.\nTotal Convert Records: 0\nEnd Convert");
}

// Run-log lines of the command line's outputer, the console progress line, and the status.
#include "engine/convert/UConsoleProgressMonitor.h"
#include "engine/convert/ULogConvertOutputer.h"
#include "engine/convert/UProgressMonitor.h"

#include "foundation/UFileUtil.h"
#include "support/FullDisk.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Every line of a run log, without its time stamp: a line that continues a message stays a
// line of its own.
QStringList LogLines(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    const QString text = QString::fromLocal8Bit(f.readAll());
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (line.isEmpty())
            continue;
        const int close = line.indexOf(QStringLiteral("] "));
        out << (line.startsWith(QLatin1Char('[')) && close > 0 ? line.mid(close + 2) : line);
    }
    return out;
}

// Everything written to a temporary stream; the stream is closed.
QByteArray ReadAndClose(std::FILE* f)
{
    std::fflush(f);
    std::rewind(f);
    QByteArray bytes;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, qsizetype(n));
    std::fclose(f);
    return bytes;
}

}  // namespace

TEST(ConvertStatus, StartResetsCountersAndAdjustTotalOnlyWithoutErrors)
{
    TConvertStatus s;
    int starts = 0;
    s.OnStart = [&](TConvertStatus*) { ++starts; };
    s.TotalRows = 10;
    s.ConvertedRows = 4;
    s.ErrorCount = 2;
    s.StopText = QStringLiteral("x");
    s.ErrorLines = QStringList{QStringLiteral("y")};
    s.SourceDesc = QStringLiteral("src");
    s.Start();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(s.ConvertedRows, 0);
    EXPECT_EQ(s.ErrorCount, 0);
    EXPECT_TRUE(s.StopText.isEmpty() && s.ErrorLines.isEmpty());
    EXPECT_EQ(s.TotalRows, 10);
    EXPECT_EQ(s.SourceDesc, QStringLiteral("src"));
    s.ConvertedRows = 7;
    s.ErrorCount = 1;
    s.AdjustTotal();
    EXPECT_EQ(s.TotalRows, 10);
    s.ErrorCount = 0;
    s.AdjustTotal();
    EXPECT_EQ(s.TotalRows, 7);
    // Unassigned events are skipped.
    s.Finish();
    s.NotifyError();
}

TEST(LogConvertOutputer, WritesErrorsStopDescriptionsAndSummary)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("run.log"));
    TConvertStatus status;
    {
        TLogConvertOutputer out;
        out.SetLogFile(log);
        out.SetStatus(&status);
        out.Bind();
        status.SourceDesc = QStringLiteral("From File: a.xlsx Sheet S");
        status.DestDesc = QStringLiteral("DB: pg, Table: public.t");
        status.Start();
        for (int i = 1; i <= 3; ++i) {
            status.ErrorCount = i;
            status.ErrorLines = QStringList{QStringLiteral("Set Value Error, at  Row %1").arg(i), QStringLiteral("bad")};
            status.NotifyError();
        }
        status.StopText = QStringLiteral("Maxinum error count (2) exceeded. ");
        status.NotifyStop();
        status.ConvertedRows = 12;
        status.Finish();
        // Without both descriptions only the summary is written.
        status.DestDesc.clear();
        status.ErrorCount = 0;
        status.Finish();
    }
    // The outputer is gone: the status no longer calls it.
    status.Finish();

    const QStringList lines = LogLines(log);
    ASSERT_EQ(lines.size(), 11) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("Set Value Error, at  Row 1"));
    EXPECT_EQ(lines[1], QStringLiteral("bad"));
    EXPECT_EQ(lines[6], QStringLiteral("Maxinum error count (2) exceeded. "));
    EXPECT_EQ(lines[7], QStringLiteral("From File: a.xlsx Sheet S"));
    EXPECT_EQ(lines[8], QStringLiteral("DB: pg, Table: public.t"));
    EXPECT_EQ(lines[9], QStringLiteral("12 records    Elapsed: 00:00:00.  3 rows can not convert."));
    EXPECT_EQ(lines[10], QStringLiteral("12 records    Elapsed: 00:00:00"));
}

TEST(LogConvertOutputer, ErrorsReachTheErrorStreamAsOneLineEachFirstFiveRejectedRowsOnly)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("run.log"));
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    TConvertStatus status;
    {
        TLogConvertOutputer out;
        out.SetLogFile(log);
        out.SetErrorStream(f);
        out.SetStatus(&status);
        out.Bind();
        for (int item = 0; item < 2; ++item) {  // the count of shown rows starts again per item
            status.Start();
            for (int i = 1; i <= 7; ++i) {
                status.ErrorKind = TConvertErrorKind::Row;
                status.ErrorLines = QStringList{QStringLiteral("Set Value Error, at  Row %1").arg(i), QStringLiteral("bad")};
                status.ErrorLine = QStringLiteral("Set Value Error, at  Row %1: bad").arg(i);
                status.NotifyError();
            }
        }
        status.ErrorKind = TConvertErrorKind::BadFileNotice;
        status.ErrorLine = QStringLiteral("Please see the Bad File: b.csv.");
        status.ErrorLines = QStringList{status.ErrorLine};
        status.NotifyError();
        status.ErrorKind = TConvertErrorKind::Run;
        status.ErrorLines = QStringList{QStringLiteral("On record index 3, commit failed\r\nserver gone")};
        status.ErrorLine = QStringLiteral("commit failed server gone");
        status.NotifyError();
        status.StopText = QStringLiteral("Maxinum error count (2) exceeded. ");
        status.NotifyStop();
        out.OutputError(QStringLiteral("three\r\nlines\r\nhere"));
        out.OutputError(QStringLiteral("long text"), QStringLiteral("short line"));
    }
    const QByteArray bytes = ReadAndClose(f);
    QStringList expected;
    for (int item = 0; item < 2; ++item)
        for (int i = 1; i <= TLogConvertOutputer::ShownRowErrors; ++i)
            expected << QStringLiteral("[error]\tSet Value Error, at  Row %1: bad").arg(i);
    expected << QStringLiteral("[error]\tcommit failed server gone") << QStringLiteral("[error]\tMaxinum error count (2) exceeded.")
             << QStringLiteral("[error]\tthree lines here") << QStringLiteral("[error]\tshort line");
    EXPECT_EQ(QString::fromUtf8(bytes).split(u'\n', Qt::SkipEmptyParts), expected);
    // The run log has every error in full, the bad-row notice too.
    const QStringList lines = LogLines(log);
    EXPECT_EQ(lines.count(QStringLiteral("bad")), 14);
    EXPECT_TRUE(lines.contains(QStringLiteral("Please see the Bad File: b.csv.")));
    EXPECT_TRUE(lines.contains(QStringLiteral("long text")));
}

// A run log that takes no more lines (the device that is always full): the reason goes to the
// error stream at once and to the status (the run ends at its next rejected row), the line
// and those after it follow there, an error's line once; nothing raises.
TEST(LogConvertOutputer, ALogThatFailsIsSaidAndItsLinesGoOnOnTheErrorStream)
{
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    TConvertStatus status;
    {
        TLogConvertOutputer out;
        out.SetLogFile(QStringLiteral("/dev/full"));
        out.SetErrorStream(f);
        out.SetStatus(&status);
        out.Bind();
        status.Start();
        EXPECT_NO_THROW(out.Output(QStringLiteral("Start Convert")));
        EXPECT_EQ(out.LogFailure(), QStringLiteral("Cannot write log file \"/dev/full\": No space left on device"));
        EXPECT_EQ(status.LogFailure, out.LogFailure());
        status.Start();  // a new item: the log stays failed
        EXPECT_EQ(status.LogFailure, out.LogFailure());
        out.Output(QStringLiteral("Total Convert Records: 7"));
        out.OutputError(QStringLiteral("Convert Failed: why"));
    }
    EXPECT_EQ(QString::fromUtf8(ReadAndClose(f)).split(u'\n', Qt::SkipEmptyParts),
              QStringList({QStringLiteral("[error]\tCannot write log file \"/dev/full\": No space left on device; the run log's lines go on here."),
                           QStringLiteral("[info]\tStart Convert"), QStringLiteral("[info]\tTotal Convert Records: 7"),
                           QStringLiteral("[error]\tConvert Failed: why")}));
}

// A rejected row's lines go into the log together. Where the log takes only some of them (a
// file size limit partway through), it keeps the whole lines that fit, the failure is said at
// the first that does not, and that line and those after it follow on the error stream.
TEST(LogConvertOutputer, ALogThatTakesPartOfARowsLinesKeepsTheWholeLinesThatFit)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("run.log"));
    std::FILE* f = std::tmpfile();
    ASSERT_TRUE(f);
    const QStringList row{QStringLiteral("Write Data Error, at: Sheet S Row 2"), QStringLiteral("Col: 0  Value: 1"),
                          QStringLiteral("Col: 1  Value: x"), QStringLiteral("duplicate key")};
    const auto bytesOf = [](const QString& line) { return qint64(sizeof "[2026-12-14 10:00:00:000] " - 1) + line.size() + 2; };
    TConvertStatus status;
    {
        TLogConvertOutputer out;
        out.SetLogFile(log);
        out.SetErrorStream(f);
        out.SetStatus(&status);
        out.Bind();
        status.Start();
        // A log longer than the error stream will be, which the limit holds too.
        for (int i = 0; i < 100; ++i)
            out.Output(QStringLiteral("Start Convert"));
        fulldisk::FileSizeLimit limit(100 * bytesOf(QStringLiteral("Start Convert")) + bytesOf(row[0]) + bytesOf(row[1]) + 5);
        status.ErrorKind = TConvertErrorKind::Row;
        status.ErrorLines = row;
        status.ErrorLine = QStringLiteral("Write Data Error, at: Sheet S Row 2: duplicate key");
        status.NotifyError();
        EXPECT_EQ(status.LogFailure, QStringLiteral("Cannot write log file \"%1\": File too large").arg(log));
    }
    QStringList kept(100, QStringLiteral("Start Convert"));
    kept << row[0] << row[1];
    EXPECT_EQ(LogLines(log), kept);
    EXPECT_EQ(QString::fromUtf8(ReadAndClose(f)).split(u'\n', Qt::SkipEmptyParts),
              QStringList({QStringLiteral("[error]\tCannot write log file \"%1\": File too large; the run log's lines go on here.").arg(log),
                           QStringLiteral("[info]\t") + row[2], QStringLiteral("[info]\t") + row[3],
                           QStringLiteral("[error]\tWrite Data Error, at: Sheet S Row 2: duplicate key")}));
}

TEST(ProgressMonitor, ConversionStepFollowsTheTotal)
{
    const std::pair<qint64, int> cases[] = {{-1, 1}, {0, 1}, {57, 1}, {99, 1}, {100, 1}, {101, 2},
                                            {5000, 50}, {10000, 100}, {10001, 100}, {250000, 100}};
    for (const auto& [total, step] : cases)
        EXPECT_EQ(TProgressMonitor::ConvertStepFor(total), step) << total;
}

TEST(ConsoleProgressMonitor, DrawsOnlyOnATerminal)
{
    for (int terminal : {0, 1}) {
        std::FILE* f = std::tmpfile();
        ASSERT_TRUE(f);
        {
            TConsoleProgressMonitor m(f, terminal);
            m.MinIntervalMs = 0;
            TConvertStatus status;
            TLogConvertOutputer out;
            out.SetProgressMonitor(&m);
            out.SetStatus(&status);
            out.Bind();
            status.TotalRows = 4;
            status.Start();
            for (int i = 1; i <= 4; ++i) {
                status.ConvertedRows = i;
                status.NotifyProgress();
            }
            status.Finish();
        }
        const QByteArray text = ReadAndClose(f);
        if (terminal == 0) {
            EXPECT_TRUE(text.isEmpty()) << text.constData();
        } else {
            EXPECT_TRUE(text.contains("\r4 rows / 4 rows  100 %")) << text.constData();
            EXPECT_TRUE(text.contains("rows/s  Elapsed: 00:00:00  Remaining: 00:00:00")) << text.constData();
            EXPECT_TRUE(text.endsWith('\n'));
        }
    }
}

TEST(ConsoleProgressMonitor, UnknownTotalShowsRowsAndRateOnly)
{
    TConsoleProgressMonitor m(stderr, 0);
    m.StartTick = CurrentTickMs();
    m.BeginWork(-1);
    const QString line = m.LineText(25);
    EXPECT_TRUE(line.startsWith(QStringLiteral("25 rows  "))) << line.toStdString();
    EXPECT_FALSE(line.contains(QLatin1Char('%')));
    EXPECT_FALSE(line.contains(QStringLiteral("Remaining")));
}

// The texts every progress display shows: of a known total the share done and the time left;
// of an unknown total (a download whose length the server does not say) only what is known.
TEST(ProgressMonitor, WorkAndPercentTextsMakeUpNothingForAnUnknownTotal)
{
    const struct {
        qint64 position, total;
        double elapsedMs;
        const char* work;
        const char* percent;
        const char* trap;
    } cases[] = {
        {50, 200, 12000, "50 bytes / 200 bytes    Elapsed: 00:00:12    Remaining: 00:00:36", "25 %", "a known total"},
        {0, 200, 1000, "0 bytes / 200 bytes    Elapsed: 00:00:01", "0 %", "nothing done yet: no time left made up"},
        {200, 200, 1000, "200 bytes / 200 bytes    Elapsed: 00:00:01    Remaining: 00:00:00", "100 %", "all done"},
        {0, 0, 1000, "0 bytes / 0 bytes    Elapsed: 00:00:01    Remaining: 00:00:00", "", "a total of nothing is done"},
        {240, -1, 12000, "240 bytes    20 bytes/s    Elapsed: 00:00:12", "", "unknown: no total, percent or time left"},
        {240, -1, 0, "240 bytes    0 bytes/s    Elapsed: 00:00:00", "", "unknown, no time passed: no rate made up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        EXPECT_EQ(TProgressMonitor::WorkText(c.position, c.total, QStringLiteral("bytes"), c.elapsedMs), QLatin1String(c.work));
        EXPECT_EQ(TProgressMonitor::PercentText(c.position, c.total), QLatin1String(c.percent));
    }
}

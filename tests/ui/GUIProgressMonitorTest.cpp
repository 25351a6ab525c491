// The progress display of the windows on a real bar and labels: what each call shows, with a
// start time twelve seconds back so that the elapsed and remaining times are known; and the
// convert page's log memo.
#include "engine/convert/UConvertStatus.h"
#include "ui/UGUIProgressMonitor.h"
#include "ui/UProgressConvertOutputer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <gtest/gtest.h>

namespace {

// What the label shows, its no-break spaces read as blanks.
QString asWritten(const QLabel& label)
{
    return label.text().replace(QChar(0x00A0), u' ');
}

struct Display {
    Display()
    {
        monitor.SetControls(&bar, &message, &notify, &percent);
        monitor.StartTick = CurrentTickMs() - 12000;
    }
    QProgressBar bar;
    QLabel message, notify, percent;
    TGUIProgressMonitor monitor;
};

// The convert page's outputer on a display, bound to a status of its own while it lives.
struct BoundOutputer {
    explicit BoundOutputer(QPlainTextEdit* memo = nullptr, const QString& logFile = QString())
    {
        out.SetControls(&d.bar, &d.message, &d.notify, &d.percent, memo);
        if (!logFile.isEmpty())
            out.SetLogFile(logFile);
        out.SetStatus(&status);
        out.Bind();
    }
    ~BoundOutputer() { out.Unbind(); }
    BoundOutputer(const BoundOutputer&) = delete;
    BoundOutputer& operator=(const BoundOutputer&) = delete;

    Display d;
    TConvertStatus status;
    TProgressConvertOutputer out;
};

}  // namespace

TEST(GUIProgressMonitor, EachCallShowsItsPartOnTheBarAndTheLabels)
{
    struct Step {
        const char* call;  // "begin", "work", "end"
        qint64 position;
        int maximum, value;
        const char* percent;
        const char* message;
    };
    const struct {
        const char* trap;
        const char* unit;
        int step;
        QList<Step> steps;
    } cases[] = {
        {"a known total: percent, bytes, elapsed and the remaining three quarters", "bytes", 1,
         {{"begin", 200, 200, -1, "", ""},
          {"work", 50, 200, 50, "25 %", "50 bytes / 200 bytes    Elapsed: 00:00:12    Remaining: 00:00:36"},
          {"end", 200, 200, 200, "100 %", "50 bytes / 200 bytes    Elapsed: 00:00:12    Remaining: 00:00:36"}}},
        {"an unknown total (a chunked download): a busy bar, what came and the rate; no total, percent or remaining "
         "time made up",
         "bytes", 1,
         {{"begin", -1, 0, -1, "", ""},
          {"work", 120, 0, -1, "", "120 bytes    10 bytes/s    Elapsed: 00:00:12"},
          {"work", 240, 0, -1, "", "240 bytes    20 bytes/s    Elapsed: 00:00:12"},
          {"end", 250, 250, 250, "", "240 bytes    20 bytes/s    Elapsed: 00:00:12"}}},
        {"only every step-th position is shown", "records", 50,
         {{"begin", 5000, 5000, -1, "", ""},
          {"work", 75, 5000, -1, "", ""},
          {"work", 100, 5000, 100, "2 %", "100 records / 5000 records    Elapsed: 00:00:12    Remaining: 00:09:48"}}},
        {"a total beyond the bar's int counts in proportion", "bytes", 1,
         {{"begin", 6000000000, 2000000000, -1, "", ""},
          {"work", 3000000000, 2000000000, 1000000000, "50 %",
           "3000000000 bytes / 6000000000 bytes    Elapsed: 00:00:12    Remaining: 00:00:12"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        Display d;
        d.monitor.UnitWord = QLatin1String(c.unit);
        d.monitor.SetStep(c.step);
        for (const Step& s : c.steps) {
            SCOPED_TRACE(std::string(s.call) + " " + std::to_string(s.position));
            const QString call = QLatin1String(s.call);
            if (call == QLatin1String("begin"))
                d.monitor.BeginWork(s.position);
            else if (call == QLatin1String("work"))
                d.monitor.Work(s.position);
            else
                d.monitor.EndWork(s.position);
            EXPECT_EQ(d.bar.minimum(), 0);
            EXPECT_EQ(d.bar.maximum(), s.maximum) << "a maximum of 0 is Qt's busy bar";
            if (s.value >= 0)
                EXPECT_EQ(d.bar.value(), s.value);
            EXPECT_EQ(d.percent.text(), QLatin1String(s.percent));
            EXPECT_EQ(d.message.toolTip(), QLatin1String(s.message));
            EXPECT_EQ(asWritten(d.message), QLatin1String(s.message));
        }
    }
}

TEST(GUIProgressMonitor, MessagesShowAsTextAndTooltipAndResetEmptiesEverything)
{
    Display d;
    EXPECT_EQ(d.monitor.UnitWord, QStringLiteral("records"));
    d.monitor.BeginWork(10);
    d.monitor.Work(5);
    d.monitor.SetMessage(QStringLiteral("Download Complete."));
    d.monitor.AppendMessage(QStringLiteral("Total Records: 3"));
    d.monitor.SetNotify(QStringLiteral("Error, please see log."));
    EXPECT_EQ(d.message.toolTip(), QStringLiteral("Download Complete.    Total Records: 3"));
    EXPECT_EQ(d.message.text(), QStringLiteral("Download Complete.    Total\u00A0Records:\u00A03"))
        << "a wrapping label breaks in the gaps between the parts, never inside a short one";
    const QString path = QStringLiteral("250 records,    /home/clerk/Documents/monthly/sales 2024-03.xlsx sheet: Orders");
    d.monitor.SetMessage(path);
    EXPECT_EQ(d.message.text(), QStringLiteral("250 records,    /home/clerk/Documents/monthly/sales 2024-03.xlsx sheet:\u00A0Orders"))
        << "a long part still breaks at its blanks, but not after a colon";
    EXPECT_EQ(d.notify.toolTip(), QStringLiteral("Error, please see log."));
    EXPECT_EQ(d.notify.palette().color(QPalette::WindowText), QColor(Qt::blue));
    d.monitor.Reset();
    EXPECT_EQ(d.bar.value(), 0);
    // A reset after work of unknown length leaves an empty bar, not a busy one.
    d.monitor.BeginWork(-1);
    d.monitor.Work(100);
    EXPECT_EQ(d.bar.maximum(), 0);
    d.monitor.Reset();
    EXPECT_GT(d.bar.maximum(), 0);
    EXPECT_EQ(d.bar.value(), 0);
    EXPECT_TRUE(d.message.text().isEmpty());
    EXPECT_TRUE(d.percent.text().isEmpty());
    EXPECT_TRUE(d.notify.text().isEmpty());
}

// A tick of the clock shows whatever the step, and a wait says what it waits for where the
// remaining time would be made up.
TEST(GUIProgressMonitor, ShowIgnoresTheStepAndANoteStandsForTheRemainingTime)
{
    Display d;
    d.monitor.SetStep(100);
    d.monitor.BeginWork(50);
    d.monitor.Show(20);
    EXPECT_EQ(d.bar.value(), 20);
    EXPECT_EQ(d.percent.text(), QStringLiteral("40 %"));
    EXPECT_EQ(d.message.toolTip(), QStringLiteral("20 records / 50 records    Elapsed: 00:00:12    Remaining: 00:00:18"));
    d.monitor.Show(20, QStringLiteral("Waiting for a lock held by another session (server process 4711)"));
    EXPECT_EQ(d.message.toolTip(), QStringLiteral("20 records / 50 records    Elapsed: 00:00:12    "
                                                  "Waiting for a lock held by another session (server process 4711)"));
}

// The memo shows a line as the logs do (control characters escaped, a URL's password hidden);
// a log file the disk cannot take (the device that is always full) is said there with the
// system's reason, the lines go on in the memo, and the run learns it from its status (it
// ends at its next rejected row).
TEST(ProgressConvertOutputer, TheMemoSaysALogThatFailsAndShowsLinesReadable)
{
    QPlainTextEdit memo;
    BoundOutputer bound(&memo, QStringLiteral("/dev/full"));
    TConvertStatus& status = bound.status;
    TProgressConvertOutputer& out = bound.out;
    status.Start();
    out.Output(QStringLiteral("Start Convert"));
    out.Output(QStringLiteral("From http://user:secret@h/b.xlsx: x\x1b[2J\x07"));
    EXPECT_EQ(status.LogFailure, QStringLiteral("Cannot write log file \"/dev/full\": No space left on device"));
    EXPECT_EQ(memo.toPlainText().split(u'\n'),
              QStringList({QStringLiteral("Start Convert"),
                           QStringLiteral("Cannot write log file \"/dev/full\": No space left on device; the log file ends here."),
                           QStringLiteral("From http://user:***@h/b.xlsx: x\\x1b[2J\\x07")}));
}

// The convert page's end of an item: the bar and percent count the rows the run is done with,
// stored or rejected, so a run that went through its rows ends full whatever it rejected; a
// stopped one shows where it stopped.
TEST(ProgressConvertOutputer, AFinishedRunEndsFullWhateverItRejected)
{
    const struct {
        int total, converted, errors;
        int value;
        const char* percent;
        const char* trap;
    } cases[] = {
        {200, 200, 0, 200, "100 %", "all stored"},
        {200, 197, 3, 200, "100 %", "3 rejected: not 99 %"},
        {200, 195, 5, 200, "100 %", "5 rejected"},
        {200, 100, 0, 100, "50 %", "stopped half way"},
        {200, 90, 10, 100, "50 %", "stopped half way, 10 of them rejected"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        BoundOutputer bound;
        const Display& d = bound.d;
        TConvertStatus& status = bound.status;
        status.TotalRows = c.total;
        status.Start();
        status.ConvertedRows = c.converted;
        status.ErrorCount = c.errors;
        status.Finish();
        EXPECT_EQ(d.bar.value(), c.value);
        EXPECT_EQ(d.percent.text(), QLatin1String(c.percent));
        EXPECT_TRUE(d.message.toolTip().startsWith(QString::number(c.converted) + QStringLiteral(" records,"))) << d.message.toolTip().toStdString();
    }
}

// Before the item starts (the run waits to read the table's columns) the line is the wait
// alone; it goes at the first tick without one, which the run's last tick is, also after a stop.
TEST(ProgressConvertOutputer, AWaitBeforeTheStartGoesWithTheWait)
{
    BoundOutputer bound;
    const Display& d = bound.d;
    TConvertStatus& status = bound.status;
    const QString lock = QStringLiteral("Waiting for a lock held by another session (server process 4711)");
    status.WaitText = lock;
    status.NotifyTick();
    EXPECT_EQ(d.message.toolTip(), lock);
    status.WaitText.clear();
    status.NotifyTick();
    EXPECT_EQ(d.message.toolTip(), QString()) << "the wait outlived it";
    EXPECT_EQ(asWritten(d.message), QString());
}

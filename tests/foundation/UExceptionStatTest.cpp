// The error statistics of window mode: the report opens only after an error was logged,
// once, and the appender is taken off "Global" before it is freed.
#include "foundation/UExceptionStat.h"
#include "foundation/ULog.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct ReporterGuard {
    QStringList shown;
    ReporterGuard()
    {
        TExceptionStat::SetReporter([this](const QString& m) { shown << m; });
    }
    ~ReporterGuard()
    {
        TExceptionStat::Done();
        TExceptionStat::SetReporter(nullptr);
    }
};

}  // namespace

TEST(ExceptionStat, ReportsOnlyAfterAnErrorOnceThenCleared)
{
    ReporterGuard r;
    // Outside window mode there is no appender: nothing is collected, nothing is shown.
    TLog::Global()->Error(QStringLiteral("an error on the command line"));
    EXPECT_FALSE(TExceptionStat::HasErrors());
    TExceptionStat::ReportErrors(QStringLiteral("Convert Has Exception."));
    EXPECT_TRUE(r.shown.isEmpty());

    TExceptionStat::Init();
    // Lines below error level are not errors.
    TLog::Global()->Warn(QStringLiteral("only a warning"));
    TLog::Global()->Info(QStringLiteral("only information"));
    TExceptionStat::ReportErrors(QStringLiteral("Convert Has Exception."));
    EXPECT_TRUE(r.shown.isEmpty());

    TLog::Global()->Error(QStringLiteral("Write Data Error, at: 3"));
    TLog::Global()->Log(llFatal, QStringLiteral("a fatal one"));
    EXPECT_TRUE(TExceptionStat::HasErrors());
    TExceptionStat::ReportErrors(QStringLiteral("Convert Has Exception."));
    TExceptionStat::ReportErrors(QStringLiteral("Convert Has Exception."));
    EXPECT_EQ(r.shown, QStringList{QStringLiteral("Convert Has Exception.")});  // once for two errors
    EXPECT_FALSE(TExceptionStat::HasErrors());

    // Clear forgets what was logged (the application does this after each handled exception).
    TLog::Global()->Error(QStringLiteral("handled elsewhere"));
    TExceptionStat::Clear();
    TExceptionStat::ReportErrors(QStringLiteral("Convert Has Exception."));
    EXPECT_EQ(r.shown.size(), 1);

    // The appender keeps the last 1,024 characters.
    TLog::Global()->Error(QString(5000, u'x'));
    EXPECT_LE(TExceptionStat::Appender()->GetText().size(), TExceptionStat::MaxSize);
}

TEST(ExceptionStat, DoneTakesTheAppenderOffGlobalBeforeFreeingIt)
{
    ReporterGuard r;
    const int before = TLog::Global()->AppenderCount();
    TExceptionStat::Init();
    TExceptionStat::Init();  // a second Init keeps the one appender
    EXPECT_EQ(TLog::Global()->AppenderCount(), before + 1);
    TExceptionStat::Done();
    EXPECT_EQ(TLog::Global()->AppenderCount(), before);
    EXPECT_EQ(TExceptionStat::Appender(), nullptr);
    // An error after window mode reaches no freed appender (AddressSanitizer would stop here)
    // and opens nothing.
    TLog::Global()->Error(QStringLiteral("after window mode"));
    TExceptionStat::ReportErrors(QStringLiteral("Convert Has Exception."));
    EXPECT_TRUE(r.shown.isEmpty());
}

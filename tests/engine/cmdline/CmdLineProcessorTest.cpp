#include "engine/cmdline/UCmdLineProcessor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Exceptions.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

class ProbeProcessor : public TCmdLineProcessor {
public:
    std::function<bool(ProbeProcessor&)> body;
protected:
    bool Process() override { return body ? body(*this) : true; }
};

}  // namespace

TEST(CmdLineProcessor, ParametersAreNameValuePairsFirstWinsCaseIgnored)
{
    ProbeProcessor p;
    p.SetArguments({QStringLiteral("Session= a b.xlf "), QStringLiteral("session=second.xlf"),
                    QStringLiteral("flag"), QStringLiteral("sql=x=y"), QStringLiteral("=lonely")});
    QString seenSession, seenSql;
    bool hasFlag = true;
    p.body = [&](ProbeProcessor& self) {
        seenSession = self.ParamValue(QStringLiteral("SESSION"));
        seenSql = self.ParamValue(QStringLiteral("sql"));
        hasFlag = self.HasParam(QStringLiteral("flag"));
        return true;
    };
    EXPECT_TRUE(p.Run());
    EXPECT_EQ(seenSession, QStringLiteral(" a b.xlf "));
    EXPECT_EQ(p.TrimmedParamValue(QStringLiteral("session")), QStringLiteral("a b.xlf"));
    EXPECT_EQ(seenSql, QStringLiteral("x=y"));  // split at the first "="
    EXPECT_FALSE(hasFlag);                      // no "=": kept, but matches no name
    EXPECT_EQ(p.Params().size(), 5);
    EXPECT_EQ(p.ExitCode(), 0);
}

TEST(CmdLineProcessor, ExceptionIsLoggedToTheLogFileAndFailsTheRun)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("run log.log"));
    ProbeProcessor p;
    p.SetArguments({QStringLiteral("logfile= ") + log + QStringLiteral(" ")});
    p.body = [](ProbeProcessor& self) -> bool {
        self.Logger()->Info(QStringLiteral("before"));
        throw Exception(QStringLiteral("boom happened"));
    };
    EXPECT_FALSE(p.Run());
    EXPECT_EQ(p.ExitCode(), 2);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("] [info]\tbefore\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("] [error]\tboom happened\r\n"))) << text.toStdString();
}

TEST(CmdLineProcessor, NoParametersDoNotRunAndOutcomeKeepsTheWorst)
{
    ProbeProcessor p;
    EXPECT_FALSE(p.Run());
    EXPECT_EQ(p.ExitCode(), 2);
    ProbeProcessor q;
    q.ReportOutcome(TCmdLineOutcome::Partly);
    q.ReportOutcome(TCmdLineOutcome::Success);
    EXPECT_EQ(q.ExitCode(), 1);
}

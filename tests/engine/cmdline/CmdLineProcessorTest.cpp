/*
 * Drives the command line frame through a small subclass: arguments go in, Run checks them and
 * calls Process, and the result is read from the exit code and the log file. Names are checked
 * before Process gets control, so a mistyped run does no work. Exit code 0 stands for success, 1
 * for a partly successful run and 2 for a failed one.
 */
#include "engine/cmdline/UCmdLineProcessor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/Exceptions.h"

#include <functional>

#include <gtest/gtest.h>

namespace {

// Lets each test supply the work as a function and opens the protected steps of the base class to
// it.
class ProbeProcessor : public TCmdLineProcessor {
public:
    std::function<bool(ProbeProcessor&)> body;
protected:
    // Without a body the run counts as successful.
    bool Process() override { return body ? body(*this) : true; }
    // A bar separates two names of one parameter, so postgres_server and server count as the same
    // setting.
    QStringList KnownParams() const override
    {
        return {QStringLiteral("session"), QStringLiteral("sql"), QStringLiteral("logfile"), QStringLiteral("postgres_server|server")};
    }
};

}  // namespace

TEST(CmdLineProcessor, ParametersAreNameValuePairsCaseIgnored)
{
    ProbeProcessor p;
    // Names match in any case, but a value keeps its blanks until the trimmed getter is used.
    p.SetArguments({QStringLiteral("Session= a b.xlf "), QStringLiteral("sql=x=y"), QStringLiteral("SERVER=h")});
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
    EXPECT_FALSE(hasFlag);
    EXPECT_EQ(p.Params().size(), 3);
    EXPECT_EQ(p.ExitCode(), 0);
}

TEST(CmdLineProcessor, UnknownOrRepeatedParametersEndTheRunBeforeItStarts)
{
    // The message lists the accepted names, with the second name of a setting in brackets.
    const QString known = QStringLiteral("; the parameters are session, sql, logfile, postgres_server (or server) (see --help).");
    struct Case {
        const char* trap;
        QStringList args;
        QString error;
    };
    const Case cases[] = {
        {"a typo would run without its log", {QStringLiteral("session=a.xlf"), QStringLiteral("logfle=x.log")},
         QStringLiteral("unknown parameter \"logfle\"") + known},
        {"a bare word", {QStringLiteral("session=a.xlf"), QStringLiteral("verbose")}, QStringLiteral("unknown parameter \"verbose\"") + known},
        {"an option of another program", {QStringLiteral("--bogus")}, QStringLiteral("unknown parameter \"--bogus\"") + known},
        {"no name", {QStringLiteral("=lonely")}, QStringLiteral("unknown parameter \"\"") + known},
        {"the second session would be ignored", {QStringLiteral("session=a.xlf"), QStringLiteral("SESSION=b.xlf")},
         QStringLiteral("parameter \"SESSION\" is given more than once.")},
        {"two names of one setting", {QStringLiteral("postgres_server=a"), QStringLiteral("server=b")},
         QStringLiteral("parameter \"server\" is given more than once.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("run.log"));
        ProbeProcessor p;
        // The log file comes last, after the faulty argument, and must still be found, because the
        // error is reported there.
        p.SetArguments(c.args + QStringList{QStringLiteral("logfile=") + log});
        bool ran = false;
        // The assignment both notes the call and returns true, so only the argument check can make
        // the run fail.
        p.body = [&](ProbeProcessor&) { return ran = true; };
        EXPECT_FALSE(p.Run());
        EXPECT_FALSE(ran);
        EXPECT_EQ(p.ExitCode(), 2);
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("[error]\t") + c.error));
    }
}

TEST(CmdLineProcessor, ExceptionIsLoggedToTheLogFileAndFailsTheRun)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("run log.log"));
    ProbeProcessor p;
    // The blanks around the path must be trimmed, or the log would not be found under its real
    // name below.
    p.SetArguments({QStringLiteral("logfile= ") + log + QStringLiteral(" ")});
    p.body = [](ProbeProcessor& self) -> bool {
        self.Logger()->Info(QStringLiteral("before"));
        // Run catches the exception and turns it into a log line and exit code 2; the line logged
        // before it is kept.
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
    // An empty command line is a failure too, even though this probe would succeed if it were run.
    ProbeProcessor p;
    EXPECT_FALSE(p.Run());
    EXPECT_EQ(p.ExitCode(), 2);
    ProbeProcessor q;
    // The success reported later must not lower the code from 1 back to 0.
    q.ReportOutcome(TCmdLineOutcome::Partly);
    q.ReportOutcome(TCmdLineOutcome::Success);
    EXPECT_EQ(q.ExitCode(), 1);
}

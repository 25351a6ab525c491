/*
 * Carries one command-line run from its arguments to an exit status. SetArguments comes before
 * Run, which has ReadParams attach the log appenders and check the names, and then calls the
 * descendant's Process while stop signals are being caught. Exceptions from Process are logged and
 * turned into an outcome that can only get worse; a stop signal is kept apart from it and takes
 * precedence in ExitCode. The appenders belong to this object but are registered with a named
 * logger, so their removal is part of its cleanup.
 */
#include "engine/cmdline/UCmdLineProcessor.h"

#include "foundation/ULogLine.h"
#include "foundation/UWriteTarget.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/StopSignals.h"

#include <QByteArray>
#include <QHash>
#include <QSet>

#include <cstdio>
#include <exception>

void TStdErrLogAppender::Append(const QString& text)
{
    WriteErrorLine(stderr, text);
}

TCmdLineProcessor::TCmdLineProcessor()
    : m_logger(TLog::GetLogger(QStringLiteral("cmdline")))
{
}

TCmdLineProcessor::~TCmdLineProcessor()
{
    // The logger was given plain pointers, so they are taken out before the members free the
    // appenders. Either one can be null when ReadParams did not run or returned early.
    if (m_fileAppender)
        m_logger->RemoveAppender(m_fileAppender.get());
    if (m_stderrAppender)
        m_logger->RemoveAppender(m_stderrAppender.get());
}

void TCmdLineProcessor::SplitParam(const QString& param, QString& name, QString& value)
{
    // Only the first "=" splits: "a=b=c" gives the name "a" and the value "b=c".
    const qsizetype eq = param.indexOf(u'=');
    if (eq < 0) {
        name.clear();
        value.clear();
        return;
    }
    name = param.left(eq);
    value = param.mid(eq + 1);
}

QString TCmdLineProcessor::LogFileReadText(const QString& logFile, const QString& read)
{
    return QStringLiteral("log file: %1 is %2, a file the run reads; choose another log file.").arg(logFile, read);
}

QString TCmdLineProcessor::ParamValue(const QString& name) const
{
    QString n, v;
    for (const QString& p : m_params) {
        SplitParam(p, n, v);
        if (!n.isEmpty() && n.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    }
    return QString();
}

// Tells a parameter with an empty value from an absent one; ParamValue returns empty text for
// both.
bool TCmdLineProcessor::HasParam(const QString& name) const
{
    QString n, v;
    for (const QString& p : m_params) {
        SplitParam(p, n, v);
        if (!n.isEmpty() && n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TCmdLineProcessor::ReportOutcome(TCmdLineOutcome outcome)
{
    // The enum values rise with severity, so Partly (1) reported after Failed (2) changes nothing.
    if (int(outcome) > int(m_outcome))
        m_outcome = outcome;
}

bool TCmdLineProcessor::ReadParams()
{
    // Nothing is logged in this case, as no appender is attached yet; Run still counts it as
    // failed.
    if (m_arguments.isEmpty())
        return false;
    m_params = m_arguments;
    m_logFileName = TrimmedParamValue(QStringLiteral("logfile"));
    // Attached before the checks of the log file name, so that their refusals are seen although no
    // log file is in use yet.
    m_stderrAppender = std::make_unique<TStdErrLogAppender>();
    m_stderrAppender->SetErrorLevel();
    m_logger->AddAppender(m_stderrAppender.get());
    if (const QString read = ReadFileAt(m_logFileName); !read.isEmpty()) {
        m_logger->Error(LogFileReadText(m_logFileName, read));
        return false;
    }
    // Log lines are appended to a file of this name alone: a symbolic link there would have
    // them written into another file, which nobody here can be asked about.
    if (const NameAt at = nameAt(m_logFileName); at.kind == NameAt::Kind::SymLink) {
        m_logger->Error(TWriteTarget::LinkRefusal(QStringLiteral("log file"), m_logFileName, at.linkTarget));
        return false;
    }
    m_fileAppender = std::make_unique<TFileLogAppender>(m_logFileName);
    m_fileAppender->SetInfoLevel();
    m_logger->AddAppender(m_fileAppender.get());
    // Checked once the file appender is attached, so the refusal goes to the log file as well as
    // to stderr.
    const QString problem = ParamsProblem();
    if (!problem.isEmpty()) {
        m_logger->Error(problem);
        return false;
    }
    return true;
}

QString TCmdLineProcessor::ParamsProblem() const
{
    // Names of one setting share an index: with "postgres_server|server" both map to the same
    // number, and giving one of each is refused as a repeat. The message lists them as
    // "postgres_server (or server)".
    QHash<QString, int> settingOf;  // name -> index of its setting
    QStringList listed;
    const QStringList known = KnownParams();
    for (int i = 0; i < known.size(); ++i) {
        const QStringList names = known[i].split(u'|');
        for (const QString& name : names)
            settingOf.insert(name, i);
        listed << (names.size() > 1 ? names[0] + QStringLiteral(" (or ") + names.mid(1).join(QStringLiteral(", ")) + u')' : names[0]);
    }
    QSet<int> given;
    QString name, value;
    for (const QString& p : m_params) {
        SplitParam(p, name, value);
        // SplitParam leaves the name empty here; the whole text is looked up instead and can be
        // quoted in the message.
        if (!p.contains(u'='))
            name = p;
        const auto it = settingOf.constFind(name.toLower());
        if (it == settingOf.constEnd())
            return QStringLiteral("unknown parameter \"") + name + QStringLiteral("\"; the parameters are ") +
                   listed.join(QStringLiteral(", ")) + QStringLiteral(" (see --help).");
        if (given.contains(*it))
            return QStringLiteral("parameter \"") + name + QStringLiteral("\" is given more than once.");
        given.insert(*it);
    }
    return QString();
}

int TCmdLineProcessor::StopSignal()
{
    return TStopSignals::Received();
}

int TCmdLineProcessor::ExitCode() const
{
    // A stop wins over any outcome: SIGINT (2) gives 130 even when Failed was reported.
    return m_signal != 0 ? TStopSignals::ExitStatus(m_signal) : int(m_outcome);
}

bool TCmdLineProcessor::Run()
{
    if (!CanRun())
        return false;
    if (!ReadParams()) {
        ReportOutcome(TCmdLineOutcome::Failed);
        return false;
    }
    bool ok = false;
    {
        TStopSignals stopSignals;
        try {
            ok = Process();
            // No line is logged for a plain false, so Process has to log the reason itself.
            if (!ok)
                ReportOutcome(TCmdLineOutcome::Failed);
        } catch (const EAbort& e) {
            // A stop (a signal during a download) is no error: it says what it kept, and the
            // interrupted line follows.
            LogLastWord(TStopSignals::Received() != 0 ? llInfo : llError, e.lines());
            ReportOutcome(TCmdLineOutcome::Failed);
        } catch (const std::exception& e) {
            LogLastWord(llError, MessageLinesOf(e));
            ReportOutcome(TCmdLineOutcome::Failed);
        } catch (...) {
            LogLastWord(llError, {QStringLiteral("Unknown exception")});
            ReportOutcome(TCmdLineOutcome::Failed);
        }
        // Copied while stopSignals still exists, for the line below and for ExitCode, which is
        // asked later.
        m_signal = TStopSignals::Received();
    }
    if (m_signal != 0 && !m_interruptReported)
        LogLastWord(llError, {QStringLiteral("Interrupted by signal ") + TStopSignals::Name(m_signal) + QStringLiteral(": nothing more was run.")});
    // The signal does not change this result: Run can return true while ExitCode gives 130.
    return ok;
}

void TCmdLineProcessor::LogLastWord(TLogLevel level, const QStringList& lines)
{
    // Run calls this from its exception handlers, where a second exception from the logger would
    // leave Run and skip the steps after them.
    try {
        m_logger->LogLines(level, lines);
    } catch (const std::exception& e) {
        // The log file takes no more lines (a full disk): stderr has the error line already.
        ReportOutcome(TCmdLineOutcome::Failed);
        // Written past the logger, which has just failed, but in the format of its lines.
        WriteErrorLine(stderr, TLogger::FormatLogMessage(llError, MessageOf(e)));
    }
}

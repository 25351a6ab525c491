#pragma once
// The command line of the program: every parameter is one "name=value" pair (the name is the
// text before the first "=", looked up without regard to case, the first pair of a name wins).
// Run reads the parameters, opens the log file named by "logfile" for the logger "cmdline" and
// runs the descendant's Process; an exception there is logged and ends the run. A parameter
// the program does not know, or one given twice, ends the run before anything else is done:
// a typo such as "logfle=" must not quietly run without its log.
//
// Besides the log file, error-level lines of "cmdline" go to stderr, so a run without a log
// file is never silent. The outcome of the run becomes the process's exit status:
// 0 every item succeeded, 1 the run completed with rejected rows or partly done items,
// 2 the run failed (logon, missing or invalid files, a failed item, bad parameters),
// 130 / 143 the run stopped for SIGINT / SIGTERM: while Process runs, those signals only ask
// it to stop (the current group of rows ends in order, the log says so); a second one ends
// the process at once.
#include "foundation/ULog.h"
#include "platform/Object.h"

#include <QString>
#include <QStringList>

#include <memory>

class TSessionObjectFactory;

enum class TCmdLineOutcome { Success = 0, Partly = 1, Failed = 2 };

// Writes every message it gets to the process's standard error, one line each.
class TStdErrLogAppender : public TLogAppender {
    MORVANE_OBJECT(TStdErrLogAppender)
public:
    TStdErrLogAppender() = default;
    void Append(const QString& text) override;
};

class TCmdLineProcessor : public TObject {
    MORVANE_OBJECT(TCmdLineProcessor)
public:
    TCmdLineProcessor();
    ~TCmdLineProcessor() override;

    // The parameters as given to the process, without the program name.
    void SetArguments(const QStringList& arguments) { m_arguments = arguments; }
    void SetSessionFactory(TSessionObjectFactory* factory) { m_sessionFactory = factory; }

    // True when the action ran.
    bool Run();

    // The value of the first parameter of that name (case ignored), untrimmed; empty when absent.
    QString ParamValue(const QString& name) const;
    QString TrimmedParamValue(const QString& name) const { return ParamValue(name).trimmed(); }
    bool HasParam(const QString& name) const;
    const QStringList& Params() const { return m_params; }
    const QString& LogFileName() const { return m_logFileName; }
    TLogger* Logger() const { return m_logger; }

    // The worst outcome reported so far; the exit status of the process.
    TCmdLineOutcome Outcome() const { return m_outcome; }
    void ReportOutcome(TCmdLineOutcome outcome);
    // 128 + the stop signal when one came during the run, else the outcome.
    int ExitCode() const;
    // The stop signal received during the run (0: none); the run polls it.
    static int StopSignal();
    // The signal's stop was written to the run log already (else Run writes a line).
    void ReportInterrupted() { m_interruptReported = true; }

    // Splits one parameter at its first "="; a parameter without "=" has an empty name.
    static void SplitParam(const QString& param, QString& name, QString& value);
    // The refusal of a log file that is a file the run reads (`read`: "the session file a.xlf"):
    // "log file: <f> is <read>, a file the run reads; choose another log file."
    static QString LogFileReadText(const QString& logFile, const QString& read);

protected:
    virtual bool Process() { return false; }
    bool CanRun() const { return true; }
    bool ReadParams();
    // What the file of that path is among the files the run reads ("the session file a.xlf"),
    // which the log file must not be: appended log lines would damage it. Empty: none.
    virtual QString ReadFileAt(const QString& path) const { return {}; }
    // Every parameter name the run knows, in lower case; names of one setting joined by "|"
    // ("postgres_server|server").
    virtual QStringList KnownParams() const { return {QStringLiteral("logfile")}; }
    // Empty when every parameter is known and given once, else the error text naming it and
    // listing the known ones.
    QString ParamsProblem() const;
    // The run's last message into the log, a line each of its lines (and an error's onto
    // stderr); a log that cannot take it (a full disk) is said on stderr, and the run has
    // failed.
    void LogLastWord(TLogLevel level, const QStringList& lines);

    TSessionObjectFactory* m_sessionFactory = nullptr;

private:
    QStringList m_arguments;
    QStringList m_params;
    QString m_logFileName;
    TLogger* m_logger = nullptr;
    std::unique_ptr<TFileLogAppender> m_fileAppender;
    std::unique_ptr<TStdErrLogAppender> m_stderrAppender;
    TCmdLineOutcome m_outcome = TCmdLineOutcome::Success;
    int m_signal = 0;
    bool m_interruptReported = false;
};

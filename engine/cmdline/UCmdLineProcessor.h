#pragma once
// The command line of the program: every parameter is one "name=value" pair (the name is the
// text before the first "=", looked up without regard to case, the first pair of a name wins).
// Run reads the parameters, opens the log file named by "logfile" for the logger "cmdline" and
// runs the descendant's Process; an exception there is logged and ends the run.
//
// Besides the log file, error-level lines of "cmdline" go to stderr, so a run without a log
// file is never silent. The outcome of the run becomes the process's exit status:
// 0 every item succeeded, 1 the run completed with rejected rows or partly done items,
// 2 the run failed (logon, missing or invalid files, a failed item, bad parameters).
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
    int ExitCode() const { return int(m_outcome); }

    // Splits one parameter at its first "="; a parameter without "=" has an empty name.
    static void SplitParam(const QString& param, QString& name, QString& value);
    // Both name one file (false when either is empty).
    static bool SameFile(const QString& a, const QString& b);

protected:
    virtual bool Process() { return false; }
    bool CanRun() const { return true; }
    bool ReadParams();
    // Files the run reads that the log file must not be: appended log lines would damage them.
    virtual QStringList ProtectedFiles() const { return {}; }

    TSessionObjectFactory* m_sessionFactory = nullptr;

private:
    QStringList m_arguments;
    QStringList m_params;
    QString m_logFileName;
    TLogger* m_logger = nullptr;
    std::unique_ptr<TFileLogAppender> m_fileAppender;
    std::unique_ptr<TStdErrLogAppender> m_stderrAppender;
    TCmdLineOutcome m_outcome = TCmdLineOutcome::Success;
};

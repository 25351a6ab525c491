#pragma once
// The application object: one per process, reached through Instance(). It decides between
// the command line (any parameter) and the window, keeps the window mode's error logs, and
// gives the system information that travels with an error report.
//
// Window mode (Run without parameters), in this order: StartUpdateCheck, the GUI flag,
// InitLogs ("exception.log" at error level on Global, and TExceptionStat's appender), RunGUI,
// DoneLogs (both appenders taken off Global, then freed; also when RunGUI raises).
// The windows install two hooks here: the error report (SetExceptionReporter) and the start
// of the update check (SetUpdateCheckStarter); the engine itself shows nothing.
#include "foundation/ULog.h"
#include "platform/Object.h"

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <memory>

class TApp : public TObject {
    MORVANE_OBJECT(TApp)
public:
    ~TApp() override;

    // The single instance; raises "TApp not create." when there is none.
    static TApp* Instance();
    static bool Exists() { return s_instance != nullptr; }

    // The parameters of the process without the program name; set before Run.
    void SetArguments(const QStringList& arguments) { m_arguments = arguments; }
    const QStringList& Arguments() const { return m_arguments; }

    virtual bool IsCommandLine() const { return !m_arguments.isEmpty(); }
    virtual void Run();
    virtual bool RunCommandLine() { return false; }
    virtual void RunGUI() = 0;
    // The operating system, "System Language: ..." and "System Decimal Separator: ...", CR LF
    // between them (DefaultSystemInfo); descendants add what they know.
    virtual QString GetSystemInfo() const;
    // The base system information, where no application object exists (tests, the gallery).
    static QString DefaultSystemInfo();

    const QString& AppName() const { return m_appName; }
    bool IsGUI() const { return m_gui; }
    // The process's exit status after Run (0 success, 1 partly, 2 failed).
    int ExitCode() const { return m_exitCode; }

    // The unhandled-exception handler: the message at error level on Global; on the command
    // line also on stderr; in window mode the error report with the message, then
    // TExceptionStat::Clear. An EAbort is silent.
    void HandleException(const std::exception& e);

    // The error report of window mode (the windows' ShowExceptionReport); also shown when the
    // application object cannot be created in window mode.
    using TExceptionReporter = std::function<void(const QString& message)>;
    static void SetExceptionReporter(TExceptionReporter reporter);
    static const TExceptionReporter& ExceptionReporter();
    // Started first in window mode; nothing until the windows install it.
    static void SetUpdateCheckStarter(std::function<void()> starter);

    // The executable's file name without folder and without its first ".exe" (with case).
    static QString AppNameOf(const QString& executablePath);

protected:
    explicit TApp(const QString& executablePath);
    void StartUpdateCheck();
    void InitLogs();
    void DoneLogs();
    void SetExitCode(int code) { m_exitCode = code; }

    static TApp* s_instance;

private:
    QString m_appName;
    QStringList m_arguments;
    bool m_gui = false;
    int m_exitCode = 0;
    std::unique_ptr<TFileLogAppender> m_fileAppender;
};

// True when the application object exists and runs its window.
bool IsGUIMode();

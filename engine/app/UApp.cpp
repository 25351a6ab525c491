/*
 * Runs the process either as a command line or as a window, and routes errors to the log, stderr
 * or the installed report. Run picks the mode once, and the m_gui flag it sets steers
 * HandleException and DoneLogs afterwards. The hooks are process-wide and need no application
 * object.
 */
#include "engine/app/UApp.h"

#include "foundation/UExceptionStat.h"
#include "foundation/ULogLine.h"
#include "foundation/USystemUtil.h"
#include "platform/Exceptions.h"

#include <QFileInfo>

#include <cstdio>

TApp* TApp::s_instance = nullptr;

namespace {

// A local static is built on first use, so a hook can be installed at any time, even during static
// initialization.
TApp::TExceptionReporter& exceptionReporter()
{
    static TApp::TExceptionReporter r;
    return r;
}

std::function<void()>& updateCheckStarter()
{
    static std::function<void()> s;
    return s;
}

}  // namespace

TApp::TApp(const QString& executablePath)
    : m_appName(AppNameOf(executablePath))
{
}

TApp::~TApp()
{
    DoneLogs();
    // Only the registered object clears the pointer; a second one that was refused in its
    // constructor must leave the first reachable.
    if (s_instance == this)
        s_instance = nullptr;
}

TApp* TApp::Instance()
{
    if (!s_instance)
        throw Exception(QStringLiteral("TApp not create."));
    return s_instance;
}

// Both kinds of slash count, whichever comes last: "C:\Tools\Conv.exe" gives "Conv". The search is
// case-sensitive, so "Conv.EXE" keeps its ending.
QString TApp::AppNameOf(const QString& executablePath)
{
    QString name = executablePath;
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    const qsizetype exe = name.indexOf(QLatin1String(".exe"));
    if (exe >= 0)
        name.remove(exe, 4);
    return name;
}

void TApp::Run()
{
    TLog::Global()->Debug(QStringLiteral("Start ") + m_appName);
    if (IsCommandLine()) {
        try {
            // The returned bool is not used; the exit status comes from SetExitCode, or is 2 when
            // an exception arrives here.
            RunCommandLine();
        } catch (const std::exception& e) {
            // Not silent: a scheduler sees the failure on stderr and in the exit status.
            TLog::Global()->LogLines(llDebug, MessageLinesOf(e));
            TLog::GetLogger(QStringLiteral("cmdline"))->LogLines(llError, MessageLinesOf(e));
            WriteErrorLine(stderr, QString::fromUtf8(e.what()));
            m_exitCode = 2;
        }
        return;
    }
    StartUpdateCheck();
    // Set before RunGUI, since errors raised in the window are reported according to this flag.
    m_gui = true;
    InitLogs();
    try {
        RunGUI();
    } catch (...) {
        DoneLogs();
        throw;
    }
    DoneLogs();
}

void TApp::StartUpdateCheck()
{
    if (updateCheckStarter())
        updateCheckStarter()();
}

void TApp::SetUpdateCheckStarter(std::function<void()> starter)
{
    updateCheckStarter() = std::move(starter);
}

void TApp::SetExceptionReporter(TExceptionReporter reporter)
{
    exceptionReporter() = std::move(reporter);
}

const TApp::TExceptionReporter& TApp::ExceptionReporter()
{
    return exceptionReporter();
}

QString TApp::GetSystemInfo() const
{
    return DefaultSystemInfo();
}

QString TApp::DefaultSystemInfo()
{
    return GetOSVersionText() + QStringLiteral("\r\nSystem Language: ") + GetSystemLanguageName() +
           QStringLiteral("\r\nSystem Decimal Separator: ") + GetSystemDecimalSeparator();
}

void TApp::InitLogs()
{
    m_fileAppender = std::make_unique<TFileLogAppender>(GetExceptionLogFileName(m_appName));
    m_fileAppender->SetErrorLevel();
    TLog::Global()->AddAppender(m_fileAppender.get());
    TExceptionStat::Init();
}

void TApp::DoneLogs()
{
    if (m_fileAppender) {
        // Global was given a plain pointer, so the appender must be taken off before it is freed.
        TLog::Global()->RemoveAppender(m_fileAppender.get());
        m_fileAppender.reset();
    }
    if (m_gui)
        TExceptionStat::Done();
}

void TApp::HandleException(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    const QString message = MessageOf(e);
    TLog::Global()->LogLines(llError, MessageLinesOf(e));
    if (!m_gui) {
        WriteErrorLine(stderr, QString::fromUtf8(e.what()));
        return;
    }
    if (exceptionReporter())
        exceptionReporter()(message);
    TExceptionStat::Clear();
}

bool IsGUIMode()
{
    // Exists is asked first because Instance raises when there is no object.
    return TApp::Exists() && TApp::Instance()->IsGUI();
}

#include "engine/app/UMorvane.h"

#include "dataaccess/db/UDBSettingsFile.h"
#include "dataaccess/postgres/UPostgresConvertClassInit.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "engine/app/UEngineClassInit.h"
#include "engine/app/UWindowModuleEntry.h"
#include "foundation/ULog.h"
#include "foundation/ULogLine.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/ModuleLoader.h"
#include "platform/Version.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstring>
#include <memory>

#include <malloc.h>

TMorvane* TMorvane::Instance(const QString& executablePath)
{
    if (s_instance)
        return static_cast<TMorvane*>(s_instance);
    auto* app = new TMorvane(executablePath);
    try {
        app->Create();
    } catch (...) {
        delete app;
        throw;
    }
    return app;
}

void InitializeUnits()
{
    TLog::Global();
    LoadDBSettings();
    RegisterPostgresDBClasses();
    RegisterPostgresConvertClasses();
    RegisterEngineClasses();
}

namespace {

const char* const UsageText =
    "Usage: morvane [name=value ...]\n"
    "Without parameters the main window opens. With parameters the program runs without a window:\n"
    "  session=<file.xlf|file.xln>  run a saved session\n"
    "  workspace=<file>             run every session file listed in it (one path a line;\n"
    "                               blank and # lines skipped; logon as for session=)\n"
    "  logfile=<file>               append the run's log lines to this file\n"
    "  dest_sql=<file>              run a SQL script on the destination database\n"
    "  sql=<file>                   the same (the source database when there is one)\n"
    "  source_sql=<file>            run a SQL script on the source database\n"
    "  task=<name>                  the scheduled task that started the run (written to the log)\n"
    "  postgres_server= postgres_port= postgres_database= postgres_username=\n"
    "  postgres_password= postgres_unicode=   log on with these values (also without the\n"
    "                               postgres_ prefix) instead of the session's TargetDB section\n"
    "Other parameters, and a parameter given twice, are refused.\n"
    "Exit status: 0 every item succeeded, 1 rows were rejected or an item was partly done,\n"
    "2 the run failed (a replace rolled back too), 130/143 SIGINT/SIGTERM stopped it after its\n"
    "current group of rows (a replace: rolled back, the table as it was).\n";

TWindowModeStarter& windowModeStarter()
{
    static TWindowModeStarter starter;
    return starter;
}

struct TWindowModule {
    QString fileName;
    const char* entryName = nullptr;
};

TWindowModule& windowModule()
{
    static TWindowModule module;
    return module;
}

// Loads the windows' library from the program's folder and runs its entry, which installs the
// starter. False, after saying why on stderr, when that fails.
bool LoadWindowModule()
{
    const QString path = pathBesideProgram(windowModule().fileName);
    QString error;
    auto entry = reinterpret_cast<TWindowModuleEntry>(loadModuleSymbol(path, windowModule().entryName, &error));
    if (entry)
        entry();
    if (windowModeStarter())
        return true;
    if (error.isEmpty())
        error = path + QStringLiteral(": its entry installed no window mode");
    std::fprintf(stderr,
                 "morvane: the windows cannot be loaded from %s\n%s\nInstall %s beside the program, or run a "
                 "session without a window: morvane session=<file.xlf> logfile=<file.log>\n",
                 qPrintable(path), qPrintable(error), qPrintable(windowModule().fileName));
    return false;
}

QString ParamOf(int argc, char** argv, const char* name)
{
    const size_t n = std::strlen(name);
    for (int i = 1; i < argc; ++i)
        if (strncasecmp(argv[i], name, n) == 0 && argv[i][n] == '=')
            return QString::fromLocal8Bit(argv[i] + n + 1).trimmed();
    return QString();
}

}  // namespace

void SetWindowModeStarter(TWindowModeStarter starter)
{
    windowModeStarter() = std::move(starter);
}

void SetWindowModule(const QString& fileName, const char* entryName)
{
    windowModule() = {fileName, entryName};
}

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int ProgramMain(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(UsageText, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("%s %s\n", MORVANE_PRODUCT_NAME, MORVANE_VERSION_TEXT);
        return 0;
    }
    // A file size limit (ulimit -f, a unit's LimitFSIZE=) makes a write fail with "File too
    // large", as a full disk does, so that the run ends in order and says so, instead of being
    // killed by SIGXFSZ in the middle of a line, a row or a transaction.
    failWritesPastFileSizeLimit();
    // The mode is decided from the raw arguments, before any Qt application object: the
    // command line must run without a display.
    const bool commandLine = argc > 1;
    if (commandLine) {
        // A run allocates and frees buffers of rows, texts and workbook parts all the time:
        // freed memory is kept for reuse instead of being handed back to the system and
        // faulted in again a moment later.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 128 << 20);
        mallopt(M_TOP_PAD, 16 << 20);
    }
    const bool window = !commandLine && (windowModeStarter() || !windowModule().fileName.isEmpty());
    if (window && !HasDisplay()) {
        // Qt would abort without a display: say what is missing and what runs without one.
        std::fprintf(stderr,
                     "morvane: no display for the main window (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM are "
                     "unset).\nStart it in a desktop session, or run a session without a window: "
                     "morvane session=<file.xlf> logfile=<file.log>\n");
        return 2;
    }
    if (window && !windowModeStarter() && !LoadWindowModule())
        return 2;
    std::unique_ptr<QCoreApplication> core;
    if (commandLine)
        core = std::make_unique<QCoreApplication>(argc, argv);

    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    TMorvane* app = nullptr;
    try {
        InitializeUnits();
        if (window)
            core = windowModeStarter()(argc, argv);
        app = TMorvane::Instance(QString::fromLocal8Bit(argv[0]));
    } catch (const EAbort&) {
        return 2;
    } catch (const std::exception& e) {
        // The command line never shows a window: the message goes to stderr and to the log
        // file when one is named. Window mode shows the error report as well.
        WriteErrorLine(stderr, QString::fromUtf8(e.what()));
        if (window && QCoreApplication::instance() && TApp::ExceptionReporter())
            TApp::ExceptionReporter()(QString::fromUtf8(e.what()));
        TLog::Global()->Error(QString::fromUtf8(e.what()));
        if (commandLine) {
            try {
                WriteLogLine(ParamOf(argc, argv, "logfile"), TLogger::FormatLogMessage(llError, QString::fromUtf8(e.what())));
            } catch (const std::exception& logFailure) {
                WriteErrorLine(stderr, QString::fromUtf8(logFailure.what()));
            }
        }
        return 2;
    }
    app->SetArguments(arguments);
    app->Run();
    const int exitCode = app->ExitCode();
    delete app;
    return exitCode;
}

/*
 * Turns the command line into one run: it checks the files named, logs on, and then runs a
 * workspace, a session or a SQL script. Process fixes the order and stores the file names in
 * members, which the check, the logon and the run then read. Problems found by the check, the
 * logon or a script are logged and reported as a Failed outcome instead of being raised.
 * Exceptions from a session's execution, or from loading the workspace text, do leave Process.
 * During a workspace run the session member is overwritten with each listed file in turn.
 */
#include "engine/cmdline/UDBConvertCmdLineProcessor.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UUniSqlExecutor.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/logon/UDBLogonOption.h"
#include "engine/cmdline/UConvertSessionCmdHandler.h"
#include "engine/excelsource/UNativeExcelObject.h"
#include "engine/options/URunSwitches.h"
#include "engine/session/USessionFileReads.h"
#include "engine/session/USessionObjectFactory.h"
#include "foundation/UFileUtil.h"
#include "foundation/UMyIniFile.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/StopSignals.h"
#include "platform/UniConnection.h"
#include "platform/UniStop.h"

#include <QFileInfo>

#include <chrono>
#include <exception>
#include <thread>

namespace {

// Lines ending at CR LF, LF or CR, taken as they are; a final line break adds no line.
QStringList SplitTextLines(const QString& text)
{
    // For "a\r\nb\n" the CR at 1 closes "a" and the LF at 2 is skipped, so start is 3; the LF at 4
    // closes "b" and start becomes 5, the size, so nothing is added after the loop. Two breaks in
    // a row give an empty line, and empty text gives no lines.
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines << text.mid(start, i - start);
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

// A session file that the run may read whole: a regular file within the size limit.
bool Readable(const QString& file)
{
    // An empty name counts as not readable, so a workspace parameter that was not given is passed
    // over without a message.
    return !file.isEmpty() && inputFileProblem(file, TSessionObjectFactory::MaxInputFileBytes).isEmpty();
}

}  // namespace

QStringList TDBConvertCmdLineProcessor::WorkspaceSessionFiles(const QString& text)
{
    // The "#" test follows the trimming, so an indented "#" line is skipped too, while a "#"
    // further along stays part of the file name. Names are kept as written and duplicates are
    // kept, so a file listed twice runs twice.
    QStringList files;
    for (const QString& line : SplitTextLines(text)) {
        const QString file = line.trimmed();
        if (!file.isEmpty() && !file.startsWith(u'#'))
            files << file;
    }
    return files;
}

bool TDBConvertCmdLineProcessor::HasDBParams() const
{
    // Only the name is looked at, so a parameter with an empty value counts too. One match is
    // enough to make Logon use the parameters for both databases and leave the session's sections
    // unread.
    QString name, value;
    for (const QString& p : Params()) {
        SplitParam(p, name, value);
        const QString lower = name.toLower();
        if (lower.contains(QLatin1String("database")) || lower.contains(QLatin1String("server")))
            return true;
    }
    return false;
}

bool TDBConvertCmdLineProcessor::SessionHasSection(const QString& section) const
{
    // Only the section's presence is tested, not its keys. Logon calls this before RunWorkspace
    // replaces m_sessionFile, so it looks at the session named on the command line.
    if (m_sessionFile.isEmpty())
        return false;
    TMyIniFile ini(m_sessionFile);
    const QStringList sections = ini.ReadSections();
    for (const QString& s : sections)
        if (s.compare(section, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString TDBConvertCmdLineProcessor::ReadFileAt(const QString& path) const
{
    // Answers with a description of what the run reads at this path, or with empty text when
    // nothing matches. The values come from the parameters, not from the members Process fills, so
    // the answer does not depend on Process having started.
    if (path.isEmpty())
        return QString();
    const struct {
        const char* param;
        const char* what;
    } named[] = {{"session", "the session file"}, {"workspace", "the workspace file"}, {"source_sql", "the script"},
                 {"dest_sql", "the script"}, {"sql", "the script"}};
    // The table order decides the wording: a path given both as session= and as sql= is described
    // as the session file.
    for (const auto& n : named) {
        const QString file = TrimmedParamValue(QLatin1String(n.param));
        if (IsSameFile(path, file))
            return QLatin1String(n.what) + u' ' + file;
    }
    // The session named on the command line is looked into even beside a workspace, where it only
    // serves the logon. A workspace that cannot be read just adds no sessions here;
    // CheckInputFiles makes the same file test and reports the problem.
    QStringList sessions{TrimmedParamValue(QStringLiteral("session"))};
    const QString workspace = TrimmedParamValue(QStringLiteral("workspace"));
    if (Readable(workspace)) {
        try {
            sessions << WorkspaceSessionFiles(LoadTextFile(workspace));
        } catch (const std::exception&) {
        }
    }
    // The keys are read as they stand: the sessions are loaded only once the log is open.
    for (const QString& session : sessions) {
        const QString read = SessionFileReadAt(session, path);
        if (!read.isEmpty())
            return read;
    }
    return QString();
}

QStringList TDBConvertCmdLineProcessor::KnownParams() const
{
    // These are the parameters this class reads itself. The logon options of each database add
    // theirs; both sides can be the same factory or share names, hence the test for duplicates.
    QStringList names{QStringLiteral("session"), QStringLiteral("workspace"), QStringLiteral("logfile"),
                      QStringLiteral("source_sql"), QStringLiteral("dest_sql"), QStringLiteral("sql"),
                      QStringLiteral("task")};
    for (TDBObjectFactory* factory : {m_sourceDB, m_destDB})
        if (factory && factory->GetDBLogon() && factory->GetDBLogon()->GetLogonOption())
            for (const QString& name : factory->GetDBLogon()->GetLogonOption()->ParamNames())
                if (!names.contains(name))
                    names << name;
    return names;
}

bool TDBConvertCmdLineProcessor::CheckInputFiles()
{
    try {
        // A parameter given without a value must be refused here: its member is empty, as if it
        // had not been given, so "session=" beside "sql=" would otherwise run the script.
        for (const char* name : {"session", "workspace"})
            if (HasParam(QLatin1String(name)) && TrimmedParamValue(QLatin1String(name)).isEmpty())
                throw Exception(QStringLiteral("parameter \"%1\" names no file.").arg(QLatin1String(name)));
        // The sessions a workspace lists are not checked at this point. RunSession checks each one
        // when its turn comes, so an unusable one fails alone and the rest still run.
        if (!m_workspaceFile.isEmpty()) {
            const QString problem = inputFileProblem(m_workspaceFile, TSessionObjectFactory::MaxInputFileBytes);
            if (!problem.isEmpty())
                throw Exception(QStringLiteral("workspace file: ") + m_workspaceFile + u' ' + problem + u'.');
            // The session file then only serves the logon.
            if (!m_sessionFile.isEmpty()) {
                // Only the file itself is tested, not whether it is a session that could be
                // converted, because the workspace decides what runs.
                const QString session = inputFileProblem(m_sessionFile, TSessionObjectFactory::MaxInputFileBytes);
                if (!session.isEmpty())
                    throw Exception(QStringLiteral("session file: ") + m_sessionFile + u' ' + session + u'.');
            }
        } else if (!m_sessionFile.isEmpty()) {
            CheckSession();
        }
    } catch (const std::exception& e) {
        // The failure is logged and reported in full here, so Process answers false from this
        // method by returning true; it returns false itself only for a failed logon.
        Logger()->LogLines(llError, MessageLinesOf(e));
        ReportOutcome(TCmdLineOutcome::Failed);
        return false;
    }
    return true;
}

void TDBConvertCmdLineProcessor::CheckSession() const
{
    if (!m_sessionFactory)
        throw Exception(QStringLiteral("invalid session file: ") + m_sessionFile);
    // CheckSessionFile raises with its own reason, while IsSessionFile only answers yes or no, so
    // a refusal by the second gets the general message.
    m_sessionFactory->CheckSessionFile(m_sessionFile);
    if (!m_sessionFactory->IsSessionFile(m_sessionFile))
        throw Exception(QStringLiteral("invalid session file: ") + m_sessionFile);
}

bool TDBConvertCmdLineProcessor::Process()
{
    m_sessionFile = TrimmedParamValue(QStringLiteral("session"));
    m_workspaceFile = TrimmedParamValue(QStringLiteral("workspace"));
    // A scheduled task that runs this program names itself (the new-task wizard adds it).
    const QString task = TrimmedParamValue(QStringLiteral("task"));
    if (!task.isEmpty())
        Logger()->Info(QStringLiteral("Started by the scheduled task \"%1\".").arg(task));
    // The files are checked before the logon: a missing or damaged file is no logon failure.
    if (!CheckInputFiles())
        return true;
    PrefetchSourceWorkbook();
    if (!Logon())
        return false;
    // After a stop signal, the statement a wait for the server is for (a lock held elsewhere,
    // a script's) is cancelled, and the run ends as after any failed statement; a session's run
    // stops its own way (its executor). A second signal ends the process, once what the server
    // runs for these sessions is cancelled: it would go on with the rows already sent.
    auto stop = std::make_shared<TUniStop>();
    // The scope is opened after the logon and lasts until Process returns, so it covers whichever
    // action runs but not the logon itself.
    TUniStop::TScope stopScope(stop, [stop] {
        if (TStopSignals::Received() != 0)
            stop->Request();
    });
    // Ties the breaker to this call: the destructor removes it on every way out, exceptions
    // included, so no later signal can call a function that still holds these factory pointers.
    struct Breaker {
        explicit Breaker(std::function<void()> cancel) { TStopSignals::SetBreaker(std::move(cancel)); }
        ~Breaker() { TStopSignals::SetBreaker(nullptr); }
    } breaker([source = m_sourceDB, dest = m_destDB] {
        // A cancel that reaches the server between two statements is dropped: a second one a
        // moment later reaches a statement sent meanwhile.
        for (int round = 0; round < 2; ++round) {
            // The pause comes before the second round only, so the first cancel goes out at once.
            // A factory that is both source and destination is cancelled twice in each round.
            if (round > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            for (TDBObjectFactory* factory : {source, dest})
                if (factory && factory->GetConnection())
                    factory->GetConnection()->Cancel();
        }
    });
    if (StopSignal() != 0)
        return true;  // stopped while logging on
    // One action runs, chosen by precedence: a workspace goes before a session, and a session
    // before any script, so sql= beside session= is not run.
    if (!m_workspaceFile.isEmpty()) {
        RunWorkspace();
    } else if (!m_sessionFile.isEmpty()) {
        RunSession();
    } else {
        // Among the scripts source_sql goes before dest_sql, and dest_sql before sql. The target
        // word is set along with the file because RunSqlFile picks the connection by it.
        m_sqlFile = TrimmedParamValue(QStringLiteral("source_sql"));
        m_sqlTarget = QStringLiteral("source");
        if (m_sqlFile.isEmpty()) {
            m_sqlFile = TrimmedParamValue(QStringLiteral("dest_sql"));
            m_sqlTarget = QStringLiteral("dest");
        }
        if (m_sqlFile.isEmpty()) {
            m_sqlFile = TrimmedParamValue(QStringLiteral("sql"));
            m_sqlTarget = QStringLiteral("check");
        }
        if (!m_sqlFile.isEmpty())
            RunSqlFile();
        else {
            Logger()->Error(QStringLiteral("nothing to run: give session=, workspace=, sql=, dest_sql= or source_sql=."));
            ReportOutcome(TCmdLineOutcome::Failed);
        }
    }
    return true;
}

void TDBConvertCmdLineProcessor::PrefetchSourceWorkbook() const
{
    // Turned off first, so that the early return and a session that cannot be parsed leave it off,
    // whatever it was before. A workspace given without session= takes that early return.
    TNativeExcelObject::SetRowsBeforeEnd(false);
    if (m_sessionFile.isEmpty() || !QFileInfo(m_sessionFile).isFile())
        return;
    try {
        TMyIniFile ini(m_sessionFile);
        // The loop goes on after the first workbook is found, because one later Excel section that
        // does not go to a table still has to clear toTables: the setting holds for the whole
        // session.
        QString first;
        bool toTables = true;
        for (const QString& section : ini.ReadSections()) {
            const QString sourceType = ini.ReadString(section, QStringLiteral("SourceType"), QString());
            if (!sourceType.startsWith(QLatin1String("Excel"), Qt::CaseInsensitive))
                continue;  // a workbook, or a folder of them
            // Rows may leave a workbook before it is read whole only for a table, whose writer
            // can undo a run the workbook then fails (a file written meanwhile, a SQL file too,
            // would stay).
            if (ini.ReadString(section, QStringLiteral("DestType"), QString()).compare(QLatin1String("Table"), Qt::CaseInsensitive) != 0 ||
                !ini.ReadString(section, QStringLiteral("SaveToSqlFile"), QString()).trimmed().isEmpty())
                toTables = false;
            // A type that merely begins with "Excel", or a source given by SourceUrl, has counted
            // for toTables above but is not read ahead. Only the first plain workbook with a known
            // suffix is.
            if (!first.isEmpty() || sourceType.compare(QLatin1String("Excel"), Qt::CaseInsensitive) != 0 ||
                !ini.ReadString(section, QStringLiteral("SourceUrl"), QString()).isEmpty())
                continue;
            const QString file = ini.ReadString(section, QStringLiteral("SourceFile"), QString());
            const QString suffix = QFileInfo(file).suffix().toLower();
            if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm"))
                first = file;
        }
        // The switch for reading whole workbooks wins over what the destinations would permit.
        TNativeExcelObject::SetRowsBeforeEnd(toTables && !TRunSwitches::Process().WholeWorkbookRead);
        if (!first.isEmpty())
            TNativeExcelObject::Prefetch(first);
    } catch (const std::exception&) {
        // Only a head start: the run reads the session and the workbook itself.
    }
}

bool TDBConvertCmdLineProcessor::Logon()
{
    bool result = false;
    try {
        // With no database on either side there is nothing to log on to, which counts as success.
        if (!m_sourceDB && !m_destDB)
            return true;
        const bool fromParams = HasDBParams();
        if (m_sourceDB) {
            // Parameters win over the session's sections. When one factory serves both sides, a
            // session with only a TargetDB section can still log it on; with separate factories a
            // missing SourceDB section is an error.
            TDBLogon* logon = m_sourceDB->GetDBLogon();
            if (fromParams)
                result = logon->LogonByParams(Params());
            else if (SessionHasSection(QStringLiteral("SourceDB")))
                result = logon->LogonByIni(m_sessionFile, QStringLiteral("SourceDB"));
            else if (m_destDB == m_sourceDB && SessionHasSection(QStringLiteral("TargetDB")))
                result = logon->LogonByIni(m_sessionFile, QStringLiteral("TargetDB"));
            else
                Logger()->Error(QStringLiteral("Can not logon Source DB, no cmd params, no ini values."));
            // A failed source logon ends here without trying the target, and has to report for
            // itself since this return skips the report at the end.
            if (!result) {
                ReportOutcome(TCmdLineOutcome::Failed);
                return false;
            }
            // The same factory on both sides needs one logon only.
            if (m_destDB == m_sourceDB)
                return result;
        }
        if (m_destDB) {
            TDBLogon* logon = m_destDB->GetDBLogon();
            if (fromParams)
                result = logon->LogonByParams(Params());
            else if (SessionHasSection(QStringLiteral("TargetDB")))
                result = logon->LogonByIni(m_sessionFile, QStringLiteral("TargetDB"));
            else {
                Logger()->Error(QStringLiteral("Can not logon Target DB, no cmd params, no ini values."));
                // The result may still be true from the source logon, so it has to be cleared.
                result = false;
            }
        }
    } catch (const std::exception& e) {
        Logger()->LogLines(llError, MessageLinesOf(e));
        // A target logon that raises would otherwise leave the source's true in place.
        result = false;
    }
    if (!result)
        ReportOutcome(TCmdLineOutcome::Failed);
    return result;
}

void TDBConvertCmdLineProcessor::RunWorkspace()
{
    Logger()->Info(m_workspaceFile);
    // The list is read once, before the first session starts, so a change to the workspace file
    // during the run has no effect on it.
    for (const QString& file : WorkspaceSessionFiles(LoadTextFile(m_workspaceFile))) {
        if (StopSignal() != 0)
            return;  // a stop signal: no further session starts
        // RunSession and CheckSession work on this member. The logon is already made, so the
        // listed file's own logon sections play no part in it.
        m_sessionFile = file;
        RunSession();
    }
}

void TDBConvertCmdLineProcessor::RunSession()
{
    // For a workspace's session this is the first check. A failure is reported and returns
    // normally, so the next session still runs, unlike an exception from the handler below.
    try {
        CheckSession();
    } catch (const std::exception& e) {
        Logger()->LogLines(llError, MessageLinesOf(e));
        ReportOutcome(TCmdLineOutcome::Failed);
        return;
    }
    Logger()->Info(m_sessionFile);
    TConvertSessionCmdHandler handler;
    handler.SetSessionFactory(m_sessionFactory);
    handler.SetInterruptSource(&TCmdLineProcessor::StopSignal);
    // An exception here ends the whole action (the rest of a workspace included).
    handler.Execute(m_sessionFile, LogFileName());
    ReportOutcome(handler.Outcome());
    if (handler.Signal() != 0)
        ReportInterrupted();
}

void TDBConvertCmdLineProcessor::RunSqlFile()
{
    // A script for "source" or "dest" needs exactly that side; any other target takes the source
    // if there is one, else the destination.
    TDBObjectFactory* factory = nullptr;
    if (m_sqlTarget == QLatin1String("source"))
        factory = m_sourceDB;
    else if (m_sqlTarget == QLatin1String("dest"))
        factory = m_destDB;
    else
        factory = m_sourceDB ? m_sourceDB : m_destDB;
    if (!factory) {
        Logger()->Error(QStringLiteral("can not execute sql file, check your parameter sql/source_sql/dest_sql."));
        ReportOutcome(TCmdLineOutcome::Failed);
        return;
    }
    Logger()->Info(QStringLiteral("start execute sql."));
    try {
        std::unique_ptr<TUniSqlExecutor> executor = TDBObjectFactory::NewSqlExecutor(factory->GetConnection());
        // Loaded inside the try, so a script file that cannot be read is reported in the same way
        // as a failing statement.
        const QString script = LoadTextFile(m_sqlFile);
        // Logged before it runs, so the log shows the script even when a statement in it fails.
        Logger()->LogLines(llInfo, script);
        executor->Execute(script);
    } catch (const std::exception& e) {
        Logger()->LogLines(llError, Prefixed(QStringLiteral("exception: "), MessageLinesOf(e)));
        ReportOutcome(TCmdLineOutcome::Failed);
    }
    // Written after a failure too: it marks the end of the attempt, not its success.
    Logger()->Info(QStringLiteral("end execute sql."));
}

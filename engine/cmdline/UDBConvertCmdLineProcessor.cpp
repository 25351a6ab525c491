#include "engine/cmdline/UDBConvertCmdLineProcessor.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UUniSqlExecutor.h"
#include "dataaccess/logon/UDBLogon.h"
#include "engine/cmdline/UConvertSessionCmdHandler.h"
#include "engine/excelsource/UNativeExcelObject.h"
#include "engine/session/USessionObjectFactory.h"
#include "foundation/UFileUtil.h"
#include "foundation/UMyIniFile.h"

#include <QFileInfo>

#include <exception>

namespace {

// Lines ending at CR LF, LF or CR, taken as they are; a final line break adds no line.
QStringList SplitTextLines(const QString& text)
{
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

}  // namespace

bool TDBConvertCmdLineProcessor::HasDBParams() const
{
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
    if (m_sessionFile.isEmpty())
        return false;
    TMyIniFile ini(m_sessionFile);
    const QStringList sections = ini.ReadSections();
    for (const QString& s : sections)
        if (s.compare(section, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QStringList TDBConvertCmdLineProcessor::ProtectedFiles() const
{
    QStringList files{TrimmedParamValue(QStringLiteral("session")), TrimmedParamValue(QStringLiteral("workspace"))};
    for (const char* sql : {"source_sql", "dest_sql", "sql"})
        files << TrimmedParamValue(QLatin1String(sql));
    // The workbooks the sessions read.
    QStringList sessions{files[0]};
    const QString workspace = files[1];
    if (!workspace.isEmpty() && QFileInfo(workspace).isFile()) {
        try {
            sessions << SplitTextLines(LoadTextFile(workspace));
        } catch (const std::exception&) {
        }
    }
    for (const QString& session : sessions) {
        if (session.isEmpty() || !QFileInfo(session).isFile())
            continue;
        TMyIniFile ini(session);
        for (const QString& section : ini.ReadSections())
            for (const char* key : {"SourceFile", "DataFile"})
                files << ini.ReadString(section, QLatin1String(key), QString());
    }
    return files;
}

bool TDBConvertCmdLineProcessor::Process()
{
    m_sessionFile = TrimmedParamValue(QStringLiteral("session"));
    m_workspaceFile = TrimmedParamValue(QStringLiteral("workspace"));
    PrefetchSourceWorkbook();
    if (!Logon())
        return false;
    if (!m_workspaceFile.isEmpty()) {
        RunWorkspace();
    } else if (!m_sessionFile.isEmpty()) {
        RunSession();
    } else {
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
    if (m_sessionFile.isEmpty() || !QFileInfo(m_sessionFile).isFile())
        return;
    try {
        TMyIniFile ini(m_sessionFile);
        for (const QString& section : ini.ReadSections()) {
            if (ini.ReadString(section, QStringLiteral("SourceType"), QString()).compare(QLatin1String("Excel"), Qt::CaseInsensitive) != 0 ||
                !ini.ReadString(section, QStringLiteral("SourceUrl"), QString()).isEmpty())
                continue;
            const QString file = ini.ReadString(section, QStringLiteral("SourceFile"), QString());
            const QString suffix = QFileInfo(file).suffix().toLower();
            if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm")) {
                TNativeExcelObject::Prefetch(file);
                return;
            }
        }
    } catch (const std::exception&) {
        // Only a head start: the run reads the session and the workbook itself.
    }
}

bool TDBConvertCmdLineProcessor::Logon()
{
    bool result = false;
    try {
        if (!m_sourceDB && !m_destDB)
            return true;
        const bool fromParams = HasDBParams();
        if (m_sourceDB) {
            TDBLogon* logon = m_sourceDB->GetDBLogon();
            if (fromParams)
                result = logon->LogonByParams(Params());
            else if (SessionHasSection(QStringLiteral("SourceDB")))
                result = logon->LogonByIni(m_sessionFile, QStringLiteral("SourceDB"));
            else if (m_destDB == m_sourceDB && SessionHasSection(QStringLiteral("TargetDB")))
                result = logon->LogonByIni(m_sessionFile, QStringLiteral("TargetDB"));
            else
                Logger()->Error(QStringLiteral("Can not logon Source DB, no cmd params, no ini values."));
            if (!result) {
                ReportOutcome(TCmdLineOutcome::Failed);
                return false;
            }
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
                result = false;
            }
        }
    } catch (const std::exception& e) {
        Logger()->Error(QString::fromUtf8(e.what()));
        result = false;
    }
    if (!result)
        ReportOutcome(TCmdLineOutcome::Failed);
    return result;
}

void TDBConvertCmdLineProcessor::RunWorkspace()
{
    if (!QFileInfo::exists(m_workspaceFile) || QFileInfo(m_workspaceFile).isDir()) {
        Logger()->Error(QStringLiteral("workspace file: ") + m_workspaceFile + QStringLiteral(" not exists."));
        ReportOutcome(TCmdLineOutcome::Failed);
        return;
    }
    Logger()->Info(m_workspaceFile);
    const QStringList lines = SplitTextLines(LoadTextFile(m_workspaceFile));
    for (const QString& line : lines) {
        m_sessionFile = line;
        RunSession();
    }
}

void TDBConvertCmdLineProcessor::RunSession()
{
    const QFileInfo info(m_sessionFile);
    if (m_sessionFile.isEmpty() || !info.exists() || info.isDir()) {
        Logger()->Error(QStringLiteral("session file: ") + m_sessionFile + QStringLiteral(" not exists."));
        ReportOutcome(TCmdLineOutcome::Failed);
        return;
    }
    Logger()->Info(m_sessionFile);
    if (!m_sessionFactory || !m_sessionFactory->IsSessionFile(m_sessionFile)) {
        Logger()->Error(QStringLiteral("invalid session file: ") + m_sessionFile);
        ReportOutcome(TCmdLineOutcome::Failed);
        return;
    }
    if (SameFile(LogFileName(), m_sessionFile)) {
        Logger()->Error(QStringLiteral("log file: ") + LogFileName() +
                        QStringLiteral(" is a file the run reads; choose another log file."));
        ReportOutcome(TCmdLineOutcome::Failed);
        return;
    }
    TConvertSessionCmdHandler handler;
    handler.SetSessionFactory(m_sessionFactory);
    // An exception here ends the whole action (the rest of a workspace included).
    handler.Execute(m_sessionFile, LogFileName());
    ReportOutcome(handler.Outcome());
}

void TDBConvertCmdLineProcessor::RunSqlFile()
{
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
        const QString script = LoadTextFile(m_sqlFile);
        Logger()->Info(script);
        executor->Execute(script);
    } catch (const std::exception& e) {
        Logger()->Error(QStringLiteral("exception: ") + QString::fromUtf8(e.what()));
        ReportOutcome(TCmdLineOutcome::Failed);
    }
    Logger()->Info(QStringLiteral("end execute sql."));
}

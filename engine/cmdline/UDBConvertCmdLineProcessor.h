#pragma once
// The command line of a database converter: logs on (from the logon parameters, else from the
// session file's "SourceDB"/"TargetDB" sections), then runs one action: every session of a
// workspace file, else one session file, else a SQL script on the source or destination.
// The session or workspace file is checked before the logon (a regular file of at most
// 16 MiB; a session needs its [Load] section and a known convert type), so a missing or
// damaged file is reported as what it is. A workspace lists one session file a line; blank
// lines and lines beginning with "#" are skipped.
#include "engine/cmdline/UCmdLineProcessor.h"

class TDBObjectFactory;
class TDBConvertObjectFactory;

class TDBConvertCmdLineProcessor : public TCmdLineProcessor {
    MORVANE_OBJECT(TDBConvertCmdLineProcessor)
public:
    void SetSourceDBFactory(TDBObjectFactory* factory) { m_sourceDB = factory; }
    void SetDestDBFactory(TDBObjectFactory* factory) { m_destDB = factory; }
    void SetSourceConvertFactory(TDBConvertObjectFactory* factory) { m_sourceConvert = factory; }
    void SetDestConvertFactory(TDBConvertObjectFactory* factory) { m_destConvert = factory; }

    // Any parameter name, lower-cased, containing "database" or "server".
    bool HasDBParams() const;
    // The session file names a section of that name (case ignored); false without session.
    bool SessionHasSection(const QString& section) const;
    // The session files a workspace's text lists: trimmed lines, blank and "#" lines skipped.
    static QStringList WorkspaceSessionFiles(const QString& text);

protected:
    bool Process() override;
    // The session, workspace and script files named, every session a workspace lists, and
    // every workbook those sessions read: their SourceFile (DataFile), and for a folder session
    // each workbook of its folder, also one its scan would take once written.
    QString ReadFileAt(const QString& path) const override;
    QStringList KnownParams() const override;
    // The workspace or session file named on the command line; false (logged) when unusable.
    bool CheckInputFiles();
    // The current session file: a session of a registered extension; raises why not.
    void CheckSession() const;
    bool Logon();
    // A session's source workbook starts being read while the program logs on; when every
    // workbook of the session goes to a table, rows may leave a workbook before it is read whole.
    void PrefetchSourceWorkbook() const;
    void RunWorkspace();
    void RunSession();
    void RunSqlFile();

private:
    QString m_workspaceFile;
    QString m_sessionFile;
    QString m_sqlFile;
    QString m_sqlTarget;
    TDBObjectFactory* m_sourceDB = nullptr;
    TDBObjectFactory* m_destDB = nullptr;
    TDBConvertObjectFactory* m_sourceConvert = nullptr;
    TDBConvertObjectFactory* m_destConvert = nullptr;
};

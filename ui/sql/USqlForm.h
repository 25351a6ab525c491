#pragma once
// The SQL window "Query": an editor for SQL over a result grid or a message panel. "Run" (F8,
// F5) runs the selection, else the whole text, on a PostgreSQL session of the window's own:
//
// 1. DEFINE name=value (anywhere in a line, so also in a comment) and "&&name" references
//    are substituted (TDefinedValuesParser); then every "&name" macro still in the text is
//    asked, in order, in the "Set Value" box (Enter value for "name"; Cancel gives '').
// 2. Text that starts (trimmed, any case) with "select" or "pragma" and holds one statement
//    takes the query road: the rows are counted first with select count(*) from (<query>) s
//    (not for "pragma", nor when the dictionary refuses counts for the text; a count that
//    fails just leaves the count out), then read through a cursor 500 rows at a time as the
//    grid scrolls. Status: "<n> record(s)  <s> second(s)". A failing query shows the
//    server's message in red, then "0 Affected" and "<s> seconds. ".
// 3. Any other text is a script (TUniScript): statements one by one, each committing by
//    itself; every 1000 affected rows "Executing... <n> Affected" shows and the window
//    handles its events. The first failing statement stops the script: its message and an
//    empty line in red. The end shows "<n> Affected" and "<s> seconds. "; the rows of a
//    last statement that returns rows fill the grid.
//
// The window's session copies the settings of the logon's connection (through the SSH
// tunnel's local port when the logon is tunnelled) when it first runs and is closed with the
// window, so the grid's reading transaction never holds or aborts the import's connection.
// That transaction ends when the last row is fetched, another text runs or the window closes;
// a transaction left aborted by a failed statement is rolled back before the next run.
//
// While a text runs, "Run" is disabled and the window refuses to close (the events handled
// during a script would otherwise start a second run or free the window under it).
//
// Editing rows: when every table column of the result comes from one table whose primary
// key is in the result, the grid can be edited (TSqlEditModel): typed values, "Paste" (the
// clipboard's text into the current cell, also when it is not being edited), the navigator's
// "Insert record" and "Delete record". The changes stay in the grid until the navigator's
// "Post edit" writes them in one transaction keyed by the primary key (a savepoint while the
// cursor's transaction is still reading the rest of the rows; the changes are then committed
// with it, when the last row is read, another text runs or the window closes). A change that
// fails shows its message in red in the status bar and nothing of the post is kept; the
// changes stay for correction. Otherwise the result is read-only and the status bar says
// why (several tables, no primary key, the key not in the result, no table). Running another
// text or closing the window with changes not posted asks first; a logoff asks every window
// before it closes any (QueryClose).
//
// Files: "Open Sql File" and "Save Sql" ("Sql file (*.sql)|*.sql"), UTF-8 (read by byte-order
// mark), saved with CR LF; every file loaded or saved goes first in the recent list
// "Software\Kestavel\Morvane\SqlFileList". Saving an empty editor does nothing.
//
// An MDI child of the main window (the form manager creates it and sets its text), or a
// modal window through ShowTableData. Create it with new: closed as a modal window it frees
// itself; as an MDI child its sub-window frees it.
//
// Object names: SqlForm, tbLoad, tbSave, tbClear, tbRun, tbBreak, btnWrap, edtSql, pnlGrid,
// dbnvgr1 (nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost), SqlGrid, pnlInfo,
// memInfo, SqlStatusBar (pnlStatus, pnlEdit);
// actions actRunSql, actClear, actPause, actCopyGrid, actPasteGrid, actFont.
#include "ui/UCloseQuery.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QAction;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QToolBar;
class QToolButton;
class TDBDictionary;
class TDBObjectFactory;
class TDefinedValuesParser;
class TPanDBGrid;
class TSqlEditModel;
class TSqlQueryModel;
class TUniConnection;
class TUniQuery;
class TUniScript;

class TSqlForm : public QWidget, public TCloseQuery {
    Q_OBJECT
public:
    // Rows read per round trip while the grid scrolls.
    static constexpr int FetchRows = 500;
    // Columns wider than this are narrowed to it after each result.
    static constexpr int MaxColumnWidth = 200;
    static constexpr int ModalWidth = 800;
    static constexpr int ModalHeight = 560;

    explicit TSqlForm(QWidget* parent = nullptr);
    ~TSqlForm() override;

    // The application name of the window's session, as the server lists it.
    static QString SessionApplicationName() { return QStringLiteral("Morvane SQL"); }

    // The factory whose logon's settings the window's session copies (not owned).
    void SetDBObjectFactory(TDBObjectFactory* factory);
    TDBObjectFactory* DBObjectFactory() const { return m_factory; }

    void SetSqlText(const QString& text);
    QString SqlText() const;
    // Loads the file into the editor and puts it first in the recent SQL files; raises
    // EFOpenError naming the file when it cannot be read.
    void LoadSqlFile(const QString& fileName);
    // Writes the editor's text (UTF-8, CR LF); raises EInOutError naming the file.
    void SaveSqlFile(const QString& fileName);

    // Runs the text as "Run" does (nothing while a run is going on).
    void Execute();
    // As a normal window, centred on the screen: runs the text, then shows the window
    // modally until it is closed; the window frees itself afterwards.
    void ShowTableData();

    bool IsRunning() const { return m_running; }

    // What the window shows, for its callers and tests.
    QPlainTextEdit* Editor() const { return edtSql; }
    TPanDBGrid* Grid() const { return SqlGrid; }
    TSqlQueryModel* Model() const { return m_model; }
    // The grid's model: the result's rows with the edits not posted yet.
    TSqlEditModel* EditModel() const { return m_editModel; }
    // The query whose rows the grid shows (open after a run that returned rows).
    TUniQuery* Query() const { return m_query.get(); }
    // The window's own session (closed until the first run).
    TUniConnection* Connection() const { return m_conn.get(); }
    // The message panel's text and whether it is in red.
    QString InfoText() const;
    bool InfoIsError() const { return m_infoRed; }
    QString StatusText() const;
    bool StatusIsError() const;
    // Whether the result can be edited, or why not ("Read-only: ...").
    QString EditStatusText() const;
    // True when the grid panel is shown, false for the message panel.
    bool GridShown() const;
    // The record count of the last query (-1 when it was not counted).
    qint64 RecordCount() const { return m_recordCount; }

    QAction* RunAction() const { return actRunSql; }
    QAction* CopyGridAction() const { return actCopyGrid; }
    QAction* PasteGridAction() const { return actPasteGrid; }
    QToolBar* Navigator() const { return dbnvgr1; }
    QAction* InsertAction() const { return m_navInsert; }
    QAction* DeleteAction() const { return m_navDelete; }
    QAction* PostAction() const { return m_navPost; }

    // The navigator's post: writes the grid's changes; false (message in red in the status
    // bar, changes kept) when one fails.
    bool PostEdits();
    // "Paste To Grid": the clipboard's text into the current cell.
    void PasteGridCommand();
    // Asked before a logoff or the main window closes: the grid's changes not posted are
    // let go only when the user says so.
    bool QueryClose() override;

    // The form's "Set Value" box for DEFINE values and macros: the Prompter's input box.
    static void InstallValuePrompt();

signals:
    // After every run, when the result or the messages are shown.
    void RunFinished();
    // The window was closed (it refuses while a text runs).
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    enum class Road { Query, Script };

    void BuildControls();
    void UpdateActions();
    void RunSqlCommand();
    void RunAndShow();
    void RunSql();
    QString GetRunText() const;
    void EnsureConnected();
    void ApplyDefinedValues();
    Road ChooseRoad(QString& queryText) const;
    void RunQuery(const QString& sql, bool mayCount);
    void RunScript();
    qint64 CountRows(const QString& sql);
    void CloseResult();
    void ShowGrid();
    void ShowInfo();
    void LimitColumnWidths();
    void ShowQueryStatus(qint64 elapsedMs);
    void SetInfo(const QStringList& lines, bool red);
    void AddInfoLine(const QString& line);
    void RenderInfo();
    void LoadCommand();
    void SaveCommand();
    void FontCommand();
    void CopyGridCommand();
    void Navigate(QAction* which);
    void InsertRecord();
    void DeleteRecord();
    void FindEditTarget();
    void ShowEditStatus();
    // True when there are no changes not posted, or the user lets them go.
    bool ConfirmDiscardChanges();
    static QString SecondsText(qint64 ms);

    // controls
    QToolButton* tbLoad;
    QToolButton* tbSave;
    QToolButton* tbClear;
    QToolButton* tbRun;
    QToolButton* tbBreak;
    QToolButton* btnWrap;
    QPlainTextEdit* edtSql;
    QSplitter* m_splitter;
    QStackedWidget* m_panels;
    QWidget* pnlGrid;
    QToolBar* dbnvgr1;
    TPanDBGrid* SqlGrid;
    QWidget* pnlInfo;
    QPlainTextEdit* memInfo;
    QStatusBar* SqlStatusBar;
    QLabel* m_statusPanel;
    QAction* actRunSql;
    QAction* actClear;
    QAction* actPause;
    QAction* actCopyGrid;
    QAction* actPasteGrid;
    QAction* actFont;
    QAction* m_navFirst;
    QAction* m_navPrior;
    QAction* m_navNext;
    QAction* m_navLast;
    QAction* m_navInsert;
    QAction* m_navDelete;
    QAction* m_navPost;
    QLabel* m_editPanel;

    // state
    TDBObjectFactory* m_factory = nullptr;
    std::unique_ptr<TUniConnection> m_conn;
    std::unique_ptr<TUniQuery> m_query;
    std::unique_ptr<TUniScript> m_script;
    TSqlQueryModel* m_model;
    TSqlEditModel* m_editModel;
    // A dictionary on the window's own session (it also sees the tables of its transaction).
    std::unique_ptr<TDBDictionary> m_dictionary;
    QStringList m_scriptLines;
    std::unique_ptr<TDefinedValuesParser> m_definedValues;
    bool m_running = false;
    bool m_countRows = true;
    qint64 m_recordCount = -1;
    qint64 m_affectedTotal = 0;
    QStringList m_info;
    bool m_infoRed = false;
};

#pragma once
// The SQL window "Query": an editor for SQL over a result grid or a message panel. It drives
// a TSqlRun (dataaccess/db/USqlRun.h), which runs the text on a session of the window's own
// on a worker thread: the window stays live while the server works, and "Stop" (Esc) sends
// the server's cancel request.
//
// "Run" (F8, F5, Ctrl+Enter) runs the selection, else the whole text:
// 1. DEFINE name=value (anywhere in a line, so also in a comment) and "&&name" references
//    are substituted; then every "&name" macro still in the text is asked, in order, in the
//    "Set Value" box (Enter value for "name"; Cancel gives '').
// 2. While it runs: "Executing..." on the message panel, the time running and how to stop in
//    the status bar, "Run" disabled, "Stop" enabled; the editor takes typing as ever.
// 3. Rows of the last statement fill the grid as they arrive: the first 500, then 500 more
//    whenever the grid scrolls to its end; the navigator's last button and Ctrl+End read the
//    rest. Status: "<n> record(s)  <s> second(s)", "<n> record(s) so far ..." while more can
//    come (no count for "pragma"); the seconds are the statement's own.
// 4. A script without rows at its end shows "Executing... <n> Affected" at each 1000 rows,
//    then "<n> Affected" and "<s> seconds. ".
// 5. A failure shows in red as psql shows it (ERROR, LINE n with a caret, DETAIL, HINT,
//    CONTEXT); in a script the failing statement is named, the later ones did not run and
//    the earlier ones are done ("<n> Affected" counts them); a failed query has no count. The
//    failing statement is tinted in the editor and the cursor put at the error's place.
//
// Closing the window while a statement runs stops it first: the window closes once the server
// has stopped. A transaction left aborted is rolled back before the next run, with a note.
//
// A transaction the user began (BEGIN without its COMMIT yet) shows in the status bar
// (pnlTransaction: "Transaction open", or "Transaction aborted" once a failed statement ended
// it) and on the window's tab (the window's icon: the warning sign). Closing the window (the
// main window, a logoff) with one open asks "Open Transaction": Commit (the changes stay), Roll
// Back (they go) or Cancel (the window stays, Cancel is the default); the window closes once the
// server has done it. A commit the server refuses (a deferred constraint) keeps the window open
// with the server's reason in red: its transaction is gone. An aborted transaction holds nothing
// that could be kept: the window closes without asking.
//
// Editing rows: when every table column of the result comes from one table whose primary
// key is in the result, the grid can be edited (TSqlEditModel): typed values, "Paste" (the
// clipboard's text into the current cell), "Set Null", the navigator's "Insert record" and
// "Delete record". The changes stay in the grid until the navigator's "Post edit" writes
// them in one transaction keyed by the primary key; "<n> change(s) posted" means committed
// (see TSqlRun for how that holds while a cursor still reads). A change that fails shows
// its message in red in the status bar and nothing of the post is kept; the changes stay for
// correction. Otherwise the result is read-only and the status bar says why. Running another
// text or closing the window with changes not posted asks first; a logoff asks every window
// before it closes any (QueryClose).
//
// A text of blanks, comments and ";" alone sends nothing: the status bar says "Nothing to run:
// the text holds no statement." and what the window shows stays.
//
// Grid cells show a value's first 300 characters; copy, edit and paste take whole values. A
// copy that needs rows not read yet, asked for while a post runs, is made once the post has
// ended and the rows are read (the grid's wish for rows waits for the post, see WantRows).
// NULL shows as a grey "NULL", apart from an empty text. As rows arrive, number columns widen
// to their widest value, other columns to theirs up to MaxColumnWidth.
//
// Files: "Open Sql File" and "Save Sql" ("Sql file (*.sql)|*.sql"), UTF-8 (read by byte-order
// mark), saved with CR LF; every file loaded or saved goes first in the recent list
// "Software\Kestavel\Morvane\SqlFileList". Saving an empty editor does nothing. Ctrl+S saves
// to the window's file once it has one (else as "Save Sql"); the window's title (its tab) is
// then the file's name. A file is written through a temporary file renamed over its name, so
// a symbolic link there is replaced, never written through, and only after the user's OK to
// TWriteTarget's question (Cancel the default: nothing is saved). "Clear" empties the editor as one edit that Ctrl+Z takes back.
//
// An MDI child of the main window (the form manager creates it and sets its text), or a
// modal window through ShowTableData. Create it with new: closed as a modal window it frees
// itself; as an MDI child its sub-window frees it.
//
// Object names: SqlForm, tbLoad, tbSave, tbClear, tbRun, tbBreak, btnWrap, edtSql, pnlGrid,
// dbnvgr1 (nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbPost), SqlGrid, pnlInfo,
// memInfo, SqlStatusBar (pnlStatus, pnlTransaction, pnlEdit);
// actions actRunSql, actClear, actPause, actSave, actCopyGrid, actPasteGrid, actSetNull, actFont.
#include "ui/UCloseQuery.h"

#include <QElapsedTimer>
#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>

class QAction;
class QLabel;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QToolBar;
class QToolButton;
class TDBObjectFactory;
class TPanDBGrid;
class TSqlEditModel;
class TSqlQueryModel;
class TSqlRun;
class TUniConnection;
struct TSqlPostResult;
struct TSqlRunResult;

class TSqlForm : public QWidget, public TCloseQuery {
    Q_OBJECT
public:
    // Rows read per request while the grid scrolls.
    static constexpr int FetchRows = 500;
    // Columns of text wider than this are narrowed to it after each result.
    static constexpr int MaxColumnWidth = 200;
    static constexpr int ModalWidth = 800;
    static constexpr int ModalHeight = 560;

    explicit TSqlForm(QWidget* parent = nullptr);
    ~TSqlForm() override;

    // The application name of the window's session, as the server lists it.
    static QString SessionApplicationName();

    // The factory whose logon's settings the window's session copies (not owned).
    void SetDBObjectFactory(TDBObjectFactory* factory);
    TDBObjectFactory* DBObjectFactory() const { return m_factory; }

    void SetSqlText(const QString& text);
    QString SqlText() const;
    // Loads the file into the editor, makes it the window's file and puts it first in the
    // recent SQL files; raises EFOpenError naming the file when it cannot be read.
    void LoadSqlFile(const QString& fileName);
    // Writes the editor's text (UTF-8, CR LF) in place of whatever is at the name (a regular
    // file keeps its bits; a symbolic link is replaced, never followed) and makes it the
    // window's file; raises EInOutError naming the file.
    void SaveSqlFile(const QString& fileName);
    // The window's file ('' until one is loaded or saved).
    QString FileName() const { return m_fileName; }

    // Starts the text as "Run" does (nothing while the window is busy); returns at once.
    void Execute();
    // As a normal window, centred on the screen: runs the text, then shows the window
    // modally until it is closed; the window frees itself afterwards.
    void ShowTableData();

    // A statement runs, rows are read or changes are written.
    bool IsRunning() const;
    TSqlRun* Run() const { return m_run.get(); }

    // What the window shows, for its callers and tests.
    QPlainTextEdit* Editor() const { return m_editor; }
    TPanDBGrid* Grid() const { return m_grid; }
    TSqlQueryModel* Model() const { return m_model; }
    // The grid's model: the result's rows with the edits not posted yet.
    TSqlEditModel* EditModel() const { return m_editModel; }
    // The window's own session (closed until the first run; only while the window is idle).
    TUniConnection* Connection() const;
    // The message panel's text and whether it is in red.
    QString InfoText() const;
    bool InfoIsError() const { return m_infoRed; }
    QString StatusText() const;
    bool StatusIsError() const { return m_statusIsError; }
    // Whether the result can be edited, or why not ("Read-only: ...").
    QString EditStatusText() const;
    // "Transaction open", "Transaction aborted", or '' (no transaction of the user's).
    QString TransactionText() const;
    // The question "Open Transaction" asks on closing the window of that title.
    static QString OpenTransactionQuestion(const QString& title);
    // True when the grid panel is shown, false for the message panel.
    bool GridShown() const;
    // The rows of the last result read so far, the total once the last has come (-1 when
    // not counted).
    qint64 RecordCount() const;

    QAction* RunAction() const { return m_runAction; }
    QAction* StopAction() const { return m_stopAction; }
    QAction* CopyGridAction() const { return m_copyGridAction; }
    QAction* PasteGridAction() const { return m_pasteGridAction; }
    QAction* SetNullAction() const { return m_setNullAction; }
    QToolBar* Navigator() const { return m_navigator; }
    QAction* InsertAction() const { return m_navInsert; }
    QAction* DeleteAction() const { return m_navDelete; }
    QAction* PostAction() const { return m_navPost; }
    QAction* CancelEditAction() const { return m_navCancel; }

    // The navigator's post: starts writing the grid's changes (false when there is nothing
    // to write or the window is busy); the status bar tells how it ended.
    bool PostEdits();
    // Throws away the grid's changes not posted, after the user agrees.
    bool CancelEdits();
    // "Paste To Grid": the clipboard's text into the current cell.
    void PasteGridCommand();
    // Asked before a logoff or the main window closes: the grid's changes not posted are
    // let go only when the user says so.
    bool QueryClose() override;
    // Closed while a statement ran: the window closes once the server has stopped it.
    bool ClosePending() const override { return m_closePending; }

    // The form's "Set Value" box for DEFINE values and macros: the Prompter's input box.
    // Installed once, at window start (registerUiClasses), for every SQL window.
    static void InstallValuePrompt();

signals:
    // After every run, when the result or the messages are shown.
    void RunFinished();
    // After a post, when the status bar tells how it ended.
    void PostFinished();
    // The window was closed.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void UpdateActions();
    void RunSqlCommand();
    QString GetRunText(int* from) const;
    void RunFinishedWith(const TSqlRunResult& result);
    void RowsFetched();
    void FetchEnded(const QString& error, bool stopped);
    // The grid wants the next rows (all: the rest); during a post they are read after it.
    void WantRows(bool all);
    void PostEnded(const TSqlPostResult& result);
    void StateChanged();
    void MarkFailure(const TSqlRunResult& result);
    void ClearMark();
    void ShowGrid();
    void ShowInfo();
    void ShowQueryStatus();
    void ShowBusyStatus();
    void SetStatus(const QString& text, bool error = false);
    void SetInfo(const QStringList& lines, bool red);
    void RenderInfo();
    void LoadCommand();
    void SaveCommand();
    void QuickSaveCommand();
    // False (after the message) when the name is no file, or a symbolic link the user does not
    // want replaced.
    bool MayReplace(const QString& fileName);
    void ClearCommand();
    void FontCommand();
    void CopyGridCommand();
    void SetNullCommand();
    void Navigate(QAction* which);
    void InsertRecord();
    void DeleteRecord();
    void ShowEditStatus();
    void CloseLater();
    // True when there are no changes not posted, or the user lets them go.
    bool ConfirmDiscardChanges();
    // True when no transaction of the user's is open, or the user says what becomes of it
    // (m_endTransaction); false on Cancel.
    bool ConfirmOpenTransaction();
    // The status bar's panel and the window's icon after each job.
    void ShowTransaction();
    void TransactionEnded(const QString& error);
    static QString SecondsText(qint64 ms);

    // controls
    QToolButton* m_loadButton;
    QToolButton* m_saveButton;
    QToolButton* m_clearButton;
    QToolButton* m_runButton;
    QToolButton* m_stopButton;
    QToolButton* m_wrapButton;
    QPlainTextEdit* m_editor;
    QSplitter* m_splitter;
    QStackedWidget* m_panels;
    QWidget* m_gridPanel;
    QToolBar* m_navigator;
    TPanDBGrid* m_grid;
    QWidget* m_infoPanel;
    QPlainTextEdit* m_infoText;
    QStatusBar* m_statusBar;
    QLabel* m_statusPanel;
    bool m_statusIsError = false;  // the status shows an error (in red)
    QAction* m_runAction;
    QAction* m_clearAction;
    QAction* m_stopAction;
    QAction* m_saveAction;
    QAction* m_copyGridAction;
    QAction* m_pasteGridAction;
    QAction* m_setNullAction;
    QAction* m_fontAction;
    QAction* m_navFirst;
    QAction* m_navPrior;
    QAction* m_navNext;
    QAction* m_navLast;
    QAction* m_navInsert;
    QAction* m_navDelete;
    QAction* m_navPost;
    QAction* m_navCancel;
    QLabel* m_editPanel;
    QLabel* m_transactionPanel;
    QIcon m_transactionIcon;  // the window's icon (its tab's) while a transaction of the user's is open
    QTimer* m_ticker;

    // state
    TDBObjectFactory* m_factory = nullptr;
    std::unique_ptr<TSqlRun> m_run;
    TSqlQueryModel* m_model;
    TSqlEditModel* m_editModel;
    QString m_fileName;
    // The run under way or last ended: what the editor held, where in it the text began,
    // whether the text ran as it stood (no substitution), whether its rows are counted and
    // the statement's own time.
    QString m_runSource;
    int m_runFrom = 0;
    bool m_runAsTyped = false;
    bool m_countRows = true;
    qint64 m_elapsedMs = 0;
    QElapsedTimer m_busyTimer;
    // Rows the grid wanted while a post ran (true: all of them), read when it ends.
    std::optional<bool> m_rowsWanted;
    bool m_closePending = false;
    bool m_closeConfirmed = false;
    // What closing does with the user's open transaction (the answer to the question).
    enum class TEndTransaction { None, Commit, RollBack };
    TEndTransaction m_endTransaction = TEndTransaction::None;
    bool m_endingTransaction = false;  // its job runs
    QStringList m_info;
    bool m_infoRed = false;
};

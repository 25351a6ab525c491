#pragma once
// The main window "Morvane": a multiple-document window of 952 x 666 client pixels, centred
// on the screen. Menu bar mmMain, toolbar tlbMain, on the left the panel pnlBg (233 px:
// lblSchema "Schema", cbbSchema, the object tree tvDB with its popup pmTree), on the right
// the tab strip pgcChild (hidden while no child window is open) above the client area
// mdiArea that holds the SQL windows and other child windows.
//
// Two states, one place that sets every action from them (UpdateActions):
//   disconnected (at creation, after a cancelled or failed logon, after logoff): Logon and
//     the commands that need no database; caption "Morvane" at creation, "Morvane -- Not
//     Logged On" after a logoff;
//   connected (after a logon through the logon form, TDBFacade): every database action and
//     "Select Task", not Logon; caption "Morvane".
// FormShow (the window run asks for it with SetLogonOnShow): the logon while no database is
// connected, then, once connected, the start dialog at most once per run (TDialogFactory,
// TAppSettings "NotShowLaunch").
// Logoff asks every child window first (a SQL window with grid changes not posted asks
// whether to discard them); one Cancel leaves windows, tree and connection as they were.
// Then it closes the child windows last first, logs off and empties the tree.
// The object tree (TDBObjectView, ObjectView()) fills lblSchema, cbbSchema and tvDB at each
// logon and puts "Refresh", "Create Table", "Drop Table" and "View Table Struct" at the top
// of pmTree; "View Table Data" and a double click on a table or view node open a SQL window
// on "select * from" the node; "Database Information" shows TDBInfoDlg.
//
// Help: "Content" opens help/index.html beside the program (a missing page is named),
// "Show Log" the window "Log", "Open Exception File" the file the window mode's error log
// writes ($XDG_CONFIG_HOME/morvane/exception.log, a message while nothing was logged),
// "Homepage" and "Support Email" the addresses of config.ini "[Web]" (disabled when empty),
// "Check Update" the update check of the menu (disabled while "[Web]" names no
// "VersionCheckUrl"), "About" the about box. Every URL and file opens through the Prompter.
//
// "Import From 1 File To 1 Table" (act1To1: the File menu, btnImport's menu, the tree's popup,
// the start dialog's link) runs the one-workbook import (T1To1Wizard::Run: "Select Convert
// Type", then the wizard), then brings this window to the front. "Import From N Files To 1
// Table" (actNTo1, also the start dialog's link) runs the folder wizard (TNTo1Wizard::Run).
// "Open 1 To 1 Session" and "Open N To 1 Session" (also btnOpenSession's menu, the start
// dialog's links and recent sessions) ask for an .xlf or .xln file ("1 To 1 Excel Import
// Session (*.xlf)|*.xlf", "N To 1 Excel Import Session (*.xln)|*.xln") and open it in its
// wizard on its summary page (OpenSession1To1, OpenSessionNTo1); a file that cannot be read is
// named in the error box.
//
// Actions by object name (QAction children of the window): actLogon, actLogoff, actQuery,
// actOpenSql, act1To1, actNTo1, actOpen1To1Session, actOpenNTo1Session, actCreateBatchFile,
// actViewTableData, actExit, the menu items DatabaseInformation1, ScheduledTasks1, Settings1,
// Content1, ShowLog1, OpenExceptionFile1, Home1, SupportEmail1, mniCheckUpdate1, About1, the
// Window menu's actArrange, actCascade, actCloseChild, actMinimizeAll, actTileHorizontally,
// actTileVertically and the edit actions actCut, actCopy, actPaste, actSelectAll, actUndo,
// actDelete (by their shortcuts, on the focused control). Toolbar buttons: btnLogon,
// btnLogoff, btnImport (menu pmWizard), btnQuery, btnOpenSession (menu pmSession),
// btnTaskList ("Select Task").
//
// Reached through MainForm() while it exists (tests); dialogs and the import wizards never
// reach it so: they emit requests that the window connects (ConnectStartTask, ConnectWizard). The window core's object names MainForm and mdiArea stay.
#include "dataaccess/db/UDBFacade.h"
#include "ui/main/UDialogFactory.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QWidget;
class TConvertWizard;
class TDBConvertFormManager;
class TDBDictionary;
class TDBObjectFactory;
class TDBObjectView;
class TStartTaskDlg;

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 952;
    static constexpr int ClientHeight = 666;
    static constexpr int LeftPanelWidth = 233;

    // On the application's destination database (TDBConvertApp::GlobalDestDBFactory; none
    // without an application object: then nothing logs on).
    explicit TMainForm(QWidget* parent = nullptr);
    // On the given factory (not owned); tests and the gallery.
    explicit TMainForm(TDBObjectFactory* factory, QWidget* parent = nullptr);
    ~TMainForm() override;

    QMdiArea* MdiArea() const { return m_mdiArea; }
    TDBConvertFormManager* FormManager() const { return m_formManager.get(); }
    TDBFacade& Facade() { return m_facade; }
    TDialogFactory& DialogFactory() { return m_dialogFactory; }
    TDBObjectFactory* DBObjectFactory() const { return m_factory; }
    // The factory's dictionary, taken at each successful logon; null before.
    TDBDictionary* DBDictionary() const { return m_dictionary; }
    bool Connected() const { return m_connected; }

    // FormShow runs after the first show (the window run sets this; off by default so that
    // a window made by a test or the gallery asks nothing).
    void SetLogonOnShow(bool on) { m_logonOnShow = on; }
    void FormShow();

    // Handlers of the actions and menu items; the start dialog's requests run several of them.
    void actLogonExecute();
    void actLogoffExecute();
    void actQueryExecute();
    void actOpenSqlExecute();
    void act1To1Execute();
    void actNTo1Execute();
    void actOpen1To1SessionExecute();
    void actOpenNTo1SessionExecute();
    void actCreateBatchFileExecute();
    void actViewTableDataExecute();
    void actExitExecute();
    void DatabaseInformation1Click();
    void ScheduledTasks1Click();
    void Settings1Click();
    void Content1Click();
    void ShowLog1Click();
    void OpenExceptionFile1Click();
    void Home1Click();
    void SupportEmail1Click();
    void mniCheckUpdate1Click();
    void About1Click();
    void btnTaskListClick();

    // The start dialog's requests run the actions above and OpenSession1To1/NTo1.
    void ConnectStartTask(TStartTaskDlg& dialog);
    // An import wizard's requests: a table it created refreshes the object tree, its View opens
    // the table's rows in a tab (RunSqlText).
    void ConnectWizard(TConvertWizard& wizard);
    // Opens a saved session file in its wizard (start dialog, open actions).
    void OpenSession1To1(const QString& fileName);
    void OpenSessionNTo1(const QString& fileName);
    // A new SQL window that runs the statement at once (its tab named `name`, else after the
    // statement) / with the file loaded. The convert page's View shows its table's rows so.
    void RunSqlText(const QString& sqlText, const QString& name = QString());
    void OpenSqlFile(const QString& fileName);
    // The connected state after the logon form connected: the actions, the dictionary, the
    // object tree, the caption.
    void LoggedOn();
    void EnableDBActions();
    void DisableDBActions();
    // The object view's double click: View Table Data when a table or view is selected.
    void TreeDblClick();

    // The object tree's seams: fill after a logon, empty after a logoff, the selected table
    // or view (empty for any other node) and the schema shown.
    void BindObjectView();
    void ClearObjectView();
    QString SelectedTableName() const;
    QString CurrentSchema() const;

    // The file "Open Exception File" opens.
    static QString ExceptionFileName();

    TDBObjectView* ObjectView() const { return m_objectView.get(); }

signals:
    // After the window was shown for the first time.
    void Shown();

protected:
    void showEvent(QShowEvent* event) override;
    // The child windows are asked first (last first); one that refuses (a SQL window keeping
    // its grid's changes not posted) keeps the main window open. A SQL window whose statement
    // is still running stops it first; the main window then closes once they are gone.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateClientArea();
    void UpdateActions();
    void TileChildren(Qt::Orientation orientation);
    void EditAction(const char* slot, int key, Qt::KeyboardModifiers modifiers);

    // Controls; tests and the gallery find them by their object names (above).
    QAction *m_logonAction, *m_logoffAction, *m_queryAction, *m_openSqlAction, *m_import1To1Action,
        *m_importNTo1Action, *m_open1To1SessionAction, *m_openNTo1SessionAction, *m_createBatchFileAction,
        *m_viewTableDataAction, *m_exitAction;
    QAction *m_databaseInfoAction, *m_scheduledTasksAction, *m_settingsAction, *m_contentAction, *m_showLogAction,
        *m_openExceptionFileAction, *m_homepageAction, *m_supportEmailAction, *m_checkUpdateAction, *m_aboutAction;
    QList<QAction*> m_childWindowActions;  // the Window menu's
    QToolButton *m_importButton, *m_openSessionButton, *m_taskListButton;
    QLabel* m_schemaLabel;
    QComboBox* m_schemaList;
    QTreeWidget* m_tree;
    QMenu* m_treeMenu;
    QTabBar* m_childTabs;

    TDBObjectFactory* m_factory;
    TDBDictionary* m_dictionary = nullptr;
    TDialogFactory m_dialogFactory{*this};
    TDBFacade m_facade;
    std::unique_ptr<TDBConvertFormManager> m_formManager;
    QMdiArea* m_mdiArea = nullptr;
    bool m_connected = false;
    bool m_shownOnce = false;
    bool m_logonOnShow = false;
    bool m_closeAfterChildren = false;
    std::unique_ptr<TDBObjectView> m_objectView;
};

// The main window while it exists, else null.
TMainForm* MainForm();

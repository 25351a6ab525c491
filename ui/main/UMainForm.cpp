#include "ui/main/UMainForm.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/UDBLogon.h"
#include "engine/app/UApp.h"
#include "engine/app/UDBConvertApp.h"
#include "engine/app/UTollark.h"
#include "engine/cmdline/UBatchOptions.h"
#include "foundation/USystemUtil.h"
#include "foundation/UWebSettings.h"
#include "ui/main/UAppSettings.h"
#include "ui/sql/UDBInfoDlg.h"
#include "ui/sql/UDBObjectView.h"
#include "ui/main/UDBConvertFormManager.h"
#include "ui/UGuarded.h"
#include "ui/UHelp.h"
#include "ui/main/UMDIPager.h"
#include "ui/main/UStartTaskDlg.h"
#include "ui/UPrompter.h"
#include "engine/options/UConvertTypeOptions.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UNTo1Wizard.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMetaMethod>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

TMainForm* g_mainForm = nullptr;

// The client area: while no child window is open it names the program and what it does.
class TMainMdiArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QMdiArea::paintEvent(event);
        if (!subWindowList().isEmpty())
            return;
        QPainter p(viewport());
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRect r = viewport()->rect();
        QFont title = font();
        title.setPointSizeF(title.pointSizeF() * 2.6);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(0xff, 0xff, 0xff, 0xe0));
        const int mid = r.height() / 2;
        p.drawText(QRect(0, mid - 60, r.width(), 50), Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("Morvane"));
        QFont line = font();
        line.setPointSizeF(line.pointSizeF() * 1.15);
        p.setFont(line);
        p.setPen(QColor(0xf0, 0xf4, 0xf8, 0xd0));
        p.drawText(QRect(0, mid, r.width(), 30), Qt::AlignHCenter | Qt::AlignTop,
                   QStringLiteral("Excel workbooks into PostgreSQL tables"));
    }
};

QAction* newAction(QObject* owner, const char* name, const QString& caption)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setIconVisibleInMenu(false);
    return a;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : TMainForm(TDBConvertApp::GlobalDestDBFactory(), parent) {}

TMainForm::TMainForm(TDBObjectFactory* factory, QWidget* parent) : QMainWindow(parent), m_factory(factory)
{
    setObjectName(QStringLiteral("MainForm"));
    TWebSettings::Load();
    TAppSettings::LoadShowLaunch();

    m_facade.SetFactory(m_factory);
    CreateActions();
    CreateClientArea();
    CreateMenus();
    CreateToolBar();
    // The object tree puts its items at the top of the tree's popup, before the window's own.
    m_objectView = std::make_unique<TDBObjectView>(tvDB, lblSchema, cbbSchema, pmTree);
    m_objectView->OnTreeDblClick = [this] { TreeDblClick(); };
    m_formManager = std::make_unique<TDBConvertFormManager>(this, m_mdiArea, pgcChild, m_factory);
    connect(m_formManager->Pager(), &TMDIPager::ChildrenChanged, this, [this] {
        UpdateActions();
        if (m_closeAfterChildren && m_mdiArea->subWindowList().isEmpty()) {
            m_closeAfterChildren = false;
            QTimer::singleShot(0, this, [this] { close(); });
        }
    });

    About1->setText(QStringLiteral("About Morvane"));
    setWindowTitle(QStringLiteral("Morvane"));
    UpdateActions();

    resize(ClientWidth, ClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    }
    g_mainForm = this;
}

TMainForm::~TMainForm()
{
    if (g_mainForm == this)
        g_mainForm = nullptr;
    m_objectView.reset();
    // The children go before the form manager and its pager.
    const QList<QMdiSubWindow*> children = m_mdiArea->subWindowList();
    for (QMdiSubWindow* w : children)
        delete w;
    m_formManager.reset();
}

void TMainForm::CreateActions()
{
    auto action = [this](const char* name, const QString& caption, void (TMainForm::*handler)()) {
        QAction* a = newAction(this, name, caption);
        connect(a, &QAction::triggered, this, guarded([this, handler] { (this->*handler)(); }));
        addAction(a);
        return a;
    };
    const QStyle* s = style();
    actLogon = action("actLogon", QStringLiteral("Logon"), &TMainForm::actLogonExecute);
    actLogon->setIcon(s->standardIcon(QStyle::SP_DialogYesButton));
    actLogoff = action("actLogoff", QStringLiteral("Logoff"), &TMainForm::actLogoffExecute);
    actLogoff->setIcon(s->standardIcon(QStyle::SP_DialogNoButton));
    actQuery = action("actQuery", QStringLiteral("Sql Query"), &TMainForm::actQueryExecute);
    actQuery->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    actOpenSql = action("actOpenSql", QStringLiteral("Open Sql File"), &TMainForm::actOpenSqlExecute);
    act1To1 = action("act1To1", QStringLiteral("Import From 1 File To 1 Table"), &TMainForm::act1To1Execute);
    actNTo1 = action("actNTo1", QStringLiteral("Import From N Files To 1 Table"), &TMainForm::actNTo1Execute);
    actOpen1To1Session =
        action("actOpen1To1Session", QStringLiteral("Open 1 To 1 Session"), &TMainForm::actOpen1To1SessionExecute);
    actOpenNTo1Session =
        action("actOpenNTo1Session", QStringLiteral("Open N To 1 Session"), &TMainForm::actOpenNTo1SessionExecute);
    actCreateBatchFile =
        action("actCreateBatchFile", QStringLiteral("Create Batch File"), &TMainForm::actCreateBatchFileExecute);
    actViewTableData = action("actViewTableData", QStringLiteral("View Table Data"), &TMainForm::actViewTableDataExecute);
    actExit = action("actExit", QStringLiteral("Exit"), &TMainForm::actExitExecute);

    DatabaseInformation1 =
        action("DatabaseInformation1", QStringLiteral("Database Information"), &TMainForm::DatabaseInformation1Click);
    ScheduledTasks1 = action("ScheduledTasks1", QStringLiteral("Scheduled Tasks"), &TMainForm::ScheduledTasks1Click);
    Settings1 = action("Settings1", QStringLiteral("Settings"), &TMainForm::Settings1Click);
    Content1 = action("Content1", QStringLiteral("Content"), &TMainForm::Content1Click);
    ShowLog1 = action("ShowLog1", QStringLiteral("Show Log"), &TMainForm::ShowLog1Click);
    OpenExceptionFile1 =
        action("OpenExceptionFile1", QStringLiteral("Open Exception File"), &TMainForm::OpenExceptionFile1Click);
    Home1 = action("Home1", QStringLiteral("Homepage"), &TMainForm::Home1Click);
    SupportEmail1 = action("SupportEmail1", QStringLiteral("Support Email"), &TMainForm::SupportEmail1Click);
    mniCheckUpdate1 = action("mniCheckUpdate1", QStringLiteral("Check Update"), &TMainForm::mniCheckUpdate1Click);
    About1 = action("About1", QStringLiteral("About"), &TMainForm::About1Click);

    // The Window menu; QMdiArea's own arrangements, our own tiling in two directions.
    auto window = [this](const char* name, const QString& caption, std::function<void()> f) {
        QAction* a = newAction(this, name, caption);
        connect(a, &QAction::triggered, this, guarded(std::move(f)));
        return a;
    };
    actArrange = window("actArrange", QStringLiteral("&Arrange"), [this] { m_mdiArea->tileSubWindows(); });
    actCascade = window("actCascade", QStringLiteral("&Cascade"), [this] { m_mdiArea->cascadeSubWindows(); });
    actCloseChild = window("actCloseChild", QStringLiteral("C&lose"), [this] { m_mdiArea->closeActiveSubWindow(); });
    actMinimizeAll = window("actMinimizeAll", QStringLiteral("&Minimize All"), [this] {
        for (QMdiSubWindow* w : m_mdiArea->subWindowList())
            w->showMinimized();
    });
    actTileHorizontally = window("actTileHorizontally", QStringLiteral("Tile &Horizontally"),
                                 [this] { TileChildren(Qt::Horizontal); });
    actTileVertically =
        window("actTileVertically", QStringLiteral("&Tile Vertically"), [this] { TileChildren(Qt::Vertical); });

    // The standard edit commands by their shortcuts, on the focused control; they stand in
    // no menu.
    EditAction("cut", Qt::Key_X, Qt::ControlModifier);
    EditAction("copy", Qt::Key_C, Qt::ControlModifier);
    EditAction("paste", Qt::Key_V, Qt::ControlModifier);
    EditAction("selectAll", Qt::Key_A, Qt::ControlModifier);
    EditAction("undo", Qt::Key_Z, Qt::ControlModifier);
    EditAction("del", Qt::Key_Delete, Qt::NoModifier);
}

void TMainForm::EditAction(const char* slot, int key, Qt::KeyboardModifiers modifiers)
{
    static const QHash<QByteArray, QPair<const char*, QString>> names = {
        {"cut", {"actCut", QStringLiteral("Cut")}},
        {"copy", {"actCopy", QStringLiteral("Copy")}},
        {"paste", {"actPaste", QStringLiteral("Paste")}},
        {"selectAll", {"actSelectAll", QStringLiteral("Select All")}},
        {"undo", {"actUndo", QStringLiteral("Undo")}},
        {"del", {"actDelete", QStringLiteral("Delete")}},
    };
    const auto& [name, caption] = names.value(slot);
    QAction* a = newAction(this, name, caption);
    a->setShortcut(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
    a->setShortcutContext(Qt::WindowShortcut);
    const QByteArray method = QByteArray(slot) + "()";
    connect(a, &QAction::triggered, this, guarded([method] {
                // The focused control's own command (line edits, editors, the result grid);
                // a control without it ignores the key. The key is never sent on: it would
                // come back to this shortcut.
                QWidget* w = QApplication::focusWidget();
                if (!w)
                    return;
                const int index = w->metaObject()->indexOfSlot(method.constData());
                if (index >= 0)
                    w->metaObject()->method(index).invoke(w);
            }));
    addAction(a);
}

void TMainForm::CreateClientArea()
{
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splMain"));
    splitter->setChildrenCollapsible(false);

    pnlBg = new QWidget(splitter);
    pnlBg->setObjectName(QStringLiteral("pnlBg"));
    auto* pnlSchema = new QWidget(pnlBg);
    pnlSchema->setObjectName(QStringLiteral("pnlSchema"));
    lblSchema = new QLabel(QStringLiteral("Schema"), pnlSchema);
    lblSchema->setObjectName(QStringLiteral("lblSchema"));
    cbbSchema = new QComboBox(pnlSchema);
    cbbSchema->setObjectName(QStringLiteral("cbbSchema"));
    cbbSchema->setEnabled(false);
    lblSchema->setBuddy(cbbSchema);
    auto* schemaRow = new QHBoxLayout(pnlSchema);
    schemaRow->setContentsMargins(4, 4, 4, 2);
    schemaRow->addWidget(lblSchema);
    schemaRow->addWidget(cbbSchema, 1);
    tvDB = new QTreeWidget(pnlBg);
    tvDB->setObjectName(QStringLiteral("tvDB"));
    tvDB->setHeaderHidden(true);
    tvDB->setColumnCount(1);
    tvDB->setProperty("hideSelection", false);
    tvDB->setContextMenuPolicy(Qt::CustomContextMenu);
    pmTree = new QMenu(tvDB);
    pmTree->setObjectName(QStringLiteral("pmTree"));
    connect(tvDB, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { pmTree->popup(tvDB->viewport()->mapToGlobal(pos)); });
    auto* left = new QVBoxLayout(pnlBg);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(pnlSchema);
    left->addWidget(tvDB, 1);

    auto* right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("pnlChild"));
    pgcChild = new QTabBar(right);
    pgcChild->setObjectName(QStringLiteral("pgcChild"));
    pgcChild->setFixedHeight(25);
    pgcChild->setExpanding(false);
    pgcChild->setDrawBase(true);
    pgcChild->hide();
    m_mdiArea = new TMainMdiArea(right);
    m_mdiArea->setBackground(QColor(0x8a, 0x95, 0xa3));
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(pgcChild);
    column->addWidget(m_mdiArea, 1);

    splitter->addWidget(pnlBg);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({LeftPanelWidth, ClientWidth - LeftPanelWidth});
    setCentralWidget(splitter);
}

void TMainForm::CreateMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mmMain"));
    auto menu = [bar](const char* name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    QMenu* file = menu("File1", QStringLiteral("&File"));
    file->addActions({act1To1, actNTo1, actQuery, actOpenSql, actOpen1To1Session, actOpenNTo1Session});
    file->addSeparator();
    file->addAction(actExit);
    menu("Database1", QStringLiteral("&Database"))->addActions({actLogon, actLogoff, DatabaseInformation1});
    menu("Tools1", QStringLiteral("&Tools"))->addActions({actCreateBatchFile, ScheduledTasks1});
    menu("Options1", QStringLiteral("&Options"))->addAction(Settings1);
    menu("Window1", QStringLiteral("&Window"))
        ->addActions({actArrange, actCascade, actCloseChild, actMinimizeAll, actTileHorizontally, actTileVertically});
    QMenu* help = menu("Help1", QStringLiteral("&Help"));
    help->addAction(Content1);
    help->addSeparator();
    help->addActions({ShowLog1, OpenExceptionFile1});
    help->addSeparator();
    help->addActions({Home1, SupportEmail1});
    help->addSeparator();
    help->addActions({mniCheckUpdate1, About1});

    pmTree->addActions({actViewTableData, act1To1});
}

void TMainForm::CreateToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Main"));
    bar->setObjectName(QStringLiteral("tlbMain"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(20, 20));
    const QStyle* s = style();
    auto button = [bar](QAction* action, const char* name) {
        bar->addAction(action);
        bar->widgetForAction(action)->setObjectName(QLatin1String(name));
    };
    auto dropDown = [this, bar](const char* name, const QString& caption, const QIcon& icon, const char* menuName,
                                QList<QAction*> actions) {
        auto* b = new QToolButton(bar);
        b->setObjectName(QLatin1String(name));
        b->setText(caption);
        b->setToolTip(caption);
        b->setIcon(icon);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // A click does what the menu's first item does; the arrow opens the menu.
        b->setPopupMode(QToolButton::MenuButtonPopup);
        auto* m = new QMenu(b);
        m->setObjectName(QLatin1String(menuName));
        m->addActions(actions);
        b->setMenu(m);
        connect(b, &QToolButton::clicked, this, [first = actions.first()] { first->trigger(); });
        bar->addWidget(b);
        return b;
    };
    button(actLogon, "btnLogon");
    button(actLogoff, "btnLogoff");
    bar->addSeparator();
    btnImport = dropDown("btnImport", QStringLiteral("Import Excel"), s->standardIcon(QStyle::SP_ArrowDown), "pmWizard",
                         {act1To1, actNTo1});
    button(actQuery, "btnQuery");
    btnOpenSession = dropDown("btnOpenSession", QStringLiteral("Open  Session"), s->standardIcon(QStyle::SP_DialogOpenButton),
                              "pmSession", {actOpen1To1Session, actOpenNTo1Session});
    bar->addSeparator();
    btnTaskList = new QToolButton(bar);
    btnTaskList->setObjectName(QStringLiteral("btnTaskList"));
    btnTaskList->setText(QStringLiteral("Select Task"));
    btnTaskList->setToolTip(QStringLiteral("Select Task"));
    btnTaskList->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    btnTaskList->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(btnTaskList, &QToolButton::clicked, this, guarded([this] { btnTaskListClick(); }));
    bar->addWidget(btnTaskList);
}

void TMainForm::UpdateActions()
{
    const bool on = m_connected;
    actLogon->setEnabled(!on);
    for (QAction* a : {actLogoff, actQuery, actOpen1To1Session, actOpenNTo1Session, actOpenSql, act1To1, actNTo1,
                       actCreateBatchFile, actViewTableData, DatabaseInformation1})
        a->setEnabled(on);
    btnTaskList->setEnabled(on);
    btnImport->setEnabled(act1To1->isEnabled());
    btnOpenSession->setEnabled(actOpen1To1Session->isEnabled());
    cbbSchema->setEnabled(on && cbbSchema->count() > 0);

    const bool children = !m_mdiArea->subWindowList().isEmpty();
    for (QAction* a : {actArrange, actCascade, actCloseChild, actMinimizeAll, actTileHorizontally, actTileVertically})
        a->setEnabled(children);

    Home1->setEnabled(!TWebSettings::HomepageUrl().isEmpty());
    SupportEmail1->setEnabled(!TWebSettings::SupportEmail().isEmpty());
    mniCheckUpdate1->setEnabled(!TWebSettings::VersionCheckUrl().isEmpty());
}

void TMainForm::EnableDBActions()
{
    m_connected = true;
    UpdateActions();
}

void TMainForm::DisableDBActions()
{
    m_connected = false;
    UpdateActions();
}

void TMainForm::TileChildren(Qt::Orientation orientation)
{
    QList<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : m_mdiArea->subWindowList(QMdiArea::CreationOrder))
        if (!w->isMinimized())
            windows << w;
    if (windows.isEmpty())
        return;
    const QRect area = m_mdiArea->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow* w = windows[i];
        w->showNormal();
        if (orientation == Qt::Horizontal) {  // one above the other, each the full width
            const int top = area.height() * i / n;
            w->setGeometry(0, top, area.width(), area.height() * (i + 1) / n - top);
        } else {  // side by side, each the full height
            const int left = area.width() * i / n;
            w->setGeometry(left, 0, area.width() * (i + 1) / n - left, area.height());
        }
    }
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!m_formManager->CloseAll()) {
        // A SQL window that stops its statement first closes a moment later: when every
        // child left is one of those, the main window closes after them.
        const QList<QMdiSubWindow*> children = m_mdiArea->subWindowList();
        m_closeAfterChildren = std::all_of(children.begin(), children.end(), [](QMdiSubWindow* w) {
            return !w->isVisible() || (w->widget() && w->widget()->property("closePending").toBool());
        });
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    emit Shown();
    if (m_logonOnShow)
        QTimer::singleShot(0, this, guarded([this] { FormShow(); }));
}

void TMainForm::FormShow()
{
    if (!m_facade.IsConnected() && actLogon->isEnabled())
        actLogon->trigger();
    if (m_facade.IsConnected())
        m_dialogFactory.ShowStartTaskOnce();
}

void TMainForm::actLogonExecute()
{
    if (!m_facade.Logon()) {
        // The facade logged off first: a window that was connected is not any longer.
        if (m_connected)
            actLogoffExecute();
        return;
    }
    LoggedOn();
}

void TMainForm::LoggedOn()
{
    EnableDBActions();
    m_dictionary = m_factory->GetDBDictionary();
    BindObjectView();
    setWindowTitle(QStringLiteral("Morvane"));
}

void TMainForm::actLogoffExecute()
{
    // Every window is asked before anything changes: a Cancel leaves the windows, the tree
    // and the connection as they were.
    if (!m_formManager->CloseAll())
        return;
    if (!m_facade.Logoff())
        return;
    DisableDBActions();
    ClearObjectView();
    setWindowTitle(QStringLiteral("Morvane -- Not Logged On"));
}

void TMainForm::BindObjectView()
{
    m_objectView->SetDBObjectFactory(m_factory);
    UpdateActions();
}

void TMainForm::ClearObjectView()
{
    m_objectView->Clear();
    UpdateActions();
}

QString TMainForm::SelectedTableName() const
{
    return m_objectView->SelectedObjectName();
}

QString TMainForm::CurrentSchema() const
{
    return m_objectView->SchemaName();
}

void TMainForm::actViewTableDataExecute()
{
    const QString table = SelectedTableName();
    if (table.isEmpty()) {
        Prompter().ShowMessage(QStringLiteral("Please select a table or view."));
        return;
    }
    m_formManager->RunSqlText(m_dictionary->GetSelectAllSql(CurrentSchema(), table), table);
}

void TMainForm::TreeDblClick()
{
    if (!SelectedTableName().isEmpty())
        actViewTableData->trigger();
}

void TMainForm::RunSqlText(const QString& sqlText)
{
    m_formManager->RunSqlText(sqlText);
}

void TMainForm::OpenSqlFile(const QString& fileName)
{
    m_formManager->OpenSqlFile(fileName);
}

void TMainForm::actQueryExecute()
{
    m_formManager->NewQuery();
}

void TMainForm::actOpenSqlExecute()
{
    const QString file =
        Prompter().OpenFileName(QStringLiteral("Open"), QString(), QStringLiteral("Sql File (*.sql)|*.sql"), QStringLiteral("sql"));
    if (!file.isEmpty())
        OpenSqlFile(file);
}

void TMainForm::NotAvailable(const QString& caption)
{
    Prompter().ShowMessage(u'"' + caption + QStringLiteral("\" is not available in this version."));
}

// The wizards, the session files, the batch-file dialog, the task list and the database
// information dialog replace the bodies below when they come.

void TMainForm::act1To1Execute()
{
    T1To1Wizard::Run();
    raise();
    activateWindow();
}

void TMainForm::actNTo1Execute()
{
    TNTo1Wizard::Run();
    raise();
    activateWindow();
}

void TMainForm::actOpen1To1SessionExecute()
{
    const QString file = Prompter().OpenFileName(actOpen1To1Session->text(), QString(),
                                                 QStringLiteral("1 To 1 Excel Import Session (*.xlf)|*.xlf"),
                                                 QStringLiteral("xlf"));
    if (!file.isEmpty())
        OpenSession1To1(file);
}

void TMainForm::actOpenNTo1SessionExecute()
{
    const QString file = Prompter().OpenFileName(actOpenNTo1Session->text(), QString(),
                                                 QStringLiteral("N To 1 Excel Import Session (*.xln)|*.xln"),
                                                 QStringLiteral("xln"));
    if (!file.isEmpty())
        OpenSessionNTo1(file);
}

void TMainForm::OpenSession1To1(const QString& fileName)
{
    {
        T1To1Wizard wizard(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable")));
        wizard.LoadSession(fileName);
    }
    raise();
    activateWindow();
}

void TMainForm::OpenSessionNTo1(const QString& fileName)
{
    {
        TNTo1Wizard wizard(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTable")));
        wizard.LoadSession(fileName);
    }
    raise();
    activateWindow();
}

void TMainForm::actCreateBatchFileExecute()
{
    // The logon of this window's database goes into the session: the application's creator
    // holds it, and a window made without an application (tests, the gallery) makes its own.
    if (auto* app = TApp::Exists() ? dynamic_cast<TConvertApp*>(TApp::Instance()) : nullptr) {
        app->BatchFileCreator()->ShowDialog();
        return;
    }
    TLogonBatchFileCreator creator;
    creator.DestLogonOption = m_factory ? m_factory->GetDBLogon()->GetLogonOption() : nullptr;
    creator.ShowDialog();
}

void TMainForm::DatabaseInformation1Click()
{
    // The window's database is the application's destination database (this program has
    // no source database).
    TDBInfoDlg dialog(this);
    const auto* app = TApp::Exists() ? dynamic_cast<const TDBConvertApp*>(TApp::Instance()) : nullptr;
    dialog.SetDBInfo(app ? app->SourceDBInfo() : QString(), TDBConvertApp::DBInfo(m_factory));
    dialog.exec();
}

void TMainForm::ScheduledTasks1Click()
{
    m_formManager->ShowTaskList();
}

void TMainForm::actExitExecute()
{
    close();
}

void TMainForm::Settings1Click()
{
    std::unique_ptr<TModalDialog> dialog = TTollark::NewOptionsDialog();
    // Over this window, centred on it.
    if (auto* widget = dynamic_cast<QWidget*>(dialog.get()); widget && !widget->parentWidget())
        widget->setParent(this, widget->windowFlags());
    dialog->ShowModal();
}

void TMainForm::Content1Click()
{
    THelp::ShowTopic(QStringLiteral("index.html"));
}

void TMainForm::ShowLog1Click()
{
    m_formManager->ShowLog();
}

QString TMainForm::ExceptionFileName()
{
    const QString appName = TApp::Exists() ? TApp::Instance()->AppName()
                                           : TApp::AppNameOf(QCoreApplication::applicationFilePath());
    return GetExceptionLogFileName(appName);
}

void TMainForm::OpenExceptionFile1Click()
{
    const QString file = ExceptionFileName();
    if (!QFileInfo(file).isFile()) {
        Prompter().ShowMessage(QStringLiteral("No error has been logged yet: \"%1\" does not exist.").arg(file));
        return;
    }
    Prompter().OpenUrl(QUrl::fromLocalFile(file));
}

void TMainForm::Home1Click()
{
    if (!TWebSettings::HomepageUrl().isEmpty())
        Prompter().OpenUrl(QUrl(TWebSettings::HomepageUrl()));
}

void TMainForm::SupportEmail1Click()
{
    if (!TWebSettings::SupportEmail().isEmpty())
        Prompter().OpenUrl(QUrl(QStringLiteral("mailto:") + TWebSettings::SupportEmail()));
}

void TMainForm::mniCheckUpdate1Click()
{
    m_dialogFactory.CheckUpdate();
}

void TMainForm::About1Click()
{
    m_dialogFactory.ShowAbout();
}

void TMainForm::btnTaskListClick()
{
    m_dialogFactory.ShowStartTask();
}

void TMainForm::ConnectStartTask(TStartTaskDlg& dialog)
{
    connect(&dialog, &TStartTaskDlg::importFileRequested, this, guarded([this] { act1To1Execute(); }));
    connect(&dialog, &TStartTaskDlg::importFolderRequested, this, guarded([this] { actNTo1Execute(); }));
    connect(&dialog, &TStartTaskDlg::openFileSessionRequested, this, guarded([this] { actOpen1To1SessionExecute(); }));
    connect(&dialog, &TStartTaskDlg::openFolderSessionRequested, this, guarded([this] { actOpenNTo1SessionExecute(); }));
    connect(&dialog, &TStartTaskDlg::openSessionRequested, this,
            guarded([this](const QString& fileName, bool folder) {
                if (folder)
                    OpenSessionNTo1(fileName);
                else
                    OpenSession1To1(fileName);
            }));
}

TMainForm* MainForm()
{
    return g_mainForm;
}

/*
 * Builds the program's main window and routes its commands to the form manager, the wizards, the
 * dialogs and the database facade. Each command is one QAction shared by menus, tool bar and tree
 * popup, so UpdateActions can enable or disable it everywhere at once from m_connected, the open
 * children and the configured addresses. A successful logon sets that flag, fetches the dictionary
 * and fills the object tree; a logoff undoes this after the children have closed. Closing the
 * window also asks the children first and, if some need time to stop, finishes once the last of
 * them has gone.
 */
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
#include "ui/UCloseQuery.h"
#include "ui/UGuarded.h"
#include "ui/UHelp.h"
#include "ui/main/UMDIPager.h"
#include "ui/main/UStartTaskDlg.h"
#include "ui/UPrompter.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/wizard/USessionFileName.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UNTo1Wizard.h"
#include "ui/wizard/UWizardFrame.h"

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

// Set as the last step of the constructor, so a window under construction is not yet visible
// through MainForm(). A second window takes the place of the first.
TMainForm* g_mainForm = nullptr;

// The client area: while no child window is open it names the program and what it does.
class TMainMdiArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class paints the background first; the text would be covered if it came before.
        QMdiArea::paintEvent(event);
        if (!subWindowList().isEmpty())
            return;
        // A scroll area's content is painted on its viewport, so the painter is opened on that and
        // not on the widget itself.
        QPainter p(viewport());
        p.setRenderHint(QPainter::TextAntialiasing);
        const QRect r = viewport()->rect();
        QFont title = font();
        title.setPointSizeF(title.pointSizeF() * 2.6);
        title.setBold(true);
        p.setFont(title);
        p.setPen(QColor(0xff, 0xff, 0xff, 0xe0));
        // The two lines meet around the middle. With a height of 600, mid is 300: the title stands
        // at the bottom of 240 to 290 and the smaller line at the top of 300 to 330.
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

// Makes an action owned by the given object and findable by its object name. Its icon is kept out
// of menus and still shows on tool buttons.
QAction* newAction(QObject* owner, const char* name, const QString& caption)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setIconVisibleInMenu(false);
    return a;
}

}  // namespace

// Without a factory of its own the window works on the application's destination database.
TMainForm::TMainForm(QWidget* parent) : TMainForm(TDBConvertApp::GlobalDestDBFactory(), parent) {}

TMainForm::TMainForm(TDBObjectFactory* factory, QWidget* parent) : QMainWindow(parent), m_factory(factory)
{
    setObjectName(QStringLiteral("MainForm"));
    // The addresses must be loaded before UpdateActions runs below, since it disables the web and
    // mail commands whose address is empty.
    TWebSettings::Load();
    TAppSettings::LoadShowLaunch();

    m_facade.SetFactory(m_factory);
    // The order matters: the menus and the tool bar take the actions as they are, and CreateMenus
    // also adds to the tree's popup, which CreateClientArea makes.
    CreateActions();
    CreateClientArea();
    CreateMenus();
    CreateToolBar();
    // The object tree puts its items at the top of the tree's popup, before the window's own.
    m_objectView = std::make_unique<TDBObjectView>(m_tree, m_schemaLabel, m_schemaList, m_treeMenu);
    m_objectView->OnTreeDblClick = [this] { TreeDblClick(); };
    // The manager gets the area and the strip made in CreateClientArea and builds its pager over
    // them, so it cannot be created earlier.
    m_formManager = std::make_unique<TDBConvertFormManager>(this, m_mdiArea, m_childTabs, m_factory);
    // Each added or removed child changes what the Window menu can do. When closeEvent has left
    // m_closeAfterChildren set, the last child's going also closes this window. The zero timer
    // lets the child's own close handling return first, and clearing the flag beforehand keeps a
    // second close from being queued.
    connect(m_formManager->Pager(), &TMDIPager::ChildrenChanged, this, [this] {
        UpdateActions();
        if (m_closeAfterChildren && m_mdiArea->subWindowList().isEmpty()) {
            m_closeAfterChildren = false;
            QTimer::singleShot(0, this, [this] { close(); });
        }
    });

    m_aboutAction->setText(QStringLiteral("About Morvane"));
    setWindowTitle(QStringLiteral("Morvane"));
    // The first call needs the actions, the tool buttons and the client area, so it comes after
    // all of them. With no connection yet it leaves Logon as the available database command.
    UpdateActions();

    resize(ClientWidth, ClientHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available geometry leaves out panels and docks, so the window is centred in the
        // space that is really free.
        const QRect r = screen->availableGeometry();
        move(r.center() - QPoint(ClientWidth / 2, ClientHeight / 2));
    }
    g_mainForm = this;
}

TMainForm::~TMainForm()
{
    // A newer window may have registered itself in the meantime; its entry must not be wiped by
    // the older one going.
    if (g_mainForm == this)
        g_mainForm = nullptr;
    // The view works on the tree, label and list of this window, so it goes while these widgets
    // still exist. The wizard handler in ConnectWizard checks for this null.
    m_objectView.reset();
    // The children go before the form manager and its pager.
    const QList<QMdiSubWindow*> children = m_mdiArea->subWindowList();
    // The pager hears of each destroyed frame and removes its tab, so it has to be alive during
    // this loop. The loop walks a copy of the list, because each deletion takes an entry out of
    // the area's own.
    for (QMdiSubWindow* w : children)
        delete w;
    m_formManager.reset();
}

void TMainForm::CreateActions()
{
    // Binds an action to a member function of this window. The action is also added to the window
    // itself, so it belongs there whether or not a menu or tool bar shows it.
    auto action = [this](const char* name, const QString& caption, void (TMainForm::*handler)()) {
        QAction* a = newAction(this, name, caption);
        connect(a, &QAction::triggered, this, guarded([this, handler] { (this->*handler)(); }));
        addAction(a);
        return a;
    };
    const QStyle* s = style();
    m_logonAction = action("actLogon", QStringLiteral("Logon"), &TMainForm::actLogonExecute);
    m_logonAction->setIcon(s->standardIcon(QStyle::SP_DialogYesButton));
    m_logoffAction = action("actLogoff", QStringLiteral("Logoff"), &TMainForm::actLogoffExecute);
    m_logoffAction->setIcon(s->standardIcon(QStyle::SP_DialogNoButton));
    m_queryAction = action("actQuery", QStringLiteral("Sql Query"), &TMainForm::actQueryExecute);
    m_queryAction->setIcon(s->standardIcon(QStyle::SP_FileDialogDetailedView));
    m_openSqlAction = action("actOpenSql", QStringLiteral("Open Sql File"), &TMainForm::actOpenSqlExecute);
    m_import1To1Action = action("act1To1", QStringLiteral("Import From 1 File To 1 Table"), &TMainForm::act1To1Execute);
    m_importNTo1Action = action("actNTo1", QStringLiteral("Import From N Files To 1 Table"), &TMainForm::actNTo1Execute);
    m_open1To1SessionAction =
        action("actOpen1To1Session", QStringLiteral("Open 1 To 1 Session"), &TMainForm::actOpen1To1SessionExecute);
    m_openNTo1SessionAction =
        action("actOpenNTo1Session", QStringLiteral("Open N To 1 Session"), &TMainForm::actOpenNTo1SessionExecute);
    m_createBatchFileAction =
        action("actCreateBatchFile", QStringLiteral("Create Batch File"), &TMainForm::actCreateBatchFileExecute);
    m_viewTableDataAction = action("actViewTableData", QStringLiteral("View Table Data"), &TMainForm::actViewTableDataExecute);
    m_exitAction = action("actExit", QStringLiteral("Exit"), &TMainForm::actExitExecute);

    m_databaseInfoAction =
        action("DatabaseInformation1", QStringLiteral("Database Information"), &TMainForm::DatabaseInformation1Click);
    m_scheduledTasksAction = action("ScheduledTasks1", QStringLiteral("Scheduled Tasks"), &TMainForm::ScheduledTasks1Click);
    m_settingsAction = action("Settings1", QStringLiteral("Settings"), &TMainForm::Settings1Click);
    m_contentAction = action("Content1", QStringLiteral("Content"), &TMainForm::Content1Click);
    m_showLogAction = action("ShowLog1", QStringLiteral("Show Log"), &TMainForm::ShowLog1Click);
    m_openExceptionFileAction =
        action("OpenExceptionFile1", QStringLiteral("Open Exception File"), &TMainForm::OpenExceptionFile1Click);
    m_homepageAction = action("Home1", QStringLiteral("Homepage"), &TMainForm::Home1Click);
    m_supportEmailAction = action("SupportEmail1", QStringLiteral("Support Email"), &TMainForm::SupportEmail1Click);
    m_checkUpdateAction = action("mniCheckUpdate1", QStringLiteral("Check Update"), &TMainForm::mniCheckUpdate1Click);
    m_aboutAction = action("About1", QStringLiteral("About"), &TMainForm::About1Click);

    // The Window menu; QMdiArea's own arrangements, our own tiling in two directions.
    auto window = [this](const char* name, const QString& caption, std::function<void()> f) {
        QAction* a = newAction(this, name, caption);
        connect(a, &QAction::triggered, this, guarded(std::move(f)));
        return a;
    };
    // CreateMenus adds this list as it stands, so its order is the order in the Window menu.
    // UpdateActions switches the entries together, by whether a child exists.
    m_childWindowActions = {
        window("actArrange", QStringLiteral("&Arrange"), [this] { m_mdiArea->tileSubWindows(); }),
        window("actCascade", QStringLiteral("&Cascade"), [this] { m_mdiArea->cascadeSubWindows(); }),
        window("actCloseChild", QStringLiteral("C&lose"), [this] { m_mdiArea->closeActiveSubWindow(); }),
        window("actMinimizeAll", QStringLiteral("&Minimize All"),
               [this] {
                   for (QMdiSubWindow* w : m_mdiArea->subWindowList())
                       w->showMinimized();
               }),
        window("actTileHorizontally", QStringLiteral("Tile &Horizontally"), [this] { TileChildren(Qt::Horizontal); }),
        window("actTileVertically", QStringLiteral("&Tile Vertically"), [this] { TileChildren(Qt::Vertical); }),
    };

    // The standard edit commands by their shortcuts, on the focused control; they stand in
    // no menu.
    EditAction("cut", Qt::Key_X, Qt::ControlModifier);
    // The first argument is both the key into EditAction's table and the name of the slot looked
    // up on the focused control, so it must be spelled as the control's slot is.
    EditAction("copy", Qt::Key_C, Qt::ControlModifier);
    EditAction("paste", Qt::Key_V, Qt::ControlModifier);
    EditAction("selectAll", Qt::Key_A, Qt::ControlModifier);
    EditAction("undo", Qt::Key_Z, Qt::ControlModifier);
    EditAction("del", Qt::Key_Delete, Qt::NoModifier);
}

// Makes one edit command that finds its target at the moment it is triggered. The slot is looked
// up by name through the meta-object, so the window needs no knowledge of the control's class.
void TMainForm::EditAction(const char* slot, int key, Qt::KeyboardModifiers modifiers)
{
    // Built once, on the first call, and shared by the later ones. A new edit command needs an
    // entry here, or its action gets neither name nor caption.
    static const QHash<QByteArray, QPair<const char*, QString>> names = {
        {"cut", {"actCut", QStringLiteral("Cut")}},
        {"copy", {"actCopy", QStringLiteral("Copy")}},
        {"paste", {"actPaste", QStringLiteral("Paste")}},
        {"selectAll", {"actSelectAll", QStringLiteral("Select All")}},
        {"undo", {"actUndo", QStringLiteral("Undo")}},
        {"del", {"actDelete", QStringLiteral("Delete")}},
    };
    // The lookup returns a temporary pair; binding it to a const reference keeps it alive to the
    // end of the method.
    const auto& [name, caption] = names.value(slot);
    QAction* a = newAction(this, name, caption);
    a->setShortcut(QKeySequence(QKeyCombination(modifiers, Qt::Key(key))));
    a->setShortcutContext(Qt::WindowShortcut);
    // The meta-object looks slots up by their full signature, so "cut" has to become "cut()".
    const QByteArray method = QByteArray(slot) + "()";
    connect(a, &QAction::triggered, this, guarded([method] {
                // The focused control's own command (line edits, editors, the result grid);
                // a control without it ignores the key. The key is never sent on: it would
                // come back to this shortcut.
                QWidget* w = QApplication::focusWidget();
                // No control has the focus, for instance while another program is active.
                if (!w)
                    return;
                // The search covers inherited slots too and gives -1 when there is none, in which
                // case the command has no effect.
                const int index = w->metaObject()->indexOfSlot(method.constData());
                if (index >= 0)
                    w->metaObject()->method(index).invoke(w);
            }));
    addAction(a);
}

// Lays out the two halves of the window: the schema list over the object tree on the left, the tab
// strip over the child area on the right. The widgets are empty here; the object view and the
// pager fill them later.
void TMainForm::CreateClientArea()
{
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("splMain"));
    splitter->setChildrenCollapsible(false);

    auto* panel = new QWidget(splitter);
    panel->setObjectName(QStringLiteral("pnlBg"));
    auto* pnlSchema = new QWidget(panel);
    pnlSchema->setObjectName(QStringLiteral("pnlSchema"));
    m_schemaLabel = new QLabel(QStringLiteral("Schema"), pnlSchema);
    m_schemaLabel->setObjectName(QStringLiteral("lblSchema"));
    m_schemaList = new QComboBox(pnlSchema);
    m_schemaList->setObjectName(QStringLiteral("cbbSchema"));
    // UpdateActions turns the list on once the window is connected and there is at least one
    // schema in it.
    m_schemaList->setEnabled(false);
    m_schemaLabel->setBuddy(m_schemaList);
    auto* schemaRow = new QHBoxLayout(pnlSchema);
    schemaRow->setContentsMargins(4, 4, 4, 2);
    schemaRow->addWidget(m_schemaLabel);
    schemaRow->addWidget(m_schemaList, 1);
    m_tree = new QTreeWidget(panel);
    m_tree->setObjectName(QStringLiteral("tvDB"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setProperty("hideSelection", false);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    // Starts empty. CreateMenus adds the table commands, and the object view receives the same
    // menu for its own items.
    m_treeMenu = new QMenu(m_tree);
    m_treeMenu->setObjectName(QStringLiteral("pmTree"));
    // A scroll area gives the position in viewport coordinates; mapping it from the tree itself
    // would shift the menu by the frame.
    connect(m_tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_treeMenu->popup(m_tree->viewport()->mapToGlobal(pos)); });
    auto* left = new QVBoxLayout(panel);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(pnlSchema);
    left->addWidget(m_tree, 1);

    auto* right = new QWidget(splitter);
    right->setObjectName(QStringLiteral("pnlChild"));
    m_childTabs = new QTabBar(right);
    m_childTabs->setObjectName(QStringLiteral("pgcChild"));
    m_childTabs->setFixedHeight(25);
    m_childTabs->setExpanding(false);
    m_childTabs->setDrawBase(true);
    // With no child there is nothing to choose; the pager shows the strip with the first tab and
    // hides it with the last.
    m_childTabs->hide();
    m_mdiArea = new TMainMdiArea(right);
    m_mdiArea->setBackground(QColor(0x8a, 0x95, 0xa3));
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    auto* column = new QVBoxLayout(right);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_childTabs);
    column->addWidget(m_mdiArea, 1);

    // Tree first, client area second: the stretch factors and sizes below go by these positions, 0
    // and 1.
    splitter->addWidget(panel);
    splitter->addWidget(right);
    // With factors 0 and 1 a resized window gives its extra width to the client area, and the tree
    // keeps the width the user set.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({LeftPanelWidth, ClientWidth - LeftPanelWidth});
    setCentralWidget(splitter);
}

// Puts the existing actions into the menu bar and the tree's popup. Nothing is connected here,
// because an action carries its handler and its enabled state with it; the object names belong to
// the menus alone.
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
    file->addActions({m_import1To1Action, m_importNTo1Action, m_queryAction, m_openSqlAction, m_open1To1SessionAction, m_openNTo1SessionAction});
    file->addSeparator();
    file->addAction(m_exitAction);
    menu("Database1", QStringLiteral("&Database"))->addActions({m_logonAction, m_logoffAction, m_databaseInfoAction});
    menu("Tools1", QStringLiteral("&Tools"))->addActions({m_createBatchFileAction, m_scheduledTasksAction});
    menu("Options1", QStringLiteral("&Options"))->addAction(m_settingsAction);
    menu("Window1", QStringLiteral("&Window"))
        ->addActions(m_childWindowActions);
    QMenu* help = menu("Help1", QStringLiteral("&Help"));
    help->addAction(m_contentAction);
    help->addSeparator();
    help->addActions({m_showLogAction, m_openExceptionFileAction});
    help->addSeparator();
    help->addActions({m_homepageAction, m_supportEmailAction});
    help->addSeparator();
    help->addActions({m_checkUpdateAction, m_aboutAction});

    // Import is offered on the tree as well as in the File menu; it is the same action, so both
    // places stay alike.
    m_treeMenu->addActions({m_viewTableDataAction, m_import1To1Action});
}

void TMainForm::CreateToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Main"));
    bar->setObjectName(QStringLiteral("tlbMain"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(20, 20));
    const QStyle* s = style();
    // The tool bar makes the button when the action is added, so the button can be asked for and
    // named only after that.
    auto button = [bar](QAction* action, const char* name) {
        bar->addAction(action);
        bar->widgetForAction(action)->setObjectName(QLatin1String(name));
    };
    // Makes a button with a menu under its arrow. The list must hold at least one action, since a
    // plain click triggers the first: "Import Excel" starts the import of one file, "Open
    // Session" opens a 1 To 1 session.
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
    button(m_logonAction, "btnLogon");
    button(m_logoffAction, "btnLogoff");
    bar->addSeparator();
    m_importButton = dropDown("btnImport", QStringLiteral("Import Excel"), s->standardIcon(QStyle::SP_ArrowDown), "pmWizard",
                         {m_import1To1Action, m_importNTo1Action});
    button(m_queryAction, "btnQuery");
    m_openSessionButton = dropDown("btnOpenSession", QStringLiteral("Open  Session"), s->standardIcon(QStyle::SP_DialogOpenButton),
                              "pmSession", {m_open1To1SessionAction, m_openNTo1SessionAction});
    bar->addSeparator();
    // This button has no action behind it, so UpdateActions must switch it by itself.
    m_taskListButton = new QToolButton(bar);
    m_taskListButton->setObjectName(QStringLiteral("btnTaskList"));
    m_taskListButton->setText(QStringLiteral("Select Task"));
    m_taskListButton->setToolTip(QStringLiteral("Select Task"));
    m_taskListButton->setIcon(s->standardIcon(QStyle::SP_FileDialogListView));
    m_taskListButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(m_taskListButton, &QToolButton::clicked, this, guarded([this] { btnTaskListClick(); }));
    bar->addWidget(m_taskListButton);
}

// Works out every command's state afresh and remembers nothing, so it may be called at any time
// and as often as needed. Whatever changes the connection, the children or the schema list has to
// call it afterwards, or the commands show the old state.
void TMainForm::UpdateActions()
{
    const bool on = m_connected;
    m_logonAction->setEnabled(!on);
    for (QAction* a : {m_logoffAction, m_queryAction, m_open1To1SessionAction, m_openNTo1SessionAction, m_openSqlAction, m_import1To1Action, m_importNTo1Action,
                       m_createBatchFileAction, m_viewTableDataAction, m_databaseInfoAction})
        a->setEnabled(on);
    m_taskListButton->setEnabled(on);
    // The drop-down buttons are separate widgets that do not follow their menu's actions, so they
    // copy the state of the one a click would trigger.
    m_importButton->setEnabled(m_import1To1Action->isEnabled());
    m_openSessionButton->setEnabled(m_open1To1SessionAction->isEnabled());
    // A connection alone is not enough: an empty list would offer nothing to choose.
    m_schemaList->setEnabled(on && m_schemaList->count() > 0);

    const bool children = !m_mdiArea->subWindowList().isEmpty();
    for (QAction* a : m_childWindowActions)
        a->setEnabled(children);

    // These three depend on the loaded settings alone and work without a connection.
    m_homepageAction->setEnabled(!TWebSettings::HomepageUrl().isEmpty());
    m_supportEmailAction->setEnabled(!TWebSettings::SupportEmail().isEmpty());
    m_checkUpdateAction->setEnabled(!TWebSettings::VersionCheckUrl().isEmpty());
}

// Only records the state and refreshes the commands; the connection itself is made by the facade
// before this is called.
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

// Splits the area evenly among the children that are not minimized, the oldest at the top or left.
// Each edge is computed from the full size, not from a rounded share, so no gap is left at the
// end: a height of 500 and three windows gives tops 0, 166 and 333 and heights 166, 167 and 167.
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
        // A maximized window has to return to its normal state first, or the place it is given
        // would not show.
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

// Runs for the Exit command and for the window's own close button. The close is refused as long as
// a child is still open, whether the user cancelled or a child needs time.
void TMainForm::closeEvent(QCloseEvent* event)
{
    if (!m_formManager->CloseAll()) {
        // A SQL window that stops its statement first closes a moment later: when every
        // child left is one of those, the main window closes after them.
        const QList<QMdiSubWindow*> children = m_mdiArea->subWindowList();
        // The flag is set anew at each attempt. One visible child that will not close later makes
        // it false, so a refusal also drops a close that was waiting from an earlier attempt.
        m_closeAfterChildren = std::all_of(children.begin(), children.end(), [](QMdiSubWindow* w) {
            return !w->isVisible() || ClosesLater(w->widget());
        });
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// A window gets a show event each time it is shown again, so the start-up steps are held to the
// first one.
void TMainForm::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    emit Shown();
    // The logon waits for the event loop, so this event is finished before a dialog opens over the
    // window. With m_logonOnShow off the window just appears.
    if (m_logonOnShow)
        QTimer::singleShot(0, this, guarded([this] { FormShow(); }));
}

// Offers the logon at start-up and then, if it succeeded, the choice of a first task. The handler
// runs inside trigger(), so the second check already sees its result. Without a connection the
// task dialog is left out.
void TMainForm::FormShow()
{
    if (!m_facade.IsConnected() && m_logonAction->isEnabled())
        m_logonAction->trigger();
    if (m_facade.IsConnected())
        m_dialogFactory.ShowStartTaskOnce();
}

// The handler changes nothing in the window before the facade answers; the title, the tree and the
// commands follow in LoggedOn.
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

// Brings the window in line with a connection that already exists. Each logon fetches the
// dictionary again, and actViewTableDataExecute relies on it.
void TMainForm::LoggedOn()
{
    EnableDBActions();
    m_dictionary = m_factory->GetDBDictionary();
    setWindowTitle(QStringLiteral("Morvane"));
    // Last: a reading of the tree the user cancelled leaves the window logged on, its tree
    // empty until Refresh.
    BindObjectView();
}

void TMainForm::actLogoffExecute()
{
    // Every window is asked before anything changes: a Cancel leaves the windows, the tree
    // and the connection as they were.
    if (!m_formManager->CloseAll())
        return;
    // The children are closed by now, but if the facade keeps the connection, the tree, the title
    // and the commands stay as for a connected window.
    if (!m_facade.Logoff())
        return;
    // The commands go off before the tree is emptied, so none of them is enabled over a cleared
    // tree.
    DisableDBActions();
    ClearObjectView();
    setWindowTitle(QStringLiteral("Morvane -- Not Logged On"));
}

void TMainForm::BindObjectView()
{
    m_objectView->SetDBObjectFactory(m_factory);
    // Filling the tree can also fill the schema list, whose enabled state depends on its number of
    // entries.
    UpdateActions();
}

void TMainForm::ClearObjectView()
{
    m_objectView->Clear();
    UpdateActions();
}

// An empty name means that no table or view is selected; the callers test for that before they use
// it.
QString TMainForm::SelectedTableName() const
{
    return m_objectView->SelectedObjectName();
}

QString TMainForm::CurrentSchema() const
{
    return m_objectView->SchemaName();
}

// Shows the selected object's rows in a SQL window named after it. The statement comes from the
// dictionary, which knows the database's own way of writing it. The dictionary is set at logon,
// and until then this command is disabled.
void TMainForm::actViewTableDataExecute()
{
    const QString table = SelectedTableName();
    if (table.isEmpty()) {
        Prompter().ShowMessage(QStringLiteral("Please select a table or view."));
        return;
    }
    RunSqlText(m_dictionary->GetSelectAllSql(CurrentSchema(), table), table);
}

void TMainForm::TreeDblClick()
{
    // A double click on a node that is no table or view, such as a group, leaves an empty name and
    // must stay silent, where the menu command would show its message. Going through the action
    // gives the double click the same path as the menu.
    if (!SelectedTableName().isEmpty())
        m_viewTableDataAction->trigger();
}

void TMainForm::RunSqlText(const QString& sqlText, const QString& name)
{
    m_formManager->RunSqlText(sqlText, name);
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
    // An empty name means the user cancelled the file dialog. The two session commands below treat
    // it in the same way.
    if (!file.isEmpty())
        OpenSqlFile(file);
}

// The wizard is made inside Run, so this window passes a function that connects it instead of
// connecting it here. When Run returns, the main window is brought to the front again.
void TMainForm::act1To1Execute()
{
    T1To1Wizard::Run([this](TConvertWizard& wizard) { ConnectWizard(wizard); });
    raise();
    activateWindow();
}

void TMainForm::actNTo1Execute()
{
    TNTo1Wizard::Run([this](TConvertWizard& wizard) { ConnectWizard(wizard); });
    raise();
    activateWindow();
}

void TMainForm::actOpen1To1SessionExecute()
{
    // The action's caption doubles as the dialog's title, so the two stay alike. The documents
    // folder is handed over as the starting point from which SessionOpenFolder picks the folder to
    // open in.
    const QString file = Prompter().OpenFileName(m_open1To1SessionAction->text(), SessionOpenFolder(GetMyDocumentsFolder()),
                                                 QStringLiteral("1 To 1 Excel Import Session (*.xlf)|*.xlf"),
                                                 QStringLiteral("xlf"));
    if (!file.isEmpty())
        OpenSession1To1(file);
}

void TMainForm::actOpenNTo1SessionExecute()
{
    const QString file = Prompter().OpenFileName(m_openNTo1SessionAction->text(), SessionOpenFolder(GetMyDocumentsFolder()),
                                                 QStringLiteral("N To 1 Excel Import Session (*.xln)|*.xln"),
                                                 QStringLiteral("xln"));
    if (!file.isEmpty())
        OpenSessionNTo1(file);
}

// Opens a saved session in a wizard that lives on the stack. The inner block ends its life before
// this window is raised, so the focus does not go to a window about to disappear.
void TMainForm::OpenSession1To1(const QString& fileName)
{
    {
        T1To1Wizard wizard(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable")));
        // The connections come before the loading, so whatever the wizard reports from then on
        // reaches this window.
        ConnectWizard(wizard);
        wizard.LoadSession(fileName);
    }
    raise();
    activateWindow();
}

void TMainForm::OpenSessionNTo1(const QString& fileName)
{
    {
        // The convert type must fit the wizard: "ExcelSetToTable" for many files, "ExcelToTable"
        // for a single one.
        TNTo1Wizard wizard(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTable")));
        ConnectWizard(wizard);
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
    // The creator gets the logon of this window's factory as the target; without a factory there
    // is none, and it is passed a null.
    creator.DestLogonOption = m_factory ? m_factory->GetDBLogon()->GetLogonOption() : nullptr;
    creator.ShowDialog();
}

void TMainForm::DatabaseInformation1Click()
{
    // The window's database is the application's destination database (this program has
    // no source database).
    TDBInfoDlg dialog(this);
    // The cast gives null for an application of another kind, and the check before it covers a run
    // without one. The source half of the dialog is then blank, while the target half still comes
    // from this window's factory.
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
    // Takes the same way as the window's close button, so the children are asked here too and can
    // keep the program open.
    close();
}

// Shows the options dialog, which is freed when this method ends. A dialog that is a widget
// without a parent is placed under this window first; its window flags are passed along, because
// setParent would otherwise clear them and embed it as a plain child.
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

// Gives the path of the exception log. The name comes from the running application or, when there
// is no application object, from the program file's path, so the log can be found in either case.
QString TMainForm::ExceptionFileName()
{
    const QString appName = TApp::Exists() ? TApp::Instance()->AppName()
                                           : TApp::AppNameOf(QCoreApplication::applicationFilePath());
    return GetExceptionLogFileName(appName);
}

void TMainForm::OpenExceptionFile1Click()
{
    const QString file = ExceptionFileName();
    // A missing log is the normal state of a program that has had no error, so it gets a plain
    // message. A folder of that name counts as missing too.
    if (!QFileInfo(file).isFile()) {
        Prompter().ShowMessage(QStringLiteral("No error has been logged yet: \"%1\" does not exist.").arg(file));
        return;
    }
    // The path is turned into a file address by Qt, so spaces and other special characters in it
    // are encoded properly.
    Prompter().OpenUrl(QUrl::fromLocalFile(file));
}

void TMainForm::Home1Click()
{
    // The menu entry is disabled without an address, but the handler can also be called directly,
    // so it checks again. The mail command does the same.
    if (!TWebSettings::HomepageUrl().isEmpty())
        Prompter().OpenUrl(QUrl(TWebSettings::HomepageUrl()));
}

void TMainForm::SupportEmail1Click()
{
    // The "mailto:" scheme makes the desktop open its mail program with the address filled in.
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
    // FormShow uses the once-only variant of this call; the button asks for the dialog at each
    // click.
    m_dialogFactory.ShowStartTask();
}

// Leads the start dialog's choices to the handlers the menus use, so a task begins in the same way
// from either place. This window is the receiver in each connection, so they end with it even if
// the dialog lasts longer.
void TMainForm::ConnectStartTask(TStartTaskDlg& dialog)
{
    connect(&dialog, &TStartTaskDlg::importFileRequested, this, guarded([this] { act1To1Execute(); }));
    connect(&dialog, &TStartTaskDlg::importFolderRequested, this, guarded([this] { actNTo1Execute(); }));
    connect(&dialog, &TStartTaskDlg::openFileSessionRequested, this, guarded([this] { actOpen1To1SessionExecute(); }));
    connect(&dialog, &TStartTaskDlg::openFolderSessionRequested, this, guarded([this] { actOpenNTo1SessionExecute(); }));
    // A session from the dialog's own list already has a file name, so no file dialog is needed.
    // The flag picks the wizard: true for an N To 1 session, false for a 1 To 1 session.
    connect(&dialog, &TStartTaskDlg::openSessionRequested, this,
            guarded([this](const QString& fileName, bool folder) {
                if (folder)
                    OpenSessionNTo1(fileName);
                else
                    OpenSession1To1(fileName);
            }));
}

// Each wizard this window starts passes through here, new or loaded from a session. A table the
// wizard creates then appears in the tree, and its request to view data opens a SQL window in this
// one.
void TMainForm::ConnectWizard(TConvertWizard& wizard)
{
    TWizardFrame* frame = wizard.Frame();
    connect(frame, &TWizardFrame::tableCreated, this, guarded([this] {
                if (m_objectView)
                    m_objectView->RefreshTree();
            }));
    connect(frame, &TWizardFrame::viewTableRequested, this,
            guarded([this](const QString& sql, const QString& caption) { RunSqlText(sql, caption); }));
}

// Gives null before the first window is complete and after the registered one is destroyed, so
// callers must check.
TMainForm* MainForm()
{
    return g_mainForm;
}

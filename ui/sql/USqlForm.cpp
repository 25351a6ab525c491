/*
 * Sends SQL text from an editor to a worker and shows the outcome as an editable grid or as a
 * panel of messages. RunSqlCommand checks and expands the text and starts the run; the result
 * comes back by signal to RunFinishedWith, which fills the models or reports the failure. Further
 * rows, posts and the end of a transaction travel the same way, a request out and a signal back,
 * while UpdateActions fits the controls to the run's state. Closing can take several passes:
 * closeEvent refuses until the questions are answered and the worker is idle, and CloseLater then
 * tries again.
 */
#include "ui/sql/USqlForm.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/USqlRun.h"
#include "engine/session/URecentFileList.h"
#include "foundation/UDefinedValuesParser.h"
#include "foundation/UReadableText.h"
#include "foundation/USystemUtil.h"
#include "foundation/UWriteTarget.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"
#include "platform/TextCodec.h"
#include "platform/UniConnection.h"
#include "ui/UEventBinding.h"
#include "ui/UGuarded.h"
#include "ui/UPrompter.h"
#include "ui/URecentComboEdit.h"
#include "ui/UWaitCursor.h"
#include "ui/sql/UPanDBGrid.h"
#include "ui/sql/USqlEditModel.h"
#include "ui/sql/USqlEditor.h"
#include "ui/sql/USqlQueryModel.h"
#include "ui/sql/USyntaxHighlighters.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTextBlock>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kSqlFilter = QStringLiteral("Sql file (*.sql)|*.sql");
const QString kRed = QStringLiteral("color: #c00000;");
const QString kNothingToRun = QStringLiteral("Nothing to run: the text holds no statement.");
// The failing statement's tint in the editor.
const QColor kFailedStatement(0xfd, 0xe2, 0xe2);

// Icons the style has none for, drawn at 16 x 16.
template <class Draw>
QIcon DrawnIcon(Draw draw)
{
    // draw runs before this function returns, so the callers' lambdas may capture their locals by
    // reference.
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p);
    return QIcon(pm);
}

QIcon WrapIcon(const QPalette& palette)
{
    return DrawnIcon([&](QPainter& p) {
        QPen pen(palette.color(QPalette::ButtonText), 1.5);
        p.setPen(pen);
        p.drawLine(QPointF(2, 3.5), QPointF(14, 3.5));
        p.drawLine(QPointF(2, 12.5), QPointF(7, 12.5));
        QPainterPath bend;
        bend.moveTo(2, 8);
        bend.lineTo(11.5, 8);
        // Starts at the top of the ellipse (90 degrees) and turns 180 degrees clockwise, from
        // (11.5, 8) to (11.5, 12.5), so it meets the lines on both sides without a gap.
        bend.arcTo(QRectF(9, 8, 5, 4.5), 90, -180);
        bend.lineTo(10, 12.5);
        p.drawPath(bend);
        p.drawLine(QPointF(10, 12.5), QPointF(12, 10.5));
        p.drawLine(QPointF(10, 12.5), QPointF(12, 14.5));
    });
}

QIcon RunIcon()
{
    return DrawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0x1b, 0x6e, 0x20), 1));
        p.setBrush(QColor(0x3c, 0xa4, 0x41));
        QPolygonF arrow;
        arrow << QPointF(4, 2.5) << QPointF(13.5, 8) << QPointF(4, 13.5);
        p.drawPolygon(arrow);
    });
}

// The navigator's editing buttons: a plus, a minus, a tick and a cross, drawn at 16 x 16.
QIcon EditIcon(char kind)
{
    return DrawnIcon([&](QPainter& p) {
        // '+' is green, '-' and 'x' are red, and anything else, here the tick 'v', is blue.
        const QColor colour = kind == '+'                 ? QColor(0x2e, 0x7d, 0x32)
                              : kind == '-' || kind == 'x' ? QColor(0xc6, 0x28, 0x28)
                                                           : QColor(0x15, 0x65, 0xc0);
        p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The plus is the minus's bar with an upright added below.
        if (kind == '+' || kind == '-')
            p.drawLine(QPointF(3.5, 8), QPointF(12.5, 8));
        if (kind == '+')
            p.drawLine(QPointF(8, 3.5), QPointF(8, 12.5));
        if (kind == 'v') {
            QPainterPath tick;
            tick.moveTo(3, 8.5);
            tick.lineTo(6.5, 12);
            tick.lineTo(13, 4);
            p.drawPath(tick);
        }
        if (kind == 'x') {
            p.drawLine(QPointF(4, 4), QPointF(12, 12));
            p.drawLine(QPointF(12, 4), QPointF(4, 12));
        }
    });
}

QIcon StopIcon()
{
    return DrawnIcon([](QPainter& p) {
        p.setPen(QPen(QColor(0x8e, 0x1b, 0x1b), 1));
        p.setBrush(QColor(0xd0, 0x3b, 0x3b));
        p.drawRoundedRect(QRectF(3.5, 3.5, 9, 9), 1.5, 1.5);
    });
}

QToolButton* ToolButton(QWidget* parent, const char* name, const QString& hint, const QIcon& icon)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    b->setIcon(icon);
    b->setAutoRaise(true);
    b->setIconSize(QSize(16, 16));
    b->setFixedSize(28, 28);
    return b;
}

QAction* Action(QWidget* owner, const char* name, const QString& caption, const QString& hint)
{
    auto* a = new QAction(caption, owner);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint);
    a->setStatusTip(hint);
    // The shortcut works while the focus is inside the owner. With several query windows open, F5
    // runs the text of the one being used and the others do not compete for the key.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return a;
}

// The recent SQL files ("SqlFileList"), most recent first.
TRecentFileList RecentSqlFiles()
{
    TRecentFileList recent;
    recent.SetKey(RecentKeys::SqlFileList());
    return recent;
}

// Where a file box starts: the folder of the most recent SQL file, else the documents folder.
QString RecentSqlFolder()
{
    const QStringList items = RecentSqlFiles().Items();
    return items.isEmpty() ? GetMyDocumentsFolder() : QFileInfo(items.first()).absolutePath();
}

}  // namespace

void TSqlForm::InstallValuePrompt()
{
    TDefinedValuesParser::SetDefaultAskValue([](const QString& caption, const QString& prompt, const QString& value) {
        QString text = value;
        // A cancelled box answers with an empty string, not with the value it offered.
        return Prompter().InputText(caption, prompt, text) ? text : QString();
    });
}

TSqlForm::TSqlForm(QWidget* parent) : QWidget(parent), m_run(std::make_unique<TSqlRun>())
{
    setObjectName(QStringLiteral("SqlForm"));
    setWindowTitle(QStringLiteral("Query"));
    // Both models have to exist before BuildControls, which gives the edit model to the grid and
    // connects to its signals. The edit model reads from the query model, so that one comes first.
    m_model = new TSqlQueryModel(this);
    m_editModel = new TSqlEditModel(m_model, this);
    BuildControls();

    connect(m_run.get(), &TSqlRun::StateChanged, this, [this] { StateChanged(); });
    connect(m_run.get(), &TSqlRun::Progress, this, [this](qint64 affected) {
        SetInfo({QStringLiteral("Executing... %1 Affected").arg(affected)}, m_infoRed);
    });
    connect(m_run.get(), &TSqlRun::Finished, this, guarded([this](const TSqlRunResult& r) { RunFinishedWith(r); }));
    connect(m_run.get(), &TSqlRun::RowsFetched, this,
            guarded([this](const TUniRowBatchPtr& batch, bool allFetched) {
                // The rows go into the model first, because RowsFetched reports the model's row
                // count.
                m_model->AddRows(batch, allFetched);
                RowsFetched();
            }));
    connect(m_run.get(), &TSqlRun::FetchEnded, this,
            guarded([this](const QString& error, bool stopped) { FetchEnded(error, stopped); }));
    connect(m_run.get(), &TSqlRun::PostEnded, this, guarded([this](const TSqlPostResult& r) { PostEnded(r); }));
    connect(m_run.get(), &TSqlRun::TransactionEnded, this, guarded([this](const QString& error) { TransactionEnded(error); }));
    // The model does not read by itself: it asks here, WantRows passes the wish to the run, and
    // the rows return through the RowsFetched signal above.
    connect(m_model, &TSqlQueryModel::MoreRowsWanted, this, [this](bool all) { WantRows(all); });

    m_ticker = new QTimer(this);
    // This interval is also the threshold in RowsFetched below which a reading does not touch the
    // status bar.
    m_ticker->setInterval(250);
    connect(m_ticker, &QTimer::timeout, this, [this] { ShowBusyStatus(); });

    SetInfo({}, false);
    UpdateActions();
}

TSqlForm::~TSqlForm()
{
    // The worker stops and goes before the models whose changes it may still read.
    m_run.reset();
}

// Called once, from the constructor. The order counts where one part takes over another: actions
// come before the tool buttons that show them, and the grid gets its model before its selection is
// connected.
void TSqlForm::BuildControls()
{
    m_runAction = Action(this, "actRunSql", QStringLiteral("Run"), QStringLiteral("Execute"));
    m_runAction->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5),
                             QKeySequence(Qt::ControlModifier | Qt::Key_Return),
                             QKeySequence(Qt::ControlModifier | Qt::Key_Enter)});
    m_runAction->setIcon(RunIcon());
    // Action() used the hint for both tips. This replaces the tool tip to name the keys, and the
    // status tip stays "Execute".
    m_runAction->setToolTip(QStringLiteral("Execute (F5, F8, Ctrl+Enter)"));
    m_clearAction = Action(this, "actClear", QStringLiteral("Clear"), QStringLiteral("Clear Text"));
    m_clearAction->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    m_stopAction = Action(this, "actPause", QStringLiteral("Stop Execute"), QStringLiteral("Stop Fetch"));
    m_stopAction->setIcon(StopIcon());
    // UpdateActions disables this action while nothing runs, so Esc is then free for other uses,
    // such as leaving a cell's editor without keeping its text.
    m_stopAction->setShortcut(QKeySequence(Qt::Key_Escape));
    m_stopAction->setToolTip(QStringLiteral("Stop (Esc)"));
    m_saveAction = Action(this, "actSave", QStringLiteral("Save"), QStringLiteral("Save Sql"));
    m_saveAction->setShortcut(QKeySequence::Save);
    m_copyGridAction = Action(this, "actCopyGrid", QStringLiteral("Copy"), QStringLiteral("Copy From Grid"));
    m_pasteGridAction = Action(this, "actPasteGrid", QStringLiteral("Paste"), QStringLiteral("Paste To Grid"));
    m_setNullAction = Action(this, "actSetNull", QStringLiteral("Set Null"), QStringLiteral("Set the cell to NULL"));
    m_fontAction = Action(this, "actFont", QStringLiteral("Font"), QStringLiteral("Font"));
    // An action's shortcut works once the action belongs to a widget. The grid's actions are left
    // out here because they are added to the grid as its context menu.
    for (QAction* a : {m_runAction, m_clearAction, m_stopAction, m_saveAction})
        addAction(a);
    connect(m_runAction, &QAction::triggered, this, guarded([this] { RunSqlCommand(); }));
    connect(m_clearAction, &QAction::triggered, this, guarded([this] { ClearCommand(); }));
    connect(m_stopAction, &QAction::triggered, this, guarded([this] {
                m_run->Stop();
                // The run can stay busy after Stop until the server has answered. The status is
                // then written at once instead of at the next tick.
                if (m_run->Busy())
                    ShowBusyStatus();
            }));
    connect(m_saveAction, &QAction::triggered, this, guarded([this] { QuickSaveCommand(); }));
    connect(m_copyGridAction, &QAction::triggered, this, guarded([this] { CopyGridCommand(); }));
    connect(m_fontAction, &QAction::triggered, this, guarded([this] { FontCommand(); }));
    connect(m_pasteGridAction, &QAction::triggered, this, guarded([this] { PasteGridCommand(); }));
    connect(m_setNullAction, &QAction::triggered, this, guarded([this] { SetNullCommand(); }));

    // The tool bar on the left.
    auto* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("pnlTools"));
    auto* toolLayout = new QVBoxLayout(tools);
    toolLayout->setContentsMargins(2, 4, 2, 4);
    toolLayout->setSpacing(2);
    m_loadButton = ToolButton(tools, "tbLoad", QStringLiteral("Open Sql File"), style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_saveButton = ToolButton(tools, "tbSave", QStringLiteral("Save Sql"), style()->standardIcon(QStyle::SP_DialogSaveButton));
    m_clearButton = ToolButton(tools, "tbClear", m_clearAction->toolTip(), m_clearAction->icon());
    // The default action brings its icon, tool tip and enabled state along, so UpdateActions has
    // to set the action and not the button.
    m_clearButton->setDefaultAction(m_clearAction);
    m_runButton = ToolButton(tools, "tbRun", m_runAction->toolTip(), m_runAction->icon());
    m_runButton->setDefaultAction(m_runAction);
    m_stopButton = ToolButton(tools, "tbBreak", m_stopAction->toolTip(), m_stopAction->icon());
    m_stopButton->setDefaultAction(m_stopAction);
    m_wrapButton = ToolButton(tools, "btnWrap", QStringLiteral("Word Wrap"), WrapIcon(palette()));
    m_wrapButton->setCheckable(true);
    for (QToolButton* b : {m_loadButton, m_saveButton, m_clearButton, m_runButton, m_stopButton, m_wrapButton}) {
        // A click leaves the focus where it was, so after Run the user can type on in the editor.
        b->setFocusPolicy(Qt::NoFocus);
        toolLayout->addWidget(b);
    }
    toolLayout->addStretch(1);
    connect(m_loadButton, &QToolButton::clicked, this, guarded([this] { LoadCommand(); }));
    connect(m_saveButton, &QToolButton::clicked, this, guarded([this] { SaveCommand(); }));
    BindCheckClick(m_wrapButton, [this] {
        // m_editor is created further down; the lambda reads the member when the button is
        // clicked, by which time it is set.
        m_editor->setLineWrapMode(m_wrapButton->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });

    // The editor.
    m_editor = new TSqlEditor(this);
    m_editor->setObjectName(QStringLiteral("edtSql"));
    QFont editorFont(QStringLiteral("Courier New"));
    editorFont.setStyleHint(QFont::TypeWriter);
    editorFont.setPointSize(10);
    m_editor->setFont(editorFont);
    m_editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    // One tab is as wide as four blanks of this font. The distance is in pixels, so it has to be
    // computed again if the editor's font changes.
    m_editor->setTabStopDistance(QFontMetricsF(editorFont).horizontalAdvance(QLatin1Char(' ')) * 4);
    new TSqlHighlighter(m_editor->document());
    // The tint of a failed statement goes with the next change of the text.
    connect(m_editor->document(), &QTextDocument::contentsChanged, this, [this] { ClearMark(); });

    // The grid panel: navigator and grid.
    m_gridPanel = new QWidget(this);
    m_gridPanel->setObjectName(QStringLiteral("pnlGrid"));
    m_navigator = new QToolBar(m_gridPanel);
    m_navigator->setObjectName(QStringLiteral("dbnvgr1"));
    m_navigator->setIconSize(QSize(16, 16));
    m_navFirst = m_navigator->addAction(style()->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("First record"));
    m_navPrior = m_navigator->addAction(style()->standardIcon(QStyle::SP_MediaSeekBackward), QStringLiteral("Prior record"));
    m_navNext = m_navigator->addAction(style()->standardIcon(QStyle::SP_MediaSeekForward), QStringLiteral("Next record"));
    m_navLast = m_navigator->addAction(style()->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("Last record"));
    m_navFirst->setObjectName(QStringLiteral("nbFirst"));
    m_navPrior->setObjectName(QStringLiteral("nbPrior"));
    m_navNext->setObjectName(QStringLiteral("nbNext"));
    m_navLast->setObjectName(QStringLiteral("nbLast"));
    // The action is captured by value, because the loop variable is gone when the button is
    // pressed. Navigate tells the four buttons apart by this pointer.
    for (QAction* a : {m_navFirst, m_navPrior, m_navNext, m_navLast})
        connect(a, &QAction::triggered, this, guarded([this, a] { Navigate(a); }));
    m_navigator->addSeparator();
    m_navInsert = m_navigator->addAction(EditIcon('+'), QStringLiteral("Insert record"));
    m_navDelete = m_navigator->addAction(EditIcon('-'), QStringLiteral("Delete record"));
    m_navPost = m_navigator->addAction(EditIcon('v'), QStringLiteral("Post edit"));
    m_navCancel = m_navigator->addAction(EditIcon('x'), QStringLiteral("Cancel edit"));
    m_navInsert->setObjectName(QStringLiteral("nbInsert"));
    m_navDelete->setObjectName(QStringLiteral("nbDelete"));
    m_navPost->setObjectName(QStringLiteral("nbPost"));
    m_navCancel->setObjectName(QStringLiteral("nbCancel"));
    connect(m_navInsert, &QAction::triggered, this, guarded([this] { InsertRecord(); }));
    connect(m_navDelete, &QAction::triggered, this, guarded([this] { DeleteRecord(); }));
    connect(m_navPost, &QAction::triggered, this, guarded([this] { PostEdits(); }));
    connect(m_navCancel, &QAction::triggered, this, guarded([this] { CancelEdits(); }));
    m_grid = new TPanDBGrid(m_gridPanel);
    m_grid->setModel(m_editModel);
    // Cells of an editable result open an editor as in any grid; the model says which.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    connect(m_editModel, &TSqlEditModel::ChangesChanged, this, [this] { UpdateActions(); });
    // The view makes its selection model in setModel, so this connection has to come after it, and
    // another setModel call would need it again.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    connect(m_grid, &TPanDBGrid::PasteRequested, this, guarded([this] { PasteGridCommand(); }));
    // The context menu is built from the grid's own actions, in the order they are added below.
    m_grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_grid->addAction(m_fontAction);
    m_grid->addAction(m_copyGridAction);
    m_grid->addAction(m_pasteGridAction);
    m_grid->addAction(m_setNullAction);
    auto* gridLayout = new QVBoxLayout(m_gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(m_navigator);
    gridLayout->addWidget(m_grid, 1);

    // The message panel.
    m_infoPanel = new QWidget(this);
    m_infoPanel->setObjectName(QStringLiteral("pnlInfo"));
    m_infoText = new QPlainTextEdit(m_infoPanel);
    m_infoText->setObjectName(QStringLiteral("memInfo"));
    m_infoText->setReadOnly(true);
    m_infoText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_infoText->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont infoFont(QStringLiteral("Courier New"));
    infoFont.setStyleHint(QFont::TypeWriter);
    infoFont.setPointSize(10);
    m_infoText->setFont(infoFont);  // a caret stands under its character
    auto* infoLayout = new QVBoxLayout(m_infoPanel);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addWidget(m_infoText);

    m_panels = new QStackedWidget(this);
    m_panels->addWidget(m_gridPanel);
    m_panels->addWidget(m_infoPanel);
    m_panels->setCurrentWidget(m_infoPanel);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->addWidget(m_editor);
    m_splitter->addWidget(m_panels);
    m_splitter->setStretchFactor(0, 2);
    m_splitter->setStretchFactor(1, 3);
    m_splitter->setChildrenCollapsible(false);

    m_statusBar = new QStatusBar(this);
    m_statusBar->setObjectName(QStringLiteral("SqlStatusBar"));
    m_statusBar->setSizeGripEnabled(false);
    m_statusPanel = new QLabel(m_statusBar);
    m_statusPanel->setObjectName(QStringLiteral("pnlStatus"));
    m_statusPanel->setMinimumWidth(50);
    m_statusPanel->setContentsMargins(4, 0, 4, 0);
    m_statusBar->addWidget(m_statusPanel, 1);
    m_transactionPanel = new QLabel(m_statusBar);
    m_transactionPanel->setObjectName(QStringLiteral("pnlTransaction"));
    m_transactionPanel->setContentsMargins(4, 0, 4, 0);
    m_transactionPanel->setStyleSheet(QStringLiteral("color: #c00000; font-weight: bold;"));
    // Hidden until ShowTransaction finds a transaction. TransactionText goes by this visibility.
    m_transactionPanel->hide();
    // Permanent widgets stand at the right of the status text and are not covered by the bar's
    // temporary messages.
    m_statusBar->addPermanentWidget(m_transactionPanel);
    m_editPanel = new QLabel(m_statusBar);
    m_editPanel->setObjectName(QStringLiteral("pnlEdit"));
    m_editPanel->setContentsMargins(4, 0, 4, 0);
    m_statusBar->addPermanentWidget(m_editPanel);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(tools);
    body->addWidget(m_splitter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body, 1);
    layout->addWidget(m_statusBar);

    setTabOrder(m_editor, m_grid);
    setTabOrder(m_grid, m_infoText);
}

// Works out the enabled states afresh from the run, the models and the current cell. It keeps
// nothing between calls, so it can be called at any time after BuildControls, and has to be called
// when one of these changes.
void TSqlForm::UpdateActions()
{
    const bool busy = m_run->Busy();
    m_runAction->setEnabled(!busy);
    m_stopAction->setEnabled(busy);
    const bool rows = m_editModel->rowCount() > 0;
    // A copy that needs rows not read yet waits for them (see WantRows).
    m_copyGridAction->setEnabled(rows);
    for (QAction* a : {m_navFirst, m_navPrior, m_navNext, m_navLast})
        a->setEnabled(!busy && rows);
    // Busy covers reading more rows as well as running and posting, so these buttons are disabled
    // during a fetch too, while the edit model itself refuses edits just during a post.
    const bool editable = !busy && m_editModel->Editable();
    const QModelIndex current = m_grid->currentIndex();
    // Paste and Set Null need a current cell that can be edited. Inserting and deleting work on
    // rows, so an editable result is enough for them, with at least one row for deleting.
    const bool cell = editable && current.isValid() && m_editModel->CanEdit(current.row(), current.column());
    m_navInsert->setEnabled(editable);
    m_navDelete->setEnabled(editable && rows);
    m_navPost->setEnabled(editable && m_editModel->HasChanges());
    m_navCancel->setEnabled(editable && m_editModel->HasChanges());
    m_pasteGridAction->setEnabled(cell);
    m_setNullAction->setEnabled(cell);
}

bool TSqlForm::IsRunning() const
{
    return m_run->Busy();
}

TUniConnection* TSqlForm::Connection() const
{
    // This is the run's own session, not the factory's connection that RunSqlCommand hands to
    // Start.
    return &m_run->Session();
}

// ---- texts and files ---------------------------------------------------------------------

void TSqlForm::SetDBObjectFactory(TDBObjectFactory* factory)
{
    if (factory == m_factory)
        return;
    // The result and the session belong to the old factory, so both go before the new one is
    // taken. Setting the same factory again returns above and keeps them.
    m_model->Clear();
    m_run->Close();
    m_factory = factory;
}

void TSqlForm::SetSqlText(const QString& text)
{
    m_editor->setPlainText(text);
}

QString TSqlForm::SqlText() const
{
    return m_editor->toPlainText();
}

void TSqlForm::LoadSqlFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    // The editor works with bare line feeds; SaveSqlFile puts the carriage returns back. A file
    // that had bare line feeds is therefore written with CR LF when it is saved.
    QString text = decodeByBom(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_editor->setPlainText(text);
    // Name, title and recent list change after the text has been read. A file that cannot be
    // opened throws above and leaves the window as it was.
    m_fileName = fileName;
    setWindowTitle(QFileInfo(fileName).fileName());
    RecentSqlFiles().Add(fileName);
}

void TSqlForm::SaveSqlFile(const QString& fileName)
{
    QString text = m_editor->toPlainText();
    // The document gives one \n per line break, so each becomes exactly one \r\n. The text is then
    // written as UTF-8 without a byte order mark.
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    AtomicWriteOptions options;
    options.replaceName = true;
    QString reason;
    if (!writeFileAtomically(fileName, text.toUtf8(), options, &reason))
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
    // Reached after a successful write. A failed one throws above, and the window keeps its old
    // name and its modified state.
    m_fileName = fileName;
    setWindowTitle(QFileInfo(fileName).fileName());
    m_editor->document()->setModified(false);
    RecentSqlFiles().Add(fileName);
}

void TSqlForm::LoadCommand()
{
    const QString start = RecentSqlFolder();
    const QString file = Prompter().OpenFileName(QStringLiteral("Open Sql File"), start, kSqlFilter, QStringLiteral("sql"));
    if (!file.isEmpty())
        LoadSqlFile(file);
}

bool TSqlForm::MayReplace(const QString& fileName)
{
    // The file dialog asked about an existing file, and the window's own file is saved again;
    // a symbolic link (its question names where it leads) and anything that is no file are not
    // taken on trust.
    const TWriteTarget target = TWriteTarget::Of(QStringLiteral("Sql file"), fileName);
    if (!target.Refusal().isEmpty()) {
        Prompter().ShowError(target.Refusal());
        return false;
    }
    // A target that is no link passes without a question. For a link the answer has to be Ok, and
    // Cancel is the default button, so a careless Enter does not overwrite what the link leads to.
    return target.kind() != TWriteTarget::Kind::Link ||
           Prompter().Message(QStringLiteral("Save Sql"), target.Question(), TPrompter::Icon::Question,
                              TPrompter::Buttons::OkCancelDefaultCancel) == TPrompter::Answer::Ok;
}

void TSqlForm::SaveCommand()
{
    // An empty text opens no file box here. QuickSaveCommand goes by the file name alone and
    // writes an empty text as well.
    if (m_editor->toPlainText().isEmpty())
        return;
    // With a known file the box starts at that file; otherwise it gets a folder alone.
    QString start = m_fileName;
    if (start.isEmpty())
        start = RecentSqlFolder();
    const QString file = Prompter().SaveFileName(QStringLiteral("Save Sql"), start, kSqlFilter, QStringLiteral("sql"));
    if (file.isEmpty() || !MayReplace(file))
        return;
    SaveSqlFile(file);
    Prompter().ShowMessage(QStringLiteral("Sql File \"%1\" Saved").arg(file));
}

void TSqlForm::QuickSaveCommand()
{
    if (m_fileName.isEmpty()) {
        SaveCommand();
        return;
    }
    // Asked at each save, since what the name stands for can have changed since the file was
    // loaded or last saved.
    if (!MayReplace(m_fileName))
        return;
    SaveSqlFile(m_fileName);
    SetStatus(QStringLiteral("Saved \"%1\"").arg(m_fileName));
}

void TSqlForm::ClearCommand()
{
    // One edit of the document, which Ctrl+Z takes back (setPlainText would forget the undo).
    QTextCursor cursor(m_editor->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

void TSqlForm::FontCommand()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_grid->font(), this, QStringLiteral("Font"));
    if (ok)
        m_grid->setFont(font);
}

void TSqlForm::CopyGridCommand()
{
    // The wait cursor lasts until this function returns, so it covers the whole copy.
    TWidgetWaitCursor wait(m_grid);
    m_grid->Copy();
}

void TSqlForm::Navigate(QAction* which)
{
    TSqlEditModel* model = m_editModel;
    const int rows = model->rowCount();
    if (rows == 0)
        return;
    // Without a current cell the move starts from row 0, column 0: Next goes to row 1 and Prior
    // stays on row 0.
    int row = qMax(0, m_grid->CurrentRow());
    const int col = qMax(0, m_grid->CurrentColumn());
    if (which == m_navFirst) {
        row = 0;
    } else if (which == m_navPrior) {
        row = qMax(0, row - 1);
    } else if (which == m_navNext) {
        if (row + 1 >= model->rowCount() && model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());  // the row comes with the next batch
        // The count is read again in case the batch is already in. At row 99 of 100 with the batch
        // still on its way, min(99, 100) stays on 99, and a later press moves on.
        row = qMin(model->rowCount() - 1, row + 1);
    } else if (which == m_navLast) {
        // The grid moves the current cell itself here, so the common code below is skipped.
        m_grid->GoToLastRow();
        return;
    }
    m_grid->setCurrentIndex(model->index(row, col));
    m_grid->scrollTo(model->index(row, col));
}

// ---- editing -------------------------------------------------------------------------------

void TSqlForm::ShowEditStatus()
{
    // The cases are tested in order: no result clears the panel, an editable target names its
    // table, and the rest gives the reason. The dictionary writes the name when there is one, else
    // schema and table are joined with a dot.
    const TUpdateTarget& t = m_editModel->Target();
    if (!m_model->HasResult())
        m_editPanel->clear();
    else if (t.Editable() && m_factory && m_factory->GetDBDictionary())
        m_editPanel->setText(QStringLiteral("Editable: ") + m_factory->GetDBDictionary()->GetQualifiedName(t.Schema, t.Table));
    else if (t.Editable())
        m_editPanel->setText(QStringLiteral("Editable: ") + t.Schema + u'.' + t.Table);
    else
        m_editPanel->setText(QStringLiteral("Read-only: ") + t.ReadOnlyReason);
    m_editPanel->setToolTip(m_editPanel->text());
}

QString TSqlForm::EditStatusText() const
{
    return m_editPanel->text();
}

void TSqlForm::InsertRecord()
{
    // The new row goes below the current one: row 4 gives 5. Without a current row it goes to the
    // end.
    const int at = m_grid->CurrentRow() < 0 ? m_editModel->rowCount() : m_grid->CurrentRow() + 1;
    const int row = m_editModel->InsertRow(at);
    if (row < 0)
        return;
    int col = 0;
    // Looks for the first column that can be typed into. If none is found, col ends at columnCount
    // and the qMin below brings it back to the last column.
    while (col < m_editModel->columnCount() && !m_editModel->Target().FieldEditable(col))
        ++col;
    m_grid->setCurrentIndex(m_editModel->index(row, qMin(col, m_editModel->columnCount() - 1)));
    m_grid->scrollTo(m_grid->currentIndex());
    m_grid->setFocus();
}

void TSqlForm::DeleteRecord()
{
    const int row = m_grid->CurrentRow();
    if (row < 0)
        return;
    // Read before the deletion, which can move the grid's current cell.
    const int col = qMax(0, m_grid->CurrentColumn());
    m_editModel->DeleteRow(row);
    // After the deletion the same number stands for the following row. Deleting row 4 of 5 leaves
    // 4 rows, so min(4, 3) selects row 3; with no row left there is nothing to select.
    if (m_editModel->rowCount() > 0)
        m_grid->setCurrentIndex(m_editModel->index(qMin(row, m_editModel->rowCount() - 1), col));
}

bool TSqlForm::PostEdits()
{
    // A value still in its editor is part of the post.
    if (QWidget* editor = QApplication::focusWidget(); editor && m_grid->viewport()->isAncestorOf(editor)) {
        // commitData and closeEditor are protected slots of the view, so they are called by name.
        // Committing comes first, because closing an editor does not write its value into the
        // model.
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(m_grid, "closeEditor", Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    // Tested after the editor was committed, as its value may be the one change there is.
    if (!m_editModel->HasChanges() || m_run->Busy())
        return false;
    const TCachedUpdates& changes = m_editModel->BeginPost();
    if (!m_run->Post(changes)) {
        // The run did not take the post, so no PostEnded will follow. The freeze has to be lifted
        // here or the grid would refuse edits from then on.
        m_editModel->EndPost(false, {});
        return false;
    }
    // True means that the post has started. Its outcome comes to PostEnded, and PostFinished is
    // emitted after that.
    return true;
}

bool TSqlForm::CancelEdits()
{
    // A value still in its editor is thrown away with the rest.
    if (QWidget* editor = QApplication::focusWidget(); editor && m_grid->viewport()->isAncestorOf(editor))
        QMetaObject::invokeMethod(m_grid, "closeEditor", Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
    // The question comes last, so the user is not asked when there is nothing to discard or the
    // run is busy.
    if (!m_editModel->HasChanges() || m_run->Busy() || !ConfirmDiscardChanges())
        return false;
    // The count and the current cell are taken before CancelChanges, which empties the cache and
    // resets the model. The old index serves afterwards for its row and column numbers alone.
    const int count = m_editModel->ChangeCount();
    const QModelIndex current = m_grid->currentIndex();
    if (!m_editModel->CancelChanges())
        return false;
    // Inserted rows are gone now, so the old row number can lie past the end and is cut to the
    // last row.
    if (m_editModel->rowCount() > 0 && current.isValid())
        m_grid->setCurrentIndex(m_editModel->index(qMin(current.row(), m_editModel->rowCount() - 1), current.column()));
    SetStatus(QStringLiteral("%1 change(s) discarded").arg(count));
    UpdateActions();
    return true;
}

void TSqlForm::WantRows(bool all)
{
    // m_rowsWanted has three states: empty for no wish, false for the next batch, true for all
    // rows. The || keeps a wish for all rows when a wish for one batch follows it.
    if (m_run->State() == TSqlRun::TState::Posting) {
        // Read when the post has ended: a copy of the whole grid asked for meanwhile waits
        // for the rows rather than being lost.
        m_rowsWanted = m_rowsWanted.value_or(false) || all;
        m_model->SetFetching(true);
        return;
    }
    // The model is marked as fetching when the run has accepted the request; otherwise no
    // FetchEnded would come to take the mark off.
    if (all ? m_run->FetchAll() : m_run->FetchMore())
        m_model->SetFetching(true);
}

void TSqlForm::PostEnded(const TSqlPostResult& r)
{
    // Counted before EndPost, which empties the cache when the post succeeded.
    const int count = m_editModel->ChangeCount();
    m_editModel->EndPost(r.Ok, r.Stored);
    if (!r.Ok) {
        SetStatus(r.Error, true);
    } else {
        QString text = QStringLiteral("%1 change(s) posted").arg(count);
        if (r.InUserTransaction)
            text += QStringLiteral(" into the transaction you began: they are kept when you commit it");
        SetStatus(text);
    }
    UpdateActions();
    // exchange empties the wish before it is acted on, so it is served once and a wish made from
    // here on is kept apart.
    if (const std::optional<bool> all = std::exchange(m_rowsWanted, std::nullopt)) {
        // The rows wanted during the post; when none is left to read (the post read them),
        // whoever waits for them goes on at once.
        if (!(*all ? m_run->FetchAll() : m_run->FetchMore()))
            m_model->EndFetch(QString());
    }
    // Emitted after a failed post too. By then the edit model is unfrozen, so a listener sees what
    // is left through its HasChanges.
    emit PostFinished();
}

void TSqlForm::PasteGridCommand()
{
    const QModelIndex current = m_grid->currentIndex();
    // The grid's PasteRequested signal leads here as well and does not look at the action's
    // enabled state, so the cell is checked again.
    if (!current.isValid() || !(m_editModel->flags(current) & Qt::ItemIsEditable))
        return;
    // Into the cell's value, whether or not its editor is open (an open editor shows it).
    m_editModel->setData(current, QApplication::clipboard()->text(), Qt::EditRole);
}

void TSqlForm::SetNullCommand()
{
    const QModelIndex current = m_grid->currentIndex();
    if (current.isValid())
        m_editModel->SetNull(current.row(), current.column());
}

bool TSqlForm::ConfirmDiscardChanges()
{
    // True means "go on", also when there was nothing to ask about. The function just asks;
    // discarding is left to the caller.
    if (!m_editModel->HasChanges())
        return true;
    return Prompter().Confirm(QStringLiteral("Confirm"),
                              QStringLiteral("The grid has %1 change(s) that were not posted. Discard them?")
                                  .arg(m_editModel->ChangeCount()));
}

// ---- panels --------------------------------------------------------------------------------

QString TSqlForm::InfoText() const
{
    return m_info.join(u'\n');
}

QString TSqlForm::StatusText() const
{
    return m_statusPanel->text();
}

void TSqlForm::SetStatus(const QString& text, bool error)
{
    m_statusIsError = error;
    m_statusPanel->setStyleSheet(error ? kRed : QString());
    const QString shown = ReadableText(text);
    m_statusPanel->setText(shown);
    m_statusPanel->setToolTip(shown);
}

bool TSqlForm::GridShown() const
{
    return m_panels->currentWidget() == m_gridPanel;
}

void TSqlForm::ShowGrid()
{
    m_panels->setCurrentWidget(m_gridPanel);
}

void TSqlForm::ShowInfo()
{
    m_panels->setCurrentWidget(m_infoPanel);
}

void TSqlForm::SetInfo(const QStringList& lines, bool red)
{
    // The server's messages and a statement's text as a person reads them: a control character
    // in an error the server raised shows escaped.
    m_info.clear();
    for (const QString& line : lines)
        m_info << ReadableText(line);
    // Kept as a member because a progress message replaces the lines while keeping the colour set
    // last.
    m_infoRed = red;
    RenderInfo();
}

void TSqlForm::RenderInfo()
{
    QPalette p = m_infoText->palette();
    // The normal colour is taken from the window's palette, since the text box's own may still
    // hold the red of the last failure.
    p.setColor(QPalette::Text, m_infoRed ? QColor(Qt::red) : palette().color(QPalette::Text));
    m_infoText->setPalette(p);
    m_infoText->setPlainText(m_info.join(u'\n'));
}

QString TSqlForm::SecondsText(qint64 ms)
{
    // Up to 15 significant digits without trailing zeros: 1500 ms gives "1.5", 2000 ms "2" and 12
    // ms "0.012".
    return QString::number(double(ms) / 1000.0, 'g', 15);
}

qint64 TSqlForm::RecordCount() const
{
    // -1 means that there is no count to show: no result, or a statement whose rows RunSqlCommand
    // decided not to count. During reading the number is that of the rows read so far.
    return m_countRows && m_model->HasResult() ? m_model->rowCount() : -1;
}

void TSqlForm::ShowQueryStatus()
{
    // A reading that failed keeps its message in the status bar.
    if (!m_model->HasResult() || !m_model->FetchError().isEmpty())
        return;
    QString text;
    if (m_countRows) {
        text = QString::number(m_model->rowCount()) + QStringLiteral(" record(s)");
        // Until the last row has been read the count is a lower bound, as in "200 record(s) so far
        // 0.012 second(s)".
        text += m_model->AllFetched() ? QStringLiteral("  ") : QStringLiteral(" so far  ");
    }
    text += SecondsText(m_elapsedMs) + QStringLiteral(" second(s)");
    SetStatus(text);
}

void TSqlForm::ShowBusyStatus()
{
    // Whole seconds, cut and not rounded: 1750 ms shows as 1.
    const qint64 seconds = m_busyTimer.elapsed() / 1000;
    // Tested before the state, so that a stop on its way is shown rather than the job it is
    // stopping.
    if (m_run->Stopping()) {
        SetStatus(m_closePending ? QStringLiteral("Stopping; the window closes when the server has stopped.")
                                 : QStringLiteral("Stopping..."));
        return;
    }
    switch (m_run->State()) {
    case TSqlRun::TState::Running:
        SetStatus(QStringLiteral("Running for %1 s; Stop or Esc cancels the statement").arg(seconds));
        break;
    case TSqlRun::TState::Fetching:
        SetStatus(QStringLiteral("%1 record(s), reading on for %2 s; Esc stops")
                      .arg(m_model->rowCount())
                      .arg(seconds));
        break;
    case TSqlRun::TState::Posting:
        SetStatus(QStringLiteral("Posting for %1 s; Stop or Esc cancels the post").arg(seconds));
        break;
    case TSqlRun::TState::Idle:
        break;
    }
}

void TSqlForm::StateChanged()
{
    if (m_run->Busy()) {
        // The state can change while the run stays busy. An active ticker means that the clock is
        // running already, and starting it again would set the seconds shown back to 0.
        if (!m_ticker->isActive()) {
            m_busyTimer.start();
            m_ticker->start();
            // A reading of the next rows (as the grid scrolls) usually ends within a tick.
            if (m_run->State() != TSqlRun::TState::Fetching)
                ShowBusyStatus();
        }
        m_gridPanel->setCursor(Qt::BusyCursor);
        m_infoPanel->setCursor(Qt::BusyCursor);
    } else {
        m_ticker->stop();
        m_gridPanel->unsetCursor();
        m_infoPanel->unsetCursor();
        // Has to wait for the idle state, because ShowTransaction does nothing while the run is
        // busy.
        ShowTransaction();
        // The end of a commit or rollback asked for by the close decides it (TransactionEnded).
        if (m_closePending && !m_endingTransaction)
            CloseLater();
    }
    UpdateActions();
}

void TSqlForm::RowsFetched()
{
    // Batches that come within the first 250 ms leave the status bar alone, which keeps it from
    // flickering while the user scrolls. After that each batch brings the count up to date.
    if (m_busyTimer.isValid() && m_busyTimer.elapsed() >= m_ticker->interval())
        ShowBusyStatus();
}

void TSqlForm::FetchEnded(const QString& error, bool stopped)
{
    // The model gets the error first, since ShowQueryStatus below asks the model whether the
    // reading failed.
    m_model->EndFetch(error);
    // The rows read stay; a reading that failed or was stopped says how far it came.
    const QString read = QStringLiteral("%1 record(s) read").arg(m_model->rowCount());
    // A stop is tested before the error, so an error text that comes along with a stop is not
    // shown as a failure.
    if (stopped)
        SetStatus(read + QStringLiteral("; stopped, the rest was not read."), true);
    else if (!error.isEmpty())
        SetStatus(read + QStringLiteral(", then: ") + error.trimmed(), true);
    else
        ShowQueryStatus();
    UpdateActions();
}

// ---- running -------------------------------------------------------------------------------

void TSqlForm::Execute()
{
    RunSqlCommand();
}

QString TSqlForm::GetRunText(int* from) const
{
    const QTextCursor cursor = m_editor->textCursor();
    if (!cursor.hasSelection()) {
        *from = 0;
        return m_editor->toPlainText();
    }
    *from = cursor.selectionStart();
    // Selected text marks line ends with Unicode separators instead of \n. Each is replaced by one
    // character, so an offset in the result plus *from is still the position in the document,
    // which MarkFailure relies on.
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void TSqlForm::RunSqlCommand()
{
    // While a close is pending no new statement may start, or the window would have to wait for
    // that one as well.
    if (m_run->Busy() || m_closePending)
        return;
    int from = 0;
    const QString source = GetRunText(&from);
    // Blanks and comments alone: nothing is sent, and what the window shows stays.
    if (!TSqlRun::HoldsStatement(source)) {
        SetStatus(kNothingToRun);
        return;
    }
    // Asked before anything on show is cleared, so a refusal leaves the grid and its changes as
    // they were.
    if (!ConfirmDiscardChanges())
        return;
    ClearMark();
    // The text and its start in the editor are kept until the result arrives; MarkFailure needs
    // both to find the failed statement again.
    m_runSource = source;
    m_runFrom = from;
    const QString text = TSqlRun::ExpandText(m_runSource);
    if (!TSqlRun::HoldsStatement(text)) {
        SetStatus(kNothingToRun);  // macros answered with nothing
        return;
    }
    // If the expansion changed the text, positions reported for it no longer fit the editor, and
    // MarkFailure then marks nothing.
    m_runAsTyped = text == m_runSource;
    const TDBDictionary* dictionary = m_factory ? m_factory->GetDBDictionary() : nullptr;
    m_countRows = !text.trimmed().toLower().startsWith(QLatin1String("pragma"))
                  && (!dictionary || dictionary->CanUseRecordCount(text));
    // Cleared before ShowEditStatus, which empties its panel when the model has no result.
    m_model->Clear();
    ShowEditStatus();
    SetStatus(QString());
    SetInfo({QStringLiteral("Executing...")}, false);
    ShowInfo();
    if (!m_factory || !m_factory->GetConnection()) {
        SetInfo({QStringLiteral("Not logged on to a database.")}, true);
        // Nothing was started, so RunFinishedWith will not be called. The signal is sent here so
        // that a listener waiting for the end of the run still gets it.
        emit RunFinished();
        return;
    }
    m_run->Start(text, *m_factory->GetConnection());
}

void TSqlForm::RunFinishedWith(const TSqlRunResult& r)
{
    m_elapsedMs = r.ElapsedMs;
    QStringList lines = r.Notes;
    bool red = false;
    if (r.HasRows) {
        // The order matters: a new result resets the source model, and the edit model answers that
        // reset by dropping its target. A target set before this line would be lost and the grid
        // would stay read-only.
        m_model->SetResult(r.Fields, r.FirstRows, r.AllFetched);
        m_editModel->SetTarget(r.Target);
        ShowEditStatus();
        ShowGrid();
        m_grid->FitColumns(MaxColumnWidth);
        ShowQueryStatus();
    } else {
        ShowEditStatus();
        ShowInfo();
        SetStatus(QString());
        if (r.Failed) {
            red = true;
            // Split into lines because SetInfo passes each line through ReadableText separately;
            // joined again, the message keeps its line breaks.
            lines << r.Error.split(u'\n');
            // Said for a script of several statements alone. If statement 3 of 5 fails, the line
            // tells that 1 and 2 are done and that 4 and 5 did not run.
            if (r.Road == TSqlRoad::Script && r.FailedStatement > 0 && r.StatementCount > 1)
                lines << QStringLiteral("Statement %1 of %2 failed; the statements before it are done, the rest did not run.")
                             .arg(r.FailedStatement)
                             .arg(r.StatementCount);
            lines << QString();
        }
        // A failed query changed nothing: no count for it.
        if (!(r.Failed && r.Road == TSqlRoad::Query))
            lines << QString::number(r.Affected) + QStringLiteral(" Affected");
        lines << SecondsText(r.ElapsedMs) + QStringLiteral(" seconds. ");
        // A statement the user stopped is reported as failed but gets no tint, as its text is not
        // to blame.
        if (r.Failed && !r.Stopped)
            MarkFailure(r);
    }
    // Also filled when there are rows: the notes then stand in the message panel behind the grid.
    SetInfo(lines, red);
    UpdateActions();
    emit RunFinished();
}

// The text is compared with the editor again because the user can type while the statement runs,
// and the offsets would then hit other words. FailedStatement counts from 1, so 0 or less means
// that no statement is known.
void TSqlForm::MarkFailure(const TSqlRunResult& r)
{
    // Only a text that ran as it stands in the editor maps back onto it.
    if (!m_runAsTyped || r.FailedStatement <= 0 || m_editor->toPlainText().mid(m_runFrom, m_runSource.size()) != m_runSource)
        return;
    QTextEdit::ExtraSelection mark;
    mark.format.setBackground(kFailedStatement);
    mark.format.setProperty(QTextFormat::FullWidthSelection, false);
    mark.cursor = QTextCursor(m_editor->document());
    // The first setPosition sets the anchor, the second drags the selection from it. With the run
    // text at 10 and a span at 5 of length 8, positions 15 to 23 are tinted.
    mark.cursor.setPosition(m_runFrom + int(r.FailedSpan.pos));
    mark.cursor.setPosition(m_runFrom + int(r.FailedSpan.pos + r.FailedSpan.len), QTextCursor::KeepAnchor);
    // A second cursor without a selection, as a selection would cover the tint. It goes to the
    // reported error position, or to the start of the statement when that is negative.
    QTextCursor place(m_editor->document());
    place.setPosition(m_runFrom + int(r.ErrorPosition >= 0 ? r.ErrorPosition : r.FailedSpan.pos));
    m_editor->setTextCursor(place);
    m_editor->setExtraSelections({mark});
}

void TSqlForm::ClearMark()
{
    // Called at each change of the text, so the usual case without a mark costs one test and no
    // repaint.
    if (!m_editor->extraSelections().isEmpty())
        m_editor->setExtraSelections({});
}

// ---- window --------------------------------------------------------------------------------

void TSqlForm::ShowTableData()
{
    // Turns the form into a window of its own even when it has a parent.
    setWindowFlag(Qt::Window, true);
    // Taken out of the maximized state first, so that the size and position set below take effect.
    setWindowState(windowState() & ~Qt::WindowMaximized);
    resize(ModalWidth, ModalHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(ModalWidth / 2, ModalHeight / 2));
    // The run is started before the window is shown. Its result arrives by signal once the loop
    // below handles events.
    Execute();
    setAttribute(Qt::WA_DeleteOnClose);
    // Modality has to be set while the window is still hidden; on a visible one it takes effect
    // after it is hidden and shown again.
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &TSqlForm::Closed, &loop, &QEventLoop::quit);
    // A second way out: if the form is deleted without being closed, Closed is not emitted and the
    // loop would otherwise not end.
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    // Until the window is closed; it frees itself once control is back in the caller's loop.
    loop.exec();
}

QString TSqlForm::SessionApplicationName()
{
    return TSqlRun::SessionApplicationName();
}

bool TSqlForm::QueryClose()
{
    // The grid's changes are asked about first. If the user keeps them, the question about the
    // transaction is not put.
    return ConfirmDiscardChanges() && ConfirmOpenTransaction();
}

bool TSqlForm::ConfirmOpenTransaction()
{
    // Forgets the answer of an earlier close that did not go through.
    m_endTransaction = TEndTransaction::None;
    // A statement that runs is stopped first, which aborts a transaction it runs in.
    if (m_run->UserTransaction() != TSqlRun::TTransaction::Open)
        return true;
    switch (Prompter().Message(QStringLiteral("Open Transaction"), OpenTransactionQuestion(windowTitle()),
                               TPrompter::Icon::Question, TPrompter::Buttons::CommitRollBackCancel)) {
    case TPrompter::Answer::Yes:
        m_endTransaction = TEndTransaction::Commit;
        return true;
    case TPrompter::Answer::No:
        m_endTransaction = TEndTransaction::RollBack;
        return true;
    // Cancel keeps the window open, with nothing committed or rolled back.
    default:
        return false;
    }
}

QString TSqlForm::OpenTransactionQuestion(const QString& title)
{
    const QString name = title.trimmed();
    return QStringLiteral("%1 has a transaction open (begun with BEGIN): its changes are not committed, and other "
                          "sessions do not see them.\n\nCommit them before the window closes, or roll them back?")
        .arg(name.isEmpty() ? QStringLiteral("The window") : u'"' + name + u'"');
}

QString TSqlForm::TransactionText() const
{
    // isVisibleTo asks whether the panel would show if the status bar did, so the answer also
    // holds while the window itself is hidden.
    return m_transactionPanel->isVisibleTo(m_statusBar) ? m_transactionPanel->text() : QString();
}

void TSqlForm::ShowTransaction()
{
    if (m_run->Busy())
        return;  // known again when the job has ended
    const TSqlRun::TTransaction t = m_run->UserTransaction();
    if (t == TSqlRun::TTransaction::None) {
        m_transactionPanel->hide();
        m_transactionPanel->clear();
        // Reset when an icon was set before, so that ending a job without a transaction does not
        // touch the window's icon each time.
        if (testAttribute(Qt::WA_SetWindowIcon))
            setWindowIcon(QIcon());
        return;
    }
    const bool open = t == TSqlRun::TTransaction::Open;
    m_transactionPanel->setText(open ? QStringLiteral("Transaction open") : QStringLiteral("Transaction aborted"));
    m_transactionPanel->setToolTip(
        open ? QStringLiteral("A transaction you began is open: its changes are kept only when you run COMMIT "
                              "(ROLLBACK drops them). Closing the window asks which.")
             : QStringLiteral("A failed statement aborted the transaction you began: nothing of it can be kept, and "
                              "it is rolled back before the next text runs."));
    m_transactionPanel->show();
    if (m_transactionIcon.isNull())
        m_transactionIcon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    setWindowIcon(m_transactionIcon);
}

void TSqlForm::TransactionEnded(const QString& error)
{
    // Cleared on both outcomes. With the answer reset as well, the next closeEvent does not try to
    // end the transaction again.
    m_endingTransaction = false;
    m_endTransaction = TEndTransaction::None;
    ShowTransaction();
    if (error.isEmpty()) {
        // m_closeConfirmed is still set, so the closeEvent that follows asks nothing more.
        CloseLater();
        return;
    }
    // The server refused the commit (and ended the transaction): the window stays with why.
    m_closePending = false;
    // The next attempt to close starts afresh, with its questions.
    m_closeConfirmed = false;
    CloseDropped();
    ShowInfo();
    SetInfo(error.split(u'\n') << QString() << QStringLiteral("The commit failed: the transaction was rolled back."), true);
    SetStatus(QStringLiteral("The commit failed: nothing of the transaction was kept."), true);
}

// Closes from the event loop instead of directly, because the callers stand inside a signal of the
// run, which closeEvent goes on to close. The timer is bound to the form and does not fire if the
// form is gone by then.
void TSqlForm::CloseLater()
{
    // A child window closes through its frame, which frees it.
    QTimer::singleShot(0, this, [this] {
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
            frame->close();
        else
            close();
    });
}

// One close can pass here more than once. If the user answers Commit while the run is idle, the
// first pass starts the commit and ignores the event; TransactionEnded then calls CloseLater, and
// the second pass finds the close confirmed, no transaction left to end and the run idle, and
// accepts.
void TSqlForm::closeEvent(QCloseEvent* event)
{
    if (!m_closeConfirmed && !CloseAgreed() && !QueryClose()) {
        event->ignore();
        return;
    }
    m_closeConfirmed = true;
    // While the run is busy the answer is kept and the stop below comes first. The run's end calls
    // CloseLater, and the next pass gets here idle.
    if (m_endTransaction != TEndTransaction::None && !m_run->Busy()) {
        // Committed or rolled back first, as the user answered; the window closes then.
        if (m_run->EndTransaction(m_endTransaction == TEndTransaction::Commit)) {
            // Makes StateChanged leave the close alone when the run turns idle: a refused commit
            // has to keep the window open, and TransactionEnded is what learns of it.
            m_endingTransaction = true;
            m_closePending = true;
            ShowBusyStatus();
            event->ignore();
            return;
        }
        // The run had nothing to start, so the answer is dropped and the close goes on in this
        // pass.
        m_endTransaction = TEndTransaction::None;
    }
    if (m_run->Busy()) {
        // What runs is stopped first; the window closes when the server has stopped.
        if (!m_closePending) {
            m_closePending = true;  // the main window closes after it
            m_run->Stop();
            ShowBusyStatus();
        }
        // Further attempts to close while the stop is pending end here too, without sending a
        // second one.
        event->ignore();
        return;
    }
    // Reached with the run idle. The session is closed before Closed is emitted, which ends the
    // loop in ShowTableData.
    m_run->Close();
    event->accept();
    emit Closed();
}

void TSqlForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The caret goes to the editor each time the window is shown, so the user can type at once.
    m_editor->setFocus();
}

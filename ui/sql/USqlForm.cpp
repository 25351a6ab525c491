#include "ui/sql/USqlForm.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "engine/session/URecentFileList.h"
#include "foundation/UDefinedValuesParser.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "platform/SqlLexer.h"
#include "platform/TextCodec.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"
#include "platform/UniScript.h"
#include "ui/UEventBinding.h"
#include "ui/UGuarded.h"
#include "ui/sql/UPanDBGrid.h"
#include "ui/UProcessMessages.h"
#include "ui/sql/USqlEditModel.h"
#include "ui/UPrompter.h"
#include "ui/URecentComboEdit.h"
#include "ui/sql/USqlQueryModel.h"
#include "ui/sql/USyntaxHighlighters.h"
#include "ui/UWaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kSqlFilter = QStringLiteral("Sql file (*.sql)|*.sql");

// Icons the style has none for, drawn at 16 x 16.
template <class Draw>
QIcon DrawnIcon(Draw draw)
{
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

// The navigator's editing buttons: a plus, a minus and a tick, drawn at 16 x 16.
QIcon EditIcon(char kind)
{
    return DrawnIcon([&](QPainter& p) {
        const QColor colour = kind == '+' ? QColor(0x2e, 0x7d, 0x32) : kind == '-' ? QColor(0xc6, 0x28, 0x28)
                                                                                : QColor(0x15, 0x65, 0xc0);
        p.setPen(QPen(colour, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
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
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    return a;
}

}  // namespace

void TSqlForm::InstallValuePrompt()
{
    TDefinedValuesParser::SetDefaultAskValue([](const QString& caption, const QString& prompt, const QString& value) {
        QString text = value;
        return Prompter().InputText(caption, prompt, text) ? text : QString();
    });
}

TSqlForm::TSqlForm(QWidget* parent)
    : QWidget(parent),
      m_conn(std::make_unique<TUniConnection>()),
      m_query(std::make_unique<TUniQuery>()),
      m_script(std::make_unique<TUniScript>())
{
    setObjectName(QStringLiteral("SqlForm"));
    setWindowTitle(QStringLiteral("Query"));
    m_conn->ApplicationName = SessionApplicationName();
    m_query->SetConnection(m_conn.get());
    m_query->SpecificOptions.SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
    m_query->FetchRows = FetchRows;
    m_script->Connection = m_conn.get();
    m_script->DataSet = m_query.get();
    InstallValuePrompt();
    m_definedValues = std::make_unique<TDefinedValuesParser>(m_scriptLines);
    m_model = new TSqlQueryModel(this);
    m_editModel = new TSqlEditModel(m_model, this);
    BuildControls();
    SetInfo({}, false);
    UpdateActions();
}

TSqlForm::~TSqlForm()
{
    try {
        CloseResult();
        m_conn->Disconnect();
    } catch (...) {
    }
}

void TSqlForm::BuildControls()
{
    actRunSql = Action(this, "actRunSql", QStringLiteral("Run"), QStringLiteral("Execute"));
    actRunSql->setShortcuts({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)});
    actRunSql->setIcon(RunIcon());
    actClear = Action(this, "actClear", QStringLiteral("Clear"), QStringLiteral("Clear Text"));
    actClear->setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    actPause = Action(this, "actPause", QStringLiteral("Stop Execute"), QStringLiteral("Stop Fetch"));
    actPause->setIcon(StopIcon());
    actPause->setEnabled(false);  // a run cannot be interrupted
    actCopyGrid = Action(this, "actCopyGrid", QStringLiteral("Copy"), QStringLiteral("Copy From Grid"));
    actPasteGrid = Action(this, "actPasteGrid", QStringLiteral("Paste"), QStringLiteral("Paste To Grid"));
    actPasteGrid->setEnabled(false);  // until a result can be edited
    actFont = Action(this, "actFont", QStringLiteral("Font"), QStringLiteral("Font"));
    addAction(actRunSql);
    addAction(actClear);
    connect(actRunSql, &QAction::triggered, this, guarded([this] { RunSqlCommand(); }));
    connect(actClear, &QAction::triggered, this, guarded([this] { edtSql->clear(); }));
    connect(actCopyGrid, &QAction::triggered, this, guarded([this] { CopyGridCommand(); }));
    connect(actFont, &QAction::triggered, this, guarded([this] { FontCommand(); }));
    connect(actPasteGrid, &QAction::triggered, this, guarded([this] { PasteGridCommand(); }));

    // The tool bar on the left.
    auto* tools = new QWidget(this);
    tools->setObjectName(QStringLiteral("pnlTools"));
    auto* toolLayout = new QVBoxLayout(tools);
    toolLayout->setContentsMargins(2, 4, 2, 4);
    toolLayout->setSpacing(2);
    tbLoad = ToolButton(tools, "tbLoad", QStringLiteral("Open Sql File"), style()->standardIcon(QStyle::SP_DialogOpenButton));
    tbSave = ToolButton(tools, "tbSave", QStringLiteral("Save Sql"), style()->standardIcon(QStyle::SP_DialogSaveButton));
    tbClear = ToolButton(tools, "tbClear", actClear->toolTip(), actClear->icon());
    tbClear->setDefaultAction(actClear);
    tbRun = ToolButton(tools, "tbRun", actRunSql->toolTip(), actRunSql->icon());
    tbRun->setDefaultAction(actRunSql);
    tbBreak = ToolButton(tools, "tbBreak", actPause->toolTip(), actPause->icon());
    tbBreak->setDefaultAction(actPause);
    btnWrap = ToolButton(tools, "btnWrap", QStringLiteral("Word Wrap"), WrapIcon(palette()));
    btnWrap->setCheckable(true);
    for (QToolButton* b : {tbLoad, tbSave, tbClear, tbRun, tbBreak, btnWrap})
        toolLayout->addWidget(b);
    toolLayout->addStretch(1);
    connect(tbLoad, &QToolButton::clicked, this, guarded([this] { LoadCommand(); }));
    connect(tbSave, &QToolButton::clicked, this, guarded([this] { SaveCommand(); }));
    BindCheckClick(btnWrap, [this] {
        edtSql->setLineWrapMode(btnWrap->isChecked() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    });

    // The editor.
    edtSql = new QPlainTextEdit(this);
    edtSql->setObjectName(QStringLiteral("edtSql"));
    QFont editorFont(QStringLiteral("Courier New"));
    editorFont.setStyleHint(QFont::TypeWriter);
    editorFont.setPointSize(10);
    edtSql->setFont(editorFont);
    edtSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    edtSql->setTabStopDistance(QFontMetricsF(editorFont).horizontalAdvance(QLatin1Char(' ')) * 4);
    new TSqlHighlighter(edtSql->document());

    // The grid panel: navigator and grid.
    pnlGrid = new QWidget(this);
    pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
    dbnvgr1 = new QToolBar(pnlGrid);
    dbnvgr1->setObjectName(QStringLiteral("dbnvgr1"));
    dbnvgr1->setIconSize(QSize(16, 16));
    m_navFirst = dbnvgr1->addAction(style()->standardIcon(QStyle::SP_MediaSkipBackward), QStringLiteral("First record"));
    m_navPrior = dbnvgr1->addAction(style()->standardIcon(QStyle::SP_MediaSeekBackward), QStringLiteral("Prior record"));
    m_navNext = dbnvgr1->addAction(style()->standardIcon(QStyle::SP_MediaSeekForward), QStringLiteral("Next record"));
    m_navLast = dbnvgr1->addAction(style()->standardIcon(QStyle::SP_MediaSkipForward), QStringLiteral("Last record"));
    m_navFirst->setObjectName(QStringLiteral("nbFirst"));
    m_navPrior->setObjectName(QStringLiteral("nbPrior"));
    m_navNext->setObjectName(QStringLiteral("nbNext"));
    m_navLast->setObjectName(QStringLiteral("nbLast"));
    for (QAction* a : {m_navFirst, m_navPrior, m_navNext, m_navLast})
        connect(a, &QAction::triggered, this, guarded([this, a] { Navigate(a); }));
    dbnvgr1->addSeparator();
    m_navInsert = dbnvgr1->addAction(EditIcon('+'), QStringLiteral("Insert record"));
    m_navDelete = dbnvgr1->addAction(EditIcon('-'), QStringLiteral("Delete record"));
    m_navPost = dbnvgr1->addAction(EditIcon('v'), QStringLiteral("Post edit"));
    m_navInsert->setObjectName(QStringLiteral("nbInsert"));
    m_navDelete->setObjectName(QStringLiteral("nbDelete"));
    m_navPost->setObjectName(QStringLiteral("nbPost"));
    connect(m_navInsert, &QAction::triggered, this, guarded([this] { InsertRecord(); }));
    connect(m_navDelete, &QAction::triggered, this, guarded([this] { DeleteRecord(); }));
    connect(m_navPost, &QAction::triggered, this, guarded([this] { PostEdits(); }));
    SqlGrid = new TPanDBGrid(pnlGrid);
    SqlGrid->setModel(m_editModel);
    // Cells of an editable result open an editor as in any grid; the model says which.
    SqlGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    connect(m_editModel, &TSqlEditModel::ChangesChanged, this, [this] { UpdateActions(); });
    connect(SqlGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    SqlGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    SqlGrid->addAction(actFont);
    SqlGrid->addAction(actCopyGrid);
    SqlGrid->addAction(actPasteGrid);
    connect(m_model, &TSqlQueryModel::FetchFailed, this, [this](const QString& message) {
        m_statusPanel->setStyleSheet(QStringLiteral("color: #c00000;"));
        m_statusPanel->setText(message.trimmed());
        m_statusPanel->setToolTip(message.trimmed());
    });
    auto* gridLayout = new QVBoxLayout(pnlGrid);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(dbnvgr1);
    gridLayout->addWidget(SqlGrid, 1);

    // The message panel.
    pnlInfo = new QWidget(this);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    memInfo = new QPlainTextEdit(pnlInfo);
    memInfo->setObjectName(QStringLiteral("memInfo"));
    memInfo->setReadOnly(true);
    memInfo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* infoLayout = new QVBoxLayout(pnlInfo);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    infoLayout->addWidget(memInfo);

    m_panels = new QStackedWidget(this);
    m_panels->addWidget(pnlGrid);
    m_panels->addWidget(pnlInfo);
    m_panels->setCurrentWidget(pnlInfo);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->addWidget(edtSql);
    m_splitter->addWidget(m_panels);
    m_splitter->setStretchFactor(0, 2);
    m_splitter->setStretchFactor(1, 3);
    m_splitter->setChildrenCollapsible(false);

    SqlStatusBar = new QStatusBar(this);
    SqlStatusBar->setObjectName(QStringLiteral("SqlStatusBar"));
    SqlStatusBar->setSizeGripEnabled(false);
    m_statusPanel = new QLabel(SqlStatusBar);
    m_statusPanel->setObjectName(QStringLiteral("pnlStatus"));
    m_statusPanel->setMinimumWidth(50);
    m_statusPanel->setContentsMargins(4, 0, 4, 0);
    SqlStatusBar->addWidget(m_statusPanel, 1);
    m_editPanel = new QLabel(SqlStatusBar);
    m_editPanel->setObjectName(QStringLiteral("pnlEdit"));
    m_editPanel->setContentsMargins(4, 0, 4, 0);
    SqlStatusBar->addPermanentWidget(m_editPanel);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(tools);
    body->addWidget(m_splitter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body, 1);
    layout->addWidget(SqlStatusBar);

    setTabOrder(edtSql, SqlGrid);
    setTabOrder(SqlGrid, memInfo);
}

void TSqlForm::UpdateActions()
{
    actRunSql->setEnabled(!m_running);
    const bool rows = m_editModel->rowCount() > 0;
    actCopyGrid->setEnabled(!m_running);
    for (QAction* a : {m_navFirst, m_navPrior, m_navNext, m_navLast})
        a->setEnabled(!m_running && rows);
    const bool editable = !m_running && m_editModel->Editable();
    const QModelIndex current = SqlGrid->currentIndex();
    m_navInsert->setEnabled(editable);
    m_navDelete->setEnabled(editable && m_editModel->rowCount() > 0);
    m_navPost->setEnabled(editable && m_editModel->HasChanges());
    actPasteGrid->setEnabled(editable && current.isValid() && (m_editModel->flags(current) & Qt::ItemIsEditable));
}

// ---- texts and files ---------------------------------------------------------------------

void TSqlForm::SetDBObjectFactory(TDBObjectFactory* factory)
{
    if (factory == m_factory)
        return;
    CloseResult();
    m_conn->Disconnect();
    m_factory = factory;
}

void TSqlForm::SetSqlText(const QString& text)
{
    edtSql->setPlainText(text);
}

QString TSqlForm::SqlText() const
{
    return edtSql->toPlainText();
}

void TSqlForm::LoadSqlFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()));
    QString text = decodeByBom(f.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    edtSql->setPlainText(text);
    TRecentFileList recent;
    recent.SetKey(RecentKeys::SqlFileList());
    recent.Add(fileName);
}

void TSqlForm::SaveSqlFile(const QString& fileName)
{
    QString text = edtSql->toPlainText();
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    QSaveFile f(fileName);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit())
        throw EInOutError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()));
    TRecentFileList recent;
    recent.SetKey(RecentKeys::SqlFileList());
    recent.Add(fileName);
}

void TSqlForm::LoadCommand()
{
    TRecentFileList recent;
    recent.SetKey(RecentKeys::SqlFileList());
    const QStringList items = recent.Items();
    const QString start = items.isEmpty() ? QString() : QFileInfo(items.first()).absolutePath();
    const QString file = Prompter().OpenFileName(QStringLiteral("Open Sql File"), start, kSqlFilter, QStringLiteral("sql"));
    if (!file.isEmpty())
        LoadSqlFile(file);
}

void TSqlForm::SaveCommand()
{
    if (edtSql->toPlainText().isEmpty())
        return;
    TRecentFileList recent;
    recent.SetKey(RecentKeys::SqlFileList());
    const QStringList items = recent.Items();
    const QString start = items.isEmpty() ? QString() : QFileInfo(items.first()).absolutePath();
    const QString file = Prompter().SaveFileName(QStringLiteral("Save Sql"), start, kSqlFilter, QStringLiteral("sql"));
    if (file.isEmpty())
        return;
    SaveSqlFile(file);
    Prompter().ShowMessage(QStringLiteral("Sql File \"%1\" Saved").arg(file));
}

void TSqlForm::FontCommand()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, SqlGrid->font(), this, QStringLiteral("Font"));
    if (ok)
        SqlGrid->setFont(font);
}

void TSqlForm::CopyGridCommand()
{
    TWidgetWaitCursor wait(SqlGrid);
    SqlGrid->Copy();
}

void TSqlForm::Navigate(QAction* which)
{
    TSqlEditModel* model = m_editModel;
    const int rows = model->rowCount();
    if (rows == 0)
        return;
    int row = qMax(0, SqlGrid->CurrentRow());
    const int col = qMax(0, SqlGrid->CurrentColumn());
    if (which == m_navFirst) {
        row = 0;
    } else if (which == m_navPrior) {
        row = qMax(0, row - 1);
    } else if (which == m_navNext) {
        if (row + 1 >= model->rowCount() && model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        row = qMin(model->rowCount() - 1, row + 1);
    } else if (which == m_navLast) {
        SqlGrid->FetchAll();
        row = model->rowCount() - 1;
    }
    SqlGrid->setCurrentIndex(model->index(row, col));
    SqlGrid->scrollTo(model->index(row, col));
}

// ---- editing -------------------------------------------------------------------------------

void TSqlForm::FindEditTarget()
{
    TUpdateTarget target;
    if (m_query->Active()) {
        try {
            if (!m_dictionary)
                m_dictionary = TDBObjectFactory::NewDBDictionary(m_conn.get());
            target = TUpdateTarget::Of(*m_query, *m_dictionary);
        } catch (const Exception& e) {
            target = TUpdateTarget();
            target.ReadOnlyReason = e.message().trimmed();
        }
    }
    m_editModel->SetTarget(target);
    ShowEditStatus();
}

void TSqlForm::ShowEditStatus()
{
    const TUpdateTarget& t = m_editModel->Target();
    if (!m_query->Active())
        m_editPanel->clear();
    else if (t.Editable())
        m_editPanel->setText(QStringLiteral("Editable: ") + m_dictionary->GetQualifiedName(t.Schema, t.Table));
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
    const int at = SqlGrid->CurrentRow() < 0 ? m_editModel->rowCount() : SqlGrid->CurrentRow() + 1;
    const int row = m_editModel->InsertRow(at);
    if (row < 0)
        return;
    int col = 0;
    while (col < m_editModel->columnCount() && !m_editModel->Target().FieldEditable(col))
        ++col;
    SqlGrid->setCurrentIndex(m_editModel->index(row, qMin(col, m_editModel->columnCount() - 1)));
    SqlGrid->scrollTo(SqlGrid->currentIndex());
    SqlGrid->setFocus();
}

void TSqlForm::DeleteRecord()
{
    const int row = SqlGrid->CurrentRow();
    if (row < 0)
        return;
    const int col = qMax(0, SqlGrid->CurrentColumn());
    m_editModel->DeleteRow(row);
    if (m_editModel->rowCount() > 0)
        SqlGrid->setCurrentIndex(m_editModel->index(qMin(row, m_editModel->rowCount() - 1), col));
}

bool TSqlForm::PostEdits()
{
    // A value still in its editor is part of the post.
    if (QWidget* editor = QApplication::focusWidget(); editor && SqlGrid->viewport()->isAncestorOf(editor)) {
        QMetaObject::invokeMethod(SqlGrid, "commitData", Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(SqlGrid, "closeEditor", Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
    if (!m_editModel->HasChanges())
        return true;
    const int count = m_editModel->ChangeCount();
    const bool withCursor = m_conn->InTransaction();
    try {
        TWidgetWaitCursor wait(SqlGrid);
        m_editModel->Post(*m_conn, *m_dictionary->DBHelper());
    } catch (const Exception& e) {
        m_statusPanel->setStyleSheet(QStringLiteral("color: #c00000;"));
        m_statusPanel->setText(e.message().trimmed());
        m_statusPanel->setToolTip(e.message().trimmed());
        UpdateActions();
        return false;
    }
    m_statusPanel->setStyleSheet(QString());
    QString text = QStringLiteral("%1 change(s) posted").arg(count);
    if (withCursor)
        text += QStringLiteral("; committed when the last row is read, another text runs or the window closes");
    m_statusPanel->setText(text);
    m_statusPanel->setToolTip(text);
    UpdateActions();
    return true;
}

void TSqlForm::PasteGridCommand()
{
    const QModelIndex current = SqlGrid->currentIndex();
    if (!current.isValid() || !(m_editModel->flags(current) & Qt::ItemIsEditable))
        return;
    // Into the cell's value, whether or not its editor is open (an open editor shows it).
    m_editModel->setData(current, QApplication::clipboard()->text(), Qt::EditRole);
}

bool TSqlForm::ConfirmDiscardChanges()
{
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

bool TSqlForm::StatusIsError() const
{
    return !m_statusPanel->styleSheet().isEmpty();
}

bool TSqlForm::GridShown() const
{
    return m_panels->currentWidget() == pnlGrid;
}

void TSqlForm::ShowGrid()
{
    m_panels->setCurrentWidget(pnlGrid);
}

void TSqlForm::ShowInfo()
{
    m_panels->setCurrentWidget(pnlInfo);
}

void TSqlForm::SetInfo(const QStringList& lines, bool red)
{
    m_info = lines;
    m_infoRed = red;
    RenderInfo();
}

void TSqlForm::AddInfoLine(const QString& line)
{
    m_info << line;
    RenderInfo();
}

void TSqlForm::RenderInfo()
{
    QPalette p = memInfo->palette();
    p.setColor(QPalette::Text, m_infoRed ? QColor(Qt::red) : palette().color(QPalette::Text));
    memInfo->setPalette(p);
    memInfo->setPlainText(m_info.join(u'\n'));
}

void TSqlForm::LimitColumnWidths()
{
    SqlGrid->resizeColumnsToContents();
    QHeaderView* header = SqlGrid->horizontalHeader();
    for (int c = 0; c < header->count(); ++c)
        if (header->sectionSize(c) > MaxColumnWidth)
            header->resizeSection(c, MaxColumnWidth);
}

QString TSqlForm::SecondsText(qint64 ms)
{
    return QString::number(double(ms) / 1000.0, 'g', 15);
}

void TSqlForm::ShowQueryStatus(qint64 elapsedMs)
{
    QString text;
    if (m_recordCount >= 0)
        text = QString::number(m_recordCount) + QStringLiteral(" record(s)  ");
    text += SecondsText(elapsedMs) + QStringLiteral(" second(s)");
    m_statusPanel->setText(text);
}

// ---- running -------------------------------------------------------------------------------

void TSqlForm::Execute()
{
    RunSqlCommand();
}

void TSqlForm::RunSqlCommand()
{
    if (m_running || !ConfirmDiscardChanges())
        return;
    {
        m_running = true;
        UpdateActions();
        struct RunEnd {
            TSqlForm* form;
            ~RunEnd()
            {
                form->m_running = false;
                form->UpdateActions();
            }
        } end{this};
        RunAndShow();
    }
    emit RunFinished();
}

void TSqlForm::RunAndShow()
{
    QElapsedTimer timer;
    timer.start();
    m_affectedTotal = 0;
    m_recordCount = -1;
    m_statusPanel->setStyleSheet(QString());
    m_statusPanel->setToolTip(QString());
    m_statusPanel->clear();
    SetInfo({QStringLiteral("Executing...")}, false);
    const TDBDictionary* dictionary = m_factory ? m_factory->GetDBDictionary() : nullptr;
    m_countRows = !dictionary || dictionary->CanUseRecordCount(GetRunText());
    RunSql();
    if (!m_info.isEmpty())
        m_info.removeFirst();
    if (m_query->Active()) {
        m_model->SetQuery(m_query.get());
        FindEditTarget();
        ShowGrid();
        LimitColumnWidths();
        ShowQueryStatus(timer.elapsed());
    } else {
        ShowEditStatus();
        ShowInfo();
        m_info << QString::number(m_affectedTotal) + QStringLiteral(" Affected")
               << SecondsText(timer.elapsed()) + QStringLiteral(" seconds. ");
    }
    RenderInfo();
}

QString TSqlForm::GetRunText() const
{
    const QTextCursor cursor = edtSql->textCursor();
    if (!cursor.hasSelection())
        return edtSql->toPlainText();
    QString text = cursor.selectedText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void TSqlForm::CloseResult()
{
    m_model->Clear();
    m_query->Close();
}

void TSqlForm::EnsureConnected()
{
    if (!m_conn->Connected()) {
        if (!m_factory || !m_factory->GetConnection())
            throw EUniError(QStringLiteral("Not logged on to a database."));
        m_conn->AssignSettings(*m_factory->GetConnection());
        m_conn->Connect();
    }
    if (m_conn->TransactionFailed()) {
        // Nothing runs in an aborted transaction until it is rolled back.
        m_conn->Rollback();
        AddInfoLine(QStringLiteral("The failed transaction was rolled back."));
    }
}

void TSqlForm::ApplyDefinedValues()
{
    m_definedValues->ParseDefines();
    m_definedValues->ReplaceVariables();
    m_script->SetSQL(m_scriptLines.join(u'\n'));
    m_script->ClearMacros();
    for (const QString& name : m_script->MacroNames())
        m_script->SetMacro(name, m_definedValues->AskValue(name));
}

TSqlForm::Road TSqlForm::ChooseRoad(QString& queryText) const
{
    const QString t = m_script->SQL().trimmed().toLower();
    if (!t.startsWith(QLatin1String("select")) && !t.startsWith(QLatin1String("pragma")))
        return Road::Script;
    // One statement (a closing ";" dropped) is a query; several run as a script.
    const QStringList statements = m_script->Statements();
    if (statements.size() != 1)
        return Road::Script;
    queryText = statements.first();
    return Road::Query;
}

void TSqlForm::RunSql()
{
    const QString text = GetRunText();
    m_scriptLines = text.split(u'\n');
    TLog::Global()->Debug(text);
    TWidgetWaitCursor wait(edtSql);
    ShowInfo();
    CloseResult();
    try {
        EnsureConnected();
    } catch (const Exception& e) {
        m_infoRed = true;
        AddInfoLine(e.message());
        return;
    }
    ApplyDefinedValues();
    QString queryText;
    if (ChooseRoad(queryText) == Road::Query) {
        const bool pragma = m_script->SQL().trimmed().toLower().startsWith(QLatin1String("pragma"));
        RunQuery(queryText, m_countRows && !pragma);
    } else {
        RunScript();
    }
}

qint64 TSqlForm::CountRows(const QString& sql)
{
    // Before the cursor's transaction opens, or inside a savepoint of the user's own
    // transaction, so that a count that fails aborts nothing.
    const QString countSql = QStringLiteral("select count(*) from (") + sql + QStringLiteral(") s");
    TLog::Global()->Debug(QStringLiteral("Record count: ") + countSql);
    const bool inTransaction = m_conn->InTransaction();
    if (inTransaction)
        m_conn->ExecSQL(QStringLiteral("SAVEPOINT morvane_count"));
    try {
        TUniQuery count(m_conn.get());
        count.SetSQL(countSql);
        count.Open();
        const qint64 n = count.Eof() ? -1 : count.Fields(0).AsLargeInt();
        count.Close();
        if (inTransaction)
            m_conn->ExecSQL(QStringLiteral("RELEASE SAVEPOINT morvane_count"));
        return n;
    } catch (const Exception& e) {
        TLog::Global()->Debug(QStringLiteral("Record count failed: ") + e.message());
        if (inTransaction)
            m_conn->ExecSQL(QStringLiteral("ROLLBACK TO SAVEPOINT morvane_count"));
        return -1;
    }
}

void TSqlForm::RunQuery(const QString& sql, bool mayCount)
{
    if (mayCount)
        m_recordCount = CountRows(sql);
    m_query->SetSQL(sql);
    try {
        m_query->Open();
        if (!m_query->Active())  // a statement that returned no rows (select ... into)
            m_affectedTotal = m_query->RowsAffected();
    } catch (const Exception& e) {
        m_query->Close();
        m_recordCount = -1;
        m_infoRed = true;
        AddInfoLine(e.message().trimmed());
    }
}

void TSqlForm::RunScript()
{
    m_script->AfterExecute = [this](const QString&, qint64 rowsAffected, bool hasResult) {
        if (hasResult || rowsAffected <= 0)
            return;
        m_affectedTotal += rowsAffected;
        if (m_affectedTotal % 1000 == 0) {
            SetInfo({QStringLiteral("Executing... %1 Affected").arg(m_affectedTotal)}, m_infoRed);
            ProcessMessages();
        }
    };
    m_script->OnError = [this](const QString&, const EUniError& error, TErrorAction& action) {
        m_infoRed = true;
        m_info << error.message().trimmed() << QString();
        RenderInfo();
        action = eaAbort;
    };
    try {
        m_script->Execute();
    } catch (const Exception& e) {
        m_infoRed = true;
        AddInfoLine(e.message().trimmed());
    }
}

// ---- window --------------------------------------------------------------------------------

void TSqlForm::ShowTableData()
{
    setWindowFlag(Qt::Window, true);
    setWindowState(windowState() & ~Qt::WindowMaximized);
    resize(ModalWidth, ModalHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(ModalWidth / 2, ModalHeight / 2));
    Execute();
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    connect(this, &TSqlForm::Closed, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    show();
    // Until the window is closed; it frees itself once control is back in the caller's loop.
    loop.exec();
}

bool TSqlForm::QueryClose()
{
    return ConfirmDiscardChanges();
}

void TSqlForm::closeEvent(QCloseEvent* event)
{
    if (m_running || (!CloseAgreed() && !ConfirmDiscardChanges())) {
        event->ignore();
        return;
    }
    CloseResult();
    m_conn->Disconnect();
    event->accept();
    emit Closed();
}

void TSqlForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    edtSql->setFocus();
}

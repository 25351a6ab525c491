#include "ui/sql/UDBObjectView.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UTableCreator.h"
#include "dataaccess/db/UUniSqlExecutor.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "ui/sql/UCreateTableDlg.h"
#include "ui/UEventBinding.h"
#include "ui/UGuarded.h"
#include "ui/sql/UNewTableCreator.h"
#include "ui/sql/USqlForm.h"
#include "ui/UPrompter.h"
#include "ui/UWaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

namespace {
const QString kTables = QStringLiteral("Tables");
const QString kViews = QStringLiteral("Views");
const QString kSelectTable = QStringLiteral("Please select a table.");
}  // namespace

TDBObjectView::TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaCombo, QMenu* popupMenu)
    : m_tree(tree),
      m_schemaLabel(schemaLabel),
      m_schemaCombo(schemaCombo),
      m_popup(popupMenu ? popupMenu : new QMenu(tree)),
      m_ownPopup(popupMenu == nullptr),
      m_sqlExecutor(std::make_unique<TUniSqlExecutor>()),
      m_structDialog(std::make_unique<TCreateTableDlg>(tree->window()))
{
    m_structDialog->SetViewOnly();
    m_tree->setHeaderHidden(true);
    BuildPopupItems();
    DisableMenu();
}

TDBObjectView::~TDBObjectView() = default;

QIcon TDBObjectView::Icon(Image image) const
{
    QStyle* style = m_tree->style();
    switch (image) {
    case imgDatabase:
        return style->standardIcon(QStyle::SP_DriveHDIcon);
    case imgTables:
    case imgViews:
        return style->standardIcon(QStyle::SP_DirIcon);
    case imgTable:
        return style->standardIcon(QStyle::SP_FileIcon);
    case imgView:
        return style->standardIcon(QStyle::SP_FileLinkIcon);
    }
    return QIcon();
}

void TDBObjectView::BuildPopupItems()
{
    auto item = [this](const char* name, const char* caption, const char* hint, std::function<void()> command) {
        auto* a = new QAction(QString::fromLatin1(caption), m_popup);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromLatin1(hint));
        a->setStatusTip(QString::fromLatin1(hint));
        QObject::connect(a, &QAction::triggered, m_popup, guarded(std::move(command)));
        return a;
    };
    m_refreshItem = item("RefreshItem", "Refresh", "Refresh Object Tree", [this] { RefreshTree(); });
    m_createTableItem = item("CreateTableItem", "Create Table", "Create New Table", [this] { CreateNewTable(); });
    m_dropTableItem = item("DropTableItem", "Drop Table", "Drop Table", [this] { DropTable(); });
    m_viewStructItem = item("ViewStructItem", "View Table Struct", "View Table Struct", [this] { ViewTableStruct(); });
    // At the top, before the main window's own items.
    QAction* first = m_popup->actions().isEmpty() ? nullptr : m_popup->actions().first();
    m_popup->insertActions(first, {m_refreshItem, m_createTableItem, m_dropTableItem, m_viewStructItem});
    if (first)
        m_popup->insertSeparator(first);
}

void TDBObjectView::SetDBObjectFactory(TDBObjectFactory* factory)
{
    m_factory = factory;
    m_dictionary = factory ? factory->GetDBDictionary() : nullptr;
    if (!m_factory) {
        Clear();
        return;
    }
    m_sqlExecutor->SetConnection(m_factory->GetConnection());
    if (!m_hooked) {
        BindComboChange(m_schemaCombo, [this] { SchemaChanged(); });
        QObject::connect(m_tree, &QTreeWidget::currentItemChanged, m_tree, guarded([this] { SelectionChanged(); }));
        QObject::connect(m_tree, &QTreeWidget::itemDoubleClicked, m_tree, guarded([this] { TreeDblClick(); }));
        if (m_ownPopup) {
            // The owner of a popup it gave shows it; one made here is shown here.
            m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(m_tree, &QWidget::customContextMenuRequested, m_tree, guarded([this](const QPoint& pos) {
                                 if (QTreeWidgetItem* at = m_tree->itemAt(pos))
                                     m_tree->setCurrentItem(at);
                                 m_popup->popup(m_tree->viewport()->mapToGlobal(pos));
                             }));
        }
        m_hooked = true;
    }
    FillSchemas();
    BuildTree();
    RefreshTree();
    EnableMenu();
}

void TDBObjectView::Clear()
{
    m_factory = nullptr;
    m_dictionary = nullptr;
    m_sqlExecutor->SetConnection(nullptr);
    m_schemaCombo->clear();
    m_schemaCombo->setEnabled(false);
    m_tree->clear();
    DisableMenu();
}

void TDBObjectView::FillSchemas()
{
    m_schemaCombo->clear();
    const bool schemas = m_dictionary->HasSchemas();
    m_schemaLabel->setVisible(schemas);
    m_schemaCombo->setVisible(schemas);
    if (!schemas)
        return;
    m_schemaCombo->addItems(m_dictionary->GetSchemas());
    m_schemaCombo->setCurrentIndex(
        m_schemaCombo->findText(m_dictionary->GetDefaultSchema(), Qt::MatchFixedString | Qt::MatchCaseSensitive));
    m_schemaCombo->setEnabled(true);
    m_dictionary->CurrentSchema = m_schemaCombo->currentText();
}

void TDBObjectView::SchemaChanged()
{
    if (!m_dictionary)
        return;
    if (QTreeWidgetItem* root = RootNode())
        root->setText(0, m_schemaCombo->currentText());
    m_dictionary->CurrentSchema = m_schemaCombo->currentText();
    RefreshTree();
}

void TDBObjectView::BuildTree()
{
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {m_dictionary->GetDatabaseName()});
    root->setIcon(0, Icon(imgDatabase));
    auto folder = [&](const QString& name, Image image) {
        auto* f = new QTreeWidgetItem(root, {name});
        f->setIcon(0, Icon(image));
        f->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    };
    folder(kTables, imgTables);
    folder(kViews, imgViews);
    root->setExpanded(true);
}

QTreeWidgetItem* TDBObjectView::RootNode() const
{
    return m_tree->topLevelItemCount() ? m_tree->topLevelItem(0) : nullptr;
}

QTreeWidgetItem* TDBObjectView::FindChild(const QString& name) const
{
    // The nodes after the root in tree order; the first of that exact text.
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->parent() && (*it)->text(0) == name)
            return *it;
    return nullptr;
}

void TDBObjectView::RefreshTree()
{
    if (!m_dictionary)
        return;
    TWidgetWaitCursor wait(m_tree);
    FillFolder(kTables, true);
    FillFolder(kViews, false);
    m_tree->scrollToTop();
}

void TDBObjectView::FillFolder(const QString& name, bool tables)
{
    QTreeWidgetItem* folder = FindChild(name);
    if (!folder)
        return;
    const QStringList names = tables ? m_dictionary->GetTables(SchemaName()) : m_dictionary->GetViews(SchemaName());
    const QStringList unreadable = m_dictionary->GetUnreadableObjects(SchemaName());
    for (QTreeWidgetItem* child : folder->takeChildren())
        delete child;
    for (const QString& n : names) {
        auto* node = new QTreeWidgetItem(folder, {n});
        node->setIcon(0, Icon(tables ? imgTable : imgView));
        if (unreadable.contains(n)) {
            // Listed, but greyed: its rows cannot be read.
            node->setForeground(0, m_tree->palette().brush(QPalette::Disabled, QPalette::Text));
            node->setToolTip(0, QStringLiteral("You may not read the rows of %1 (no SELECT privilege).").arg(n));
            node->setData(0, UnreadableRole, true);
        }
    }
    if (QTreeWidgetItem* root = RootNode()) {
        root->setExpanded(true);
        for (int i = 0; i < root->childCount(); ++i)
            root->child(i)->setExpanded(true);
    }
}

QString TDBObjectView::SelectedObjectName() const
{
    const QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || !node->parent() || !node->parent()->parent())
        return QString();
    return node->text(0);
}

QString TDBObjectView::SelectedTableName() const
{
    const QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || !node->parent() || !node->parent()->parent() || node->parent()->text(0) != kTables)
        return QString();
    return node->text(0);
}

QString TDBObjectView::SchemaName() const
{
    return m_schemaCombo->currentText();
}

void TDBObjectView::SelectionChanged()
{
    const QString table = SelectedTableName();
    m_dropTableItem->setEnabled(!table.isEmpty());
    m_viewStructItem->setEnabled(!table.isEmpty());
    if (m_dictionary)
        m_dictionary->CurrentTable = table;
}

void TDBObjectView::TreeDblClick()
{
    if (OnTreeDblClick)
        OnTreeDblClick();
}

void TDBObjectView::CreateNewTable()
{
    if (!m_factory)
        return;
    TNewTableCreator creator(m_tree->window());
    creator.SetDBObjectFactory(m_factory);
    creator.Execute();
    RefreshTree();
}

void TDBObjectView::DropTable()
{
    const QString table = SelectedTableName();
    if (table.isEmpty()) {
        Prompter().ShowMessage(kSelectTable);
        return;
    }
    const QString qualified = m_dictionary->GetQualifiedName(SchemaName(), table);
    // Named as it would be dropped; Cancel is the default answer.
    if (Prompter().Message(QStringLiteral("Confirm"), QStringLiteral("Drop table ") + qualified + u'?',
                           TPrompter::Icon::Question, TPrompter::Buttons::OkCancelDefaultCancel)
        != TPrompter::Answer::Ok)
        return;
    TUniConnection* connection = m_factory->GetConnection();
    // A table another session holds (an open SQL window reading it) ends the wait after the
    // time-out instead of freezing the window, and the message says who holds it.
    const QString previous = connection->ExecScalar(QStringLiteral("show lock_timeout"));
    m_sqlExecutor->Execute(QStringLiteral("set lock_timeout = %1").arg(LockTimeoutMs));
    auto restore = [&] { connection->ExecSQL(QStringLiteral("set lock_timeout = %1").arg(SqlStringLiteral(previous))); };
    try {
        TWidgetWaitCursor wait(m_tree);
        m_sqlExecutor->Execute(QStringLiteral("drop table ") + qualified);
    } catch (const EUniError& e) {
        QString holders;
        try {
            restore();
            if (e.sqlState() == QLatin1String("55P03"))
                holders = connection->ExecScalar(
                    QStringLiteral("select string_agg(distinct a.application_name, ', ') from pg_locks l "
                                   "join pg_stat_activity a on a.pid = l.pid where l.granted "
                                   "and l.pid <> pg_backend_pid() and l.relation = %1::regclass")
                        .arg(SqlStringLiteral(qualified)));
        } catch (...) {
        }
        if (e.sqlState() != QLatin1String("55P03"))
            throw;
        if (holders.split(QStringLiteral(", ")).contains(TSqlForm::SessionApplicationName()))
            throw EUniError(QStringLiteral("The table %1 was not dropped: an open SQL window reads it (not all of its "
                                           "rows are fetched yet). Close that window, or scroll it to its last row, "
                                           "and drop the table again.")
                                .arg(qualified),
                            e.sqlState());
        throw EUniError(QStringLiteral("The table %1 was not dropped: another session holds it (%2%3).")
                            .arg(qualified, holders.isEmpty() ? QString() : holders + QStringLiteral(": "), e.message()),
                        e.sqlState());
    } catch (...) {
        try {
            restore();
        } catch (...) {
        }
        throw;
    }
    restore();
    RefreshTree();
}

void TDBObjectView::ViewTableStruct()
{
    const QString table = SelectedTableName();
    if (table.isEmpty()) {
        Prompter().ShowMessage(kSelectTable);
        return;
    }
    // Read again at every showing: the dialog shows the table asked for, in either view.
    const TTableDesign design = m_dictionary->GetTableDesign(SchemaName(), table);
    std::unique_ptr<TTableCreator> creator = TDBObjectFactory::NewTableCreator(m_factory->GetDBName());
    m_structDialog->SetTableCreator(creator.get());
    m_structDialog->SetDBDictionary(m_dictionary);
    m_structDialog->LoadTableDesign(design);
    m_structDialog->ShowModal();
    m_structDialog->SetTableCreator(nullptr);
}

void TDBObjectView::EnableMenu()
{
    for (QAction* a : {m_refreshItem, m_createTableItem, m_dropTableItem, m_viewStructItem})
        a->setEnabled(true);
}

void TDBObjectView::DisableMenu()
{
    for (QAction* a : {m_refreshItem, m_createTableItem, m_dropTableItem, m_viewStructItem})
        a->setEnabled(false);
}

/*
 * Keeps a tree of a database's tables and views in step with a schema list, and runs the popup
 * commands on the selected table. SetDBObjectFactory starts it: it takes the connection and
 * dictionary, hooks the signals once, builds the empty folders and calls RefreshTree. Server work
 * runs inside TServerWaitDlg::Run and fills local variables, from which the widgets are changed
 * afterwards. m_shownSchema records the schema the tree lists, so that a refresh can notice a
 * change and a cancelled choice can be undone. A null factory empties the view and disables its
 * commands.
 */
#include "ui/sql/UDBObjectView.h"

#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBHelper.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UServerWork.h"
#include "dataaccess/db/UTableCreator.h"
#include "dataaccess/db/UUniSqlExecutor.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "platform/UniTransaction.h"
#include "ui/sql/UCreateTableDlg.h"
#include "ui/UEventBinding.h"
#include "ui/UGuarded.h"
#include "ui/sql/UNewTableCreator.h"
#include "ui/sql/USqlForm.h"
#include "ui/UPrompter.h"
#include "ui/UServerWaitDlg.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QStyle>
#include <QTreeWidget>

#include <optional>

namespace {
// These captions are also keys: FillFolder looks its folder up by them, and SelectedTableName
// compares the parent's text with kTables.
const QString kTables = QStringLiteral("Tables");
const QString kViews = QStringLiteral("Views");
const QString kSelectTable = QStringLiteral("Please select a table.");
}  // namespace

// What a refresh reads: the schemas and the one shown, and its tables, views and the objects
// the user may not read.
struct TDBObjectView::TObjectLists {
    QStringList Schemas;
    // Stays empty for a database without schemas; the objects are then read with an empty schema
    // name.
    QString Schema;
    QStringList Tables, Views, Unreadable;
};

// A popup passed in stays its owner's; without one, a menu is made as a child of the tree. The
// structure dialog is held here but is also a child of the tree's window, so this view has to be
// destroyed before that window.
TDBObjectView::TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaCombo, QMenu* popupMenu)
    : m_tree(tree),
      m_schemaLabel(schemaLabel),
      m_schemaCombo(schemaCombo),
      m_popup(popupMenu ? popupMenu : new QMenu(tree)),
      m_ownPopup(popupMenu == nullptr),
      m_sqlExecutor(std::make_unique<TUniSqlExecutor>()),
      m_structDialog(std::make_unique<TCreateTableDlg>(tree->window()))
{
    // Set once, as the same dialog serves each ViewTableStruct call.
    m_structDialog->SetViewOnly();
    m_tree->setHeaderHidden(true);
    BuildPopupItems();
    // There is no factory yet for the commands to work on.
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
    // Reached for a value outside the cases; the node then has no icon.
    return QIcon();
}

void TDBObjectView::BuildPopupItems()
{
    auto item = [this](const char* name, const char* caption, const char* hint, std::function<void()> command) {
        auto* a = new QAction(QString::fromLatin1(caption), m_popup);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(QString::fromLatin1(hint));
        a->setStatusTip(QString::fromLatin1(hint));
        // The popup is the context object, so the connection ends with the popup. The command
        // captures this view, which must be alive while the menu can be used.
        QObject::connect(a, &QAction::triggered, m_popup, guarded(std::move(command)));
        return a;
    };
    m_refreshItem = item("RefreshItem", "Refresh", "Refresh Object Tree", [this] { RefreshTree(); });
    m_createTableItem = item("CreateTableItem", "Create Table", "Create New Table", [this] { CreateNewTable(); });
    m_dropTableItem = item("DropTableItem", "Drop Table", "Drop Table", [this] { DropTable(); });
    m_viewStructItem = item("ViewStructItem", "View Table Struct", "View Table Struct", [this] { ViewTableStruct(); });
    // At the top, before the main window's own items.
    QAction* first = m_popup->actions().isEmpty() ? nullptr : m_popup->actions().first();
    // A null first appends the items. Otherwise they go before it, and the separator added next
    // falls between them and the owner's items.
    m_popup->insertActions(first, {m_refreshItem, m_createTableItem, m_dropTableItem, m_viewStructItem});
    if (first)
        m_popup->insertSeparator(first);
}

// May be called again for another connection: the lists are emptied and the tree is rebuilt. The
// factory is kept as a plain pointer, so it must stay alive until another one or null is set.
void TDBObjectView::SetDBObjectFactory(TDBObjectFactory* factory)
{
    m_factory = factory;
    m_dictionary = factory ? factory->GetDBDictionary() : nullptr;
    if (!m_factory) {
        Clear();
        return;
    }
    m_sqlExecutor->SetConnection(m_factory->GetConnection());
    // Hooked a second time, the signals would run their handlers twice, for example two openings
    // for one double-click.
    if (!m_hooked) {
        BindComboChange(m_schemaCombo, [this] { SchemaChanged(); });
        QObject::connect(m_tree, &QTreeWidget::currentItemChanged, m_tree, guarded([this] { SelectionChanged(); }));
        QObject::connect(m_tree, &QTreeWidget::itemDoubleClicked, m_tree, guarded([this] { TreeDblClick(); }));
        if (m_ownPopup) {
            // The owner of a popup it gave shows it; one made here is shown here.
            m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
            QObject::connect(m_tree, &QWidget::customContextMenuRequested, m_tree, guarded([this](const QPoint& pos) {
                                 // Selecting the node under the pointer before the menu opens lets
                                 // SelectionChanged set the table items for that node. A click on
                                 // empty space leaves the selection alone.
                                 if (QTreeWidgetItem* at = m_tree->itemAt(pos))
                                     m_tree->setCurrentItem(at);
                                 m_popup->popup(m_tree->viewport()->mapToGlobal(pos));
                             }));
        }
        m_hooked = true;
    }
    const bool schemas = m_dictionary->HasSchemas();
    m_schemaLabel->setVisible(schemas);
    m_schemaCombo->setVisible(schemas);
    m_schemaCombo->clear();
    // With no schema shown, the first refresh takes the default one and leaves the database name
    // on the root.
    m_shownSchema.clear();
    // The folders must exist before RefreshTree, as FillFolder does nothing without its folder.
    BuildTree();
    // Before the first reading: a cancelled one leaves an empty tree that Refresh fills.
    EnableMenu();
    RefreshTree();
}

// The pointers go first: clearing the tree can fire SelectionChanged, which would otherwise write
// to the dictionary. With them null, RefreshTree, SchemaChanged and CreateNewTable return at once.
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

// The new choice needs no passing on, because RefreshTree reads it from the list through
// SchemaName.
void TDBObjectView::SchemaChanged()
{
    if (!m_dictionary)
        return;
    try {
        RefreshTree();
    } catch (const ECancelledWork&) {
        // The list shows again the schema whose tables the tree lists.
        m_schemaCombo->setCurrentIndex(m_schemaCombo->findText(m_shownSchema, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        // Raised again once the list is put back, so the caller still learns of the cancel and the
        // root text below stays unchanged.
        throw;
    }
    // The schema the tree lists: the one chosen, or the default one when it is gone.
    if (QTreeWidgetItem* root = RootNode())
        root->setText(0, m_shownSchema);
}

void TDBObjectView::BuildTree()
{
    m_tree->clear();
    auto* root = new QTreeWidgetItem(m_tree, {m_dictionary->GetDatabaseName()});
    root->setIcon(0, Icon(imgDatabase));
    auto folder = [&](const QString& name, Image image) {
        auto* f = new QTreeWidgetItem(root, {name});
        f->setIcon(0, Icon(image));
        // Keeps the expand mark on a folder that has no objects.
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

// The parent test leaves out the root, so a database that is itself called "Tables" is not taken
// for the folder.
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
    // Everything is read first, off the window thread; the list and the tree change only once
    // it is whole, so a cancelled reading leaves them as they were.
    const bool schemas = m_dictionary->HasSchemas();
    // Taken before the work starts, since widgets may be used on the window thread only.
    const QString shown = SchemaName();
    TObjectLists read;
    const QString doing = shown.isEmpty() ? QStringLiteral("Reading the schemas, tables and views")
                                          : QStringLiteral("Reading the schemas and the tables and views of schema ")
                                                + m_dictionary->GetQualifiedName(QString(), shown);
    TServerWaitDlg::Run(*m_factory->GetConnection(), doing, [&] {
        if (schemas) {
            // With "sales" shown and the schemas public and sales read, sales stays. If sales has
            // been dropped, the default schema is listed instead.
            read.Schemas = m_dictionary->GetSchemas();
            // The schema shown stays, unless it is gone: then the default one.
            read.Schema = read.Schemas.contains(shown) ? shown : m_dictionary->GetDefaultSchema();
        }
        read.Tables = m_dictionary->GetTables(read.Schema);
        read.Views = m_dictionary->GetViews(read.Schema);
        read.Unreadable = m_dictionary->GetUnreadableObjects(read.Schema);
    });
    if (schemas) {
        m_schemaCombo->clear();
        m_schemaCombo->addItems(read.Schemas);
        // The two flags together ask for a whole-text, case-sensitive match, so "Sales" and
        // "sales" stay distinct. A name not in the list gives -1, which selects nothing.
        m_schemaCombo->setCurrentIndex(m_schemaCombo->findText(read.Schema, Qt::MatchFixedString | Qt::MatchCaseSensitive));
        m_schemaCombo->setEnabled(true);
        // The root names the schema once the tree lists another than at the logon.
        if (!m_shownSchema.isEmpty() && read.Schema != m_shownSchema)
            if (QTreeWidgetItem* root = RootNode())
                root->setText(0, read.Schema);
        // TCreateTableDlg preselects the dictionary's current schema, so a new table is proposed
        // in the schema listed here.
        m_dictionary->CurrentSchema = read.Schema;
    }
    // Set after the comparison above, which needs the previous value to see that the schema
    // changed.
    m_shownSchema = read.Schema;
    FillFolder(kTables, true, read.Tables, read.Unreadable);
    FillFolder(kViews, false, read.Views, read.Unreadable);
    m_tree->scrollToTop();
}

void TDBObjectView::FillFolder(const QString& name, bool tables, const QStringList& names, const QStringList& unreadable)
{
    QTreeWidgetItem* folder = FindChild(name);
    if (!folder)
        return;
    // takeChildren detaches the nodes and hands them over, so they must be deleted here.
    for (QTreeWidgetItem* child : folder->takeChildren())
        delete child;
    for (const QString& n : names) {
        auto* node = new QTreeWidgetItem(folder, {n});
        node->setIcon(0, Icon(tables ? imgTable : imgView));
        if (unreadable.contains(n)) {
            // Listed, but greyed: its rows cannot be read.
            node->setForeground(0, m_tree->palette().brush(QPalette::Disabled, QPalette::Text));
            node->setToolTip(0, QStringLiteral("You may not read the rows of %1 (no SELECT privilege).").arg(n));
            // Marks the node in a form that code can test without looking at its colour.
            node->setData(0, UnreadableRole, true);
        }
    }
    // Runs at each filling, so folders the user had collapsed open again after a refresh.
    if (QTreeWidgetItem* root = RootNode()) {
        root->setExpanded(true);
        for (int i = 0; i < root->childCount(); ++i)
            root->child(i)->setExpanded(true);
    }
}

// Tells objects by depth: the root has no parent, a folder has one ancestor, a table or view has
// two. Anything higher gives an empty name.
QString TDBObjectView::SelectedObjectName() const
{
    const QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || !node->parent() || !node->parent()->parent())
        return QString();
    return node->text(0);
}

// Adds to the depth test that the folder is "Tables", so a selected view gives an empty name.
QString TDBObjectView::SelectedTableName() const
{
    const QTreeWidgetItem* node = m_tree->currentItem();
    if (!node || !node->parent() || !node->parent()->parent() || node->parent()->text(0) != kTables)
        return QString();
    return node->text(0);
}

// Empty without schemas, and also before the first reading has filled the list.
QString TDBObjectView::SchemaName() const
{
    return m_schemaCombo->currentText();
}

// Selecting a folder or view disables the two table items and empties the dictionary's current
// table.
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
    // Done whatever Execute did, so the tree is also read again when no table was created.
    RefreshTree();
}

void TDBObjectView::DropTable()
{
    // Without a factory the tree is empty, so no table is selected and the return below comes
    // before the null pointers are used.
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
    // In a transaction of its own, off the window thread: a table another session holds (an
    // open SQL window reading it) ends the wait after the time-out, which ends with the
    // transaction, also when the drop fails or is cancelled (a rollback is never cancelled),
    // and the message says who holds it.
    std::optional<EUniError> timedOut;
    // Written by the work and read after Run has returned, as is timedOut; the messages are put
    // together there.
    QString holders;
    TServerWaitDlg::Run(*connection, QStringLiteral("Dropping table ") + qualified, [&] {
        try {
            // Declared inside the try, so it is rolled back before the handler runs. The query for
            // the holders needs that: PostgreSQL refuses further statements in a failed
            // transaction.
            TUniTransaction transaction(*connection);
            // "set local" lasts until the transaction ends, so it must come after the start and
            // before the drop. PostgreSQL reads the bare number as milliseconds.
            connection->ExecSQL(QStringLiteral("set local lock_timeout = %1").arg(LockTimeoutMs));
            // The executor was given this same connection in SetDBObjectFactory, so the drop falls
            // under the transaction and its time-out.
            m_sqlExecutor->Execute(QStringLiteral("drop table ") + qualified);
            transaction.Commit();
        } catch (const EUniError& e) {
            // 55P03 is PostgreSQL's "lock not available", raised when lock_timeout runs out. Other
            // errors leave the work unchanged.
            if (e.sqlState() != QLatin1String("55P03"))
                throw;
            timedOut = e;
            try {
                // Asks for the application names of other sessions that have been granted a lock
                // on the table; regclass turns the qualified name into the relation's id. If this
                // query fails, holders stays empty and the message names nobody.
                holders = connection->ExecScalar(
                    QStringLiteral("select string_agg(distinct a.application_name, ', ') from pg_locks l "
                                   "join pg_stat_activity a on a.pid = l.pid where l.granted "
                                   "and l.pid <> pg_backend_pid() and l.relation = %1::regclass")
                        .arg(SqlStringLiteral(qualified)));
            } catch (const Exception&) {
            }
        }
    });
    if (timedOut) {
        // Whole entries are compared: "psql, abc" becomes psql and abc, so a name that is merely
        // part of another does not match.
        if (holders.split(QStringLiteral(", ")).contains(TSqlForm::SessionApplicationName()))
            throw EUniError(QStringLiteral("The table %1 was not dropped: an open SQL window reads it (not all of its "
                                           "rows are fetched yet). Close that window, or scroll it to its last row, "
                                           "and drop the table again.")
                                .arg(qualified),
                            timedOut->sqlState());
        // With the holder psql the brackets read "psql: " and the server's message; without one,
        // the message alone. The SQL state is kept for callers that test it.
        throw EUniError(QStringLiteral("The table %1 was not dropped: another session holds it (%2%3).")
                            .arg(qualified, holders.isEmpty() ? QString() : holders + QStringLiteral(": "), timedOut->message()),
                        timedOut->sqlState());
    }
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
    const QString schema = SchemaName();
    // Filled by the work; a cancelled reading raises before the dialog is touched.
    TTableDesign design;
    TServerWaitDlg::Run(*m_factory->GetConnection(),
                        QStringLiteral("Reading the structure of table ") + m_dictionary->GetQualifiedName(schema, table),
                        [&] { design = m_dictionary->GetTableDesign(schema, table); });
    // Lives until this method returns while the dialog keeps a plain pointer to it, which is why
    // the pointer is set back to null after the showing.
    std::unique_ptr<TTableCreator> creator = TDBObjectFactory::NewTableCreator(m_factory->GetDBName());
    m_structDialog->SetTableCreator(creator.get());
    m_structDialog->SetDBDictionary(m_dictionary);
    m_structDialog->LoadTableDesign(design);
    m_structDialog->ShowModal();
    m_structDialog->SetTableCreator(nullptr);
}

// Enables the two table items without looking at the selection, so DropTable and ViewTableStruct
// check it themselves. The next SelectionChanged sets both to match.
void TDBObjectView::EnableMenu()
{
    for (QAction* a : {m_refreshItem, m_createTableItem, m_dropTableItem, m_viewStructItem})
        a->setEnabled(true);
}

// Touches this view's four items only; the owner's items in a shared popup keep their state.
void TDBObjectView::DisableMenu()
{
    for (QAction* a : {m_refreshItem, m_createTableItem, m_dropTableItem, m_viewStructItem})
        a->setEnabled(false);
}

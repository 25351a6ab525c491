#pragma once
// The object tree of the main window: drives the main window's tree (tvDB), schema label
// (lblSchema) and schema list (cbbSchema) from the database dictionary of a logged-on
// factory. The root is the database's name (the schema's name after a schema change), with
// the folders "Tables" and "Views" of the chosen schema below it; the schema list shows only
// for databases with schemas. It puts "Refresh", "Create Table", "Drop Table" and
// "View Table Struct" at the top of the tree's popup menu; the last two are enabled only on
// a table node.
//
// - "Refresh" reads the schemas again (a schema created since the logon is listed; the one
//   shown stays chosen, or the default one when it is gone) and the tables and views of the
//   schema shown; so does every filling (the logon, a schema change, after a create or a drop).
//   A schema change whose reading was cancelled shows the schema the tree lists again.
// - "Drop Table" asks "Drop table <schema>.<table>?" (the quoted qualified name; OK / Cancel,
//   Cancel the default) and runs "drop table " + that name on the factory's connection in a
//   transaction of its own, waiting at most LockTimeoutMs for the table's lock: a table an
//   open SQL window is reading gives "The table <name> was not dropped: an open SQL window
//   reads it ...". A failed drop raises its message and keeps the tree.
// - "View Table Struct" reads the table's design from the catalogue at every showing and
//   shows it in one reused create-table dialog in view-only mode (its statements create the
//   table again as it is). "Create Table" opens an empty create-table dialog and refreshes
//   after.
// - The folders list every table and view the catalogue has; one the user may not read is
//   greyed, with a tip that says so (UnreadableRole true).
// - A double click calls OnTreeDblClick (the main window shows the data of a table or view).
// Without a selected table, "Drop Table" and "View Table Struct" say "Please select a table.".
// Every statement runs off the window thread (TServerWaitDlg: the window stays live, a wait
// that lasts shows what it waits for with a Cancel); the list and the tree take what was read
// only once it is whole. Dictionary errors while filling, and a cancelled reading
// (ECancelledWork), pass to the caller with the list and the tree as they were.
//
// States: Disconnected (tree and list empty, the four items disabled) -> SetDBObjectFactory
// -> Connected -> Clear -> Disconnected. The view writes the chosen schema and the selected
// table into the dictionary's CurrentSchema and CurrentTable.
#include <QString>
#include <QtCore/qnamespace.h>

#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QIcon;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TCreateTableDlg;
class TDBDictionary;
class TDBObjectFactory;
class TUniSqlExecutor;

class TDBObjectView {
public:
    // Node levels: 0 root, 1 folder, 2 table or view; the images by index.
    enum Image { imgDatabase, imgTables, imgViews, imgTable, imgView };
    // A node's data: true on a table or view the user may not read.
    static constexpr int UnreadableRole = Qt::UserRole + 1;

    // The controls belong to the main window; the popup may be null (the view then makes
    // one of its own for the tree).
    TDBObjectView(QTreeWidget* tree, QLabel* schemaLabel, QComboBox* schemaCombo, QMenu* popupMenu = nullptr);
    ~TDBObjectView();
    TDBObjectView(const TDBObjectView&) = delete;
    TDBObjectView& operator=(const TDBObjectView&) = delete;

    // The tree's double click, with the view as sender.
    std::function<void()> OnTreeDblClick;
    // How long a drop waits for the table's lock.
    int LockTimeoutMs = 5000;

    // After a logon: fills the schema list, builds and fills the tree, enables the items.
    void SetDBObjectFactory(TDBObjectFactory* factory);
    // After a logoff: empties list and tree, disables the items.
    void Clear();
    bool Connected() const { return m_factory != nullptr; }

    // The selected node's text when it is a table or a view, else ''.
    QString SelectedObjectName() const;
    // The same, only for a table.
    QString SelectedTableName() const;
    QString SchemaName() const;

    // The commands of the popup items.
    void RefreshTree();
    void CreateNewTable();
    void DropTable();
    void ViewTableStruct();

    QAction* RefreshItem() const { return m_refreshItem; }
    QAction* CreateTableItem() const { return m_createTableItem; }
    QAction* DropTableItem() const { return m_dropTableItem; }
    QAction* ViewStructItem() const { return m_viewStructItem; }
    QMenu* PopupMenu() const { return m_popup; }
    TCreateTableDlg* StructDialog() const { return m_structDialog.get(); }
    QTreeWidgetItem* RootNode() const;
    // The folder node named exactly `name` ("Tables", "Views") below the root; null when none.
    QTreeWidgetItem* FindChild(const QString& name) const;

private:
    struct TObjectLists;
    void SchemaChanged();
    void BuildTree();
    void BuildPopupItems();
    void FillFolder(const QString& folder, bool tables, const QStringList& names, const QStringList& unreadable);
    void SelectionChanged();
    void TreeDblClick();
    void EnableMenu();
    void DisableMenu();
    QIcon Icon(Image image) const;

    QTreeWidget* m_tree;
    QLabel* m_schemaLabel;
    QComboBox* m_schemaCombo;
    QMenu* m_popup;
    bool m_ownPopup;
    TDBObjectFactory* m_factory = nullptr;
    TDBDictionary* m_dictionary = nullptr;
    QString m_shownSchema;  // the schema whose tables the tree lists ('' before the first filling)
    std::unique_ptr<TUniSqlExecutor> m_sqlExecutor;
    std::unique_ptr<TCreateTableDlg> m_structDialog;
    QAction* m_refreshItem = nullptr;
    QAction* m_createTableItem = nullptr;
    QAction* m_dropTableItem = nullptr;
    QAction* m_viewStructItem = nullptr;
    bool m_hooked = false;
};

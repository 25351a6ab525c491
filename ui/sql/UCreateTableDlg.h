#pragma once
// The dialog "Create Table" (644 x 388): the user designs a table (schema, name, a grid of
// columns, a grid of indexes, a grid of constraints) and creates it through the table creator
// of the database kind, which builds and runs the statements; the dialog itself builds no SQL.
// The grids are views of one TTableDesign (Design()), which holds every rule of editing and
// checking: OK checks the design (TTableDesign::CheckDesign: the first fault, one message box,
// its cell selected, the dialog stays open) and shows the result with its statements in the
// "Sql Message" window. "View SQL" shows the statements the design would run, unchecked. The
// Default column takes an SQL expression as psql takes it (0, 'n/a', now()); the line under
// the grid says so.
//
// Used three ways: a proposal of the create-table command (SetTableCreator, SetDBDictionary,
// SetTableName, SetFieldTypes, FillColumnsFromFieldTypes, ShowModal, Created, GetTableName:
// proposed names are cleaned by the creator's rules); a whole description (LoadTableInfo,
// LoadTableDesign: names exactly as given); the object tree's structure view, created once
// with SetViewOnly (captioned "Table Structure - <schema>.<table>"; OK only closes; the grids
// cannot be edited; "View SQL" still shows the statements). One dialog is reused for all its showings: every load shows the table loaded,
// also in the SQL view when that is the one shown. Created is false at every show and true
// only after a table was created. A statement the server refuses raises out of OK's handler
// to the program's error report; the dialog stays open with Created false.
//
// Object names: lblSchema, cbbSchema, lbl1, edtTableName, pcTable (pages "Columns",
// "Indexes", "Constraints"), grdColumns, grdIndexes, grdConstraints, lblDefaultHint,
// btnInsertColumn, btnDeleteColumn, btnInsertIndex, btnDeleteIndex, btnInsertConstraint,
// btnDeleteConstraint, pnlDesign, pnlSql, synSql, btnChangeView (menu items pmiViewSQL,
// pmiViewForm), OKBtn, CancelBtn.
#include "dataaccess/db/UTableDesign.h"
#include "platform/StringList.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QToolButton;
class QPushButton;
class QAction;
class TDBDictionary;
class TTableCreator;
class TTableDesignModel;
class TTableInfo;

class TCreateTableDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 644;
    static constexpr int ClientHeight = 388;

    // Columns of grdColumns, grdIndexes and grdConstraints: the design's fields.
    enum ColumnsColumn {
        clmFieldName = TTableDesign::FieldName,
        clmDataType = TTableDesign::DataType,
        clmDefaultValue = TTableDesign::DefaultValue,
        clmNotNull = TTableDesign::NotNull,
        clmPK = TTableDesign::PrimaryKey,
        clmAutoInc = TTableDesign::AutoIncrement,
    };
    enum IndexesColumn { clmIndexName = TTableDesign::IndexName, clmColumns = TTableDesign::IndexColumns,
                         clmIndexType = TTableDesign::IndexType };
    enum ConstraintsColumn { clmConstraintName = TTableDesign::ConstraintName,
                             clmConstraintDefinition = TTableDesign::ConstraintDefinition };

    explicit TCreateTableDlg(QWidget* parent = nullptr);
    ~TCreateTableDlg() override;

    // Keeps the creator (not owned): the data-type list, and the "Default " and
    // "Auto Increament" columns shown as the creator supports them.
    void SetTableCreator(TTableCreator* creator);
    // Schema label and list shown only when the database has schemas; the dictionary's
    // current schema is chosen, else its default schema (none when not in the list). The
    // schemas are read off the window thread; a cancelled reading leaves the list as it was and
    // raises ECancelledWork.
    void SetDBDictionary(TDBDictionary* dictionary);
    void SelectSchema(const QString& name);
    // The name cleaned by the creator's rules.
    void SetTableName(const QString& name);
    // The name as it stands in the edit, untrimmed.
    QString GetTableName() const;
    QString SchemaName() const;
    // name=type lines of proposed columns (not owned).
    void SetFieldTypes(const TStringList* fieldTypes) { m_fieldTypes = fieldTypes; }
    void FillColumnsFromFieldTypes();
    void LoadTableInfo(const TTableInfo& info);
    void LoadTableDesign(const TTableDesign& design);
    // View-only: the caption says it shows a table's structure (StructureCaption), named
    // at every load.
    void SetViewOnly();
    bool ViewOnly() const { return m_viewOnly; }
    // "Table Structure - <schema>.<table>" ("Table Structure" before a table is loaded; no
    // schema and point without a schema).
    static QString StructureCaption(const QString& schema, const QString& table);
    bool Created() const { return m_created; }
    int ShowModal() { return exec(); }

    // The design the grids show and edit.
    const TTableDesign& Design() const { return m_design; }
    // The design as a table description.
    std::unique_ptr<TTableInfo> BuildTableInfo() const;
    bool Validate();
    // The statements of the current design into the SQL view.
    void ShowSql();
    // Creates the table and shows "Table created." with the statements; raises the
    // server's refusal. With a dictionary set, the statements run off the window thread
    // (TServerWaitDlg: "Creating table <name>", with a Cancel when the server makes them wait)
    // in one transaction on its session, so that a creation that fails or is cancelled leaves
    // nothing behind; a cancelled one raises ECancelledWork and the dialog stays open.
    bool CreateTable();
    bool SqlViewShown() const;
    QString SqlText() const;

    // The handlers (also driven by tests).
    void OKBtnClick();
    void CancelBtnClick();
    void pmiViewSQLClick();
    void pmiViewFormClick();
    void btnInsertColumnClick();
    void btnDeleteColumnClick();
    void btnInsertIndexClick();
    void btnDeleteIndexClick();
    void btnInsertConstraintClick();
    void btnDeleteConstraintClick();

    QTableView* ColumnsGrid() const { return grdColumns; }
    QTableView* IndexesGrid() const { return grdIndexes; }
    QTableView* ConstraintsGrid() const { return grdConstraints; }
    TTableDesignModel* ColumnsModel() const { return m_columns; }
    TTableDesignModel* IndexesModel() const { return m_indexes; }
    TTableDesignModel* ConstraintsModel() const { return m_constraints; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    QTableView* BuildGrid(TTableDesignModel* model, const char* name);
    QWidget* BuildGridPage(QTableView* grid, QToolButton* insert, QToolButton* remove, QWidget* below = nullptr);
    void InsertRow(QTableView* grid);
    void DeleteRow(QTableView* grid, const QString& message);
    void Reload();
    void ApplyCreatorToGrid();
    void ApplyViewOnly();
    void SizeColumns();
    // Brings the grid's page to the front and selects the cell (scrolled into view).
    void FocusCell(QTableView* grid, int row, int column);
    bool Fail(const QString& message);

    QLabel* lblSchema;
    QComboBox* cbbSchema;
    QLabel* lbl1;
    QLineEdit* edtTableName;
    QTabWidget* pcTable;
    QTableView* grdColumns;
    QTableView* grdIndexes;
    QTableView* grdConstraints;
    QLabel* lblDefaultHint;
    QToolButton* btnInsertColumn;
    QToolButton* btnDeleteColumn;
    QToolButton* btnInsertIndex;
    QToolButton* btnDeleteIndex;
    QToolButton* btnInsertConstraint;
    QToolButton* btnDeleteConstraint;
    QStackedWidget* m_stack;
    QWidget* pnlDesign;
    QWidget* pnlSql;
    QPlainTextEdit* synSql;
    QToolButton* btnChangeView;
    QAction* pmiViewSQL;
    QAction* pmiViewForm;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    TTableDesign m_design;
    TTableDesignModel* m_columns;
    TTableDesignModel* m_indexes;
    TTableDesignModel* m_constraints;
    TTableCreator* m_creator = nullptr;
    TDBDictionary* m_dictionary = nullptr;  // of the session the table is created on
    const TStringList* m_fieldTypes = nullptr;
    bool m_viewOnly = false;
    bool m_created = false;
    class TListDelegate* m_typeDelegate = nullptr;
};

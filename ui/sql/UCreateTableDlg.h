#pragma once
// The dialog "Create Table" (644 x 388): the user designs a table (schema, name, a grid of
// columns and a grid of indexes) and creates it through the table creator of the database
// kind, which builds and runs the statements; the dialog itself builds no SQL. It turns its
// grids into a TTableInfo (BuildTableInfo), checks the design (Validate, the first failure
// wins, one message box, the dialog stays open) and shows the result with its statements in
// the "Sql Message" window. "View SQL" shows the statements the design would run, unchecked.
//
// Used three ways: a proposal of the create-table command (SetTableCreator, SetDBDictionary,
// SetTableName, SetFieldTypes, FillColumnsFromFieldTypes, ShowModal, Created, GetTableName);
// a whole description (LoadTableInfo); the object tree's structure view, created once with
// SetViewOnly (OK only closes; the grids cannot be edited; "View SQL" still shows the
// statements). One dialog is reused for all its showings; Created is false at every show
// and true only after a table was created. A statement the server refuses raises out of
// OK's handler to the program's error report; the dialog stays open with Created false.
//
// Object names: lblSchema, cbbSchema, lbl1, edtTableName, pcTable (pages "Columns",
// "Indexes"), grdColumns, grdIndexes, btnInsertColumn, btnDeleteColumn, btnInsertIndex,
// btnDeleteIndex, pnlDesign, pnlSql, synSql, btnChangeView (menu items pmiViewSQL,
// pmiViewForm), OKBtn, CancelBtn.
#include "platform/StringList.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTabWidget;
class QTableWidget;
class QToolButton;
class QPushButton;
class QAction;
class TDBDictionary;
class TTableCreator;
class TTableInfo;

class TCreateTableDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 644;
    static constexpr int ClientHeight = 388;

    // Columns of grdColumns and grdIndexes.
    enum ColumnsColumn { clmFieldName, clmDataType, clmDefaultValue, clmNotNull, clmPK, clmAutoInc, ColumnsCount };
    enum IndexesColumn { clmIndexName, clmColumns, clmIndexType, IndexesCount };

    explicit TCreateTableDlg(QWidget* parent = nullptr);
    ~TCreateTableDlg() override;

    // Keeps the creator (not owned): the data-type list, and the "Default " and
    // "Auto Increament" columns shown as the creator supports them.
    void SetTableCreator(TTableCreator* creator);
    // Schema label and list shown only when the database has schemas; the dictionary's
    // current schema is chosen, else its default schema (none when not in the list).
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
    void SetViewOnly();
    bool ViewOnly() const { return m_viewOnly; }
    bool Created() const { return m_created; }
    int ShowModal() { return exec(); }

    // The design as a table description; see the header comment.
    std::unique_ptr<TTableInfo> BuildTableInfo() const;
    bool Validate();
    // The statements of the current design into the SQL view.
    void ShowSql();
    // Creates the table and shows "Table created." with the statements; raises the
    // server's refusal.
    bool CreateTable();
    bool SqlViewShown() const;

    // The handlers (also driven by tests).
    void OKBtnClick();
    void CancelBtnClick();
    void pmiViewSQLClick();
    void pmiViewFormClick();
    void grdColumnsAfterEdit(int row, int column);
    void btnInsertColumnClick();
    void btnDeleteColumnClick();
    void btnInsertIndexClick();
    void btnDeleteIndexClick();

    QTableWidget* ColumnsGrid() const { return grdColumns; }
    QTableWidget* IndexesGrid() const { return grdIndexes; }

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    QWidget* BuildGridPage(QTableWidget* grid, QToolButton* insert, QToolButton* remove);
    int AddColumnRow(int at);
    int AddIndexRow(int at);
    void InsertRow(QTableWidget* grid, bool columns);
    void DeleteRow(QTableWidget* grid, const QString& message);
    void ClearGrids();
    void ApplyCreatorToGrid();
    void ApplyViewOnly();
    // Brings the grid's page to the front and selects the cell (scrolled into view).
    void FocusCell(QTableWidget* grid, int row, int column);
    bool Fail(const QString& message);

    QLabel* lblSchema;
    QComboBox* cbbSchema;
    QLabel* lbl1;
    QLineEdit* edtTableName;
    QTabWidget* pcTable;
    QTableWidget* grdColumns;
    QTableWidget* grdIndexes;
    QToolButton* btnInsertColumn;
    QToolButton* btnDeleteColumn;
    QToolButton* btnInsertIndex;
    QToolButton* btnDeleteIndex;
    QStackedWidget* m_stack;
    QWidget* pnlDesign;
    QWidget* pnlSql;
    QPlainTextEdit* synSql;
    QToolButton* btnChangeView;
    QAction* pmiViewSQL;
    QAction* pmiViewForm;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

    TTableCreator* m_creator = nullptr;
    const TStringList* m_fieldTypes = nullptr;
    bool m_viewOnly = false;
    bool m_created = false;
    class TDataTypeDelegate* m_typeDelegate = nullptr;
};

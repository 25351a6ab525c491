#pragma once
// The destination page ("Target", 624 x 442): the schema and table of the connected database
// that receive the rows, the load type and, for "Update", the key field; and the column map
// that says which column goes to which field. The page only lays the controls out; what they
// do is the table destination's views and controllers (UTableDestController.h) and the
// column map's (UTableFieldMapController.h), bound by the wizard.
//
// Object names: lblDestSchema "Schema", cbbDestSchema; lbl3 "Table", cbbDestTable, btnNewTable
// (tooltip "Create New Table"), btnRefreshTables ("Refresh Tables"); lbl1 "Load Type ",
// cbbLoadType ("Append", "Replace", "Update"; "Append" chosen), lblUpdateKey "Update Key" and
// cbbUpdateKey (hidden but for "Update"); lbl4 "Columns Map", grdFields, btnSelectAll "Select
// All", btnSelectNone "Select None"; and the frame's wimg1, btnBack, btnNext, btnCancel.
//
// Registered as the form class "TSetTableDlg" (RegisterWizardPages): the page of ("Table",
// "Dest").
#include "ui/wizard/UWizardDlg.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

class TSetTableDlg : public TWizardDlg {
    Q_OBJECT
    MORVANE_OBJECT(TSetTableDlg)
public:
    explicit TSetTableDlg(QWidget* parent = nullptr);

    QLabel* lblDestSchema;
    QComboBox* cbbDestSchema;
    QLabel* lbl3;
    QComboBox* cbbDestTable;
    QToolButton* btnNewTable;
    QToolButton* btnRefreshTables;
    QLabel* lbl1;
    QComboBox* cbbLoadType;
    QLabel* lblUpdateKey;
    QComboBox* cbbUpdateKey;
    QLabel* lbl4;
    QTableView* grdFields;
    QPushButton* btnSelectAll;
    QPushButton* btnSelectNone;
};

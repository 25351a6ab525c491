#pragma once
// The item map of a session with several destinations: grdTables with its column
// configuration (owned), btnSelectAll and btnSelectNone, all required.
#include "ui/wizard/UItemMapColumnConfig.h"
#include "ui/wizard/UPartUIPackage.h"

class QPushButton;
class QTableWidget;

class TItemMapUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TItemMapUIPackage)
public:
    void InitByForm(QWidget* form) override;

    QTableWidget* grdTables = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnSelectNone = nullptr;
    TItemMapColumnConfig ColumnConfig;
};

#pragma once
// The item grid of a convert page that lists every item of a run: grdTables, required, and
// the column configuration of the session's item map (set by the owner, not looked up).
#include "ui/wizard/UItemMapColumnConfig.h"
#include "ui/wizard/UPartUIPackage.h"

class QTableWidget;

class TGridBatchOutputUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TGridBatchOutputUIPackage)
public:
    void InitByForm(QWidget* form) override;

    QTableWidget* grdTables = nullptr;
    TItemMapColumnConfig* ColumnConfig = nullptr;  // not owned
};

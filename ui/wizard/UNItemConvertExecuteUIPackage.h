#pragma once
// The run part of the convert page of a session with several items: the one-item part, then
// either the item grid (when the page has a grdTables: UsesGrid) or the batch progress bar and
// its labels.
#include "ui/wizard/UConvertExecuteUIPackage.h"
#include "ui/wizard/UGridBatchOutputUIPackage.h"
#include "ui/wizard/UProgressBatchOutputUIPackage.h"

class TNItemConvertExecuteUIPackage : public TConvertExecuteUIPackage {
    MORVANE_OBJECT(TNItemConvertExecuteUIPackage)
public:
    void InitByForm(QWidget* form) override;

    TGridBatchOutputUIPackage GridBatchOutputUIPackage;
    TProgressBatchOutputUIPackage ProgressBatchOutputUIPackage;
    bool UsesGrid = false;
};

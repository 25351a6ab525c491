#pragma once
// The preview part of the summary page: grdPreview (required).
#include "ui/wizard/UPartUIPackage.h"

class QTableWidget;

class TGridPreviewUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TGridPreviewUIPackage)
public:
    void InitByForm(QWidget* form) override;

    QTableWidget* grdPreview = nullptr;
};

#pragma once
// The progress of a run over several items on the convert page, all required: pbBatch and
// the labels lblBatchMessage, lblBatchNotify, lblBatchPercent.
#include "ui/wizard/UPartUIPackage.h"

class QLabel;
class QProgressBar;

class TProgressBatchOutputUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TProgressBatchOutputUIPackage)
public:
    void InitByForm(QWidget* form) override;

    QProgressBar* pbBatch = nullptr;
    QLabel* lblBatchMessage = nullptr;
    QLabel* lblBatchNotify = nullptr;
    QLabel* lblBatchPercent = nullptr;
};

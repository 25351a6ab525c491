#pragma once
// The output controls of the convert page, all required: pbConvert (progress bar),
// lblMessage, lblNotify, lblPercent (labels) and memOutput (the run's lines).
#include "ui/wizard/UPartUIPackage.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;

class TOutputUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TOutputUIPackage)
public:
    void InitByForm(QWidget* form) override;

    QProgressBar* pbConvert = nullptr;
    QLabel* lblMessage = nullptr;
    QLabel* lblNotify = nullptr;
    QLabel* lblPercent = nullptr;
    QPlainTextEdit* memOutput = nullptr;
};

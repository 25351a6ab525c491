#pragma once
// The convert page ("Convert", 624 x 442) of a folder import: the page of one workbook
// (UOutputDlg.h: states, Stop, Close that waits for the run, Save Session) with the batch
// progress between the workbook's progress and the output: pbBatch, lblBatchPercent,
// lblBatchMessage (word-wrapped: "<k> files / <n> files    Elapsed: ...    Total Records:
// <r>") and lblBatchNotify. The run fills them through the N-item execute controller
// (UNItemConvertSessionExecuteController.h), which also hides View.
//
// Registered as the form class "TOutputAllDlg" (RegisterWizardPages): the page of
// ("ExcelSet", "Convert").
#include "ui/wizard/UOutputDlg.h"

class TOutputAllDlg : public TOutputDlg {
    Q_OBJECT
    MORVANE_OBJECT(TOutputAllDlg)
public:
    explicit TOutputAllDlg(QWidget* parent = nullptr);

    QProgressBar* pbBatch;
    QLabel* lblBatchPercent;
    QLabel* lblBatchMessage;
    QLabel* lblBatchNotify;
};

#pragma once
// The summary page of a table destination ("Summary", 624 x 442): the simple summary page
// (USimpleSummaryDlg.h) with the preview of the rows under their destination fields: Label2
// "Preview" and grdPreview (row 0 the field names, column 0 the row numbers; the grid
// preview controller fills it, UGridPreviewController.h).
//
// Registered as the form class "TPreviewSummaryDlg" (RegisterWizardPages): the page of
// ("Table", "Summary").
#include "ui/wizard/USimpleSummaryDlg.h"

class TPreviewSummaryDlg : public TSimpleSummaryDlg {
    Q_OBJECT
    MORVANE_OBJECT(TPreviewSummaryDlg)
public:
    explicit TPreviewSummaryDlg(QWidget* parent = nullptr);

    QLabel* Label2;
    QTableWidget* grdPreview;

private:
    TPreviewSummaryDlg(QWidget* parent, QLabel* label, QTableWidget* preview);
};

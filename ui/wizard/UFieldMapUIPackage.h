#pragma once
// The column map part of the destination page, all required: grdFields (the grid),
// btnSelectAll and btnSelectNone ("Can not find '<name>' in '<page>'").
#include "ui/wizard/UPartUIPackage.h"

class QPushButton;
class QTableView;

class TFieldMapUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TFieldMapUIPackage)
public:
    void InitByForm(QWidget* form) override;

    QTableView* grdFields = nullptr;
    QPushButton* btnSelectAll = nullptr;
    QPushButton* btnSelectNone = nullptr;
};

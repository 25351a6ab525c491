#pragma once
// The run part of the convert page: its output controls (TOutputUIPackage, looked up first)
// and btnView, which shows the destination's data. HideView hides btnView (a session with
// several destinations has no one table to show).
#include "ui/wizard/UOutputUIPackage.h"

class QPushButton;

class TConvertExecuteUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TConvertExecuteUIPackage)
public:
    void InitByForm(QWidget* form) override;
    void HideView();

    TOutputUIPackage OutputUIPackage;
    QPushButton* btnView = nullptr;
};

#pragma once
// The column map of a session whose items go into destinations of their own (N-to-N): each
// item keeps its columns as they are, so there is nothing to map. It has no view, saves and
// loads nothing, fills no list and ignores every change of either side.
#include "ui/wizard/UFieldMapController.h"

class TNullFieldMapController : public TFieldMapController {
    MORVANE_OBJECT(TNullFieldMapController)
public:
    void FillSourceColumns() override {}
    void FillDestFields() override {}
    void SourceChanged() override {}
    void DestChanged() override {}

protected:
    void DoSaveSessionOptions() override {}
    void DoLoadSessionOptions() override {}
};

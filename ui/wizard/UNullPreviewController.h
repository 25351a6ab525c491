#pragma once
// The preview of a destination that has none (other destinations than a table): every
// notification is ignored.
#include "ui/wizard/UPreviewController.h"

class TNullPreviewController : public TPreviewController {
    MORVANE_OBJECT(TNullPreviewController)
public:
    void SelectColumn(int) override {}
    void SourceChanged() override {}
    void FieldMapChanged() override {}
};

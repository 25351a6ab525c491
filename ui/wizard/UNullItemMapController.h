#pragma once
// The item map of a session with one destination table: nothing to pair, no view, no
// controls; every notification is ignored.
#include "ui/wizard/UItemMapController.h"

class TNullItemMapController : public TItemMapController {
    MORVANE_OBJECT(TNullItemMapController)
public:
    void SourceSetChanged() override {}
    void DestSetChanged() override {}
    void AfterConvert() override {}
};

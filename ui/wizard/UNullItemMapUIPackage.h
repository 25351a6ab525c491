#pragma once
// The item map of a one-table session: no controls to find (it still has its column
// configuration, which nobody reads).
#include "ui/wizard/UItemMapUIPackage.h"

class TNullItemMapUIPackage : public TItemMapUIPackage {
    MORVANE_OBJECT(TNullItemMapUIPackage)
public:
    void InitByForm(QWidget*) override {}
};

#pragma once
// The controller of a session's item map: how source items pair with destinations. The view
// configuration tells it when either set changed and when a run has ended.
#include "ui/wizard/UDataConvertController.h"

class TItemMapController : public TDataConvertController {
    MORVANE_OBJECT(TItemMapController)
public:
    virtual void SourceSetChanged() = 0;
    virtual void DestSetChanged() = 0;
    virtual void AfterConvert() = 0;
};

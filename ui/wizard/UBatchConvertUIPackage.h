#pragma once
// The UI package of a session whose items each go to a destination of their own: the parts
// of every session, its convert page's item grid reading the item map's column configuration.
// The execute part must be a TNItemConvertExecuteUIPackage ("Cast Error:
// TConvertExecuteUIPackage to TNItemConvertExecuteUIPackage, Real type: ...").
#include "ui/wizard/UConvertUIPackage.h"

class TBatchConvertUIPackage : public TConvertUIPackage {
    MORVANE_OBJECT(TBatchConvertUIPackage)
public:
    TBatchConvertUIPackage(TConvertSessionUIFactory& factory, TConvertTypeOptions* options);
};

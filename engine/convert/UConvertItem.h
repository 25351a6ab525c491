#pragma once
// The bridge between the option models of the item being converted and the converter: the
// session points it at the current item's models (TConvertSession::ConfigOne); the run
// prepares the reader and the writer from them.
#include "platform/Object.h"

class TSourceOptions;
class TDestOptions;
class TConvertRowsSelectOptions;
class TConvertMiscOptions;

class TConvertItem : public TObject {
    MORVANE_OBJECT(TConvertItem)
public:
    TConvertItem() = default;

    // The models of the current item; not owned.
    TSourceOptions* SourceOptions = nullptr;
    TDestOptions* DestOptions = nullptr;
    TConvertRowsSelectOptions* RowsSelectOptions = nullptr;
    TConvertMiscOptions* MiscOptions = nullptr;
};

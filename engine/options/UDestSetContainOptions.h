#pragma once
// The container of N destination items (a folder of output files).
#include "engine/options/UDataConvertModel.h"

class TDestOptions;

class TDestSetContainOptions : public TDataConvertModel {
    MORVANE_OBJECT(TDestSetContainOptions)
public:
    // Points the destination options at the item of that name.
    virtual void ConfigDestOptions(TDestOptions* destOptions, const QString& itemName) = 0;
    virtual bool IsDestItemCreated() { return false; }
    virtual QString ContainText() = 0;
};

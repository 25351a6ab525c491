/*
 * Checks that the execute part is the many-item kind and links its output grid to the item map's
 * column configuration.
 */
#include "ui/wizard/UBatchConvertUIPackage.h"

#include "ui/wizard/UNItemConvertExecuteUIPackage.h"

TBatchConvertUIPackage::TBatchConvertUIPackage(TConvertSessionUIFactory& factory, TConvertTypeOptions* options)
    : TConvertUIPackage(factory, options)
{
    TConvertExecuteUIPackage* execute = ConvertExecuteUIPackage();
    auto* batch = dynamic_cast<TNItemConvertExecuteUIPackage*>(execute);
    // A missing execute part passes without an error; only one of another type raises.
    if (execute && !batch)
        throw EInvalidCast(TypedCastErrorText(TConvertExecuteUIPackage::staticClassName(),
                                              TNItemConvertExecuteUIPackage::staticClassName(), execute));
    // The grid gets the address, not a copy, so the item map's configuration must outlive its use
    // there.
    if (batch && ItemMapUIPackage())
        batch->GridBatchOutputUIPackage.ColumnConfig = &ItemMapUIPackage()->ColumnConfig;
}

/*
 * Keeps the model typed as destination set options, beside the base class's own handling.
 */
#include "ui/wizard/UDestSetController.h"

#include "engine/options/UDestSetOptions.h"

void TDestSetController::SetModel(TDataConvertModel* model)
{
    TDataConvertController::SetModel(model);
    m_destSetOptions = ModelAs<TDestSetOptions>(model);
}

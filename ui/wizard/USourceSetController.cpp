/*
 * Keeps a typed pointer to the set's options and passes a chosen workbook on to the source page,
 * if there is one.
 */
#include "ui/wizard/USourceSetController.h"

#include "engine/options/USourceSetOptions.h"

void TSourceSetController::SetModel(TDataConvertModel* model)
{
    TDataConvertController::SetModel(model);
    m_sourceSetOptions = ModelAs<TSourceSetOptions>(model);
}

void TSourceSetController::SetDataFile(const QString& fileName)
{
    if (m_sourceController)
        m_sourceController->SetDataFile(fileName);
}

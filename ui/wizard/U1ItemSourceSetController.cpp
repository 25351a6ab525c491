/*
 * Runs a source set around a single source controller, which the factory makes for the source type
 * and the constructor registers with the base.
 */
#include "ui/wizard/U1ItemSourceSetController.h"

#include "engine/options/USourceSetOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"

T1ItemSourceSetController::T1ItemSourceSetController(TConvertSessionObjectFactory& factory, const QString& sourceType)
    : TSourceSetController(sourceType),
      m_source(factory.NewSourceRole<TSourceController>(sourceType,
                                                        QLatin1String(TConvertSessionObjectFactory::SourceControllerRole)))
{
    SetSourceController(m_source.get());
    AddSubController(m_source.get());
}

T1ItemSourceSetController::~T1ItemSourceSetController() = default;

void T1ItemSourceSetController::SetModel(TDataConvertModel* model)
{
    TSourceSetController::SetModel(model);
    // Follows the base call because SourceSetOptions is asked here; when it gives null, the
    // controller's model is set to null too.
    m_source->SetModel(SourceSetOptions() ? SourceSetOptions()->SourceOptions() : nullptr);
}

void T1ItemSourceSetController::InitUIForSubControllers()
{
    m_source->Init(UIPackage());
}

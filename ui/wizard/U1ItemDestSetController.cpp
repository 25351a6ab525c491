/*
 * Runs a destination set around a single destination controller, which the factory makes in the
 * constructor. SetModel and SetSourceSet call the base first and then give the controller its own
 * part of the object.
 */
#include "ui/wizard/U1ItemDestSetController.h"

#include "engine/options/UDestSetOptions.h"
#include "engine/options/USourceSetOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"

T1ItemDestSetController::T1ItemDestSetController(TConvertSessionObjectFactory& factory, const QString& destType)
    : TDestSetController(destType),
      m_dest(factory.NewDestRole<TDestController>(destType, QLatin1String(TConvertSessionObjectFactory::DestControllerRole)))
{
    // The base gets plain pointers; m_dest keeps the ownership and, being a member, is destroyed
    // before the base part.
    SetDestController(m_dest.get());
    AddSubController(m_dest.get());
}

T1ItemDestSetController::~T1ItemDestSetController() = default;

void T1ItemDestSetController::SetModel(TDataConvertModel* model)
{
    TDestSetController::SetModel(model);
    // Without set options the controller is handed null, not left with an earlier model.
    m_dest->SetModel(DestSetOptions() ? DestSetOptions()->DestOptions() : nullptr);
}

void T1ItemDestSetController::SetSourceSet(TSourceSetOptions* sourceSet)
{
    TDestSetController::SetSourceSet(sourceSet);
    m_dest->SetSourceOptions(sourceSet ? sourceSet->SourceOptions() : nullptr);
}

void T1ItemDestSetController::SourceSetChanged()
{
    m_dest->SourceChanged();
}

void T1ItemDestSetController::ViewData()
{
    m_dest->ViewData();
}

void T1ItemDestSetController::InitUIForSubControllers()
{
    m_dest->Init(UIPackage());
}

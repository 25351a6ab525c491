/*
 * Delegates the destination set to one container controller that the factory makes for the
 * destination type. The model and the UI package are each cast to their N-item form, and the
 * container's share is passed on.
 */
#include "ui/wizard/UNItemDestSetController.h"

#include "engine/options/UNItemDestSetOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "ui/wizard/UNItemDestSetUIPackage.h"

TNItemDestSetController::TNItemDestSetController(TConvertSessionObjectFactory& factory, const QString& destType)
    : TDestSetController(destType),
      m_contain(factory.NewDestRole<TDataConvertController>(
          destType, QLatin1String(TConvertSessionObjectFactory::DestSetContainControllerRole)))
{
    AddSubController(m_contain.get());
}

TNItemDestSetController::~TNItemDestSetController() = default;

void TNItemDestSetController::SetModel(TDataConvertModel* model)
{
    TDestSetController::SetModel(model);
    m_options = ModelAs<TNItemDestSetOptions>(model);
    // When there are no options the container controller is given null too, so it is not left with
    // the container of an earlier model.
    m_contain->SetModel(m_options ? m_options->Container() : nullptr);
}

void TNItemDestSetController::InitUIForSubControllers()
{
    auto* package = PartAs<TNItemDestSetUIPackage>(UIPackage());
    if (!package)
        return;
    m_contain->Init(package->DestSetContainUIPackage());
}

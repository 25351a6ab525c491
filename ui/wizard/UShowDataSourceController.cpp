#include "ui/wizard/UShowDataSourceController.h"

#include "engine/options/USourceOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "ui/wizard/UShowDataSourceUIPackage.h"

TShowDataSourceController::TShowDataSourceController(TConvertSessionObjectFactory& factory, const QString& originName)
    : m_inner(factory.NewSourceRole<TSourceController>(originName,
                                                       QLatin1String(TConvertSessionObjectFactory::SourceControllerRole))),
      m_originName(originName)
{
    AddSubController(m_inner.get());
    m_inner->OnChange = [this](QObject* sender) { DataChanged(sender); };
}

TShowDataSourceController::~TShowDataSourceController() = default;

void TShowDataSourceController::SetModel(TDataConvertModel* model)
{
    TSourceController::SetModel(model);
    m_mapper.SourceOptions = ModelAs<TSourceOptions>(model);
    m_inner->SetModel(model);
}

void TShowDataSourceController::SetSetType(const QString& setType)
{
    TSourceController::SetSetType(setType);
    m_inner->SetSetType(setType);
}

void TShowDataSourceController::SetDataFile(const QString& fileName)
{
    m_inner->SetDataFile(fileName);
}

void TShowDataSourceController::InitUIForSubControllers()
{
    auto* package = PartAs<TShowDataSourceUIPackage>(UIPackage());
    if (!package)
        return;
    m_inner->Init(package->InnerUIPackage());
    if (package->DataGrid)
        m_mapper.Grid = package->DataGrid;
}

void TShowDataSourceController::DataChanged(QObject* sender)
{
    if (m_mapper.Grid)
        m_mapper.Fill();
    // Reported as this page's change. The origin's report has just read the sample of the one
    // model both controllers share, and this controller saves nothing of its own: so not
    // through ViewChanged, whose Changed would read the whole sample again.
    if (OnChange)
        OnChange(sender);
}

/*
 * Joins a folder part and a format part under one controller. The model and the package are each
 * split in two, and every half goes to the part it belongs to, so the parts work without knowing
 * of each other.
 */
#include "ui/wizard/UFolderContainController.h"

#include "engine/options/UFolderContainOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "ui/wizard/UDestFolderController.h"
#include "ui/wizard/UFileExportController.h"
#include "ui/wizard/UFolderContainUIPackage.h"

TFolderContainController::TFolderContainController(TConvertSessionObjectFactory& factory, const QString& destType)
    : m_destType(destType),
      m_destFolder(std::make_unique<TDestFolderController>()),
      m_export(factory.NewDestRole<TFileExportController>(
          destType, QLatin1String(TConvertSessionObjectFactory::FileExportControllerRole)))
{
    // The base gets plain pointers; the unique_ptr members keep owning both parts.
    AddSubController(m_destFolder.get());
    AddSubController(m_export.get());
    // Each part's change is saved into its own model; nothing is reported further.
    m_destFolder->OnChange = nullptr;
    m_export->OnChange = nullptr;
}

// Defined here because the header only forward-declares the parts' classes, and unique_ptr needs
// the full types to delete them.
TFolderContainController::~TFolderContainController() = default;

void TFolderContainController::SetModel(TDataConvertModel* model)
{
    TDataConvertController::SetModel(model);
    m_options = ModelAs<TFolderContainOptions>(model);
    // Without a model both parts are given null too, so neither keeps pointing into options of an
    // earlier session.
    m_destFolder->SetModel(m_options ? m_options->FolderOptions() : nullptr);
    m_export->SetModel(m_options ? m_options->ExportOptions() : nullptr);
}

void TFolderContainController::InitUIForSubControllers()
{
    auto* package = PartAs<TFolderContainUIPackage>(UIPackage());
    if (!package)
        return;
    // Each part gets its own half of the package, whose controls InitByForm has to have found by
    // then.
    m_destFolder->Init(package->DestFolderUIPackage());
    m_export->Init(package->FileExportUIPackage());
}

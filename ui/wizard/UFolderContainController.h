#pragma once
// The controller of a folder of output files, the destination-set container of N-to-N
// sessions writing files (UFolderContainUIPackage.h), over TFolderContainOptions: the folder
// part (TDestFolderController) and the format part (the factory's "FileExportController" of
// the destination type), sub-controllers in this order, both owned. Their changes stay in
// their models and are not reported further.
//
// Model and package of other classes: "Cast Error: TDataConvertModel to
// TFolderContainOptions, ..." and "Cast Error: TPartUIPackage to TFolderContainUIPackage,
// ...". A destination type registers it as "FolderContainController"; the factory's typed
// creator makes it with the type (RegisterOtherSessionKindClasses).
#include "ui/wizard/UDataConvertController.h"

#include <memory>

class TConvertSessionObjectFactory;
class TDestFolderController;
class TFileExportController;
class TFolderContainOptions;

class TFolderContainController : public TDataConvertController {
    MORVANE_OBJECT(TFolderContainController)
public:
    TFolderContainController(TConvertSessionObjectFactory& factory, const QString& destType);
    ~TFolderContainController() override;

    void SetModel(TDataConvertModel* model) override;

    const QString& DestType() const { return m_destType; }
    TFolderContainOptions* FolderContainOptions() const { return m_options; }
    TDestFolderController* DestFolderController() const { return m_destFolder.get(); }
    TFileExportController* FileExportController() const { return m_export.get(); }

protected:
    void InitUIForSubControllers() override;

private:
    QString m_destType;
    TFolderContainOptions* m_options = nullptr;
    std::unique_ptr<TDestFolderController> m_destFolder;
    std::unique_ptr<TFileExportController> m_export;
};

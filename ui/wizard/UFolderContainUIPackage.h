#pragma once
// The package of the page of a folder of output files (N-to-N sessions writing files): the
// folder part (a TDestFolderUIPackage) and the format part of the file type (the factory's
// "FileExportUIPackage" of the destination type), both owned and bound to the same page by
// InitByForm, folder first.
//
// A destination type registers it as "FolderContainUIPackage"; the factory's typed creator
// makes it with the type (RegisterOtherSessionKindClasses). The factory's errors for a type
// without a format part.
#include "ui/wizard/UDestFolderUIPackage.h"

#include <memory>

class TConvertSessionObjectFactory;

class TFolderContainUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TFolderContainUIPackage)
public:
    TFolderContainUIPackage(TConvertSessionObjectFactory& factory, const QString& destType);
    ~TFolderContainUIPackage() override;

    void InitByForm(QWidget* form) override;

    TDestFolderUIPackage* DestFolderUIPackage() { return &m_destFolder; }
    TPartUIPackage* FileExportUIPackage() const { return m_export.get(); }
    const QString& DestType() const { return m_destType; }

private:
    TDestFolderUIPackage m_destFolder;
    std::unique_ptr<TPartUIPackage> m_export;
    QString m_destType;
};

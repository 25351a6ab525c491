#pragma once
// The package of a file destination's page: the data-file part (a TDestFileUIPackage) and
// the format part of the file type (the factory's "FileExportUIPackage" of the destination
// type), both owned and bound to the same page by InitByForm, data file first. The file
// names by type (extension, dialog filter) are engine/wizard/UFileTypeNames.h.
//
// A destination type registers it as "FileDestUIPackage"; the factory's typed creator makes it
// with the type (RegisterOtherSessionKindClasses). The factory's errors for a type without a
// format part.
#include "ui/wizard/UDestFileUIPackage.h"

#include <memory>

class TConvertSessionObjectFactory;

class TFileDestUIPackage : public TPartUIPackage {
    MORVANE_OBJECT(TFileDestUIPackage)
public:
    TFileDestUIPackage(TConvertSessionObjectFactory& factory, const QString& destType);
    ~TFileDestUIPackage() override;

    void InitByForm(QWidget* form) override;

    TDestFileUIPackage* DestFileUIPackage() { return &m_destFile; }
    TPartUIPackage* FileExportUIPackage() const { return m_export.get(); }
    const QString& DestType() const { return m_destType; }

private:
    TDestFileUIPackage m_destFile;
    std::unique_ptr<TPartUIPackage> m_export;
    QString m_destType;
};

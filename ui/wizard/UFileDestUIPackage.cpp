/*
 * The constructor has the factory make the format part, and InitByForm later hands one form to
 * both parts, so each finds its own controls on the same page.
 */
#include "ui/wizard/UFileDestUIPackage.h"

#include "engine/session/UConvertSessionObjectFactory.h"

TFileDestUIPackage::TFileDestUIPackage(TConvertSessionObjectFactory& factory, const QString& destType)
    : m_export(factory.NewDestRole<TPartUIPackage>(destType,
                                                   QLatin1String(TConvertSessionObjectFactory::FileExportUIPackageRole))),
      m_destType(destType)
{
}

TFileDestUIPackage::~TFileDestUIPackage() = default;

void TFileDestUIPackage::InitByForm(QWidget* form)
{
    m_destFile.InitByForm(form);
    m_export->InitByForm(form);
}

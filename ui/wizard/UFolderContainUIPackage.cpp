/*
 * The constructor obtains the format part for the destination type from the factory, and
 * InitByForm passes one form to both parts, so their controls share a page.
 */
#include "ui/wizard/UFolderContainUIPackage.h"

#include "engine/session/UConvertSessionObjectFactory.h"

TFolderContainUIPackage::TFolderContainUIPackage(TConvertSessionObjectFactory& factory, const QString& destType)
    : m_export(factory.NewDestRole<TPartUIPackage>(destType,
                                                   QLatin1String(TConvertSessionObjectFactory::FileExportUIPackageRole))),
      m_destType(destType)
{
}

TFolderContainUIPackage::~TFolderContainUIPackage() = default;

void TFolderContainUIPackage::InitByForm(QWidget* form)
{
    m_destFolder.InitByForm(form);
    m_export->InitByForm(form);
}

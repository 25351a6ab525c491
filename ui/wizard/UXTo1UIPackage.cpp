/*
 * Owns two factory-made parts through unique_ptr, freeing them with the package, and passes the
 * form on to them.
 */
#include "ui/wizard/UXTo1UIPackage.h"

#include "ui/wizard/UConvertSessionUIFactory.h"

TXTo1UIPackage::TXTo1UIPackage(TConvertSessionUIFactory& factory, TConvertTypeOptions* options)
    : TConvertUIPackage(factory, options)
{
    m_fieldMap = factory.NewFieldMapUIPackage(*options);
    m_preview = factory.NewPreviewUIPackage(*options);
}

TXTo1UIPackage::~TXTo1UIPackage() = default;

void TXTo1UIPackage::InitByForm(QWidget* form)
{
    TConvertUIPackage::InitByForm(form);
    // A null part is skipped, and its getter then returns null.
    if (m_fieldMap)
        m_fieldMap->InitByForm(form);
    if (m_preview)
        m_preview->InitByForm(form);
}

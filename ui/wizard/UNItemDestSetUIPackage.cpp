/*
 * Holds one container package, made by the factory for the item type, and leaves all form binding
 * to it; the item type is kept for callers.
 */
#include "ui/wizard/UNItemDestSetUIPackage.h"

#include "engine/session/UConvertSessionObjectFactory.h"

TNItemDestSetUIPackage::TNItemDestSetUIPackage(TConvertSessionObjectFactory& factory, const QString& itemType)
    : m_contain(factory.NewDestRole<TPartUIPackage>(
          itemType, QLatin1String(TConvertSessionObjectFactory::DestSetContainUIPackageRole))),
      m_itemType(itemType)
{
}

TNItemDestSetUIPackage::~TNItemDestSetUIPackage() = default;

void TNItemDestSetUIPackage::InitByForm(QWidget* form)
{
    m_contain->InitByForm(form);
}

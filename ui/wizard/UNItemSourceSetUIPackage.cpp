/*
 * Pairs the part that chooses a set with an optional part for the source page, and binds both to
 * one form when asked to bind as a whole. Callers that use separate pages bind the two parts
 * themselves.
 */
#include "ui/wizard/UNItemSourceSetUIPackage.h"

#include "engine/session/UConvertSessionObjectFactory.h"

TNItemSourceSetUIPackage::TNItemSourceSetUIPackage(TConvertSessionObjectFactory& factory, const QString& itemType,
                                                   const QString& setType)
    : m_setChoice(factory.NewSourceRole<TPartUIPackage>(
          itemType, QLatin1String(TConvertSessionObjectFactory::SourceSetChoiceUIPackageRole))),
      m_itemType(itemType),
      m_setType(setType)
{
    if (HasSourcePart(itemType, setType)) {
        m_source = factory.NewSourceRole<TSourceUIPackage>(itemType,
                                                           QLatin1String(TConvertSessionObjectFactory::SourceUIPackageRole));
        // Set during construction, so it is in place before a form is bound.
        m_source->SetType = setType;
    }
}

TNItemSourceSetUIPackage::~TNItemSourceSetUIPackage() = default;

bool TNItemSourceSetUIPackage::HasSourcePart(const QString& itemType, const QString& setType)
{
    // "SetTypeNTo1" gives true for every item type; only "SetTypeNToN" depends on whether the item
    // type is a file type.
    return setType != QLatin1String("SetTypeNToN") || TConvertSessionObjectFactory::IsFileType(itemType);
}

void TNItemSourceSetUIPackage::InitByForm(QWidget* form)
{
    m_setChoice->InitByForm(form);
    if (m_source)
        m_source->InitByForm(form);
}

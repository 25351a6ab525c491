/*
 * Serves many destinations through one destination options object, which the container fills anew
 * for each item.
 */
#include "engine/options/UNItemDestSetOptions.h"

#include "engine/session/UConvertSessionObjectFactory.h"

TNItemDestSetOptions::TNItemDestSetOptions(TConvertSessionObjectFactory* factory, const QString& destType)
    : TDestSetOptions(factory, destType), m_contain(factory->NewDestSetContainOptions(destType))
{
}

TNItemDestSetOptions::~TNItemDestSetOptions() = default;

bool TNItemDestSetOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<TNItemDestSetOptions>(other);
    return m_contain->SameAs(o->m_contain.get());
}

QString TNItemDestSetOptions::ItemFileName(const QString& itemName)
{
    QString name = itemName;
    // A separator left in the name would be read as a subfolder: "a/b" becomes "a_b".
    name.replace(u'\\', u'_').replace(u'/', u'_');
    return name;
}

void TNItemDestSetOptions::SetItem(const QString& itemName)
{
    // The container fills the options first, so that AfterLoad runs with this item's settings.
    m_contain->ConfigDestOptions(DestOptions(), ItemFileName(itemName));
    DestOptions()->AfterLoad();
}

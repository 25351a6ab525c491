/*
 * Hands saving, loading and comparing to the source options, so the section holds what they write
 * and nothing from the set itself.
 */
#include "engine/options/U1ItemSourceSetOptions.h"

void T1ItemSourceSetOptions::SaveToFile(const QString& fileName, const QString& section)
{
    SourceOptions()->SaveToFile(fileName, section);
}

void T1ItemSourceSetOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    SourceOptions()->LoadFromFile(fileName, section);
    // Must follow the load, as the sample depends on the options just read.
    SourceOptions()->AfterLoad();
}

bool T1ItemSourceSetOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<T1ItemSourceSetOptions>(other);
    return SourceOptions()->SameAs(o->SourceOptions());
}

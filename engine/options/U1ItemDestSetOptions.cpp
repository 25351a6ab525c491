/*
 * Hands saving, loading and comparing to the destination options under the same file name and
 * section, with no keys of its own.
 */
#include "engine/options/U1ItemDestSetOptions.h"

void T1ItemDestSetOptions::SaveToFile(const QString& fileName, const QString& section)
{
    DestOptions()->SaveToFile(fileName, section);
}

void T1ItemDestSetOptions::LoadFromFile(const QString& fileName, const QString& section)
{
    DestOptions()->LoadFromFile(fileName, section);
    // Runs after the load, once the options have been read.
    DestOptions()->AfterLoad();
}

bool T1ItemDestSetOptions::SameAs(TDataConvertModel* other)
{
    auto* o = SameClass<T1ItemDestSetOptions>(other);
    return DestOptions()->SameAs(o->DestOptions());
}

#include "engine/options/USourceSetOptions.h"

#include "engine/session/UConvertSessionObjectFactory.h"

TSourceSetOptions::TSourceSetOptions(TConvertSessionObjectFactory* factory, const QString& sourceType)
    : m_factory(factory), m_sourceType(sourceType), m_sourceOptions(factory->NewSourceOptions(sourceType))
{
}

TSourceSetOptions::~TSourceSetOptions() = default;

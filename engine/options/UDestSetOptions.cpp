/*
 * Has the factory make the destination options during construction, so the factory must not be
 * null.
 */
#include "engine/options/UDestSetOptions.h"

#include "engine/session/UConvertSessionObjectFactory.h"

TDestSetOptions::TDestSetOptions(TConvertSessionObjectFactory* factory, const QString& destType)
    : m_factory(factory), m_destType(destType), m_destOptions(factory->NewDestOptions(destType))
{
}

TDestSetOptions::~TDestSetOptions() = default;

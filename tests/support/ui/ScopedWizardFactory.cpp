/*
 * Swaps the published session object factory for the lifetime of one object, so nested ones must
 * end in reverse order.
 */
#include "ScopedWizardFactory.h"

#include "engine/app/UEngineClassInit.h"
#include "ui/URegisterUiClasses.h"

TScopedWizardFactory::TScopedWizardFactory() : m_previous(SessionObjectFactory())
{
    RegisterEngineClasses();
    registerUiClasses();
    RegisterWizardPages(m_factory);
    SetSessionObjectFactory(&m_factory);
}

TScopedWizardFactory::~TScopedWizardFactory()
{
    SetSessionObjectFactory(m_previous);
}

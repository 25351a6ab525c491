#include "ui/URegisterUiClasses.h"

#include "engine/session/UConvertSessionObjectFactory.h"
#include "ui/UPostgresLogonForm.h"

void registerUiClasses()
{
    RegisterLogonFormClasses();
}

void RegisterWizardPages(TConvertSessionObjectFactory& factory)
{
    // No wizard page is built yet.
    Q_UNUSED(factory);
}

#include "ui/URegisterUiClasses.h"

#include "engine/session/UConvertSessionObjectFactory.h"
#include "engine/app/UTollark.h"
#include "ui/main/ULoadOptionDlg.h"
#include "ui/main/UPostgresLogonForm.h"

void registerUiClasses()
{
    RegisterLogonFormClasses();
    TTollark::SetOptionsDialogCreator([] { return std::make_unique<TLoadOptionDlg>(); });
}

void RegisterWizardPages(TConvertSessionObjectFactory& factory)
{
    // No wizard page is built yet.
    Q_UNUSED(factory);
}

#pragma once
// The session object factory of the wizards, for a window test: this product's factory,
// published with SetSessionObjectFactory and given the engine's and the windows' classes and
// pages (RegisterEngineClasses, registerUiClasses, RegisterWizardPages) as the window run gives
// them, without an application object. The factory published before comes back at the end.
//
//   TScopedWizardFactory wizards;
//   wizards.Factory().RegisterFormClass("TSetTableDlg", [] { return new TTestDestPage; });
#include "engine/session/UTollarkSessionObjectFactory.h"

class TScopedWizardFactory {
public:
    TScopedWizardFactory();
    ~TScopedWizardFactory();
    TScopedWizardFactory(const TScopedWizardFactory&) = delete;
    TScopedWizardFactory& operator=(const TScopedWizardFactory&) = delete;

    TTollarkSessionObjectFactory& Factory() { return m_factory; }

private:
    TTollarkSessionObjectFactory m_factory;
    TConvertSessionObjectFactory* m_previous;
};

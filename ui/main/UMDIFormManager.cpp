/*
 * Passes the main window's page calls straight to one pager, which holds all the tab and
 * child-window state; the manager itself only keeps the two together.
 */
#include "ui/main/UMDIFormManager.h"

#include "ui/main/UMDIPager.h"

TMDIFormManager::TMDIFormManager(QWidget* mainForm, QMdiArea* area, QTabBar* tabs)
    : m_mainForm(mainForm), m_pager(std::make_unique<TMDIPager>(area, tabs, mainForm))
{
}

TMDIFormManager::~TMDIFormManager() = default;

void TMDIFormManager::ActivatePage(int index)
{
    m_pager->ActivatePage(index);
}

int TMDIFormManager::PageCount() const
{
    return m_pager->PageCount();
}

bool TMDIFormManager::CloseAll()
{
    return m_pager->CloseAll();
}

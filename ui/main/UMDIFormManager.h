#pragma once
// The form manager of the main window's child windows: its own TMDIPager over the client
// area and the tab strip, created here and freed with the manager.
#include "ui/main/UFormManager.h"

#include <memory>

class QMdiArea;
class QTabBar;
class QWidget;
class TMDIPager;

class TMDIFormManager : public TFormManager {
public:
    TMDIFormManager(QWidget* mainForm, QMdiArea* area, QTabBar* tabs);
    ~TMDIFormManager() override;

    void ActivatePage(int index) override;
    int PageCount() const override;
    bool CloseAll() override;

    TMDIPager* Pager() const { return m_pager.get(); }
    QWidget* MainWindow() const { return m_mainForm; }

private:
    QWidget* m_mainForm;
    std::unique_ptr<TMDIPager> m_pager;
};

#pragma once
// The main window's workspace: keeps its form manager (not owned) for the window's lifetime.
class TFormManager;

class TWorkspace {
public:
    explicit TWorkspace(TFormManager* formManager) : m_formManager(formManager) {}
    TFormManager* FormManager() const { return m_formManager; }

private:
    TFormManager* m_formManager;
};

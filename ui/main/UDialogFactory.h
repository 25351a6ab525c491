#pragma once
// The small modal dialogs of the main window, made, shown and freed here, each over the main
// window (its parent, which they centre on):
//   ShowAbout          the about box "About" (product name and copyright)
//   ShowStartTask      the start dialog "Start a task - Morvane", every time, its requests
//                      connected to the main window's actions (TMainForm::ConnectStartTask)
//   ShowStartTaskOnce  the start dialog at most once in the life of this factory (one per
//                      main window, so once per run), and only while ShowLaunch is set
//                      (TAppSettings)
//   CheckUpdate        "Check Update": the update check of the menu (TNotifyUpdateDlg), whose
//                      dialog shows once the server answered
class TMainForm;

class TDialogFactory {
public:
    explicit TDialogFactory(TMainForm& owner) : m_owner(owner) {}
    bool StartTaskShown() const { return m_startTaskShown; }

    void ShowAbout();
    void ShowStartTask();
    void ShowStartTaskOnce();
    void CheckUpdate();

private:
    TMainForm& m_owner;
    bool m_startTaskShown = false;
};

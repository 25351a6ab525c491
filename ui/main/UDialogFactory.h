#pragma once
// The small modal dialogs of the main window, made, shown and freed here:
//   ShowAbout          the about box "About" (product name and copyright)
//   ShowStartTask      the start dialog "Start a task - Morvane", every time
//   ShowStartTaskOnce  the start dialog at most once in the life of this factory (one per
//                      main window, so once per run), and only while ShowLaunch is set
//                      (TAppSettings)
//   CheckUpdate        "Check Update": the update check of the menu (TNotifyUpdateDlg), whose
//                      dialog shows once the server answered
class TDialogFactory {
public:
    bool StartTaskShown() const { return m_startTaskShown; }

    void ShowAbout();
    void ShowStartTask();
    void ShowStartTaskOnce();
    void CheckUpdate();

private:
    bool m_startTaskShown = false;
};

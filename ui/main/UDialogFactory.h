#pragma once
// The small modal dialogs of the main window, made, shown and freed here:
//   ShowAbout          the about box "About" (product name and copyright)
//   ShowStartTask      the start dialog "Start a task - Morvane", every time
//   ShowStartTaskOnce  the start dialog at most once in the life of this factory (one per
//                      main window, so once per run), and only while ShowLaunch is set
//                      (TAppSettings)
//   CheckUpdate        the interactive update check (not built in this version: a message)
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

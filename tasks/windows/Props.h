#pragma once
// The task properties form "%s Properties" (the task's name; 416 x 540, tall enough for the
// thirteen flags with the idle settings): one scheduled task (TTaskItem, not owned) as its
// pages show it, written into the item only by OK.
//
//   Task      Image1 (the program's icon), edtTaskName (shown only), the actions StringGrid1
//             (columns "Action" and "Details", one row per action, run in their order) with
//             btnAddAction "&Add" (the "Select Action" dialog: "Run application", "Send
//             E-Mail", "Show Message") and btDeleteAction "&Delete" (off for the last
//             action), and below them the panel of the action chosen: PanelExec, the program
//             (UProgramFields.h: edtApplicationName with btnBrowse, edtParameters,
//             edtWorkDir, edtCreator: the task's creator), PanelEMail (EditFrom "&From:",
//             EditTo "&To:", EditSubject "&Subject:", EditMailMessage "&Message:",
//             EditSMTPServer "SMT&P Server:"), PanelMessageBox (EditMessageTitle "&Title:",
//             EditMessage "&Message:"); a task without actions shows an empty program
//   Schedule  lblNextRunTime, lblLastRunTime ("Never" when none), cbSchedule "&Schedule:"
//             (one line per trigger, a logon or session trigger's naming its user) and the
//             panel of the trigger chosen (UTriggerPanels.h), or for a logon or session
//             trigger its user and connection (USessionUserFields.h: RadioButton7 "Any User",
//             RadioButton8 "Specific User" with edUser, ...), edited in place: the trigger's
//             line and the next run time follow each change at once; choosing another trigger
//             keeps the edits of the one shown, Cancel drops them all
//   Settings  ListVistaFlags "Flags": the thirteen flags in the order of their bits, those
//             the runner does not act on greyed out with the reason as tool tip ("Wake the
//             computer to run task"), "Stop on idle end" and "Restart if the idle resume" on
//             only while "Start if the computer is idle" is ticked; GroupIdle " Idle " with
//             "Start if the computer is idle for" EditIdle and "Wait idle for" EditIdleWait, on
//             only while that flag is ticked (ticking it chooses "15 minutes" in a list
//             without a choice); CheckTaskFails "If task fails, restart every"
//             EditRestartTime, "Attempt to restart up to" EditRestartCount "times",
//             CheckStopRuning "Stop the task, if it runs longer than" EditStopRuning,
//             CheckDeleteAfter "If the task not scheduled to run again, delete after"
//             EditDeleteAfter (the choices of tasks/core/UTaskTimeChoices.h)
//   Custom    memComments "&Comments:"
// and btnOK "OK" (default), btnCancel "Cancel". The page control is PageControl.
//
// A time setting shows the choice that stands for its stored duration (GetTimeIndex); one no
// choice stands for shows none, its box unticked, and is saved empty. A box is ticked exactly
// while its list has a choice (RefreshStates): ticking it chooses the fourth ("15 minutes",
// "8 hours", "180 days"), unticking it clears the choice, and the restart count is on and
// saved only while "If task fails, restart every" is ticked. What a box shows off is stored
// off.
//
// What the user sees on failure: OK with a program action without a program says "Please enter
// the program the task runs.", with an e-mail without recipient, sender or server "Please enter
// the recipient, the sender and the SMTP server of the e-mail.", and shows that action on
// "Task"; with "Specific User" and no name "Please enter the user whose sessions start the task.",
// and for a user chosen here whom the system's user database does not know UnknownUserQuestion
// (No, and the warning, leave the form on "Schedule" with that trigger's edUser focused); an
// error writing into the item (a restart count the item
// refuses) in the "Error Message" box, the form staying open; EditTaskProperties lets a
// failed save (the task file, its units) reach the caller.
#include "tasks/core/UTaskDefinition.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class TProgramFields;
class TSessionUserFields;
class TTaskItem;
class TTriggerPanels;

class TPropsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 416;
    static constexpr int ClientHeight = 540;
    enum TPage { pgTask = 1, pgSchedule = 2, pgSettings = 4, pgCustom = 8, pgAll = 15 };

    // The pages given (the new-task wizard's "&Advanced..." shows Schedule and Settings), the
    // item's values loaded.
    TPropsDlg(TTaskItem* task, int pages = pgAll, QWidget* parent = nullptr);

    // The item's values into the pages, and the pages' into the item.
    void LoadSettings();
    void SaveSettings();
    void ShowRunTimes();
    // The trigger chosen in cbSchedule into its panel; the panel into that trigger.
    void ShowSchedule();
    void SaveSchedule();
    // The boxes and lists of the time settings and the flags kept in step (see above).
    void RefreshStates();
    // A flag ticked or unticked.
    void clbFlagsClickCheck(QListWidgetItem* item);

    // The actions: the panel of the row's kind; the row's action into its panel and back.
    void ShowActionPanel(int row);
    void LoadAction(int row);
    void SaveAction(int row);
    void StringGrid1SelectCell(int row);
    void btnAddActionClick();
    void btDeleteActionClick();

    void cbScheduleChange();
    void CheckTaskFailsClick();
    void CheckStopRuningClick();
    void CheckDeleteAfterClick();
    void btnOKClick();
    // Cancel, Escape and the close box: the triggers as they were loaded.
    void reject() override;

private:
    QWidget* newTaskPage();
    QWidget* newSchedulePage();
    QWidget* newSettingsPage();
    QWidget* newCustomPage();
    void showApplicationIcon();
    void showNextRunTime();
    // A change of the schedule panel: into the trigger shown, its line and the next run time.
    void scheduleChanged();
    void boxClicked(QCheckBox* box, QComboBox* list);
    void fillActionRow(int row);
    void saveAllActions();
    // The first action the form cannot save, made current with its message; -1 when none.
    int invalidAction(QString* message);
    // The users of the triggers may be kept: "Specific User" has a name, and a user the system
    // does not know, chosen in this form, was kept on being asked. False leaves the form on the
    // user field of the trigger to change.
    bool keepsUsers();

    TTaskItem* m_task;
    int m_pages;
    bool m_updating = false;
    int m_shownTrigger = -1;  // the trigger whose values the schedule panel holds
    std::vector<TTriggerRecord> m_loadedTriggers;  // what Cancel puts back
    QTabWidget* PageControl;
    QLabel *Image1, *lblNextRunTime, *lblLastRunTime;
    QLineEdit* edtTaskName;
    TProgramFields* m_program;
    QComboBox *cbSchedule, *EditRestartTime, *EditStopRuning, *EditDeleteAfter, *EditIdle, *EditIdleWait;
    QTableWidget* StringGrid1;
    QPushButton *btnAddAction, *btDeleteAction;
    QWidget *PanelEMail, *PanelMessageBox;
    QLineEdit *EditFrom, *EditTo, *EditSubject, *EditSMTPServer, *EditMessageTitle;
    QPlainTextEdit *EditMailMessage, *EditMessage;
    std::vector<TTaskAction> m_actions;  // what the grid shows, written into the item by OK
    int m_shownAction = -1;              // the action whose values the panel holds
    TTriggerPanels* m_panels;
    TSessionUserFields* m_users;
    QListWidget* ListVistaFlags;
    QCheckBox *CheckTaskFails, *CheckStopRuning, *CheckDeleteAfter;
    QSpinBox* EditRestartCount;
    QPlainTextEdit* memComments;
};

// "Select Action": rbRunApplication "Run application" (chosen), rbSendEMail "Send E-Mail",
// rbShowMessage "Show Message"; btnOK "OK", btnCancel "Cancel".
class TSelectActionDlg : public QDialog {
public:
    explicit TSelectActionDlg(QWidget* parent = nullptr);
    // The kind chosen: kExecAction, kEmailAction or kMessageAction.
    int Kind() const;

private:
    QRadioButton *rbRunApplication, *rbSendEMail, *rbShowMessage;
};

// Shows "Select Action" modally: the kind chosen, -1 for Cancel.
int AskActionKind(QWidget* parent);

// Activates the task, shows the form modally and, on OK, saves the task (its file and its
// units), then WarnOfLoginManager; true when it was saved. Cancel drops what the form changed.
bool EditTaskProperties(TTaskItem* task, QWidget* parent = nullptr);

// After a task was saved: when it needs the login manager (NeedsLoginManager) and the runner
// finds none to follow here, the warning of TaskStartWarning in a box with the title given.
void WarnOfLoginManager(TTaskItem* task, const QString& title);

#pragma once
// The new-task wizard "Scheduled task wizard" (ClientWidth x ClientHeight): one scheduled
// task through the scheduler given (TTaskScheduler, not owned), page by page; its decisions
// that need no widget are tasks/core/UNewTaskRules.h. On the left the step list wimg1 (the
// pages, the current one highlighted); below the pages btnBack "< &Back", btnNext "&Next >"
// (the default button; "&Finish" on the last page) and btnCancel "Cancel".
//
//   Custom Data      the program (UProgramFields.h: edtApplicationName with btnBrowse,
//                    edtParameters, edtWorkDir, edtCreator: the user), memComments
//   Task Name        edtTaskName, ComboBox1 "Perform this task:" (NewTaskKindTexts()); for
//                    logon and the session kinds the user, for connect and disconnect also the
//                    connection (USessionUserFields.h: GroupBox1 with RadioButton7 "Any User",
//                    RadioButton8 "Specific User" and edUser; GroupBox2 with RadioButton9
//                    "Connection from remote computer", RadioButton10 "Connection from local
//                    computer")
//   Trigger Details  the panel of the kind (UTriggerPanels.h); not for startup, logon and the
//                    session kinds
//   Account Info     edtAccount (the user the task runs as, read-only), lblRunsWhen: what
//                    starts the task (NewTaskWhenItRunsText: the backend, lingering and what
//                    "Wen my computer starts" means here; for logon and the session kinds the
//                    session watcher, which must be running, whose sessions start the task,
//                    and, where the login manager does not answer now
//                    (TTaskScheduler::LoginManagerProblem), that they will not and why)
//   Finish           lblTaskResult (the name), lblTaskNextTime (NewTaskFinishText: the
//                    schedule, a monthly one's months in words, a logon or session trigger's
//                    user and connection), btnAdvanced "&Advanced..." (the properties form on
//                    "Schedule" and "Settings")
//
// Next is off while the page is incomplete: a program, a task name and a kind, a weekly trigger's day, a
// monthly trigger's month. Leaving "Task Name" makes the task item: a specific user the
// system's user database does not know asks UnknownUserQuestion (No stays, on edUser; Yes is
// not asked again for that name); a name already taken asks "A task with the name %s already
// exists.  Do you want to replace it?" (No stays). Back from
// "Trigger Details" forgets the item, so a new name makes a new task; Back to "Trigger Details"
// shows the trigger as "&Advanced..." left it. Only Finish saves (the
// task file and its units); Cancel, Escape and the close box save nothing. A task that runs
// this program itself gets its name after its parameters (NewTaskParameters). A one-time start
// that has passed asks, at Next on "Trigger Details" and at Finish, PassedStartQuestion: Yes
// stays to change it (Finish goes back to "Trigger Details"), No keeps it and is not asked
// again for that start.
//
// What the user sees on failure: a name the store refuses, and every error of the scheduler,
// in the "Error Message" box (the page stays); a failed save at Finish in that box too, the
// wizard staying open on "Finish". A task saved that needs the login manager where it does not
// answer (TTaskScheduler::LoginManagerProblem) is named after the save in a warning box
// (WarnOfLoginManager); the task stays saved.
#include "tasks/core/UNewTaskRules.h"

#include <QDateTime>
#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TProgramFields;
class TSessionUserFields;
class TStepList;
class TTaskItem;
class TTaskScheduler;
class TTriggerPanels;

class TNewTaskWizard : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 620;
    static constexpr int ClientHeight = 430;

    explicit TNewTaskWizard(TTaskScheduler* scheduler, QWidget* parent = nullptr);
    ~TNewTaskWizard() override;

    // The program to run (this program's path until set).
    void SetApplicationName(const QString& name);
    // The item being built; null before "Task Name" is left and after it was forgotten.
    TTaskItem* Item() const { return m_item; }
    TNewTaskPage Page() const { return m_page; }

    void btnNextClick();
    void btnBackClick();
    void btnAdvancedClick();
    // Every enabled and visible flag and the Next button's text, from the page and its fields.
    void UpdateActions();
    // Saves the item (its Deactivate with saving); CancelItem forgets an unsaved one.
    void SaveItem();
    void CancelItem();

private:
    QWidget* newCustomData();
    QWidget* newTaskName();
    QWidget* newTriggerDetails();
    QWidget* newAccountInfo();
    QWidget* newFinish();
    void showPage(TNewTaskPage page);
    // The kind the list and, on "Trigger Details", the monthly choice stand for.
    TTriggerType triggerKind() const;
    // Leaving a page; false keeps it.
    bool leaveTaskName();
    void leaveTriggerDetails();
    bool createTaskItem(const QString& name);
    void applyCustomData();
    void showResults();
    // "Trigger Details" with the item's trigger in its panel.
    void showTriggerDetails();
    // A one-time start that has passed: true when the user chose to change it (asked once per
    // start kept).
    bool changesPassedStart();
    // A specific user the system does not know: true when the user chose to keep it (asked once
    // per name kept); No leaves the focus on the user field.
    bool keepsUser(TTriggerType kind);
    // "Account Info" for the trigger being made.
    void showAccountInfo();

    TTaskScheduler* m_scheduler;
    TTaskItem* m_item = nullptr;
    TNewTaskPage m_page = TNewTaskPage::CustomData;
    QDateTime m_keptPassedStart;  // a one-time start that has passed, kept by the user
    QString m_keptUnknownUser;    // a user unknown here, kept by the user
    TStepList* m_steps;
    QStackedWidget* m_pages;
    TProgramFields* m_program;
    QLineEdit *edtTaskName, *edtAccount;
    QPlainTextEdit* memComments;
    QComboBox* ComboBox1;
    TSessionUserFields* m_users;
    TTriggerPanels* m_panels;
    QLabel *lblRunsWhen, *lblTaskResult, *lblTaskNextTime;
    QPushButton *btnBack, *btnNext, *btnCancel, *btnAdvanced;
};

// Shows the wizard modally with the application given (none: this program); true when the
// user finished it and the task was saved, with the task in item (else null).
bool ShowNewTaskWizard(TTaskScheduler* scheduler, TTaskItem*& item, const QString& applicationName,
                       QWidget* parent = nullptr);

#pragma once
// The dialog "Create Batch File" (ClientWidth x ClientHeight): a script that runs a saved
// session from the command line, made from the batch options it is given (TLogonBatchOptions,
// not owned; the creator's ShowDialog and ShowDialogForSession make them: UBatchOptions.h).
//
//   gbDatabases   pnlSourceDB (lblSourceDBType, lblSourceDBOptionString; hidden without a
//                 source logon, as in this program) and pnlDestDB: lblDestDBType "PostgreSQL
//                 (Target DB)" over lblDestDBOptionString, the logon as the script's session
//                 will hold it, the password masked whole
//   edtSessionFile "Session File", edtLogFile "Log File", edtBatchFile "Batch File" (file-name
//                 edits with a browse button; the batch file "Shell scripts (*.sh)", ".sh")
//   btnOK "OK" (default), btnScheduleTask "Create && Schedule Task", btnCancel "Cancel"
//
// Both OK and "Create && Schedule Task" copy the three names into the options, check them
// (TLogonBatchOptions::Validate: a failure shows its text, the dialog stays with the input and
// the field named gets the focus), ask before replacing a file or a symbolic link at the batch
// file's name (TWriteTarget's question, Cancel the default: Cancel writes nothing and puts the
// focus on the batch file) and save them: the logon into the session's "TargetDB" section, then
// the script (a new file in place of the name, never written through a link; mode 0755 under
// the usual umask). OK then says "File <path> Created." and shows the
// script in the file viewer (never the desktop's program for ".sh", which may run it).
// "Create && Schedule Task" then opens the new-task wizard with the script as the program and
// the task list (UTaskWindows.h), made only now, so the dialog works where no scheduler
// answers. Execute() is true when the script was written.
//
// What the user sees on failure: a file that cannot be written, and a scheduler that does not
// answer, in the "Error Message" box; the dialog stays open (what was written stays).
#include <QDialog>

class QLabel;
class QWidget;
class TFilenameEdit;
class TLogonBatchOptions;

class TLogonBatchFileCreateDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 540;
    static constexpr int ClientHeight = 330;

    explicit TLogonBatchFileCreateDlg(TLogonBatchOptions* options, QWidget* parent = nullptr);

    // Shows the dialog modally; true when it wrote the script.
    bool Execute();

    void btnOKClick();
    void btnScheduleTaskClick();
    // A session typed or browsed: the log and batch names follow it (".log", ".sh") while they
    // are empty or still the ones the session before gave; a name the user changed stays.
    void edtSessionFileChange();

private:
    // The names into the options, checked and saved; false (with the message shown) when the
    // check failed.
    bool apply();
    void showLogons();

    TLogonBatchOptions* m_options;
    bool m_created = false;
    QWidget *pnlSourceDB, *pnlDestDB;
    QLabel *lblSourceDBType, *lblSourceDBOptionString, *lblDestDBType, *lblDestDBOptionString;
    TFilenameEdit *edtSessionFile, *edtLogFile, *edtBatchFile;
};

// Installs the dialog as the batch-file creator's (TLogonBatchFileCreator::SetDialogFunction),
// over the window that asks for it (the active one), centred on it. registerUiClasses() calls it.
void RegisterBatchFileDialog();

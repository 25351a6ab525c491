#pragma once
// Binds the summary page's error limit (edtErrorsToAllow) and run log (edtLogFile) to the
// session's miscellaneous options. It has no view: nothing here reports a change, the wizard
// saves the two fields before each run.
//
// The log file is typed (taken once the field is left or Return pressed) or chosen with its
// browse button (a save dialog, "*.log"). Every new name is checked at once, and so is a
// session's log file as it is shown (DoLoadSessionOptions):
//   - a file the session reads (TConvertSession::RunLogClash: the session file, its workbook,
//     a workbook of its folder, compared by device and inode) says "Log File "<f>" is <what>:
//     the run would write its log lines into it. Please select another file.";
//   - otherwise RunLogFileProblem (engine/wizard/URunLogFile.h): a file that exists is kept as
//     it is; a new one is created, and when that fails "Can not create log file "<f>":
//     <reason>, please select another file.".
// Either message empties the field (the run then writes no log until another file is chosen)
// and puts the focus into it. Validate (the wizard's check before a run and before a save)
// asks the same of the name in the field, leaving it there with the focus for the user to mend.
//
// The model must be TConvertMiscOptions and the package TConvertMiscUIPackage ("Cast
// Error: ...").
#include "ui/wizard/UDataConvertController.h"

#include <QPointer>

class QSpinBox;
class TConvertMiscOptions;
class TConvertSession;
class TFilenameEdit;

class TConvertMiscController : public TDataConvertController {
    MORVANE_OBJECT(TConvertMiscController)
public:
    TConvertMiscController() = default;
    // Unhooks the log-file field (the page outlives the controller).
    ~TConvertMiscController() override;

    void SetModel(TDataConvertModel* model) override;
    // The session whose files the log must not be (none: only the file itself is checked).
    void SetSession(TConvertSession* session) { m_session = session; }
    void CheckLogFile();

protected:
    void CreateView() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    bool CheckOptions() override;

private:
    // The message for the name in the field; empty when a run may log there.
    QString LogFileProblem();

    TConvertMiscOptions* m_options = nullptr;
    TConvertSession* m_session = nullptr;
    QPointer<QSpinBox> m_errorsToAllow;
    QPointer<TFilenameEdit> m_logFile;
    QMetaObject::Connection m_logFileHook;
};

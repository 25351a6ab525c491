#pragma once
// Binds the summary page's error limit (edtErrorsToAllow) and run log (edtLogFile) to the
// session's miscellaneous options. It has no view: nothing here reports a change, the wizard
// saves the two fields before each run.
//
// The log file is only chosen with its browse button (a save dialog, "*.log"), never typed.
// Every new name is checked at once (RunLogFileProblem, engine/wizard/URunLogFile.h): a file
// that exists is kept as it is; a new one is created, and when that fails the message box
// says "Can not create log file "<f>": <reason>, please select another file." and the field
// is emptied, so that the run writes no log until another file is chosen. A session's log
// file shown by DoLoadSessionOptions is checked the same way.
//
// The model must be TConvertMiscOptions and the package TConvertMiscUIPackage ("Cast
// Error: ...").
#include "ui/wizard/UDataConvertController.h"

#include <QPointer>

class QSpinBox;
class TConvertMiscOptions;
class TFilenameEdit;

class TConvertMiscController : public TDataConvertController {
    MORVANE_OBJECT(TConvertMiscController)
public:
    TConvertMiscController() = default;
    // Unhooks the log-file field (the page outlives the controller).
    ~TConvertMiscController() override;

    void SetModel(TDataConvertModel* model) override;
    void CheckLogFile();

protected:
    void CreateView() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TConvertMiscOptions* m_options = nullptr;
    QPointer<QSpinBox> m_errorsToAllow;
    QPointer<TFilenameEdit> m_logFile;
    QMetaObject::Connection m_logFileHook;
};

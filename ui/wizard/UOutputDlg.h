#pragma once
// The convert page ("Convert", 624 x 442) of a one-workbook import: the run's progress and
// output, and what can be done around a run. The execute controller fills its output controls
// (UConvertSessionExecuteController.h); the wizard switches its states around the run.
//
// | state    | Back | Stop | Close | Save Session | View |
// |----------|------|------|-------|--------------|------|
// | Ready    | on   | off  | on    | on           | off  |
// | Running  | off  | on   | off   | off          | off  |
// | Finished | on   | off  | on    | on (*)       | on   |
// (*) only while the wizard can save sessions (SaveSessionEnabled).
//
// - Stop raises OnStop (the run stops at its next row), makes sure the output ends with the
//   line "Stopped", and enables Close at once (Stop itself is off: it was asked).
// - Close asks OnCanClose, then closes the wizard. Pressed while the run is still winding down
//   (after Stop) it waits: the wizard closes once the run has returned, so nothing the run
//   uses is freed under it. The close box and Escape are refused while a run goes on.
// - View raises OnView (the destination table's rows); Save Session raises OnSaveSession.
//
// Object names: lblNotify, pbConvert, lblPercent, lblMessage, lbl1 "Output", memOutput;
// btnBack "Back", btnStop "Stop", btnClose "Close" (tooltip "Close wizard and see import
// results"), btnSaveConfig "Save Session", btnView "View"; and the frame's wimg1.
//
// Registered as the form class "TOutputDlg" (RegisterWizardPages): the page of ("Excel",
// "Convert").
#include "ui/wizard/UConvertDlg.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TOutputDlg : public TConvertDlg {
    Q_OBJECT
    MORVANE_OBJECT(TOutputDlg)
public:
    explicit TOutputDlg(QWidget* parent = nullptr);

    void SetRunningState() override;
    void SetFinishedState() override;
    bool CloseQuery() override { return !m_running; }
    bool Running() const { return m_running; }

    void btnStopClick();
    void btnCloseClick();
    void btnSaveConfigClick() { DoSaveSession(); }
    void btnViewClick() { DoView(); }

    QLabel* lblNotify;
    QProgressBar* pbConvert;
    QLabel* lblPercent;
    QLabel* lblMessage;
    QLabel* lbl1;
    QPlainTextEdit* memOutput;
    QPushButton* btnBack;
    QPushButton* btnStop;
    QPushButton* btnClose;
    QPushButton* btnSaveConfig;
    QPushButton* btnView;

private:
    bool m_running = false;
    bool m_closeWhenFinished = false;
};

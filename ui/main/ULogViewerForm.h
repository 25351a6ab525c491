#pragma once
// The window "Log" (584 x 362): the in-memory debug log (TDebugHelper::GetLog) in the
// read-only memo memLog, scrolled to its end. Shown modally by the form manager's ShowLog.
// Object names: LogViewerForm, memLog.
#include <QDialog>

class QPlainTextEdit;

class TLogViewerForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 584;
    static constexpr int ClientHeight = 362;

    explicit TLogViewerForm(QWidget* parent = nullptr);
    void SetText(const QString& text);

    QPlainTextEdit* memLog;
};

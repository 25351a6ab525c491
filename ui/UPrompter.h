#pragma once
// The one road from the windows to the user's answers and to the desktop: message boxes,
// the "Set Value" input box, file and folder dialogs, opening a URL, a file or a "mailto:"
// address, and the error report. Every window asks through Prompter(), never through QMessageBox,
// QFileDialog or QDesktopServices directly, so that tests can script the answers and
// record the texts (a scripted prompter is installed with TScopedPrompter).
//
// TQtPrompter is the real one: modal Qt dialogs on the active window. Filters are given the
// way the session settings store them, "Caption (*.xlf)|*.xlf|All files (*.*)|*.*", or in
// Qt's own "Caption (*.xlf);;All files (*)" form.
#include "platform/DesktopOpener.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class QMessageBox;
class QWidget;

class TPrompter {
public:
    enum class Icon { None, Information, Warning, Error, Question };
    // OkCancelDefaultCancel: OK and Cancel with Cancel the default (Enter), for a question
    // whose OK cannot be undone. CommitRollBackCancel: "Commit" (answer Yes), "Roll Back" (No)
    // and Cancel, the default: an open transaction's end.
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, OkCancelDefaultCancel, CommitRollBackCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~TPrompter() = default;

    // A modal message box; the answer is Cancel (No for YesNo) when the box is closed.
    virtual Answer Message(const QString& title, const QString& text, Icon icon = Icon::Information,
                           Buttons buttons = Buttons::Ok) = 0;
    // The "Set Value" box: false when cancelled; value holds the text shown first and the
    // text accepted.
    virtual bool InputText(const QString& title, const QString& label, QString& value) = 0;
    // Empty when cancelled. defaultSuffix ("xlsx", no point) is added to a typed name
    // without one.
    virtual QString OpenFileName(const QString& caption, const QString& startPath, const QString& filter,
                                 const QString& defaultSuffix = QString()) = 0;
    virtual QString SaveFileName(const QString& caption, const QString& startPath, const QString& filter,
                                 const QString& defaultSuffix = QString()) = 0;
    virtual QString ExistingDirectory(const QString& caption, const QString& startPath) = 0;
    // A web address, a local file (QUrl::fromLocalFile) or "mailto:"; false when the
    // desktop could not open it.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Opens it as OpenUrl does and calls done once with what kept it from opening (a failure
    // None when it opened), perhaps later, from the event loop: the desktop's opener may end
    // after this returns. Here: OpenUrl, whose false is reported as NoApplication with no
    // reason; TQtPrompter runs the desktop's opener and reports its failure in the system's
    // words (platform/DesktopOpener.h).
    virtual void OpenUrlThen(const QUrl& url, std::function<void(const TOpenResult&)> done);
    // The error report with the message: here an "Error Message" box (what a scripted prompter
    // records); TQtPrompter shows the report dialog (ui/service/UExceptionReportDlg.h).
    virtual void ExceptionReport(const QString& message)
    {
        Message(QStringLiteral("Error Message"), message, Icon::Error, Buttons::Ok);
    }

    // Shorthands.
    void ShowMessage(const QString& text) { Message(QStringLiteral("Morvane"), text, Icon::None, Buttons::Ok); }
    void ShowError(const QString& text) { Message(QStringLiteral("Error"), text, Icon::Error, Buttons::Ok); }
    bool Confirm(const QString& title, const QString& text)
    {
        return Message(title, text, Icon::Question, Buttons::OkCancel) == Answer::Ok;
    }

    // "A (*.x)|*.x|B|*.y" -> "A (*.x);;B (*.y)"; a text without "|" is returned unchanged.
    static QString QtFilter(const QString& filter);
    // A message as a label shows it: as ReadableText shows it (control characters escaped, URL
    // passwords hidden), and the tabs that indent the hint lines of server messages become two
    // blanks, not a wide gap.
    static QString ShownText(const QString& text);
};

class TQtPrompter : public TPrompter {
public:
    Answer Message(const QString& title, const QString& text, Icon icon, Buttons buttons) override;
    bool InputText(const QString& title, const QString& label, QString& value) override;
    QString OpenFileName(const QString& caption, const QString& startPath, const QString& filter,
                         const QString& defaultSuffix) override;
    QString SaveFileName(const QString& caption, const QString& startPath, const QString& filter,
                         const QString& defaultSuffix) override;
    QString ExistingDirectory(const QString& caption, const QString& startPath) override;
    bool OpenUrl(const QUrl& url) override;
    void OpenUrlThen(const QUrl& url, std::function<void(const TOpenResult&)> done) override;
    void ExceptionReport(const QString& message) override;

    // The box Message shows, not yet shown (the gallery renders it). The caller owns it.
    static QMessageBox* NewMessageBox(QWidget* parent, const QString& title, const QString& text, Icon icon,
                                      Buttons buttons);
};

// The installed prompter: the TQtPrompter unless another one is installed.
TPrompter& Prompter();

// Installs a prompter for its lifetime (tests), then puts the previous one back.
class TScopedPrompter {
public:
    explicit TScopedPrompter(TPrompter* prompter);
    ~TScopedPrompter();
    TScopedPrompter(const TScopedPrompter&) = delete;
    TScopedPrompter& operator=(const TScopedPrompter&) = delete;

private:
    TPrompter* m_previous;
};

#pragma once
// The base of every wizard page. A page is a widget (its named controls, its own bottom
// buttons, its step list wimg1) and a TObject (pages are made by class name through the
// session object factory). The wizard shows its pages one at a time in one modal frame
// (UWizardFrame.h) and listens to three events:
//
// | event   | raised by                                                                     |
// |---------|-------------------------------------------------------------------------------|
// | OnBack  | btnBack (DoBack)                                                               |
// | OnNext  | btnNext (DoNext)                                                               |
// | OnClose | Close: btnCancel, the frame's close box or Escape, the wizard closing its pages |
//
// Each event is raised only when assigned. Closing a page also ends the frame that shows it:
// closing any page closes the whole wizard. Before the user closes the frame by its close box
// or Escape, the page shown is asked CloseQuery (a running conversion may refuse).
//
// BuildPageFrame lays out the frame every import page shares (ClientWidth x ClientHeight):
// wimg1 (137 pixels) on the left; on the right the work panel it returns, above a bottom
// panel with btnBack "Back", btnNext "Next" (the default button) and btnCancel "Cancel". A
// page with buttons of its own (the convert page) asks for btnBack alone and adds the others
// to ButtonRow().
//
// Ownership: a page in a wizard belongs to the wizard's frame (its stack deletes it with the
// frame); a page shown alone with ShowModal belongs to its caller, and the frame only lends it
// a window. Pages are never deleted on close.
#include "platform/Object.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;
class QPushButton;
class TStepList;
class TWizardFrame;

// One step of a wizard: its name (the step list's caption and the page's title) and comment.
struct TWizardStep {
    QString Name;
    QString Comment;
};
using TWizardSteps = QList<TWizardStep>;

class TWizardDlg : public QWidget, public TObject {
    Q_OBJECT
    MORVANE_OBJECT(TWizardDlg)
public:
    static constexpr int ClientWidth = 624;
    static constexpr int ClientHeight = 442;

    explicit TWizardDlg(QWidget* parent = nullptr);

    using TPageEvent = std::function<void(TWizardDlg* sender)>;
    TPageEvent OnBack;
    TPageEvent OnNext;
    TPageEvent OnClose;

    // The page's step list (its wimg1); null on a page without one.
    TStepList* StepImage() const { return m_stepImage; }
    // Lists the steps, highlights the one at index, and makes its name the page's caption.
    void ShowSteps(const TWizardSteps& steps, int index);
    // Hides btnBack ("Can not find 'btnBack' in '<page>'" when the page has none).
    void HideBack();
    // The page's title while it is shown: the name of its step.
    QString Caption() const { return windowTitle(); }
    // The button Enter presses while the page is shown.
    QPushButton* DefaultButton() const { return m_defaultButton; }

    void DoBack();
    void DoNext();
    // Raises OnClose, then ends the frame that shows the page.
    void Close();
    // Asked before the user closes the frame (close box, Escape) while this page is shown.
    virtual bool CloseQuery() { return true; }

    // Shows the page alone in a modal frame of its own until the page closes.
    void ShowModal();

protected:
    QWidget* BuildPageFrame(bool navigation = true);
    // The bottom panel's row of buttons (after BuildPageFrame).
    QHBoxLayout* ButtonRow() const { return m_buttonRow; }
    void SetStepImage(TStepList* stepList) { m_stepImage = stepList; }
    void SetDefaultButton(QPushButton* button) { m_defaultButton = button; }

private:
    TStepList* m_stepImage = nullptr;
    QPushButton* m_defaultButton = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
};

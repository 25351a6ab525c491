#pragma once
// The view of a page part: it hooks the events of the part's controls, reports a user change
// through OnChange, checks the controls before the page may be left (Validate) and can switch
// all its hooks off while the program itself fills the controls:
//
//   view->DisableEvents();  edtFile->setText(options->FileName);  view->EnableEvents();
//
// Hooks go through the window core's binding functions (ui/UEventBinding.h), so every page
// fires on the same changes; each hook is registered under "<object name>.<event>" with a
// handler slot of this view. DisableEvents takes exactly the registered handlers off (saved
// in SavedEvents) and EnableEvents puts them back; signals nobody registered keep firing
// (no blockSignals). A second DisableEvents, and an EnableEvents while the events are on,
// change nothing. A handler assigned between an EnableEvents and the next DisableEvents is
// the one that pair restores.
//
// The controls belong to the page form and may outlive the view: a hook whose view is gone
// does nothing, and the view's destructor touches no control.
#include "platform/Object.h"
#include "ui/wizard/UNotifyEventMap.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <memory>

class QAbstractButton;
class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QSpinBox;
class TRecentComboEdit;

class TDataConvertView : public TObject {
    MORVANE_OBJECT(TDataConvertView)
public:
    using TNotify = std::function<void(QObject* sender)>;
    using TCellNotify = std::function<void(int row, int column)>;

    TDataConvertView();
    ~TDataConvertView() override;

    // Raised by DoChange: a control of the view was changed by the user.
    TNotify OnChange;

    // Checks the controls before the page may be left: true in the base; descendants show
    // their own message and move the focus when they answer false.
    virtual bool Validate() { return true; }

    void DisableEvents();
    void EnableEvents();
    bool EventsDisabled() const { return m_eventsDisabled; }

    // Raises OnChange(sender) when it is assigned; the default handler of every hook.
    void DoChange(QObject* sender);

    // "<object name>.<event>" of every registered hook, in order.
    QStringList Hooks() const;
    // The handler slot of a registered hook: assign another handler here. Raises Exception
    // "<class> has no event <name>.<event>" for an event that was never registered.
    TEventHandler& Handler(QObject* control, const QString& eventName);
    // The handlers saved by DisableEvents and not yet put back.
    const TNotifyEventMap& SavedEvents() const { return m_savedEvents; }

protected:
    // Each binds the control through its binding function and registers the hook; without a
    // handler the hook calls DoChange. Events: "OnChange" (edit, spin, combo), "OnClick"
    // (check box), "OnAfterEdit" (grid), "OnEditChange" (recent-list edit).
    void HookEdit(QLineEdit* edit, TNotify handler = {});
    void HookSpin(QSpinBox* spin, TNotify handler = {});
    void HookCombo(QComboBox* combo, TNotify handler = {});
    void HookCheck(QAbstractButton* check, TNotify handler = {});
    void HookGrid(QAbstractItemView* grid, TCellNotify handler);
    // A file or folder edit with a recent list: every change of its text, "OnEditChange".
    void HookRecentEdit(TRecentComboEdit* edit, TNotify handler = {});
    // Registers an event of any other control; connect its signal to the returned call,
    // which runs the hook's current handler (nothing once the view is gone or the events are
    // off):  connect(cbx, &TRecentComboEdit::EditChange, cbx, RegisterEvent(cbx, "OnChange", {}));
    std::function<void()> RegisterEvent(QObject* control, const QString& eventName, TEventHandler handler);

private:
    struct THook {
        QString Name;
        QPointer<QObject> Control;
        std::shared_ptr<TEventHandler> Slot;
    };
    std::shared_ptr<TEventHandler> Register(QObject* control, const QString& eventName, TEventHandler handler);
    TEventHandler DefaultNotify();

    QList<THook> m_hooks;
    TNotifyEventMap m_savedEvents;
    bool m_eventsDisabled = false;
};

// The view's events off for a scope, on every exit path, as a controller loads its model:
//
//   TViewEventsOff off(View());   // nothing when they are off already; back on at the end
//
// Events that were off already stay off.
class TViewEventsOff {
public:
    explicit TViewEventsOff(TDataConvertView* view) : m_view(view && !view->EventsDisabled() ? view : nullptr)
    {
        if (m_view)
            m_view->DisableEvents();
    }
    ~TViewEventsOff()
    {
        if (m_view)
            m_view->EnableEvents();
    }
    TViewEventsOff(const TViewEventsOff&) = delete;
    TViewEventsOff& operator=(const TViewEventsOff&) = delete;

private:
    TDataConvertView* m_view;
};

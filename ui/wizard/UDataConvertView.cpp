/*
 * Connects control signals to replaceable handlers, so that a part's events can be silenced while
 * the program fills its controls. Each Hook method stores a slot in m_hooks and connects the
 * signal to a closure with a weak reference to that slot, which looks up the handler when the
 * signal fires. Switching events off therefore empties the slots and leaves the connections alone,
 * and destroying the view lets the slots expire.
 */
#include "ui/wizard/UDataConvertView.h"

#include "platform/Exceptions.h"
#include "ui/UEventBinding.h"
#include "ui/UGuarded.h"
#include "ui/URecentComboEdit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

namespace {

QString hookName(const QObject* control, const QString& eventName)
{
    return control->objectName() + u'.' + eventName;
}

// The call a control's signal makes: the hook's current handler, while the view lives.
std::function<void()> notifier(const std::weak_ptr<TEventHandler>& slot, QObject* control)
{
    // Both captures are weak: the slot expires with the view, whose m_hooks holds the lasting
    // reference, and the sender reads as null once the control is destroyed. Locking keeps the
    // slot alive while its handler runs.
    QPointer<QObject> sender(control);
    return [slot, sender] {
        if (auto h = slot.lock(); h && h->Notify)
            h->Notify(sender.data());
    };
}

TDataConvertView::TNotify orChange(TDataConvertView::TNotify handler, TDataConvertView* view)
{
    if (handler)
        return handler;
    // Holding the bare view pointer relies on this handler sitting in that view's own slot, which
    // expires with the view.
    return [view](QObject* sender) { view->DoChange(sender); };
}

}  // namespace

TDataConvertView::TDataConvertView() = default;
TDataConvertView::~TDataConvertView() = default;

void TDataConvertView::DoChange(QObject* sender)
{
    if (OnChange)
        OnChange(sender);
}

std::shared_ptr<TEventHandler> TDataConvertView::Register(QObject* control, const QString& eventName,
                                                          TEventHandler handler)
{
    auto slot = std::make_shared<TEventHandler>(std::move(handler));
    m_hooks.append({hookName(control, eventName), control, slot});
    return slot;
}

std::function<void()> TDataConvertView::RegisterEvent(QObject* control, const QString& eventName,
                                                      TEventHandler handler)
{
    return notifier(Register(control, eventName, std::move(handler)), control);
}

void TDataConvertView::HookEdit(QLineEdit* edit, TNotify handler)
{
    BindEditChange(edit, RegisterEvent(edit, QStringLiteral("OnChange"), {orChange(std::move(handler), this), {}}));
}

void TDataConvertView::HookSpin(QSpinBox* spin, TNotify handler)
{
    BindSpinChange(spin, RegisterEvent(spin, QStringLiteral("OnChange"), {orChange(std::move(handler), this), {}}));
}

void TDataConvertView::HookCombo(QComboBox* combo, TNotify handler)
{
    BindComboChange(combo, RegisterEvent(combo, QStringLiteral("OnChange"), {orChange(std::move(handler), this), {}}));
}

void TDataConvertView::HookCheck(QAbstractButton* check, TNotify handler)
{
    BindCheckClick(check, RegisterEvent(check, QStringLiteral("OnClick"), {orChange(std::move(handler), this), {}}));
}

void TDataConvertView::HookRecentEdit(TRecentComboEdit* edit, TNotify handler)
{
    QObject::connect(edit, &TRecentComboEdit::EditChange, edit,
                     guarded(RegisterEvent(edit, QStringLiteral("OnEditChange"), {orChange(std::move(handler), this), {}})));
}

void TDataConvertView::HookGrid(QAbstractItemView* grid, TCellNotify handler)
{
    // A grid fills Cell and leaves Notify empty, and there is no fallback to DoChange: with an
    // empty handler an edited cell reports nothing.
    std::weak_ptr<TEventHandler> slot = Register(grid, QStringLiteral("OnAfterEdit"), {{}, std::move(handler)});
    BindGridAfterEdit(grid, [slot](int row, int column) {
        if (auto h = slot.lock(); h && h->Cell)
            h->Cell(row, column);
    });
}

QStringList TDataConvertView::Hooks() const
{
    QStringList names;
    for (const THook& h : m_hooks)
        names << h.Name;
    return names;
}

TEventHandler& TDataConvertView::Handler(QObject* control, const QString& eventName)
{
    const QString name = hookName(control, eventName);
    // The pointer is compared as well as the name, so two controls with the same object name keep
    // separate handlers.
    for (THook& h : m_hooks)
        if (h.Control == control && h.Name.compare(name, Qt::CaseInsensitive) == 0)
            return *h.Slot;
    throw Exception(className() + QStringLiteral(" has no event ") + name);
}

void TDataConvertView::DisableEvents()
{
    // A second pass would save the already emptied handlers under the same names, leaving extra
    // entries for a later EnableEvents to put back as empty ones.
    if (m_eventsDisabled)
        return;
    for (THook& h : m_hooks) {
        m_savedEvents.Add(h.Name, *h.Slot);
        *h.Slot = TEventHandler();
    }
    m_eventsDisabled = true;
}

void TDataConvertView::EnableEvents()
{
    if (!m_eventsDisabled)
        return;
    // Each hook takes back the handler its own DisableEvents saved (entries of one name come
    // back in the order they were saved), so the map is empty again afterwards.
    for (THook& h : m_hooks) {
        TEventHandler saved;
        // The saved handler overwrites whatever was assigned to the slot while the events were
        // off.
        if (m_savedEvents.Take(h.Name, saved))
            *h.Slot = std::move(saved);
    }
    m_eventsDisabled = false;
}

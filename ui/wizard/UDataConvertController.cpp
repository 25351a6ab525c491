/*
 * Moves option values between a part's controls and its model, and passes loading, saving,
 * checking and change reports through a tree of parts. A user's change climbs that tree: the
 * view's OnChange enters ViewChanged, which saves the controls and calls OnChange, and in a
 * sub-controller that is the parent's ViewChanged, so the parent saves too.
 */
#include "ui/wizard/UDataConvertController.h"

#include "foundation/ULog.h"

TDataConvertController::TDataConvertController() = default;

TDataConvertController::~TDataConvertController() = default;

void TDataConvertController::SetModel(TDataConvertModel* model)
{
    m_model = model;
}

void TDataConvertController::SetView(std::unique_ptr<TDataConvertView> view)
{
    m_view = std::move(view);
}

void TDataConvertController::AddSubController(TDataConvertController* sub)
{
    m_subControllers.append(sub);
    // This replaces any listener the child had and keeps this controller's address, so the child
    // must not report changes after its parent is gone.
    sub->OnChange = [this](QObject* sender) { ViewChanged(sender); };
}

void TDataConvertController::Init(TUIPackage* package)
{
    m_uiPackage = package;
    // The package is stored first because CreateView reads it through UIPackage(); a controller
    // that sets no view leaves m_view null.
    CreateView();
    if (m_view)
        m_view->OnChange = [this](QObject* sender) { ViewChanged(sender); };
    InitUIForSubControllers();
}

void TDataConvertController::InitUIForSubControllers()
{
    if (!m_subControllers.isEmpty())
        throw Exception(QStringLiteral("Should inherited InitUIForSubControllers for ") + className());
}

template <class F>
void TDataConvertController::Wrapped(const char* operation, F&& f)
{
    try {
        f();
    } catch (const EAbort&) {
        // Caught ahead of the general handler, so an abort climbs through the levels without a log
        // line.
        throw;
    } catch (const Exception& e) {
        // The user reads the message as it was raised; which part failed, and in which step,
        // is for the debug log (outermost part last).
        TLog::Global()->LogLines(llDebug, Prefixed(className() + u'.' + QLatin1String(operation) + QStringLiteral(": "), e.lines()));
        throw;
    }
}

void TDataConvertController::LoadSessionOptions()
{
    Wrapped("LoadSessionOptions", [this] {
        DoLoadSessionOptions();
        for (TDataConvertController* sub : m_subControllers)
            sub->LoadSessionOptions();
    });
}

void TDataConvertController::SaveSessionOptions()
{
    Wrapped("SaveSessionOptions", [this] {
        for (TDataConvertController* sub : m_subControllers)
            sub->SaveSessionOptions();
        // Runs after the children, so where parent and child write the same option the parent's
        // value stays.
        DoSaveSessionOptions();
    });
}

bool TDataConvertController::Validate()
{
    if (m_view && !m_view->Validate())
        return false;
    if (!CheckOptions())
        return false;
    for (TDataConvertController* sub : m_subControllers)
        if (!sub->Validate())
            return false;
    return true;
}

void TDataConvertController::ViewChanged(QObject* sender)
{
    DoSaveSessionOptions();
    Changed(sender);
}

void TDataConvertController::Changed(QObject* sender)
{
    if (!OnChange)
        return;
    if (m_model)
        m_model->AfterLoad();
    OnChange(sender);
}

#pragma once
// The controller of a page part: it holds the part's option model, owns the part's view,
// shows the model in the controls (LoadSessionOptions), copies the controls into the model
// (SaveSessionOptions), checks the part before a page may be left (Validate) and reports
// changes to whoever listens (OnChange). Controllers nest: a composite passes loading,
// saving and checking down to its sub-controllers.
//
// Calling order: construct; SetModel(model); Init(package); then any number of
// LoadSessionOptions, Validate, SaveSessionOptions; user changes arrive through ViewChanged.
//
// | operation          | visits                                                          |
// |--------------------|-----------------------------------------------------------------|
// | LoadSessionOptions | DoLoadSessionOptions of this one, then each child (in order)    |
// | SaveSessionOptions | each child (in order), then DoSaveSessionOptions of this one    |
// | Validate           | the view, CheckOptions, each child; stops at the first false    |
// | ViewChanged        | DoSaveSessionOptions, then Changed                              |
// | Changed            | only with a listener: the model's AfterLoad, then OnChange      |
//
// Errors: an exception while loading or saving reaches the caller as it was raised, its
// message unchanged (the user reads it: no class of the program is named there); each part
// it passes writes "<class>.LoadSessionOptions: <message>" (".SaveSessionOptions" likewise)
// to the debug log, the innermost first. A composite that does not
// override InitUIForSubControllers raises "Should inherited InitUIForSubControllers for
// <class>" from Init. ModelAs<T>/PartAs<T> raise "Cast Error: ..." for a model or package of
// another class.
//
// A composite creates its sub-controllers when constructed, adds them with
// AddSubController (which points their OnChange at its own ViewChanged), hands each its
// model in SetModel, binds each in InitUIForSubControllers and frees them itself. The
// destructor frees the view and touches no package, model or control (packages and models
// may already be gone).
#include "platform/Exceptions.h"
#include "platform/Object.h"
#include "ui/wizard/UDataConvertView.h"
#include "ui/wizard/UPartUIPackage.h"

#include <QList>

#include <functional>
#include <memory>

class TDataConvertModel;

class TDataConvertController : public TObject {
    MORVANE_OBJECT(TDataConvertController)
public:
    TDataConvertController();
    ~TDataConvertController() override;

    // Raised by Changed; parents and the session's view configuration listen.
    std::function<void(QObject* sender)> OnChange;

    TUIPackage* UIPackage() const { return m_uiPackage; }
    TDataConvertModel* Model() const { return m_model; }
    TDataConvertView* View() const { return m_view.get(); }
    const QList<TDataConvertController*>& SubControllers() const { return m_subControllers; }

    // Keeps the model; overrides call the base first, then keep it as their own class
    // (ModelAs) and hand parts of it to their sub-controllers.
    virtual void SetModel(TDataConvertModel* model);
    // Binds the package: CreateView, the view's OnChange to ViewChanged, InitUIForSubControllers.
    void Init(TUIPackage* package);

    void LoadSessionOptions();
    void SaveSessionOptions();
    bool Validate();
    void ViewChanged(QObject* sender);
    void Changed(QObject* sender);

protected:
    // Copies this controller's controls into its model.
    virtual void DoSaveSessionOptions() {}
    // Shows the model in the controls, between View()->DisableEvents() and EnableEvents().
    virtual void DoLoadSessionOptions() {}
    // Creates the view from UIPackage() (SetView); controllers without a view of their own
    // take their control references here.
    virtual void CreateView() {}
    // Binds each sub-controller to its part of UIPackage(); see the header comment.
    virtual void InitUIForSubControllers();
    // The controller's own check after the view's.
    virtual bool CheckOptions() { return true; }

    void SetView(std::unique_ptr<TDataConvertView> view);
    // Appends the sub-controller (not owned) and points its OnChange at ViewChanged.
    void AddSubController(TDataConvertController* sub);

    // The model as T, else EInvalidCast "Cast Error: TDataConvertModel to <T>, Real type: <class>".
    template <class T>
    static T* ModelAs(TDataConvertModel* model);

private:
    template <class F>
    void Wrapped(const char* operation, F&& f);

    TUIPackage* m_uiPackage = nullptr;
    TDataConvertModel* m_model = nullptr;
    std::unique_ptr<TDataConvertView> m_view;
    QList<TDataConvertController*> m_subControllers;
};

#include "engine/options/UDataConvertModel.h"

template <class T>
T* TDataConvertController::ModelAs(TDataConvertModel* model)
{
    if (!model)
        return nullptr;
    if (T* t = dynamic_cast<T*>(model))
        return t;
    throw EInvalidCast(TypedCastErrorText(TDataConvertModel::staticClassName(), T::staticClassName(), model));
}

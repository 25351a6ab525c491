#pragma once
// The controllers of one session in a wizard: it makes them, binds each to its option model
// and to its part of the session UI package, lists them in one form mapper, and passes a
// change of one set on to the controllers that depend on it.
//
//   auto config = uiFactory.NewViewConfiguration(session, package);   // made and built
//   config->SaveSessionOptions();   // every controller, in order, copies its controls
//
// Controllers, in this order (loading, saving and checking follow it): source set,
// destination set, item map (by the session's shape, through the UI factory), rows selection,
// execute (UI factory), miscellaneous, then AddExtraControllers'. A change of the source set
// reaches the destination set, then the item map; a change of the destination set the item
// map. Built by Build (so that the overrides are reached): the controllers, the form mapper,
// BindModels (models, and the execute controller's session), BindUIPackages (each controller
// its part; the wizard has bound the parts to their pages already).
//
// The save-and-load agent (USessionSaveLoadAgent.h) is set with SetSaveLoadAgent. Without
// one CanClose answers true, Save false, and Load loads the file into the session and shows
// it through every controller.
//
// Owns its controllers; its destructor touches no package, model or control (the package and
// the session are freed before it).
#include "ui/wizard/UConvertSessionFormMapper.h"
#include "ui/wizard/USessionSaveLoadAgent.h"

#include <memory>
#include <vector>

class TConvertSession;
class TConvertSessionUIFactory;
class TConvertUIPackage;
class TDataConvertController;
class TDestSetController;
class TExecuteController;
class TFieldMapController;
class TItemMapController;
class TSourceSetController;

class TConvertSessionViewConfiguration : public TObject {
    MORVANE_OBJECT(TConvertSessionViewConfiguration)
public:
    TConvertSessionViewConfiguration(TConvertSessionUIFactory& factory, TConvertSession* session,
                                     TConvertUIPackage* package);
    ~TConvertSessionViewConfiguration() override;

    // Makes, binds and lists the controllers (once, right after construction).
    void Build();

    void SetSaveLoadAgent(std::unique_ptr<TSessionSaveLoadAgent> agent) { m_saveLoadAgent = std::move(agent); }
    bool CanClose();
    bool Save();
    // Whether a save-and-load agent is set (Save can save at all).
    bool CanSave() const { return m_saveLoadAgent != nullptr; }
    void Load(const QString& fileName);
    void SaveSessionOptions() { m_formMapper.SaveSessionOptions(); }
    void ViewData();
    void Execute();
    void Stop();

    TConvertSession* Session() const { return m_session; }
    TConvertUIPackage* UIPackage() const { return m_package; }
    TConvertSessionFormMapper& FormMapper() { return m_formMapper; }
    // Every controller, in order.
    std::vector<TDataConvertController*> Controllers() const;
    TSourceSetController* SourceSetController() const { return m_sourceSet; }
    TDestSetController* DestSetController() const { return m_destSet; }
    TItemMapController* ItemMapController() const { return m_itemMap; }
    TDataConvertController* RowsSelectController() const { return m_rowsSelect; }
    TExecuteController* ExecuteController() const { return m_execute; }
    TDataConvertController* MiscController() const { return m_misc; }
    // The column map of the destination page; null for a session without one.
    virtual TFieldMapController* FieldMapController() const { return nullptr; }

protected:
    virtual void AddExtraControllers() {}
    virtual void SourceSetChanged();
    virtual void DestSetChanged();
    virtual void BindModels();
    virtual void BindUIPackages();

    // Appends a controller; the configuration owns it from then on.
    template <class T>
    T* AddController(std::unique_ptr<T> controller)
    {
        T* raw = controller.get();
        m_controllers.push_back(std::move(controller));
        return raw;
    }
    TConvertSessionUIFactory& UIFactory() const { return m_factory; }

private:
    TConvertSessionUIFactory& m_factory;
    TConvertSession* m_session;    // not owned
    TConvertUIPackage* m_package;  // not owned
    TConvertSessionFormMapper m_formMapper;
    std::unique_ptr<TSessionSaveLoadAgent> m_saveLoadAgent;
    std::vector<std::unique_ptr<TDataConvertController>> m_controllers;
    TSourceSetController* m_sourceSet = nullptr;
    TDestSetController* m_destSet = nullptr;
    TItemMapController* m_itemMap = nullptr;
    TDataConvertController* m_rowsSelect = nullptr;
    TExecuteController* m_execute = nullptr;
    TDataConvertController* m_misc = nullptr;
};

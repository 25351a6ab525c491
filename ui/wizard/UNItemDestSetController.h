#pragma once
// The destination set of an N-to-N session: the controller of the destination-set container
// of the destination type (the factory's "DestSetContainController": a
// TFolderContainController for a file type that registers "FolderContainController") is its
// only sub-controller, owned, its changes reported as the set's.
//
//   SetModel               TNItemDestSetOptions ("Cast Error: TDataConvertModel to
//                          TNItemDestSetOptions, ..."); its container to the sub-controller
//   Init                   TNItemDestSetUIPackage ("Cast Error: TPartUIPackage to
//                          TNItemDestSetUIPackage, Real type: <class>"); its container package
//                          to the sub-controller
//   SourceSetChanged, ViewData   nothing: each item's destination is named when it runs
//
// Made by the session UI factory (UConvertSessionUIFactory.h) for N-to-N convert types, which
// no wizard of this program asks for. The factory's errors for a type without a container.
#include "ui/wizard/UDestSetController.h"

#include <memory>

class TConvertSessionObjectFactory;
class TNItemDestSetOptions;

class TNItemDestSetController : public TDestSetController {
    MORVANE_OBJECT(TNItemDestSetController)
public:
    TNItemDestSetController(TConvertSessionObjectFactory& factory, const QString& destType);
    ~TNItemDestSetController() override;

    void SetModel(TDataConvertModel* model) override;
    void SourceSetChanged() override {}
    void ViewData() override {}

    TNItemDestSetOptions* NItemDestSetOptions() const { return m_options; }
    TDataConvertController* DestSetContainController() const { return m_contain.get(); }

protected:
    void InitUIForSubControllers() override;

private:
    TNItemDestSetOptions* m_options = nullptr;
    std::unique_ptr<TDataConvertController> m_contain;
};

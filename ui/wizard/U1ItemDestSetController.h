#pragma once
// The destination set of a session with one destination table (one workbook or a folder of
// them into one table): the factory's destination controller of the destination type
// ("Table": TTableDestController) is its only sub-controller, bound to the same UI package
// (the destination page's). SetSourceSet, SourceSetChanged and ViewData are forwarded to it.
// It owns that controller.
#include "ui/wizard/UDestSetController.h"

#include <memory>

class TConvertSessionObjectFactory;

class T1ItemDestSetController : public TDestSetController {
    MORVANE_OBJECT(T1ItemDestSetController)
public:
    // Raises the factory's errors for a destination type without a registered controller.
    T1ItemDestSetController(TConvertSessionObjectFactory& factory, const QString& destType);
    ~T1ItemDestSetController() override;

    void SetModel(TDataConvertModel* model) override;
    void SetSourceSet(TSourceSetOptions* sourceSet) override;
    void SourceSetChanged() override;
    void ViewData() override;

protected:
    void InitUIForSubControllers() override;

private:
    std::unique_ptr<TDestController> m_dest;
};

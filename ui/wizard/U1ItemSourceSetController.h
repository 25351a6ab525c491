#pragma once
// The source set of a one-workbook session: the factory's source controller of the source
// type ("Excel": TExcelSourceController) is its only sub-controller, bound to the same UI
// package (the source page's), so saving copies the source page into its options before the
// set's own part. It owns that controller.
#include "ui/wizard/USourceSetController.h"

#include <memory>

class TConvertSessionObjectFactory;

class T1ItemSourceSetController : public TSourceSetController {
    MORVANE_OBJECT(T1ItemSourceSetController)
public:
    // Raises the factory's errors for a source type without a registered controller.
    T1ItemSourceSetController(TConvertSessionObjectFactory& factory, const QString& sourceType);
    ~T1ItemSourceSetController() override;

    void SetModel(TDataConvertModel* model) override;

protected:
    void InitUIForSubControllers() override;

private:
    std::unique_ptr<TSourceController> m_source;
};

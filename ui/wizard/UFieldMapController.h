#pragma once
// The controller of the column map on the destination page: one grid row per source column,
// each with the destination field, format and NULLIF text it goes to. The view configuration
// binds it to the session's current source and destination options, tells it when either side
// changed, and forwards CellSelected (sender, column, row) to the preview. NotifyChanged copies
// the grid into the models and reports the change (the wizard's Next of the destination page).
#include "ui/wizard/UDataConvertController.h"

#include <functional>

class TDestOptions;
class TSourceOptions;

class TFieldMapController : public TDataConvertController {
    MORVANE_OBJECT(TFieldMapController)
public:
    std::function<void(QObject* sender, int column, int row)> CellSelected;

    TSourceOptions* SourceOptions() const { return m_sourceOptions; }
    TDestOptions* DestOptions() const { return m_destOptions; }
    void SetSourceOptions(TSourceOptions* options) { m_sourceOptions = options; }
    virtual void SetDestOptions(TDestOptions* options) { m_destOptions = options; }
    virtual void SourceChanged() = 0;
    virtual void DestChanged() = 0;
    void NotifyChanged() { ViewChanged(nullptr); }

private:
    TSourceOptions* m_sourceOptions = nullptr;  // not owned
    TDestOptions* m_destOptions = nullptr;      // not owned
};

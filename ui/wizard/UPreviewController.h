#pragma once
// The controller of the preview on the summary page: the first source rows under the
// destination field names. The view configuration binds it to the session's current source
// and destination options and tells it when the source or the column map changed, and which
// preview column the column map selected (SelectColumn: 1 for the first source column).
#include "ui/wizard/UDataConvertController.h"

class TDestOptions;
class TSourceOptions;

class TPreviewController : public TDataConvertController {
    MORVANE_OBJECT(TPreviewController)
public:
    TSourceOptions* SourceOptions() const { return m_sourceOptions; }
    TDestOptions* DestOptions() const { return m_destOptions; }
    void SetSourceOptions(TSourceOptions* options) { m_sourceOptions = options; }
    void SetDestOptions(TDestOptions* options) { m_destOptions = options; }
    virtual void SelectColumn(int column) = 0;
    virtual void SourceChanged() = 0;
    virtual void FieldMapChanged() = 0;

private:
    TSourceOptions* m_sourceOptions = nullptr;  // not owned
    TDestOptions* m_destOptions = nullptr;      // not owned
};

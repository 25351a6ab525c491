#pragma once
// The controller base of a destination page. SourceOptions are the source options of the same
// session item (not owned); SourceChanged tells the page that the session's source changed
// (the table destination refreshes its part); ViewData shows the destination's data (the
// convert page's View button).
#include "ui/wizard/UDataConvertController.h"

class TSourceOptions;

class TDestController : public TDataConvertController {
    MORVANE_OBJECT(TDestController)
public:
    TDestController() = default;
    TSourceOptions* SourceOptions() const { return m_sourceOptions; }
    void SetSourceOptions(TSourceOptions* options) { m_sourceOptions = options; }
    virtual void SourceChanged() {}
    virtual void ViewData() = 0;

private:
    TSourceOptions* m_sourceOptions = nullptr;
};

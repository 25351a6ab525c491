#pragma once
// The controller of a session's destination set: it holds the destination page's controller
// as a sub-controller and routes the model, the UI package, the session's source set and
// changes to it. SetModel takes the model as TDestSetOptions ("Cast Error: ...").
//
//   SetSourceSet      the session's source set (not owned), handed on to the page
//   SourceSetChanged  the source changed: the page refreshes what depends on it
//   ViewData          shows the destination's data (the convert page's View)
#include "ui/wizard/UDestController.h"

class TDestSetOptions;
class TSourceSetOptions;

class TDestSetController : public TDataConvertController {
    MORVANE_OBJECT(TDestSetController)
public:
    explicit TDestSetController(const QString& destType) : m_destType(destType) {}

    void SetModel(TDataConvertModel* model) override;
    virtual void SetSourceSet(TSourceSetOptions* sourceSet) { m_sourceSet = sourceSet; }
    virtual void SourceSetChanged() = 0;
    virtual void ViewData() = 0;

    const QString& DestType() const { return m_destType; }
    TSourceSetOptions* SourceSet() const { return m_sourceSet; }
    TDestSetOptions* DestSetOptions() const { return m_destSetOptions; }
    // The destination page's controller; null when the set has none.
    TDestController* DestController() const { return m_destController; }

protected:
    void SetDestController(TDestController* controller) { m_destController = controller; }

private:
    QString m_destType;
    TSourceSetOptions* m_sourceSet = nullptr;
    TDestSetOptions* m_destSetOptions = nullptr;
    TDestController* m_destController = nullptr;
};

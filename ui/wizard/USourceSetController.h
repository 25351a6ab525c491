#pragma once
// The controller of a session's source set (the session's one workbook, or a folder of them):
// it holds the controller of the source page as a sub-controller and routes the model, the UI
// package and changes to it. SetModel takes the model as TSourceSetOptions ("Cast Error: ...").
// SetDataFile puts a workbook into the source page as if the user had chosen it (the URL
// page's Next, the folder's first workbook).
#include "ui/wizard/USourceController.h"

class TSourceSetOptions;

class TSourceSetController : public TDataConvertController {
    MORVANE_OBJECT(TSourceSetController)
public:
    explicit TSourceSetController(const QString& sourceType) : m_sourceType(sourceType) {}

    void SetModel(TDataConvertModel* model) override;
    void SetDataFile(const QString& fileName);

    const QString& SourceType() const { return m_sourceType; }
    TSourceSetOptions* SourceSetOptions() const { return m_sourceSetOptions; }
    // The source page's controller; null when the set has none.
    TSourceController* SourceController() const { return m_sourceController; }

protected:
    void SetSourceController(TSourceController* controller) { m_sourceController = controller; }

private:
    QString m_sourceType;
    TSourceSetOptions* m_sourceSetOptions = nullptr;
    TSourceController* m_sourceController = nullptr;
};

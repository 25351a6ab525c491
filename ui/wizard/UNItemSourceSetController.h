#pragma once
// The source set of a session over several workbooks: the set choice's controller (the
// folder page's), then the controller of the first workbook's page, as sub-controllers in
// that order. A change of the set choice is not reported as such: it loads the set's first
// workbook into the first-workbook page (FirstItemChanged), whose change is then reported.
//
// Validate checks the whole set: the set choice (the folder page's checks and its scan), then
// the sample workbook, the first that can be read (TNItemSourceSetOptions::SelectSampleItem,
// as a run of the session takes it; one that cannot be read fails alone in the run): its page
// shows it, and when no workbook can be read the first is named in a message with the focus
// kept on the folder page. The folder wizard asks it at the Next of both of its source pages.
//
// SetModel takes TNItemSourceSetOptions (the choice to the first controller, the first
// item's source options to the second); Init takes TNItemSourceSetUIPackage ("Cast Error:
// ..."). Owns both sub-controllers; the factory's errors for an item type without them.
#include "ui/wizard/USourceSetController.h"

#include <memory>

class TConvertSessionObjectFactory;
class TNItemSourceSetOptions;

class TNItemSourceSetController : public TSourceSetController {
    MORVANE_OBJECT(TNItemSourceSetController)
public:
    TNItemSourceSetController(TConvertSessionObjectFactory& factory, const QString& itemType, const QString& setType);
    ~TNItemSourceSetController() override;

    void SetModel(TDataConvertModel* model) override;
    // The set's sample workbook into the first-workbook page (nothing when the set's first
    // item is still the one it was shown for).
    void FirstItemChanged();

    const QString& SetType() const { return m_setType; }
    TNItemSourceSetOptions* NItemSourceSetOptions() const { return m_options; }
    TDataConvertController* SetChoiceController() const { return m_setChoice.get(); }

protected:
    void InitUIForSubControllers() override;
    void DoLoadSessionOptions() override;
    bool CheckOptions() override;

private:
    QString m_setType;
    TNItemSourceSetOptions* m_options = nullptr;
    std::unique_ptr<TDataConvertController> m_setChoice;
    std::unique_ptr<TSourceController> m_source;
    QString m_shownFor;  // the set's first item when the first-workbook page was given its sample
};

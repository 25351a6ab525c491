/*
 * Links the choice of a set with the page that shows one sample workbook from it. A change of the
 * choice leads to FirstItemChanged, which loads a sample only when the set's first item differs
 * from m_shownFor. Validation makes the same comparison, so a sample that is out of date is
 * replaced before the wizard moves on.
 */
#include "ui/wizard/UNItemSourceSetController.h"

#include "engine/options/UNItemSourceSetOptions.h"
#include "engine/session/UConvertSessionObjectFactory.h"
#include "ui/UPrompter.h"
#include "ui/wizard/UNItemSourceSetUIPackage.h"

TNItemSourceSetController::TNItemSourceSetController(TConvertSessionObjectFactory& factory, const QString& itemType,
                                                     const QString& setType)
    : TSourceSetController(itemType),
      m_setType(setType),
      m_setChoice(factory.NewSourceRole<TDataConvertController>(
          itemType, QLatin1String(TConvertSessionObjectFactory::SourceSetChoiceControllerRole)))
{
    AddSubController(m_setChoice.get());
    // The UI package uses the same test, so the source controller and its UI part are either both
    // there or both absent.
    if (TNItemSourceSetUIPackage::HasSourcePart(itemType, setType)) {
        m_setChoice->OnChange = [this](QObject*) { FirstItemChanged(); };
        m_source = factory.NewSourceRole<TSourceController>(itemType,
                                                            QLatin1String(TConvertSessionObjectFactory::SourceControllerRole));
        m_source->SetSetType(setType);
        SetSourceController(m_source.get());
        AddSubController(m_source.get());
    }
}

TNItemSourceSetController::~TNItemSourceSetController() = default;

void TNItemSourceSetController::SetModel(TDataConvertModel* model)
{
    TSourceSetController::SetModel(model);
    m_options = ModelAs<TNItemSourceSetOptions>(model);
    m_setChoice->SetModel(m_options ? m_options->SetChoice() : nullptr);
    if (m_source)
        m_source->SetModel(m_options ? m_options->SourceOptions() : nullptr);
}

void TNItemSourceSetController::InitUIForSubControllers()
{
    auto* package = PartAs<TNItemSourceSetUIPackage>(UIPackage());
    if (!package)
        return;
    m_setChoice->Init(package->SetChoiceUIPackage());
    if (m_source)
        m_source->Init(package->SourceUIPackage());
}

void TNItemSourceSetController::DoLoadSessionOptions()
{
    // The first-workbook page shows the loaded session's sample workbook: no reload at Next.
    m_shownFor = m_options ? m_options->SetChoice()->FirstItem() : QString();
}

void TNItemSourceSetController::FirstItemChanged()
{
    if (!m_source || !m_options)
        return;
    const QString first = m_options->SetChoice()->FirstItem();
    // The comparison uses the set's first item, not the sample. If a.xlsx is first but unreadable
    // and b.xlsx is loaded, m_shownFor becomes a.xlsx, and later calls do nothing while a.xlsx
    // stays first.
    if (first.isEmpty() || first == m_shownFor)
        return;
    // The workbook a run of the session takes its sample from: the first readable one.
    m_source->SetDataFile(m_options->SelectSampleItem());
    // Reached only when selecting and loading raised nothing, so a failed load is tried again on
    // the next call.
    m_shownFor = first;
}

bool TNItemSourceSetController::CheckOptions()
{
    // The set choice first (it scans), then its sample workbook must be shown and readable.
    try {
        if (!m_setChoice->Validate())
            return false;
        if (m_source && m_options && m_options->SetChoice()->FirstItem() != m_shownFor)
            FirstItemChanged();
    } catch (const Exception& e) {
        // Errors from the scan or from loading the sample end here as a message and a false
        // result; other exception types pass through.
        Prompter().ShowMessage(e.message());
        return false;
    }
    return true;
}

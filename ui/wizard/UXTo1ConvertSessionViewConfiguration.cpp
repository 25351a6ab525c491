/*
 * Adds a field map and a preview to the base view configuration and keeps both in step with the
 * session's options. The binding and change overrides run the base step first, then use both
 * pointers directly, so AddExtraControllers must have run before them.
 */
#include "ui/wizard/UXTo1ConvertSessionViewConfiguration.h"

#include "engine/options/UDestSetOptions.h"
#include "engine/options/USourceSetOptions.h"
#include "engine/session/UConvertSession.h"
#include "ui/wizard/UConvertSessionUIFactory.h"
#include "ui/wizard/UFieldMapController.h"
#include "ui/wizard/UPreviewController.h"
#include "ui/wizard/UXTo1UIPackage.h"

void TXTo1ConvertSessionViewConfiguration::AddExtraControllers()
{
    const TConvertTypeOptions& options = *Session()->ConvertTypeOptions();
    m_fieldMap = AddController(UIFactory().NewFieldMapController(options));
    // Captures this rather than the preview pointer, which is still null here; the handler must
    // not fire until m_preview is assigned below.
    m_fieldMap->OnChange = [this](QObject*) { m_preview->FieldMapChanged(); };
    // Map rows count from 0, so row 0 selects preview column 1 and row 4 selects column 5.
    m_fieldMap->CellSelected = [this](QObject*, int, int row) { m_preview->SelectColumn(row + 1); };
    m_preview = AddController(UIFactory().NewPreviewController(options));
}

void TXTo1ConvertSessionViewConfiguration::BindModels()
{
    TConvertSessionViewConfiguration::BindModels();
    TSourceOptions* source = Session()->SourceSetOptions()->SourceOptions();
    TDestOptions* dest = Session()->DestSetOptions()->DestOptions();
    m_fieldMap->SetSourceOptions(source);
    m_fieldMap->SetDestOptions(dest);
    m_preview->SetSourceOptions(source);
    m_preview->SetDestOptions(dest);
}

void TXTo1ConvertSessionViewConfiguration::BindUIPackages()
{
    TConvertSessionViewConfiguration::BindUIPackages();
    auto* package = PartAs<TXTo1UIPackage>(UIPackage());
    m_fieldMap->Init(package->FieldMapUIPackage());
    m_preview->Init(package->PreviewUIPackage());
}

void TXTo1ConvertSessionViewConfiguration::SourceSetChanged()
{
    TConvertSessionViewConfiguration::SourceSetChanged();
    m_fieldMap->SourceChanged();
    m_preview->SourceChanged();
}

void TXTo1ConvertSessionViewConfiguration::DestSetChanged()
{
    TConvertSessionViewConfiguration::DestSetChanged();
    // The preview gets no direct call here; it hears of the change only if the field map fires
    // OnChange.
    m_fieldMap->DestChanged();
}

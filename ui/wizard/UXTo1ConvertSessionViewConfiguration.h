#pragma once
// The view configuration of a session with one destination table: after the controllers of
// every session come the column map of the destination page and the preview of the summary
// page (both through the UI factory), so the order is source set, destination set, item map,
// rows selection, execute, miscellaneous, field map, preview.
//
// | change                    | reaches, in order                                         |
// |---------------------------|-----------------------------------------------------------|
// | source set                | destination set, item map, field map, preview (SourceChanged) |
// | destination set           | item map, field map (DestChanged)                         |
// | column map (its OnChange) | preview FieldMapChanged                                   |
// | column map row r selected | preview SelectColumn(r + 1)                               |
//
// Both are bound to the session's current source and destination options; the session UI
// package must be a TXTo1UIPackage ("Cast Error: ..." otherwise).
#include "ui/wizard/UConvertSessionViewConfiguration.h"

class TPreviewController;

class TXTo1ConvertSessionViewConfiguration : public TConvertSessionViewConfiguration {
    MORVANE_OBJECT(TXTo1ConvertSessionViewConfiguration)
public:
    using TConvertSessionViewConfiguration::TConvertSessionViewConfiguration;

    TFieldMapController* FieldMapController() const override { return m_fieldMap; }
    TPreviewController* PreviewController() const { return m_preview; }

protected:
    void AddExtraControllers() override;
    void SourceSetChanged() override;
    void DestSetChanged() override;
    void BindModels() override;
    void BindUIPackages() override;

private:
    TFieldMapController* m_fieldMap = nullptr;
    TPreviewController* m_preview = nullptr;
};

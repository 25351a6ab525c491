#pragma once
// The controller of the column map on the destination page: one grid row per source column,
// each with the destination field, format and NULLIF text it goes to (UFieldMapView.h). The
// view configuration binds it to the session's current source and destination options, tells
// it when either side changed, and forwards CellSelected (sender, column, row) to the preview.
//
//   DoSaveSessionOptions  the map into the options (TColumnMap::SaveTo): the k-th included
//                         row is the k-th selected column and the k-th destination field
//   DoLoadSessionOptions  the destination's fields (FillDestFields), then the rows from the
//                         stored selection and fields (TColumnMap::LoadFrom); a session
//                         without fields takes the table's first ones, and the options take
//                         that map at once
//   RefreshFormatList     the format column offers the destination's date formats while the
//                         destination has a date field, and is hidden otherwise
//   MatchFieldFormat      the format detected for a field filled from a row's column
//   NotifyChanged         the grid into the models and the change reported (the wizard's Next
//                         of the destination page)
#include "ui/wizard/UDataConvertController.h"

#include <functional>

class TDestOptions;
class TFieldMapView;
class TSourceOptions;

class TFieldMapController : public TDataConvertController {
    MORVANE_OBJECT(TFieldMapController)
public:
    std::function<void(QObject* sender, int column, int row)> CellSelected;

    TSourceOptions* SourceOptions() const { return m_sourceOptions; }
    TDestOptions* DestOptions() const { return m_destOptions; }
    void SetSourceOptions(TSourceOptions* options) { m_sourceOptions = options; }
    virtual void SetDestOptions(TDestOptions* options);
    virtual void FillSourceColumns() {}
    virtual void FillDestFields() {}
    virtual void SourceChanged() = 0;
    virtual void DestChanged() = 0;
    void NotifyChanged() { ViewChanged(nullptr); }

    // The view as TFieldMapView (null before Init or without one).
    TFieldMapView* FieldMapView() const;
    void RefreshFormatList();
    QString MatchFieldFormat(const QString& field, int row) const;

protected:
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;
    // Whether the destination has a field that takes a date format.
    virtual bool HasDateField() const { return true; }

private:
    TSourceOptions* m_sourceOptions = nullptr;  // not owned
    TDestOptions* m_destOptions = nullptr;      // not owned
};

#pragma once
// Binds the rows part of the summary page (UConvertRowsSelectView.h) to the session's rows
// selection (TConvertRowsSelectOptions).
//
//   DoSaveSessionOptions  LoadRowsType := the combo's text; LoadRows := 0 for "All", else the
//                         count field; SkipRows := the skip field, whatever the combo shows
//   DoLoadSessionOptions  with the events off: the combo item equal to LoadRowsType ignoring
//                         case (a type not listed, such as the empty default, leaves the
//                         combo as it is), the part controls shown for "part"; the count and
//                         skip fields from LoadRows and SkipRows
//
// The model must be TConvertRowsSelectOptions and the package TConvertRowsSelectUIPackage
// ("Cast Error: ...").
#include "ui/wizard/UDataConvertController.h"

class TConvertRowsSelectOptions;
class TConvertRowsSelectView;

class TConvertRowsSelectController : public TDataConvertController {
    MORVANE_OBJECT(TConvertRowsSelectController)
public:
    void SetModel(TDataConvertModel* model) override;
    TConvertRowsSelectView* RowsView() const;

protected:
    void CreateView() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TConvertRowsSelectOptions* m_options = nullptr;
};

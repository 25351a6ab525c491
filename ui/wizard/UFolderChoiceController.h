#pragma once
// The controller of the folder page: it binds the folder choice's view (UFolderChoiceView.h)
// to the session's folder options (TFolderChoiceOptions: the keys "DataFolder", "Filter",
// "Recursive", "MoveFiles", "MoveToFolder").
//
//   DoSaveSessionOptions  the five values from the view into the options
//   DoLoadSessionOptions  the five into the view with its events off, then the options' own
//                         scan: "Files : <n>" and the path of the first workbook that can be
//                         read (the session's sample: ShownFirstItem)
//
// A change the view reports (a Preview that found workbooks) is saved and then reported on
// (the options scan the folder again as they change), which makes the source set load the
// first workbook. The model must be TFolderChoiceOptions and the package
// TFolderChoiceUIPackage ("Cast Error: ..."). Made by class name:
// "UFolderChoiceController.TFolderChoiceController".
#include "ui/wizard/UDataConvertController.h"

class TFolderChoiceOptions;
class TFolderChoiceView;

class TFolderChoiceController : public TDataConvertController {
    MORVANE_OBJECT(TFolderChoiceController)
public:
    void SetModel(TDataConvertModel* model) override;

    TFolderChoiceOptions* Options() const { return m_options; }
    TFolderChoiceView* FolderView() const;

protected:
    void CreateView() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TFolderChoiceOptions* m_options = nullptr;
};

#pragma once
// The controller of a folder destination's folder: binds TDestFolderView (UDestFolderView.h)
// to TDestFolderOptions (the keys "DestFolder" and "UseUnicode").
//
//   CreateView            the package as TDestFolderUIPackage ("Cast Error: TPartUIPackage to
//                         TDestFolderUIPackage, ...")
//   DoLoadSessionOptions  folder and Unicode flag into the view, its events off
//   DoSaveSessionOptions  both back into the options
//   ViewData              nothing: a folder of item files has no one file to show
//
// A model of another class: "Cast Error: TDataConvertModel to TDestFolderOptions, ...". Made
// by class name: "UDestFolderController.TDestFolderController" (RegisterOtherSessionKindClasses).
#include "ui/wizard/UDestController.h"

class TDestFolderOptions;
class TDestFolderView;

class TDestFolderController : public TDestController {
    MORVANE_OBJECT(TDestFolderController)
public:
    void SetModel(TDataConvertModel* model) override;
    void ViewData() override {}

    TDestFolderOptions* Options() const { return m_options; }
    TDestFolderView* FolderView() const;

protected:
    void CreateView() override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;

private:
    TDestFolderOptions* m_options = nullptr;
};

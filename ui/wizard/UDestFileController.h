#pragma once
// The controller of a file destination's data file: binds TDestFileView (UDestFileView.h) to
// the destination's TDestFileOptions (the keys "DestFile" and "UseUnicode").
//
//   CreateView            the package as TDestFileUIPackage ("Cast Error: TPartUIPackage to
//                         TDestFileUIPackage, ..."); options without a file take the page's
//   DoLoadSessionOptions  file and Unicode flag into the view, its events off
//   DoSaveSessionOptions  both back into the options
//   SetFileType, SetFileBaseName   handed to the view
//
// A model of another class: "Cast Error: TDataConvertModel to TDestFileOptions, ...". Made by
// class name: "UDestFileController.TDestFileController" (RegisterOtherSessionKindClasses).
#include "ui/wizard/UDataConvertController.h"

class TDestFileOptions;
class TDestFileView;

class TDestFileController : public TDataConvertController {
    MORVANE_OBJECT(TDestFileController)
public:
    void SetModel(TDataConvertModel* model) override;
    void SetFileType(const QString& type);
    void SetFileBaseName(const QString& name);
    // The file the page shows (the options' before the page is bound).
    QString DataFile() const;

    TDestFileOptions* Options() const { return m_options; }
    TDestFileView* FileView() const;

protected:
    void CreateView() override;
    void DoLoadSessionOptions() override;
    void DoSaveSessionOptions() override;

private:
    TDestFileOptions* m_options = nullptr;
};

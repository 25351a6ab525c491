#pragma once
// The controller of the Excel source page: it binds the page's view (UExcelSourceView.h) to
// the session's Excel source options (the workbook, the sheet, the header flag).
//
//   DoSaveSessionOptions  the view's file, sheet and header flag into the options
//   DoLoadSessionOptions  the options into the view with its events off: the file (its
//                         workbook read), the sheet, the header flag (the preview shown)
//   (both leave the page empty and the options as they are while the options' workbook
//   awaits the URL page's download: TFileSourceOptions::AwaitsDownload)
//   SetDataFile           a workbook chosen elsewhere (a download, a folder's first file)
//
// The model must be TExcelSourceOptions and the package TExcelSourceUIPackage ("Cast Error:
// ..."). Made by class name: "UExcelSourceController.TExcelSourceController".
#include "ui/wizard/USourceController.h"

class TExcelSourceOptions;
class TExcelSourceView;

class TExcelSourceController : public TSourceController {
    MORVANE_OBJECT(TExcelSourceController)
public:
    void SetModel(TDataConvertModel* model) override;
    void SetDataFile(const QString& fileName) override;

    TExcelSourceOptions* Options() const { return m_options; }
    TExcelSourceView* ExcelView() const;

protected:
    void CreateView() override;
    void DoSaveSessionOptions() override;
    void DoLoadSessionOptions() override;

private:
    TExcelSourceOptions* m_options = nullptr;
};

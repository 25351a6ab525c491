#pragma once
// The controller of a file destination's page (UFileDestUIPackage.h) over the session's
// TFileDestOptions: the data-file part (TDestFileController) and the format part (the
// factory's "FileExportController" of the destination type), sub-controllers in this order,
// both owned.
//
// | when                          | what                                                      |
// |-------------------------------|-----------------------------------------------------------|
// | the data file changed         | the format part is told the file (ExportFileChanged)      |
// | the format part changed       | when its options name a file type (FileTypeText), the     |
// |                               | file takes that type's extension; otherwise the change is |
// |                               | reported as the page's                                    |
// | Init                          | both parts bound; the file gets the type's extension and  |
// |                               | filter (the format's type, else the destination type); a  |
// |                               | session without a file names it "query" (in the documents |
// |                               | folder); a loaded session keeps its own                   |
// | SourceChanged                 | the file named after the source (its display name); when  |
// |                               | that is the source's own file, after the name + "_1"; the |
// |                               | format part is told the file and the source               |
// | ViewData (the convert page's  | the file in the file viewer; for the types "Excel" and    |
// | View)                         | "Html" opened by the desktop's program for it             |
//
// Model and package of other classes: "Cast Error: TDataConvertModel to TFileDestOptions, ..."
// and "Cast Error: TPartUIPackage to TFileDestUIPackage, ...". A destination type registers
// it as "FileDestController"; the factory's typed creator makes it with the type
// (RegisterOtherSessionKindClasses). The factory's errors for a type without a format part.
#include "ui/wizard/UDestController.h"

#include <memory>

class TConvertSessionObjectFactory;
class TDestFileController;
class TFileDestOptions;
class TFileExportController;

class TFileDestController : public TDestController {
    MORVANE_OBJECT(TFileDestController)
public:
    TFileDestController(TConvertSessionObjectFactory& factory, const QString& destType);
    ~TFileDestController() override;

    void SetModel(TDataConvertModel* model) override;
    void SourceChanged() override;
    void ViewData() override;

    const QString& DestType() const { return m_destType; }
    TFileDestOptions* FileDestOptions() const { return m_options; }
    TDestFileController* DestFileController() const { return m_destFile.get(); }
    TFileExportController* FileExportController() const { return m_export.get(); }

protected:
    void InitUIForSubControllers() override;

private:
    void DestFileChanged();
    void ExportChanged(QObject* sender);

    QString m_destType;
    TFileDestOptions* m_options = nullptr;
    std::unique_ptr<TDestFileController> m_destFile;
    std::unique_ptr<TFileExportController> m_export;
};

#pragma once
// The view of a file destination's data file (UDestFileUIPackage.h): the file's name and
// whether it is written as UTF-16.
//
// | call               | the page                                                         |
// |--------------------|------------------------------------------------------------------|
// | SetFileType(type)  | the browse dialog's default extension and filter of the type      |
// |                    | (FileExtOfType, FileFilterOfType); a file name with an extension  |
// |                    | takes the type's (FileNameOfType: "out.csv" for "Xls (Excel)" is  |
// |                    | "out.xls")                                                        |
// | SetFileBaseName(n) | the file named after n in the current file's folder, or in the    |
// |                    | documents folder when it has none (FileBaseName)                  |
// | Validate (Next)    | DestFileProblem (engine/wizard/UDestFileCheck.h): "Please input   |
// |                    | data file name." or "Can not create data file "<f>" : <reason>"   |
// |                    | in a message box, the focus on the file; an accepted file goes to |
// |                    | the recent list (RecentKeys::FileList())                          |
//
// Hooks: the file edit's "OnEditChange" (every change of its text) and the check box's
// "OnClick" report a change (DoChange). A page without the file edit passes Validate and
// keeps the name it is given (SetDataFile) for GetDataFile.
#include "ui/wizard/UDataConvertView.h"

class TDestFileUIPackage;

class TDestFileView : public TDataConvertView {
    MORVANE_OBJECT(TDestFileView)
public:
    explicit TDestFileView(TDestFileUIPackage* package);

    QString GetDataFile() const;
    void SetDataFile(const QString& fileName);
    bool GetUnicode() const;
    void SetUnicode(bool value);
    void SetFileType(const QString& type);
    void SetFileBaseName(const QString& name);
    bool Validate() override;

private:
    TDestFileUIPackage* m_package;  // not owned; its controls belong to the page
    QString m_fileName;             // the file of a page without the edit
    QString m_defaultExt;           // of the type set last; '' before the first
};

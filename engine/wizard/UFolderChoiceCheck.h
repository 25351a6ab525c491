#pragma once
// The decisions of the folder page that need no widget.
//
// Problem (Next, before the folder is scanned), in this order:
// | what                                        | text                                           |
// |---------------------------------------------|------------------------------------------------|
// | no data folder (blanks only)                | "Please select data folder." (DataFolder)      |
// | moving, no move-to folder                   | "Please select Move To Folder." (MoveToFolder) |
// | moving, the move-to folder does not exist   | "The Move To Folder "<f>" not exists."         |
// | moving, the move-to folder is the data      | "The Move To Folder can not same to Data       |
// |  folder                                     |  Folder."                                       |
// A folder is the same as another when their absolute paths, cleaned (and resolved through
// links when both exist), are equal: "/d", "/d/" and "/x/../d" are one folder, so workbooks
// are never "moved" into the folder they are read from.
//
// ScanFolder: the data folder with one "/" at its end. NoFileText: "No <filter> file in this
// folder.".
#include <QString>

class TFolderChoiceCheck {
public:
    enum class Field { None, DataFolder, MoveToFolder };
    struct TProblem {
        Field Control = Field::None;
        QString Text;
        explicit operator bool() const { return Control != Field::None; }
    };

    static TProblem Problem(const QString& dataFolder, bool moveFiles, const QString& moveToFolder);
    static QString ScanFolder(const QString& dataFolder);
    static QString NoFileText(const QString& filter);
};

#pragma once
// The view of the Excel source page: the workbook, its sheet, whether its first row holds the
// column names, the row count and a preview of the first rows. One preview reader serves the
// sheet list, the header guess and the preview, so a workbook is parsed once while it is
// unchanged on disk.
//
// | the user                      | the page                                                    |
// |-------------------------------|-------------------------------------------------------------|
// | names a file (typed, picked,  | cleared; when the text names a file: its sheets ("All" and   |
// | chosen from the recent list)  | the names), the first one chosen (SheetChanged)              |
// | chooses a sheet               | the header guess sets chkHeader; rows and preview shown;     |
// |                               | OnChange                                                      |
// | ticks chkHeader               | preview again; OnChange; the tick is the user's choice       |
//
// The tick follows THeaderChoice (engine/wizard/UHeaderChoice.h): a workbook the program brings
// (SetDataFile: the first of another folder, a download) keeps the tick the user or the session
// chose, and a tick that changed with it is said in lblHeaderNotice (optional on the page),
// since the column map is made anew from the names it gives. The notice goes at the user's
// next change of file, sheet or tick.
//
// Messages (message box, focus to the field): "Excel File: "<f>" not exists." when a file put
// in by SetDataFile (a download, a session) is missing, and at Validate; "Please select data
// file." at Validate for an empty name; "Sheet: "<s>" not exists." from SetSheetName (the name
// is also tried with "$" added or removed; the sheet chosen stays). Typing a name that is not
// a file yet only clears the page: the message waits for Next. A workbook that cannot be read
// raises the reader's error; Validate reads a workbook that shows no sheet once more and, when
// it still shows none, says the reader's reason for it ("Can not read file "<f>" as Excel
// file." and why, or its sheets without rows), so Next never goes on without a sheet.
//
// Events switched off (DisableEvents) silence the three hooks and OnChange, so that what the
// program puts into the controls never counts as the user's change. Without a workbook
// shown nothing is reported (the box ticked before a file is chosen goes with the file). Where
// the file edit is missing or disabled (the first workbook of a folder, chosen by the folder
// page) Validate checks only that a workbook named gives a sheet; otherwise it stores an
// accepted file in the recent list (RecentKeys::ExcelList()).
#include "engine/wizard/UHeaderChoice.h"
#include "ui/wizard/UDataConvertView.h"

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class TDirectExcelReader;
class TExcelReader;
class TExcelSourceUIPackage;
class TFilenameComboEdit;

class TExcelSourceView : public TDataConvertView {
    MORVANE_OBJECT(TExcelSourceView)
public:
    static constexpr int PreviewRows = 10;

    explicit TExcelSourceView(TExcelSourceUIPackage* package);
    ~TExcelSourceView() override;

    void Clear();
    void LoadWorkbook();
    void SheetChanged();
    void RefreshPreview();
    void ShowPreview();

    QString GetDataFile() const;
    void SetDataFile(const QString& fileName);
    QString GetSheetName() const;
    void SetSheetName(const QString& name);
    bool GetHeader() const;
    void SetHeader(bool value);
    bool Validate() override;
    bool IsDataFileEditable() const;

    TExcelReader& PreviewReader() const;

private:
    void FileEdited();
    void SheetPicked();
    void HeaderClicked();
    // The tick set by the program (no choice of the user's).
    void SetHeaderTick(bool value);
    void ShowHeaderNotice(const QString& text);
    void Changed(QObject* sender);
    // Points the preview reader at the page's file, sheet and header flag.
    void PrepareReader();
    // Empty while the page shows a sheet of its workbook (read again when it shows none); else
    // why the workbook gives none.
    QString UnreadableReason();

    TFilenameComboEdit* m_dataFile;  // null on a page without the file edit
    QComboBox* m_sheet;
    QLabel* m_rows;
    QCheckBox* m_header;
    QLabel* m_headerNotice;  // null on a page without it
    QTableWidget* m_grid;
    THeaderChoice m_headerChoice;
    bool m_settingHeader = false;  // the program sets the tick
    QString m_fileName;  // the file of a page without the edit
    std::unique_ptr<TDirectExcelReader> m_previewReader;
};

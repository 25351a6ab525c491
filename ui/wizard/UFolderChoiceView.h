#pragma once
// The view of the folder page: which workbooks a folder session reads, and where the ones
// converted without errors go afterwards.
//
// | the user                          | the page                                              |
// |-----------------------------------|-------------------------------------------------------|
// | changes the folder, the filter or | the last scan forgotten; "Files :", "First File :";   |
// | the recursion                     | for 5 s the hint "Click "Preview" button to see the   |
// |                                   | chanage" at Preview (no OnChange yet)                 |
// | presses Preview                   | the folder scanned: "Files : <n>", "First File :      |
// |                                   | <path>"; OnChange when workbooks were found (then     |
// |                                   | "First File" names SampleFile's answer: the workbook  |
// |                                   | the next page takes, a damaged one before it passed   |
// |                                   | over), else "No <filter> file in this folder."        |
// | ticks the move box                | the move-to folder can be chosen                      |
//
// Validate (Next), in order: the checks of TFolderChoiceCheck (engine/wizard) with the focus
// on the folder named; a Preview when nothing was scanned since the last change; at least one
// workbook found. So Next always works on a fresh scan of what the page shows.
//
// SetDataFolder with an empty name says "Please select a data folder." and keeps the field
// (a loaded session without a folder); SetFirstFile shows its text bare (a loaded session),
// Preview with "First File : " before it.
#include "engine/options/UFolderScanner.h"
#include "ui/wizard/UDataConvertView.h"

class TFolderChoiceUIPackage;

class TFolderChoiceView : public TDataConvertView {
    MORVANE_OBJECT(TFolderChoiceView)
public:
    explicit TFolderChoiceView(TFolderChoiceUIPackage* package);

    void Reset();
    void Preview();
    void Scan();
    void ShowFileCount();
    void ShowFirstFile();
    void MoveFilesClicked();
    bool Validate() override;

    QString GetDataFolder() const;
    void SetDataFolder(const QString& folder);
    QString GetFilter() const;
    void SetFilter(const QString& filter);
    bool GetRecursive() const;
    void SetRecursive(bool value);
    bool GetMoveFiles() const;
    void SetMoveFiles(bool value);
    QString GetMoveToFolder() const;
    void SetMoveToFolder(const QString& folder);
    void SetFileCount(int count);
    void SetFirstFile(const QString& text);

    // The workbook the session takes its sample from, once the change was reported (the
    // controller's options); unset: the first found.
    std::function<QString()> SampleFile;

    const TFolderScanner& Scanner() const { return m_scanner; }
    static QString HintText() { return QStringLiteral("Click \"Preview\" button to see the chanage"); }

private:
    TFolderChoiceUIPackage* m_package;  // not owned; its controls belong to the page
    TFolderScanner m_scanner;
};

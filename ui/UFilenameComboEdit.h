#pragma once
// A file chosen by typing, from the recently used files, or through the open-file dialog
// (Prompter().OpenFileName with Filter and DefaultExt). The workbook of the source page
// (RegKey RecentKeys::ExcelList()) and the data file of a file destination
// (RecentKeys::FileList()). See URecentComboEdit.h for when entries are stored.
#include "ui/URecentComboEdit.h"

class TFilenameComboEdit : public TRecentComboEdit {
    Q_OBJECT
public:
    explicit TFilenameComboEdit(QWidget* parent = nullptr);

    QString FileName() const { return Text(); }
    void SetFileName(const QString& fileName) { SetText(fileName); }
    // The extension added to a name typed in the dialog without one ("xlsx", no point).
    QString DefaultExt;
    // "Excel Files (*.xls;*.xlsx)|*.xls;*.xlsx|All Files (*.*)|*.*".
    QString Filter;
    // False: the name can only be browsed or chosen, not typed.
    void SetDirectInput(bool value);
    bool DirectInput() const;

protected:
    QString AskBrowse() override;
};

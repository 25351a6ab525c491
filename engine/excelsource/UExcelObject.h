#pragma once
// A sheet-oriented view of one workbook for the Excel reader: the non-empty sheets in
// workbook order with their row counts and first-row texts, the total of their rows, a
// current sheet, and its cells by 1-based row and column: displayed texts and typed values.
#include "foundation/UCellValue.h"
#include "platform/Object.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class TExcelObject : public TObject {
    MORVANE_OBJECT(TExcelObject)
public:
    TExcelObject() = default;

    // Reads the workbook and lists its sheets that have at least one row.
    void Load(const QString& fileName);
    void NextSheet() { SetCurrentSheet(CurrentSheet + 1); }

    const QStringList& SheetNames() const { return m_sheetNames; }
    // The workbook's sheets that hold no row, in workbook order (not listed above).
    const QStringList& EmptySheetNames() const { return m_emptySheetNames; }
    int TotalRows() const { return m_totalRows; }
    int CurrentSheetIndex() const { return CurrentSheet; }
    QString CurrentSheetName() const { return m_sheetNames.value(CurrentSheet); }
    // Row count (last used row + 1) and first-row texts of a listed sheet.
    int ListedRowCount(int listIndex) const;
    const QStringList& ListedHeader(int listIndex) const;
    int CurrentRowCount() const { return ListedRowCount(CurrentSheet); }
    const QStringList& CurrentHeader() const { return ListedHeader(CurrentSheet); }
    // A first-row text whose upper case ends in "ID", "NAME" or "DATE".
    bool HasHeaderGuess() const;
    const QString& FileName() const { return m_fileName; }
    // Counts the loads (and closes): texts taken from the view before are stale when it moved.
    quint64 Generation() const { return m_generation; }

    virtual void SetCurrentSheet(int index) { CurrentSheet = index; }
    virtual void AfterOpen() {}
    virtual void Close() {}
    virtual QVariant CellValue(int row, int column) = 0;
    virtual QString CellText(int row, int column) = 0;
    virtual QString CellDisplayText(int row, int column) = 0;
    // What the cell holds, beside its displayed text; a view that knows no values gives Text.
    virtual void CellTypedValue(int row, int column, TCellValue& out) { out.SetText(); }
    // The displayed text of a value CellTypedValue gave (any kind but Text), while the same
    // workbook is loaded.
    virtual QString ValueDisplayText(const TCellValue& value) { return QString(); }

    // A view may be loaded while its workbook is still being read (the last sheet's size and
    // header then being what the sheet declares): Unsettled is true until Settle, which waits
    // for the whole read and raises what a plain load raises for a workbook that cannot be
    // read (as ESourceUnreadable), or ESourceReadAgain when the sheet was not what it declared (the view then holds the
    // whole workbook, and a new load lists it as it is). Cells of rows not read yet are waited
    // for. DropUnsettled gives up such a read (the next load reads the file again).
    virtual bool Unsettled() const { return false; }
    // Around the looks at the cells of rows from one thread: a view whose workbook is still
    // being read waits for the row and holds the read back for all its cells, and for those of
    // some rows after it that are read already (EndRow may keep holding it). EndRows lets the
    // read go on: before the thread waits for anything else, and when it is done.
    virtual void BeginRow(int row) {}
    virtual void EndRow() {}
    virtual void EndRows() {}
    // While unsettled: the read has ended, and Settle will not find the rows shown final (the
    // read failed, or the last sheet is not what it declared). Cells never raise for that.
    virtual bool ClaimBroken() { return false; }
    virtual void Settle() {}
    virtual void DropUnsettled() {}
    // Only rows first .. end - 1 (1-based) of the current sheet are looked at from now on, until
    // the next load: the view may give back what it holds of the others (and a workbook read
    // while the rows are looked at holds a window of the sheet, not the sheet). Looking at a
    // row given back raises.
    virtual void KeepRows(int first, int end) {}

protected:
    // Opens the workbook named by FileName(); the sheets are then the workbook's own, indexed
    // from 0 in workbook order.
    virtual void Open() = 0;
    virtual int WorkbookSheetCount() = 0;
    virtual QString WorkbookSheetName(int sheet) = 0;
    virtual int WorkbookSheetRowCount(int sheet) = 0;
    virtual QStringList WorkbookSheetHeader(int sheet) = 0;
    virtual void AfterFillSheetNames() {}
    // The workbook position of a listed sheet.
    int WorkbookIndexOf(int listIndex) const { return listIndex >= 0 && listIndex < int(m_workbookIndex.size()) ? m_workbookIndex[size_t(listIndex)] : -1; }

    int CurrentSheet = 0;

private:
    QString m_fileName;
    QStringList m_sheetNames;
    QStringList m_emptySheetNames;
    std::vector<int> m_workbookIndex;  // per listed sheet
    std::vector<int> m_rowCounts;      // per listed sheet
    std::vector<QStringList> m_headers;
    int m_totalRows = 0;
    quint64 m_generation = 0;
};

#pragma once
// The workbook facade: the only way into the spreadsheet reader. The caller creates a
// TXLSDocument, sets Filename, calls Read, lists the sheets and reads their cells (0-based,
// column first). Everything is read into memory by Read; the getters only look at the model.
#include "foundation/UCellValue.h"
#include "spreadsheet/model/USmlManager.h"
#include "spreadsheet/model/UXLSCellMMU.h"
#include "spreadsheet/model/UXLSUtils.h"

#include <QIODevice>
#include <QString>
#include <QVariant>

#include <exception>
#include <memory>
#include <thread>
#include <vector>

class TXLSWorkbook;
class TXLSReadProgress;

class TXLSWorksheet : public TIndexObject {
    MORVANE_OBJECT(TXLSWorksheet)
public:
    TXLSWorksheet(TXLSWorkbook* workbook, TSmlManager* model, TSmlDataWorksheet* data);

    QString GetName() const { return m_data->Name; }
    // Last row / column of the used range (the extent of the stored cells); -1 when none.
    int GetLastRow() const { return m_data->UsedRange().Row2; }
    int GetLastCol() const { return m_data->UsedRange().Col2; }
    int GetFirstRow() const { return m_data->UsedRange().Row1; }
    int GetFirstCol() const { return m_data->UsedRange().Col1; }

    // The plain text: "" for a missing or blank cell, "TRUE"/"FALSE", the error text, the
    // string, the general number text, the cached formula result.
    QString GetAsString(int col, int row) const;
    // The displayed text ("" for a missing cell).
    QString GetAsFmtString(int col, int row) const;
    // What the cell holds, without rendering its text: Empty for a missing or blank cell,
    // Boolean, Error (Number: the error code), Text for a string, and for a number (a
    // formula's cached one too) DateTime or Number by the section of its number format that
    // applies to the value (TCellFmtText::NumberKind), with the workbook's 1904 flag. Format
    // receives the cell's XF, so that GetFmtStringOfValue can render the value later.
    void GetAsCellValue(int col, int row, TCellValue& out) const;
    // The displayed text of a value that GetAsCellValue gave (any kind but Text): what
    // GetAsFmtString shows for its cell.
    QString GetFmtStringOfValue(const TCellValue& value) const;
    // Boolean, error text, string or double; a missing or blank cell gives the integer 0.
    QVariant GetAsVariant(int col, int row) const;
    // The formula text of a formula cell (may be empty); other cells raise
    // "Cell is missing/is of wrong type".
    QString GetAsFormula(int col, int row) const;
    // The cell type; xctNone for a missing cell.
    TXLSCellType GetCellType(int col, int row) const;
    // Whether the sheet holds a cell whose value cannot be used (see GetCellFault); false for
    // nearly every sheet, so that readers ask per cell only when it is true.
    bool HasFaultyCells() const { return m_data->Cells().InvalidCount() > 0; }
    // Why the cell's value cannot be used, naming sheet and cell ("not a number: \"1,5\"
    // (sheet \"Data\", cell A2)", "cell too long (sheet \"Data\", cell B7)"); empty for every
    // other cell. Such a cell reads as a string cell showing the text its file wrote.
    QString GetCellFault(int col, int row) const;
    // The displayed text of a cell already located in this sheet's store.
    QString GetFmtStringOfCell(const TXLSCellHandle& cell, std::uint32_t* color = nullptr) const;

    TSmlDataWorksheet* DataSheet() const { return m_data; }
    TXLSCellMMU& Cells() const { return m_data->Cells(); }
    TXLSWorkbook* Workbook() const { return m_workbook; }

private:
    TXLSWorkbook* m_workbook;
    TSmlManager* m_model;
    TSmlDataWorksheet* m_data;
};

class TXLSWorkbook {
public:
    TXLSWorkbook();
    TXLSWorkbook(const TXLSWorkbook&) = delete;
    TXLSWorkbook& operator=(const TXLSWorkbook&) = delete;
    virtual ~TXLSWorkbook();

    int GetCount() const { return m_sheets.Count(); }
    // The sheet at a 0-based position; outside the list raises EListError.
    TXLSWorksheet* GetItems(int index) const { return m_sheets.Items(index); }
    TXLSWorksheet* operator[](int index) const { return GetItems(index); }
    // The first sheet whose name equals the given one ignoring ASCII letter case, or nullptr.
    TXLSWorksheet* FindSheet(const QString& name) const;
    // A new empty sheet with a unique name ("Sheet" + number).
    TXLSWorksheet* Add();

    bool ShowFormulas = false;
    QString NewSheetPrefix = QStringLiteral("Sheet");

    TSmlManager& Model() const { return *m_model; }

protected:
    void ClearSheets() { m_sheets.ClearItems(); }
    // One sheet object per data sheet of the model, in the model's order.
    void BuildSheets();

    std::unique_ptr<TXLSErrorManager> m_errors;
    std::unique_ptr<TSmlManager> m_model;
    TIndexObjectList<TXLSWorksheet> m_sheets;
};

class TXLSDocument : public TXLSWorkbook {
public:
    TXLSDocument();
    ~TXLSDocument() override;

    static QString ComponentVersion() { return QStringLiteral("1.0.0"); }
    TXLSErrorManager& Errors() const { return *m_errors; }

    QString Filename() const { return m_model->FileName; }
    void SetFilename(const QString& name) { m_model->FileName = name; }

    // 6 after an .xls read, else 7.
    TExcelVersion GetVersion() const { return m_model->Version(); }
    // Empties the model and the sheet list, then adds n empty sheets (n clamped to 0..255).
    void Clear(int sheetCount = 1);

    // Reads the workbook named by Filename.
    void Read() { LoadFromFile(Filename()); }
    // The file's first bytes pick the reader (WorkbookSignatureOf), whatever its name: a zip
    // package the .xlsx reader, a compound file the .xls reader, which reads it by its
    // sectors from the file, never whole; anything else is refused ("The file is not an
    // Excel workbook") after its first 8 bytes.
    void LoadFromFile(const QString& fileName);
    // A stream positioned at the workbook's start; zipTest picks the road by the signature.
    // The stream is read whole, unless its first bytes say it is no workbook.
    void LoadFromStream(QIODevice& stream, bool zipTest = true);
    void ReadBIFFStream(QIODevice& stream);

    // Run by the reading roads once the model is filled: builds the sheet list and ends the read.
    void AfterRead();
};

// A workbook read on a thread of its own, its sheets and rows looked at while the read goes on
// (TXLSReadProgress says what is settled). Until the read has ended, the document is looked at
// only under Progress().Lock(), and its sheets through SheetView (the document's own sheet list
// is made at the end). Roads that report no progress (a BIFF4 workbook) show the sheet list to
// a watcher only when the whole workbook is read.
class TXLSDocumentRead {
public:
    // Starts reading the file (as TXLSDocument::Read does).
    explicit TXLSDocumentRead(const QString& fileName);
    // Stops a read that is still going on and waits for its thread.
    ~TXLSDocumentRead();
    TXLSDocumentRead(const TXLSDocumentRead&) = delete;
    TXLSDocumentRead& operator=(const TXLSDocumentRead&) = delete;

    const QString& FileName() const { return m_fileName; }
    TXLSReadProgress& Progress() { return *m_progress; }
    TXLSDocument& Document() { return *m_document; }
    // Model sheet `index` (0-based) as a worksheet, usable under the lock once the sheet list is
    // known; null outside the list.
    TXLSWorksheet* SheetView(int index);
    // Waits until the read has ended; its failure (null when the whole workbook was read).
    std::exception_ptr Finish();
    // The document of a read that has ended, for the caller to keep (the sheet views go).
    std::unique_ptr<TXLSDocument> TakeDocument();
    // Whether the read has ended (well or not).
    bool Finished() const;

private:
    void run();

    QString m_fileName;
    std::unique_ptr<TXLSReadProgress> m_progress;
    std::unique_ptr<TXLSDocument> m_document;
    std::vector<std::unique_ptr<TXLSWorksheet>> m_views;
    std::thread m_thread;
};

// The reading roads: each reader fills the facade's model (already cleared, reading begun)
// and returns; the facade then runs AfterRead. Defined by the .xls and .xlsx readers.
void XLSReadBIFFFile(TXLSDocument& document, const QString& fileName);
void XLSReadBIFFStream(TXLSDocument& document, QIODevice& stream);
void XLSReadXLSXStream(TXLSDocument& document, QIODevice& stream);

#pragma once
// The workbook view over the workbook facade. A workbook that has not changed on disk since
// it was last read (same path, size, modification time and file identity) is not parsed
// again: sampling, preparing and converting an item read the file once.
//
// Rows before the end of the read (SetRowsBeforeEnd): a load then takes the workbook while it
// is still being read, once its last sheet has begun and has declared its range before its
// rows (as .xlsx writers do, and .xls writers in DIMENSIONS). The sheets before it are whole;
// the last one is listed with the rows and columns it declares, and a cell of it is looked at
// once its row is read. Settle
// waits for the end of the read and checks the claim: the sheet's used range is the one it
// declared and no cell came back to a row already read. Otherwise (no declared range, a read
// that ended first) the load waits for the whole read as a plain load does.
#include "engine/excelsource/UExcelObject.h"
#include "spreadsheet/model/UXLSCellRef.h"

#include <memory>
#include <mutex>
#include <optional>

class TXLSDocument;
class TXLSDocumentRead;
class TXLSWorksheet;

class TNativeExcelObject : public TExcelObject {
    MORVANE_OBJECT(TNativeExcelObject)
public:
    TNativeExcelObject();
    ~TNativeExcelObject() override;

    QVariant CellValue(int row, int column) override;
    QString CellText(int row, int column) override;
    QString CellDisplayText(int row, int column) override;
    void CellTypedValue(int row, int column, TCellValue& out) override;
    QString ValueDisplayText(const TCellValue& value) override;
    void SetCurrentSheet(int index) override;
    bool Unsettled() const override { return m_stream != nullptr; }
    bool ClaimBroken() override;
    void BeginRow(int row) override;
    void EndRow() override;
    void EndRows() override;
    void Settle() override;
    void DropUnsettled() override;
    void KeepRows(int first, int end) override;

    // How many times a workbook was actually parsed (the cache's hits do not count).
    int ParseCount() const { return m_parseCount; }
    // Whether the last parse was the one started by Prefetch.
    bool LastParsePrefetched() const { return m_lastPrefetched; }
    // Forgets the parsed workbook, so that the next load reads the file again.
    void Invalidate() { m_stamp = {}; }
    // The most rows of the current sheet held at once so far (in whole blocks of 256 rows).
    int PeakRowsHeld();

    // Starts reading the named local workbook on a thread of its own, so that it is parsed
    // while the program does other work (logging on). The next load of that very file (same
    // path, size, modification time and identity) takes the result; a read that failed is
    // dropped and the load reads the file itself, so its errors are those of a plain load.
    static void Prefetch(const QString& fileName);
    // Lets loads take a workbook whose reading goes on (see above); off by default. Set by the
    // command line for runs whose rows go to tables, before the first load.
    static void SetRowsBeforeEnd(bool on);
    static bool RowsBeforeEnd();

protected:
    void Open() override;
    int WorkbookSheetCount() override;
    QString WorkbookSheetName(int sheet) override;
    int WorkbookSheetRowCount(int sheet) override;
    QStringList WorkbookSheetHeader(int sheet) override;

private:
    struct FileStamp {
        QString path;
        qint64 size = -1;
        qint64 mtimeNs = 0;
        quint64 inode = 0;
        quint64 device = 0;
        bool operator==(const FileStamp&) const = default;
    };
    static bool stampOf(const QString& path, FileStamp& out);
    struct PrefetchSlot;
    static PrefetchSlot& prefetchSlot();
    // The prefetched workbook of that stamp; null when there is none (waits for the reading).
    static std::unique_ptr<TXLSDocumentRead> takePrefetched(const FileStamp& stamp);
    // Reads the file here; raises the plain load's error.
    void readPlain();
    // Takes the read as it goes on when its last sheet declares its range; false: it does not
    // (the read is left as it was).
    bool takeStream(std::unique_ptr<TXLSDocumentRead>& read);
    // While streaming: waits until row `row` (1-based) of the current sheet is read (or the
    // read has ended) and holds the read's lock. Nothing held otherwise.
    std::unique_lock<std::mutex> lockRow(int row);
    std::unique_lock<std::mutex> lockModel();
    TXLSWorksheet* sheetAt(int sheet);
    // Whether the sheet, read whole, is the size it declared and no cell came after its row.
    bool fitsClaim(const TXLSWorksheet& ws, const TXLSDocument& document, int sheet) const;
    // Raises for a row of the current sheet that was given back (KeepRows).
    void checkKept(int row) const
    {
        if (m_kept.sheet >= 0 && m_kept.sheet == WorkbookIndexOf(CurrentSheet) && (row < m_kept.first || row >= m_kept.end))
            [[unlikely]] rowGivenBack(row);
    }
    [[noreturn]] void rowGivenBack(int row) const;

    std::unique_ptr<TXLSDocument> m_document;
    std::unique_ptr<TXLSDocumentRead> m_stream;  // the read going on; null: m_document is whole
    FileStamp m_streamStamp;
    int m_streamSheet = -1;      // the workbook sheet still being read (the last one)
    TXLSCellArea m_claimed;      // its declared range
    std::optional<bool> m_claimBroken;  // ClaimBroken, once the read has ended
    std::unique_lock<std::mutex> m_rowLock;  // BeginRow .. EndRows
    int m_rowsLocked = 0;                    // rows looked at under it
    TXLSWorksheet* m_sheet = nullptr;  // the current sheet
    FileStamp m_stamp;                 // of the workbook in m_document; empty path: none
    FileStamp m_readWhole;             // a workbook whose sheet was not what it declared: read whole
    struct {
        int sheet = -1;  // workbook sheet; -1: every row is kept
        int first = 1, end = 0;
    } m_kept;
    int m_parseCount = 0;
    bool m_lastPrefetched = false;
};

#pragma once
// The workbook view over the workbook facade. A workbook that has not changed on disk since
// it was last read (same path, size, modification time and file identity) is not parsed
// again: sampling, preparing and converting an item read the file once.
#include "engine/excelsource/UExcelObject.h"

#include <memory>

class TXLSDocument;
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

    // How many times a workbook was actually parsed (the cache's hits do not count).
    int ParseCount() const { return m_parseCount; }
    // Whether the last parse was the one started by Prefetch.
    bool LastParsePrefetched() const { return m_lastPrefetched; }
    // Forgets the parsed workbook, so that the next load reads the file again.
    void Invalidate() { m_stamp = {}; }

    // Starts reading the named local workbook on a thread of its own, so that it is parsed
    // while the program does other work (logging on). The next load of that very file (same
    // path, size, modification time and identity) takes the result; a read that failed is
    // dropped and the load reads the file itself, so its errors are those of a plain load.
    static void Prefetch(const QString& fileName);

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
    static std::unique_ptr<TXLSDocument> takePrefetched(const FileStamp& stamp);

    std::unique_ptr<TXLSDocument> m_document;
    TXLSWorksheet* m_sheet = nullptr;  // the current sheet
    FileStamp m_stamp;                 // of the workbook in m_document; empty path: none
    int m_parseCount = 0;
    bool m_lastPrefetched = false;
};

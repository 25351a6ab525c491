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
    void SetCurrentSheet(int index) override;

    // How many times a workbook was actually parsed (the cache's hits do not count).
    int ParseCount() const { return m_parseCount; }
    // Forgets the parsed workbook, so that the next load reads the file again.
    void Invalidate() { m_stamp = {}; }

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

    std::unique_ptr<TXLSDocument> m_document;
    TXLSWorksheet* m_sheet = nullptr;  // the current sheet
    FileStamp m_stamp;                 // of the workbook in m_document; empty path: none
    int m_parseCount = 0;
};

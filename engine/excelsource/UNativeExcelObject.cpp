#include "engine/excelsource/UNativeExcelObject.h"

#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "spreadsheet/model/UXLSDocument.h"

#include <QFile>
#include <QFileInfo>

#include <mutex>
#include <thread>

#include <sys/stat.h>

TNativeExcelObject::TNativeExcelObject() : m_document(std::make_unique<TXLSDocument>()) {}

TNativeExcelObject::~TNativeExcelObject() = default;

bool TNativeExcelObject::stampOf(const QString& path, FileStamp& out)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    out.path = path;
    out.size = qint64(st.st_size);
    out.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + qint64(st.st_mtim.tv_nsec);
    out.inode = quint64(st.st_ino);
    out.device = quint64(st.st_dev);
    return true;
}

struct TNativeExcelObject::PrefetchSlot {
    std::mutex mutex;
    std::thread thread;
    FileStamp stamp;  // of the file when its reading began; empty path: no prefetch
    std::unique_ptr<TXLSDocument> document;  // null when the reading failed
    ~PrefetchSlot()
    {
        if (thread.joinable())
            thread.join();
    }
};

TNativeExcelObject::PrefetchSlot& TNativeExcelObject::prefetchSlot()
{
    static PrefetchSlot slot;
    return slot;
}

void TNativeExcelObject::Prefetch(const QString& fileName)
{
    FileStamp stamp;
    if (fileName.isEmpty() || !stampOf(QFileInfo(fileName).absoluteFilePath(), stamp) || !QFileInfo(fileName).isFile())
        return;
    PrefetchSlot& slot = prefetchSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.thread.joinable())
        return;  // one workbook at a time
    slot.stamp = stamp;
    slot.document.reset();
    slot.thread = std::thread([&slot, path = stamp.path] {
        auto document = std::make_unique<TXLSDocument>();
        try {
            document->SetFilename(path);
            document->Read();
        } catch (...) {
            document.reset();  // the load meets the failure itself
        }
        slot.document = std::move(document);  // read by the taker after join
    });
}

std::unique_ptr<TXLSDocument> TNativeExcelObject::takePrefetched(const FileStamp& stamp)
{
    PrefetchSlot& slot = prefetchSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.stamp.path.isEmpty())
        return nullptr;
    FileStamp wanted = stamp;
    wanted.path = QFileInfo(stamp.path).absoluteFilePath();
    if (wanted.path != slot.stamp.path)
        return nullptr;  // another workbook: it may still be asked for
    if (slot.thread.joinable())
        slot.thread.join();
    std::unique_ptr<TXLSDocument> document = std::move(slot.document);
    const bool same = wanted == slot.stamp;  // else the file changed since its reading began
    slot.stamp = {};
    return same ? std::move(document) : nullptr;
}

void TNativeExcelObject::Open()
{
    m_sheet = nullptr;
    FileStamp stamp;
    const bool stamped = stampOf(FileName(), stamp);
    if (stamped && !m_stamp.path.isEmpty() && stamp == m_stamp)
        return;  // the workbook in memory is this file as it is now
    m_stamp = {};
    if (stamped) {
        if (std::unique_ptr<TXLSDocument> document = takePrefetched(stamp)) {
            // Read while the program logged on; the file has not changed since.
            document->SetFilename(FileName());
            m_document = std::move(document);
            ++m_parseCount;
            m_lastPrefetched = true;
            m_stamp = stamp;
            return;
        }
    }
    try {
        m_document->SetFilename(FileName());
        m_lastPrefetched = false;
        m_document->Read();
        ++m_parseCount;
    } catch (const std::exception& e) {
        // Keep the reader's own reason: it tells an encrypted workbook from a broken one.
        const QString reason = dynamic_cast<const Exception*>(&e) ? static_cast<const Exception&>(e).message()
                                                                  : QString::fromUtf8(e.what());
        const QString text = QStringLiteral("Can not read file \"") + FileName() + QStringLiteral("\" as Excel file.");
        TLog::Global()->Error(text + QStringLiteral(" ") + reason);
        m_document->Clear();
        throw Exception(reason.isEmpty() ? text : text + QStringLiteral("\r\n") + reason);
    }
    if (stamped)
        m_stamp = stamp;
}

int TNativeExcelObject::WorkbookSheetCount()
{
    return m_document->GetCount();
}

QString TNativeExcelObject::WorkbookSheetName(int sheet)
{
    return m_document->GetItems(sheet)->GetName();
}

int TNativeExcelObject::WorkbookSheetRowCount(int sheet)
{
    return m_document->GetItems(sheet)->GetLastRow() + 1;
}

QStringList TNativeExcelObject::WorkbookSheetHeader(int sheet)
{
    QStringList texts;
    const TXLSWorksheet* ws = m_document->GetItems(sheet);
    const int lastCol = ws->GetLastCol();
    texts.reserve(lastCol + 1);
    for (int c = 0; c <= lastCol; ++c)
        texts.append(ws->GetAsString(c, 0));
    return texts;
}

void TNativeExcelObject::SetCurrentSheet(int index)
{
    TExcelObject::SetCurrentSheet(index);
    const int wb = WorkbookIndexOf(index);
    m_sheet = wb >= 0 && wb < m_document->GetCount() ? m_document->GetItems(wb) : nullptr;
}

QVariant TNativeExcelObject::CellValue(int row, int column)
{
    return m_sheet ? m_sheet->GetAsVariant(column - 1, row - 1) : QVariant(0);
}

QString TNativeExcelObject::CellText(int row, int column)
{
    return m_sheet ? m_sheet->GetAsString(column - 1, row - 1) : QString();
}

QString TNativeExcelObject::CellDisplayText(int row, int column)
{
    return m_sheet ? m_sheet->GetAsFmtString(column - 1, row - 1) : QString();
}

void TNativeExcelObject::CellTypedValue(int row, int column, TCellValue& out)
{
    if (!m_sheet) {
        out.SetEmpty();
        return;
    }
    // A cell whose value cannot be taken (a number cell whose text is no number, a text past
    // the cell limit) fails the read of its row, naming sheet, cell and text; its displayed
    // text stays what the file wrote, for the bad-row file.
    if (m_sheet->HasFaultyCells()) [[unlikely]] {
        const QString fault = m_sheet->GetCellFault(column - 1, row - 1);
        if (!fault.isEmpty())
            throw Exception(fault);
    }
    m_sheet->GetAsCellValue(column - 1, row - 1, out);
}

QString TNativeExcelObject::ValueDisplayText(const TCellValue& value)
{
    return m_sheet ? m_sheet->GetFmtStringOfValue(value) : QString();
}

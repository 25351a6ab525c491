#include "engine/excelsource/UNativeExcelObject.h"

#include "dataaccess/io/UDataReader.h"
#include "platform/Exceptions.h"
#include "spreadsheet/model/UXLSDocument.h"
#include "spreadsheet/model/UXLSReadProgress.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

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

namespace {

bool s_rowsBeforeEnd = false;

}  // namespace

void TNativeExcelObject::SetRowsBeforeEnd(bool on)
{
    s_rowsBeforeEnd = on;
}

bool TNativeExcelObject::RowsBeforeEnd()
{
    return s_rowsBeforeEnd;
}

struct TNativeExcelObject::PrefetchSlot {
    std::mutex mutex;
    FileStamp stamp;  // of the file when its reading began; empty path: no prefetch
    std::unique_ptr<TXLSDocumentRead> read;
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
    if (slot.read)
        return;  // one workbook at a time
    slot.stamp = stamp;
    slot.read = std::make_unique<TXLSDocumentRead>(stamp.path);
}

std::unique_ptr<TXLSDocumentRead> TNativeExcelObject::takePrefetched(const FileStamp& stamp)
{
    PrefetchSlot& slot = prefetchSlot();
    std::unique_ptr<TXLSDocumentRead> read;
    {
        std::lock_guard<std::mutex> lock(slot.mutex);
        if (slot.stamp.path.isEmpty())
            return nullptr;
        FileStamp wanted = stamp;
        wanted.path = QFileInfo(stamp.path).absoluteFilePath();
        if (wanted.path != slot.stamp.path)
            return nullptr;  // another workbook: it may still be asked for
        read = std::move(slot.read);
        const bool same = wanted == slot.stamp;  // else the file changed since its reading began
        slot.stamp = {};
        if (same)
            return read;
    }
    return nullptr;  // the stale read is stopped here, outside the slot's lock
}

void TNativeExcelObject::Open()
{
    m_sheet = nullptr;
    FileStamp stamp;
    const bool stamped = stampOf(FileName(), stamp);
    // Rows given back are gone: such a workbook in memory is read anew.
    const bool partial = m_kept.sheet >= 0;
    m_kept = {};
    if (m_stream) {
        if (!partial && stamped && stamp == m_streamStamp)
            return;  // still being read, as the last load took it
        m_stream.reset();  // another file, or this one changed: that read is given up
    }
    if (!partial && stamped && !m_stamp.path.isEmpty() && stamp == m_stamp)
        return;  // the workbook in memory is this file as it is now
    m_stamp = {};
    // A workbook whose sheet was not what it declared is read whole before its rows are looked at.
    if (stamped && stamp == m_readWhole) {
        m_lastPrefetched = false;
        readPlain();
        ++m_parseCount;
        m_stamp = stamp;
        return;
    }
    if (stamped) {
        std::unique_ptr<TXLSDocumentRead> read = takePrefetched(stamp);
        m_lastPrefetched = read != nullptr;
        if (!read && s_rowsBeforeEnd)
            read = std::make_unique<TXLSDocumentRead>(FileName());
        if (read) {
            ++m_parseCount;
            if (s_rowsBeforeEnd && takeStream(read)) {
                m_streamStamp = stamp;
                return;
            }
            if (!read->Finish()) {
                // Read (while the program logged on); the file has not changed since.
                m_document = read->TakeDocument();
                m_document->SetFilename(FileName());
                m_stamp = stamp;
                return;
            }
            // A read that failed: the load reads the file itself, so its errors are a plain
            // load's.
            --m_parseCount;
            m_lastPrefetched = false;
        }
    }
    m_lastPrefetched = false;
    readPlain();
    ++m_parseCount;
    if (stamped)
        m_stamp = stamp;
}

void TNativeExcelObject::readPlain()
{
    try {
        m_document->SetFilename(FileName());
        m_document->Read();
    } catch (const std::exception& e) {
        // Keep the reader's own reason, below the file's line: it tells an encrypted workbook
        // from a broken one.
        QStringList lines{QStringLiteral("Can not read file \"") + FileName() + QStringLiteral("\" as Excel file.")};
        if (!MessageOf(e).isEmpty())
            lines << MessageLinesOf(e);
        // Not logged here: whoever takes the error says it (the window's box, the run's log),
        // once.
        m_document->Clear();
        throw Exception(lines);
    }
}

bool TNativeExcelObject::takeStream(std::unique_ptr<TXLSDocumentRead>& read)
{
    TXLSReadProgress& progress = read->Progress();
    const int count = progress.WaitSheetsListed();
    if (count <= 0)
        return false;
    const int last = count - 1;
    TXLSCellArea claimed;
    if (!progress.WaitSheetBegun(last) || progress.Ended() || !progress.DeclaredRange(last, claimed) || claimed.Row2 < 0 ||
        claimed.Col2 < 0)
        return false;
    // The header row is read before anything is listed.
    progress.WaitRow(last, 0);
    if (progress.Ended())
        return false;  // the whole read is there already
    m_stream = std::move(read);
    m_claimBroken.reset();
    m_streamSheet = last;
    m_claimed = claimed;
    return true;
}

TXLSWorksheet* TNativeExcelObject::sheetAt(int sheet)
{
    return m_stream ? m_stream->SheetView(sheet) : m_document->GetItems(sheet);
}

void TNativeExcelObject::BeginRow(int row)
{
    if (!m_stream)
        return;
    // The read is held back for a few rows at a time, as long as they are read already: a
    // hand-over of the lock for every row costs the two threads more than the row.
    constexpr int kRowsPerLock = 32;
    if (m_rowLock.owns_lock()) {
        if (m_rowsLocked < kRowsPerLock && m_stream->Progress().RowSettled(WorkbookIndexOf(CurrentSheet), row - 1))
            return;
        m_rowLock = {};
    }
    m_rowLock = lockRow(row);
    m_rowsLocked = 0;
}

void TNativeExcelObject::EndRow()
{
    ++m_rowsLocked;
}

void TNativeExcelObject::EndRows()
{
    if (m_rowLock.owns_lock())
        m_rowLock = {};
}

std::unique_lock<std::mutex> TNativeExcelObject::lockModel()
{
    if (!m_stream || m_rowLock.owns_lock())
        return {};
    return std::unique_lock<std::mutex>(m_stream->Progress().Lock());
}

void TNativeExcelObject::KeepRows(int first, int end)
{
    const int sheet = WorkbookIndexOf(CurrentSheet);
    if (sheet < 0)
        return;
    // The first call starts the keeping (strings then go into their rows); later ones only
    // narrow the window.
    const bool starts = m_kept.sheet != sheet;
    if (starts)
        m_kept = {sheet, 1, XLS_MAXROW + 2};
    first = std::max(first, m_kept.first);
    end = std::max(first, std::min(end, m_kept.end));
    if (!starts && first == m_kept.first && end == m_kept.end)
        return;
    auto lock = lockModel();
    TXLSDocument& document = m_stream ? m_stream->Document() : *m_document;
    TSmlDataWorksheets& sheets = document.Model().Worksheets();
    if (sheet >= sheets.Count())
        return;
    sheets.Items(sheet)->Cells().KeepRows(first - 1, end - 1);
    m_kept.first = first;
    m_kept.end = end;
    if (m_stream)
        m_stream->Progress().RowsGivenBack(sheet, first - 1);
}

int TNativeExcelObject::PeakRowsHeld()
{
    const int sheet = WorkbookIndexOf(CurrentSheet);
    auto lock = lockModel();
    TSmlDataWorksheets& sheets = (m_stream ? m_stream->Document() : *m_document).Model().Worksheets();
    return sheet >= 0 && sheet < sheets.Count() ? sheets.Items(sheet)->Cells().PeakBlocksHeld() * 256 : 0;
}

void TNativeExcelObject::rowGivenBack(int row) const
{
    throw Exception(QStringLiteral("Row %1 of sheet \"%2\" was looked at after it was given back (rows %3 to %4 are kept)")
                        .arg(row)
                        .arg(CurrentSheetName())
                        .arg(m_kept.first)
                        .arg(m_kept.end - 1));
}

std::unique_lock<std::mutex> TNativeExcelObject::lockRow(int row)
{
    checkKept(row);
    if (!m_stream || m_rowLock.owns_lock())
        return {};
    TXLSReadProgress& progress = m_stream->Progress();
    progress.WaitRow(WorkbookIndexOf(CurrentSheet), row - 1);
    return std::unique_lock<std::mutex>(progress.Lock());
}

bool TNativeExcelObject::ClaimBroken()
{
    if (!m_stream || !m_stream->Progress().Ended())
        return false;
    // Asked before every row: the read that ended changes no more, so it is looked at once.
    if (!m_claimBroken) {
        std::lock_guard<std::mutex> lock(m_stream->Progress().Lock());
        const TXLSWorksheet* ws = m_stream->Progress().FailedHeld() ? nullptr : m_stream->SheetView(m_streamSheet);
        m_claimBroken = !ws || !fitsClaim(*ws, m_stream->Document(), m_streamSheet);
    }
    return *m_claimBroken;
}

bool TNativeExcelObject::fitsClaim(const TXLSWorksheet& ws, const TXLSDocument& document, int sheet) const
{
    return ws.GetLastRow() == m_claimed.Row2 && ws.GetLastCol() == m_claimed.Col2 &&
           document.Model().Worksheets().Items(sheet)->Cells().LateStores() == 0;
}

void TNativeExcelObject::Settle()
{
    if (!m_stream)
        return;
    std::unique_ptr<TXLSDocumentRead> read = std::move(m_stream);
    m_sheet = nullptr;
    const int sheet = m_streamSheet;
    m_streamSheet = -1;
    std::exception_ptr failure = read->Finish();
    if (failure) {
        read.reset();
        // The load reads the file itself: a plain load's error, or a file that changed.
        try {
            readPlain();
        } catch (const Exception& e) {
            throw ESourceUnreadable(e.lines());
        }
    } else {
        m_document = read->TakeDocument();
        read.reset();
        m_document->SetFilename(FileName());
    }
    // A workbook whose rows were given back is not whole: the next load reads it again.
    m_stamp = m_kept.sheet >= 0 ? FileStamp{} : m_streamStamp;
    bool same = !failure && sheet < m_document->GetCount();
    if (same)
        same = fitsClaim(*m_document->GetItems(sheet), *m_document, sheet);
    SetCurrentSheet(CurrentSheet);
    if (!same) {
        m_readWhole = m_streamStamp;
        throw ESourceReadAgain(QStringLiteral("The sheet of \"") + FileName() + QStringLiteral("\" is not the size it declared"));
    }
}

void TNativeExcelObject::DropUnsettled()
{
    if (!m_stream)
        return;
    m_stream.reset();  // stops the read at its next row
    m_sheet = nullptr;
    m_streamSheet = -1;
    m_stamp = {};
}

int TNativeExcelObject::WorkbookSheetCount()
{
    if (m_stream) {
        std::lock_guard<std::mutex> lock(m_stream->Progress().Lock());
        return m_stream->Document().Model().Worksheets().Count();
    }
    return m_document->GetCount();
}

QString TNativeExcelObject::WorkbookSheetName(int sheet)
{
    auto lock = lockModel();
    return sheetAt(sheet)->GetName();
}

int TNativeExcelObject::WorkbookSheetRowCount(int sheet)
{
    if (m_stream && sheet == m_streamSheet)
        return m_claimed.Row2 + 1;
    auto lock = lockModel();
    return sheetAt(sheet)->GetLastRow() + 1;
}

QStringList TNativeExcelObject::WorkbookSheetHeader(int sheet)
{
    QStringList texts;
    if (m_stream)
        m_stream->Progress().WaitRow(sheet, 0);
    auto lock = lockModel();
    const TXLSWorksheet* ws = sheetAt(sheet);
    const int lastCol = m_stream && sheet == m_streamSheet ? m_claimed.Col2 : ws->GetLastCol();
    texts.reserve(lastCol + 1);
    for (int c = 0; c <= lastCol; ++c)
        texts.append(ws->GetAsString(c, 0));
    return texts;
}

void TNativeExcelObject::SetCurrentSheet(int index)
{
    TExcelObject::SetCurrentSheet(index);
    const int wb = WorkbookIndexOf(index);
    auto lock = lockModel();
    if (m_stream)
        m_sheet = sheetAt(wb);
    else
        m_sheet = wb >= 0 && wb < m_document->GetCount() ? m_document->GetItems(wb) : nullptr;
}

QVariant TNativeExcelObject::CellValue(int row, int column)
{
    auto lock = lockRow(row);
    return m_sheet ? m_sheet->GetAsVariant(column - 1, row - 1) : QVariant(0);
}

QString TNativeExcelObject::CellText(int row, int column)
{
    auto lock = lockRow(row);
    return m_sheet ? m_sheet->GetAsString(column - 1, row - 1) : QString();
}

QString TNativeExcelObject::CellDisplayText(int row, int column)
{
    auto lock = lockRow(row);
    return m_sheet ? m_sheet->GetAsFmtString(column - 1, row - 1) : QString();
}

void TNativeExcelObject::CellTypedValue(int row, int column, TCellValue& out)
{
    auto lock = lockRow(row);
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
    auto lock = lockModel();
    return m_sheet ? m_sheet->GetFmtStringOfValue(value) : QString();
}

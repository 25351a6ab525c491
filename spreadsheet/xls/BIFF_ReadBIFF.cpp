#include "spreadsheet/xls/BIFF_ReadBIFF.h"

#include "spreadsheet/model/UXLSReadProgress.h"
#include "spreadsheet/xls/BIFFBook.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Record ids.
enum : uint16_t {
    rDIMENSIONS2 = 0x0000, rINTEGER2 = 0x0002, rNUMBER2 = 0x0003, rLABEL2 = 0x0004, rFORMULA = 0x0006,
    rSTRING2 = 0x0007, rEOF = 0x000A, rDATEMODE = 0x0022, rFILEPASS = 0x002F, rFONT = 0x0031, rCONTINUE = 0x003C,
    rCODEPAGE = 0x0042, rCOLINFO = 0x007D, rRK2 = 0x007E, rBOUNDSHEET = 0x0085, rPALETTE = 0x0092, rSHRFMLA = 0x00BC,
    rMULRK = 0x00BD, rMULBLANK = 0x00BE, rXF = 0x00E0, rSST = 0x00FC, rLABELSST = 0x00FD, rUSERSVIEWBEGIN = 0x01AA,
    rUSERSVIEWEND = 0x01AB, rDIMENSIONS = 0x0200, rBLANK = 0x0201, rNUMBER = 0x0203, rLABEL = 0x0204,
    rBOOLERR = 0x0205, rSTRING = 0x0207, rROW = 0x0208, rARRAY = 0x0221, rFONT34 = 0x0231, rXF3 = 0x0243,
    rRK = 0x027E, rBOF4 = 0x0409, rFORMULA4 = 0x0406, rRSTRING = 0x00D6, rFORMAT = 0x041E, rXF4 = 0x0443, rSHRFMLA2 = 0x04BC,
};

constexpr int kBufferSize = 65536 + 16;  // every 16-bit body length fits

// The BOF records of BIFF3 to BIFF8. Other records whose low byte is 0x09 (charts have
// several) begin no substream.
inline bool isBOF(uint16_t id)
{
    return id == 0x0809 || id == 0x0409 || id == 0x0209;
}

inline int16_t s16(const uint8_t* p)
{
    return int16_t(GetWord(p));
}

// "A1"-style text of a cell.
QString cellText(int col, int row)
{
    QString letters;
    int c = col + 1;
    while (c > 0) {
        const int m = (c - 1) % 26;
        letters.prepend(QChar(u'A' + m));
        c = (c - 1) / 26;
    }
    return letters + QString::number(row + 1);
}

// Raised inside the string readers when the bytes of the record and its CONTINUE records end.
struct DataEnds {};

// A record's body and the bodies of the CONTINUE records that follow it, as one run of bytes
// with the record boundaries.
class ContinuedRecord {
public:
    ContinuedRecord(const std::vector<uint8_t>& data, const std::vector<size_t>& ends) : m_data(data), m_ends(ends) {}

    // Bytes left in the current record.
    size_t Left() const { return m_ends[m_piece] - m_pos; }
    // No bytes left here nor in the records after.
    bool AtEnd() const { return m_pos >= m_data.size(); }
    // Moves to the next record (the current one is used up).
    void NextPiece()
    {
        if (m_piece + 1 >= m_ends.size())
            throw DataEnds{};
        ++m_piece;
    }
    // n bytes that may continue in the next records (no flag byte at a boundary).
    void Take(uint8_t* out, size_t n)
    {
        while (n > 0) {
            if (Left() == 0) {
                NextPiece();
                continue;
            }
            const size_t k = std::min(n, Left());
            if (out) {
                std::memcpy(out, m_data.data() + m_pos, k);
                out += k;
            }
            m_pos += k;
            n -= k;
        }
    }
    uint8_t Byte()
    {
        uint8_t b;
        Take(&b, 1);
        return b;
    }
    uint16_t Word()
    {
        uint8_t b[2];
        Take(b, 2);
        return GetWord(b);
    }
    uint32_t DWord()
    {
        uint8_t b[4];
        Take(b, 4);
        return GetDWord(b);
    }
    const uint8_t* Here() const { return m_data.data() + m_pos; }
    void Skip(size_t n) { Take(nullptr, n); }

private:
    const std::vector<uint8_t>& m_data;
    const std::vector<size_t>& m_ends;
    size_t m_piece = 0;
    size_t m_pos = 0;
};

// Reads cch characters that begin in the current record in the given width and go on in the
// next records, each of which begins with the width of its own piece (1 = UTF-16, else 8-bit).
// With flaglessAfterEmpty, a record that holds no characters (one that is empty or holds only
// its width byte) hands the characters on to the next record without a width byte of its own,
// as some writers have it. With dropPartialChar, a byte of a UTF-16 character left at the end
// of a record is passed over and the characters go on in the next record, with their width,
// as another writer has it. Appends the characters to out; true when a piece was UTF-16.
bool ReadCharPieces(ContinuedRecord& in, int cch, bool wide, std::vector<char16_t>& out, bool flaglessAfterEmpty,
                    bool dropPartialChar = false)
{
    bool anyWide = false;
    bool pieceWide = wide;
    bool noFlag = false;  // the next record goes on without a width byte
    int done = 0;
    while (done < cch) {
        if (in.Left() == 0) {
            in.NextPiece();
            if (noFlag) {
                noFlag = false;
            } else if (flaglessAfterEmpty && in.Left() == 0) {
                noFlag = true;
                continue;
            } else {
                const uint8_t pf = in.Byte();
                if ((pf & 1) && pf != 1 && !anyWide)
                    throw EXLSError(QStringLiteral("SST split error: unicode part in compressed string."));
                pieceWide = pf == 1;
                noFlag = flaglessAfterEmpty && in.Left() == 0;
            }
        }
        const size_t width = pieceWide ? 2 : 1;
        const size_t take = std::min<size_t>(size_t(cch - done), in.Left() / width);
        if (take == 0 && in.Left() > 0) {
            if (!dropPartialChar)
                throw EXLSError(QStringLiteral("SST string of %1 characters is split inside a character").arg(cch));
            in.Skip(in.Left());
            continue;
        }
        const uint8_t* p = in.Here();
        if (pieceWide) {
            anyWide = true;
            for (size_t k = 0; k < take; ++k)
                out.push_back(char16_t(GetWord(p + 2 * k)));
        } else {
            for (size_t k = 0; k < take; ++k)
                out.push_back(char16_t(p[k]));
        }
        in.Skip(take * width);
        done += int(take);
    }
    return anyWide;
}

}  // namespace

TXLSReadBIFF::TXLSReadBIFF(TSmlManager* model, TBIFFBook* book)
    : m_model(model), m_book(book), m_styles(model->StyleSheet())
{
    m_latin1.SetCodePage(1200);
}

TXLSReadBIFF::~TXLSReadBIFF() = default;

// v in upper-case hexadecimal, zero-padded to the given digits.
static QString hexText(unsigned v, int digits)
{
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
}

[[noreturn]] void TXLSReadBIFF::Short(int needed) const
{
    throw EXLSError(QStringLiteral("Record %1 of %2 bytes is too short (%3 bytes needed)").arg(hexText(m_id, 4)).arg(m_len).arg(needed));
}

QString TXLSReadBIFF::Text8(const uint8_t* p, qsizetype n, qsizetype* undefined) const
{
    return m_codePage.Decode(p, n, undefined);
}

QString TXLSReadBIFF::UndefinedByte(uint8_t byte) const
{
    return QStringLiteral("byte 0x%1 of the text is no character in code page %2")
        .arg(hexText(byte, 2))
        .arg(m_codePage.CodePage());
}

void TXLSReadBIFF::StoreText8(int col, int row, const QString& text, const uint8_t* bytes, qsizetype undefined, int xf)
{
    if (undefined >= 0) [[unlikely]] {
        m_cells->StoreInvalid(col, row, text, UndefinedByte(bytes[undefined]), xf);
        return;
    }
    m_cells->StoreString(col, row, text, xf);
}

// ---------------------------------------------------------------------------------------------
// The loop

void TXLSReadBIFF::Read(const QByteArray* data, const TCompoundFile* file)
{
    m_sheetIndex = -1;
    m_substream = -1;
    m_sheetNames.clear();
    m_byOffset = false;
    m_sheetOffsets.clear();
    m_sstStrings = 0;
    m_codePage.SetCodePage(1252);
    m_codePageRecord = false;
    m_fontsCodePage = 0;
    if (data)
        m_stream.SetSourceData(*data);
    m_stream.SetSourceFile(file);
    const int version = m_stream.OpenRead(m_book->FileName);
    m_version = version;
    m_book->SetVersion(TExcelVersion(version));
    m_buffer.assign(kBufferSize, 0);

    switch (version) {
    case xlsversion::Excel21:
        throw EXLSError(QStringLiteral("The file is an Excel 2.1 (BIFF2) worksheet, which cannot be read"));
    case xlsversion::Excel30:
        throw EXLSError(QStringLiteral("The file is an Excel 3.0 (BIFF3) worksheet, which cannot be read"));
    case xlsversion::Excel40:
        ReadBIFF4Workbook();
        m_stream.Close();
        return;
    case xlsversion::Excel50:
    case xlsversion::Excel97:
        break;
    default:
        throw EXLSError(QStringLiteral("The file is not an Excel workbook"));
    }

    try {
        ReadRecords();
    } catch (const Exception& e) {
        const QString text = QStringLiteral("Error on reading record # %1, %2 Offs: %3")
                                 .arg(m_recordCount)
                                 .arg(hexText(m_id, 4))
                                 .arg(hexText(quint32(m_stream.Position()), 8));
        m_stream.Close();
        // The cause on a line of its own.
        throw EXLSError(QStringList{text} + e.lines());
    }
    if (m_cells) {
        const auto lock = TXLSReadProgress::LockOf(m_model->ReadProgress);
        m_cells->Compact();
    }
    m_stream.Close();
}

void TXLSReadBIFF::ReadBody(uint16_t id, int length)
{
    m_id = id;
    m_len = length;
    m_rec = m_buffer.data();
    if (length == 0)
        return;
    if (!m_stream.Encrypted()) {
        // Clear bodies are used where the stream holds them.
        const qint64 left = m_stream.Size() - m_stream.Position();
        if (left < length) {
            m_stream.Seek(0, 2);
            throw EXLSError(QStringLiteral("The record body ends after %1 of its %2 bytes").arg(left).arg(length));
        }
        m_rec = m_stream.TakeClear(length);
        return;
    }
    int got = 0;
    if (isBOF(id)) {
        got = m_stream.ReadBOFBody(m_buffer.data(), length);
    } else if (id == rBOUNDSHEET && length >= 4) {
        // The sheet's stream position is stored in clear.
        got = m_stream.ReadClear(m_buffer.data(), 4);
        if (got == 4)
            got += m_stream.Read(m_buffer.data() + 4, length - 4);
    } else {
        got = m_stream.Read(m_buffer.data(), length);
    }
    if (got != length)
        throw EXLSError(QStringLiteral("The record body ends after %1 of its %2 bytes").arg(got).arg(length));
}

bool TXLSReadBIFF::NextRecord()
{
    {
        // A clear stream in memory: header and body are taken in place.
        TBIFFHeader h;
        const uint8_t* body = nullptr;
        if (m_stream.TakeClearRecord(h, body)) {
            m_id = h.RecID;
            m_len = h.Length;
            m_rec = h.Length == 0 ? m_buffer.data() : body;
            return true;
        }
    }
    TBIFFHeader h;
    if (m_stream.ReadHeader(h) != 4)
        return false;
    ReadBody(h.RecID, h.Length);
    return true;
}

void TXLSReadBIFF::ReadRecords()
{
    m_recordCount = 0;
    m_state = Substream::None;
    m_sheet = nullptr;
    m_cells = nullptr;
    m_listed = false;
    m_stopWatched = false;
    TXLSReadProgress* progress = m_model->ReadProgress;
    bool customView = false;
    while (NextRecord()) {
        if (customView) {
            if (m_id == rUSERSVIEWEND)
                customView = false;
            continue;
        }
        if (m_id == rUSERSVIEWBEGIN) {
            customView = true;
            continue;
        }
        if (progress && (m_cells || isBOF(m_id))) {
            DispatchWatched(*progress);
            if (m_stopWatched)
                return;
        } else if (Dispatch()) {
            return;
        }
        ++m_recordCount;
    }
    if (InSheet())
        CheckSheetEndsWhole();
}

void TXLSReadBIFF::DispatchWatched(TXLSReadProgress& progress)
{
    const uint16_t id = m_id;
    if (isBOF(id) && !m_cells) {
        // A sheet's BOF: the sheet list is final by the first one.
        {
            std::lock_guard<std::mutex> lock(progress.Lock());
            m_stopWatched = RecBOF();
        }
        if (m_cells) {
            if (!m_listed) {
                progress.SheetsListed(m_model->Worksheets().Count());
                m_listed = true;
            }
            progress.SheetBegins(m_sheetIndex);
            m_settledRows = 0;
        }
        return;
    }
    const bool inSheet = m_cells != nullptr;
    bool isCell = false;
    switch (id) {
    case rBLANK: case rMULBLANK: case rNUMBER: case rRK: case rRK2: case rMULRK: case rLABELSST:
    case rLABEL: case rRSTRING: case rBOOLERR: case rFORMULA:
        isCell = m_len >= 2;
        break;
    default:
        break;
    }
    {
        std::lock_guard<std::mutex> lock(progress.Lock());
        if (isCell) {
            // Rows before the one of this cell get no more cells in the file's order.
            const int row = GetWord(m_rec);
            if (row > m_settledRows) {
                m_cells->SealRows(row);
                m_settledRows = row;
                progress.RowsSettled(row);
            }
        }
        m_stopWatched = Dispatch();
    }
    if (id == rDIMENSIONS || id == rDIMENSIONS2) {
        // Writers put it before the rows: a watcher may take it as the sheet's claim.
        const TXLSCellArea area = m_sheet ? m_sheet->GetDimension() : TXLSCellArea();
        if (m_sheet && m_version >= xlsversion::Excel50 && area.Row2 >= 0 && area.Col2 >= 0)
            progress.SheetDeclares(area, m_version >= xlsversion::Excel97 ? 65535 : 16383, 255);
    } else if (inSheet && !m_cells) {
        progress.SheetEnds();
    }
}

bool TXLSReadBIFF::ReadNextInto(std::vector<uint8_t>& buffer, uint16_t& id, int& length)
{
    TBIFFHeader h;
    if (m_stream.ReadHeader(h) != 4)
        return false;
    id = h.RecID;
    length = h.Length;
    buffer.resize(size_t(h.Length) + 16);
    std::fill(buffer.begin() + h.Length, buffer.end(), 0);
    const int got = h.Length ? m_stream.Read(buffer.data(), h.Length) : 0;
    if (got != h.Length)
        throw EXLSError(QStringLiteral("The record body ends after %1 of its %2 bytes").arg(got).arg(h.Length));
    return true;
}

bool TXLSReadBIFF::SkipSubstream()
{
    int depth = 1;
    TBIFFHeader h;
    while (depth > 0) {
        const qint64 at = m_stream.Position();
        if (m_stream.ReadHeader(h) != 4)
            return false;
        if (isBOF(h.RecID)) {
            if (m_byOffset && IsSheetOffset(at) && OffsetsHold()) {
                m_stream.Seek(at, 0);
                return false;
            }
            ++depth;
        } else if (h.RecID == rEOF) {
            --depth;
        }
        const qint64 left = m_stream.Size() - m_stream.Position();
        if (left < h.Length)
            throw EXLSError(QStringLiteral("The record body ends after %1 of its %2 bytes").arg(left).arg(h.Length));
        m_stream.Seek(h.Length, 1);
        ++m_recordCount;
    }
    return true;
}

bool TXLSReadBIFF::DataSheetAfter(int entry) const
{
    for (size_t i = size_t(std::max(entry + 1, 0)); i < m_sheetNames.size(); ++i)
        if (m_sheetNames[i].modelIndex >= 0)
            return true;
    return false;
}

void TXLSReadBIFF::CheckSheetEndsWhole() const
{
    if (m_afterSubstream)
        SheetEndsInsideSubstream(m_afterSubstream);
}

void TXLSReadBIFF::SheetEndsInsideSubstream(uint16_t type) const
{
    const QString what = type == 0x0020 ? QStringLiteral("chart") : QStringLiteral("substream");
    throw EXLSError(QStringLiteral("Sheet \"%1\" ends inside the %2 embedded in it: the %2 or the sheet lacks its EOF "
                                   "record, so the sheet's rows after the %2's start cannot be told from the %2's records")
                        .arg(m_sheet ? m_sheet->Name : QString(), what));
}

bool TXLSReadBIFF::Dispatch()
{
    const uint16_t id = m_id;
    if (isBOF(id))
        return RecBOF();
    // A record of the sheet after an embedded substream (empty records of id 0 are filler).
    if (m_afterSubstream && (id != rDIMENSIONS2 || m_len > 0)) [[unlikely]]
        m_afterSubstream = 0;
    switch (id) {
    case rEOF: return RecEOF();
    case rBOUNDSHEET: RecBoundSheet(); break;
    case rDIMENSIONS2:
        // The id of BIFF2's DIMENSIONS, which some BIFF8 writers use; empty ones are filler.
        if (m_version != xlsversion::Excel50 && m_len > 0)
            RecDimensions();
        break;
    case rDIMENSIONS: RecDimensions(); break;
    case rBLANK: RecBlank(); break;
    case rMULBLANK: RecMulBlank(); break;
    case rNUMBER: RecNumber(); break;
    case rRK:
    case rRK2: RecRK(); break;
    case rMULRK: RecMulRK(); break;
    case rLABELSST: RecLabelSST(); break;
    case rLABEL:
    case rRSTRING: RecLabel(); break;
    case rBOOLERR: RecBoolErr(); break;
    case rINTEGER2:
    case rNUMBER2:
    case rLABEL2: RecBIFF2Cell(); break;
    case rFORMULA: RecFormula(); break;
    case rROW: RecRow(); break;
    case rCOLINFO: RecColInfo(); break;
    case rDATEMODE:
        Need(2);
        m_model->Workbook().WorkbookPr.Date1904 = GetWord(m_rec) == 1;
        break;
    case rCODEPAGE:
        Need(2);
        m_codePage.SetCodePage(GetWord(m_rec));
        m_codePageRecord = true;
        break;
    case rFILEPASS: RecFilePass(); break;
    case rSST: RecSST(); break;
    case rFONT:
    case rFONT34: RecFont(); break;
    case rFORMAT: RecFormat(); break;
    case rXF:
        if (m_version >= xlsversion::Excel97)
            RecXF8();
        else
            RecXF5();
        break;
    case rXF3:
    case rXF4: RecXF34(); break;
    case rPALETTE: RecPalette(); break;
    default: break;  // everything else is read past
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Substreams and sheets

bool TXLSReadBIFF::LastSubstream() const
{
    return m_sheetNames.empty() || m_substream >= int(m_sheetNames.size()) - 1;
}

bool TXLSReadBIFF::RecBOF()
{
    m_shared.clear();
    if (m_len < 4)
        throw EXLSError(QStringLiteral("Invalid BOF size"));
    const uint16_t type = GetWord(m_rec + 2);
    if (m_state == Substream::Sheet) {
        if (m_byOffset && IsSheetOffset(m_stream.Position() - 4 - m_len) && OffsetsHold()) {
            // Another sheet's BOF: the sheet before it ends here, without its EOF.
            CheckSheetEndsWhole();
            EndSheet();
            return !SeekNextSheet();
        }
        // A substream inside a sheet (an embedded chart) is passed over whole: it neither
        // ends the sheet nor counts as a sheet. One that the stream or the next sheet ends
        // has taken the rest of the sheet.
        if (!SkipSubstream())
            SheetEndsInsideSubstream(type);
        if (!m_afterSubstream)
            m_afterSubstream = type ? type : 0xFFFF;
        return false;
    }
    if (m_byOffset) {
        // The BOF at the offset of sheet entry m_substream.
        const SheetEntry& e = m_sheetNames[size_t(m_substream)];
        if (type == 0x0010 && e.modelIndex >= 0) {
            BeginSheet(e);
            return false;
        }
        // A chart, macro or module substream (where a sheet was named, its data sheet stays
        // empty): the sheets after it still read (from their offsets, whether or not it ends
        // with its EOF).
        SkipSubstream();
        if (!m_byOffset)  // the offsets did not hold: on in the order of the BOFs
            return LastSubstream();
        return !SeekNextSheet();
    }
    switch (type) {
    case 0x0005:
        if (m_len > 256)
            throw EXLSError(QStringLiteral("Invalid BOF size"));
        m_state = Substream::Globals;
        return false;
    case 0x0010: {
        ++m_substream;
        if (m_substream >= int(m_sheetNames.size()))
            throw EXLSError(QStringLiteral("Worksheet %1 has no sheet entry (BOUNDSHEET) in the workbook").arg(m_substream + 1));
        const SheetEntry& e = m_sheetNames[size_t(m_substream)];
        if (e.modelIndex < 0) {  // the entry names no worksheet: nothing of it is read
            SkipSheetSubstream();
            m_state = Substream::None;
            return LastSubstream();
        }
        BeginSheet(e);
        return false;
    }
    case 0x0006:  // module sheet
    case 0x0020:  // chart sheet
    case 0x0040:  // macro sheet: its data sheet stays empty, the sheets after it still read
        ++m_substream;
        SkipSheetSubstream();
        m_state = Substream::None;
        return LastSubstream();
    case 0x0100:
        throw EXLSError(QStringLiteral("BIFF4 Workbook unhandled"));
    default:
        return false;
    }
}

void TXLSReadBIFF::SkipSheetSubstream()
{
    // Read in the order of the BOFs: a substream the stream ends before its EOF has taken in
    // the sheets listed after it.
    if (!SkipSubstream() && m_substream >= 0 && m_substream < int(m_sheetNames.size()) && DataSheetAfter(m_substream))
        throw EXLSError(QStringLiteral("The substream of sheet \"%1\" lacks its EOF record: the sheets after it lie inside "
                                       "it and cannot be read")
                            .arg(m_sheetNames[size_t(m_substream)].name));
}

void TXLSReadBIFF::BeginSheet(const SheetEntry& e)
{
    m_afterSubstream = 0;
    m_sheetIndex = e.modelIndex;
    TSheet* sheet = m_book->GetSheet(m_sheetIndex);
    sheet->SetName(e.name);
    sheet->SheetIndex = m_substream;
    m_sheet = m_model->Worksheets().Items(m_sheetIndex);
    m_sheet->Name = sheet->Name();
    m_cells = &m_sheet->Cells();
    m_state = Substream::Sheet;
    m_array.clear();
}

void TXLSReadBIFF::EndSheet()
{
    m_afterSubstream = 0;
    m_shared.clear();
    m_array.clear();
    if (m_cells)
        m_cells->Compact();
    m_state = Substream::None;
    m_sheet = nullptr;
    m_cells = nullptr;
}

bool TXLSReadBIFF::RecEOF()
{
    const Substream ended = m_state;
    EndSheet();
    if (ended == Substream::Globals && TakeSheetOffsets()) {
        m_byOffset = true;
        m_substream = -1;
        return !SeekNextSheet();
    }
    if (m_byOffset && ended == Substream::Sheet)
        return !SeekNextSheet();
    return LastSubstream();
}

bool TXLSReadBIFF::TakeSheetOffsets()
{
    // Writers that leave the offsets 0 or wrong are read in the order of their BOFs, as before.
    std::vector<qint64> offsets;
    for (const SheetEntry& e : m_sheetNames) {
        uint16_t type = 0;
        if (!m_stream.BOFAt(e.offset, type) || (type != 0x0010 && type != 0x0020 && type != 0x0040 && type != 0x0006))
            return false;
        offsets.push_back(e.offset);
    }
    std::sort(offsets.begin(), offsets.end());
    if (offsets.empty() || std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end())
        return false;
    m_sheetOffsets = std::move(offsets);
    m_globalsEnd = m_stream.Position();
    m_offsetsChecked = false;
    return true;
}

bool TXLSReadBIFF::OffsetsHold()
{
    if (m_offsetsChecked)
        return true;
    if (BeginSubstreams()) {
        m_offsetsChecked = true;
        return true;
    }
    // Read so far in the order of the BOFs: the rest is read so too.
    m_byOffset = false;
    m_sheetOffsets.clear();
    return false;
}

bool TXLSReadBIFF::BeginSubstreams()
{
    if (m_sheetOffsets.empty() || m_sheetOffsets.front() < m_globalsEnd)  // one inside the globals
        return false;
    // The record headers from the end of the globals to the end of the stream, the
    // substreams counted as they open and close. A sheet that lacks its EOF leaves its
    // substream open; the substreams open where a sheet begins must stay so: one that closes
    // further on held the offset.
    const std::vector<qint64>& offsets = m_sheetOffsets;
    const qint64 back = m_stream.Position();
    bool begin = true;
    size_t next = 0;
    int open = 0;
    int floor = 0;  // substreams open where the last offset met lies
    qint64 pos = m_globalsEnd;
    TBIFFHeader h;
    while (begin) {
        m_stream.Seek(pos, 0);
        if (m_stream.ReadHeader(h) != 4)
            break;
        const qint64 end = pos + 4 + h.Length;
        if (next < offsets.size() && offsets[next] == pos) {
            floor = open;
            ++next;
        } else if (next < offsets.size() && offsets[next] < end) {
            // The offset lies inside this record: filler a writer left between substreams, or
            // the body of a record of one (no record begins there).
            begin = open == 0;
            pos = offsets[next];
            continue;
        }
        if (isBOF(h.RecID))
            ++open;
        else if (h.RecID == rEOF && open > 0)
            begin = --open >= floor;
        pos = end;
    }
    m_stream.Seek(back, 0);
    return begin;
}

bool TXLSReadBIFF::SeekNextSheet()
{
    while (++m_substream < int(m_sheetNames.size())) {
        const SheetEntry& e = m_sheetNames[size_t(m_substream)];
        if (!m_offsetsChecked) {
            // Each entry, charts and modules too, where the last substream ended: in the order
            // of the BOFs.
            if (e.offset == m_stream.Position())
                return true;
            if (!OffsetsHold()) {
                --m_substream;  // the next BOF is this entry's
                return true;
            }
        }
        if (e.modelIndex >= 0) {
            m_stream.Seek(e.offset, 0);
            return true;
        }
    }
    return false;
}

bool TXLSReadBIFF::IsSheetOffset(qint64 offset) const
{
    return std::binary_search(m_sheetOffsets.begin(), m_sheetOffsets.end(), offset);
}

QString TXLSReadBIFF::ReadName(int countOffset, bool count16)
{
    const int head = countOffset + (count16 ? 2 : 1);
    Need(head);
    const int n = count16 ? GetWord(m_rec + countOffset) : m_rec[countOffset];
    if (m_version >= xlsversion::Excel97) {
        if (n == 0)
            return QString();
        return ReadShortFlaggedString(m_rec + head, m_len - head, n, m_latin1);
    }
    if (m_len - head < n)
        Short(head + n);
    return Text8(m_rec + head, n);
}

void TXLSReadBIFF::RecBoundSheet()
{
    Need(6);
    const uint8_t state = m_rec[4] & 3;
    const uint8_t type = m_rec[5];
    SheetEntry e;
    e.offset = GetDWord(m_rec);
    // A NUL is no character of a name (nor of a table or session named after it).
    e.name = ReadName(6, false).remove(QChar(u'\0'));
    if (!(type & 0x02)) {
        TSheet* sheet = m_book->Sheets().Add();
        TSmlDataWorksheet* ws = m_model->Worksheets().Add(-1);
        ws->Name = e.name;
        ws->State = state == 1 ? sssHidden : state == 2 ? sssVeryHidden : sssVisible;
        (void)sheet;
        e.modelIndex = ws->Index;
    }
    m_sheetNames.push_back(std::move(e));
}

void TXLSReadBIFF::RecDimensions()
{
    if (!InSheet() || m_version < xlsversion::Excel50)
        return;
    TXLSCellArea a;
    if (m_version >= xlsversion::Excel97) {
        Need(12);
        // Only a hint of the writer; a row number past any sheet is clamped, not wrapped.
        a.Row1 = int32_t(std::min<uint32_t>(GetDWord(m_rec), INT32_MAX));
        a.Row2 = int32_t(std::min<uint32_t>(GetDWord(m_rec + 4), INT32_MAX)) - 1;
        a.Col1 = GetWord(m_rec + 8);
        a.Col2 = GetWord(m_rec + 10) - 1;
    } else {
        Need(8);
        a.Row1 = GetWord(m_rec);
        a.Row2 = GetWord(m_rec + 2) - 1;
        a.Col1 = GetWord(m_rec + 4);
        a.Col2 = GetWord(m_rec + 6) - 1;
    }
    m_sheet->SetDimension(a);
}

// ---------------------------------------------------------------------------------------------
// Cells

void TXLSReadBIFF::RecBlank()
{
    if (!InSheet())
        return;
    Need(6);
    m_cells->StoreBlank(GetWord(m_rec + 2), GetWord(m_rec), GetWord(m_rec + 4) + 1);
}

void TXLSReadBIFF::RecMulBlank()
{
    if (!InSheet())
        return;
    Need(6);
    const int row = GetWord(m_rec);
    const int col = GetWord(m_rec + 2);
    const int n = (m_len - 6) / 2;
    for (int i = 0; i < n; ++i)
        m_cells->StoreBlank(col + i, row, GetWord(m_rec + 4 + 2 * i) + 1);
}

void TXLSReadBIFF::RecNumber()
{
    if (!InSheet())
        return;
    Need(14);
    m_cells->StoreFloat(GetWord(m_rec + 2), GetWord(m_rec), GetDouble(m_rec + 6), GetWord(m_rec + 4) + 1);
}

void TXLSReadBIFF::RecRK()
{
    if (!InSheet())
        return;
    Need(10);
    m_cells->StoreFloat(GetWord(m_rec + 2), GetWord(m_rec), DecodeRK(GetDWord(m_rec + 6)), GetWord(m_rec + 4) + 1);
}

void TXLSReadBIFF::RecMulRK()
{
    if (!InSheet())
        return;
    Need(6);
    const int row = GetWord(m_rec);
    const int col = GetWord(m_rec + 2);
    const int n = (m_len - 6) / 6;
    const uint8_t* p = m_rec + 4;
    for (int i = 0; i < n; ++i, p += 6)
        m_cells->StoreFloat(col + i, row, DecodeRK(GetDWord(p + 2)), GetWord(p) + 1);
}

void TXLSReadBIFF::RecLabelSST()
{
    if (!InSheet())
        return;
    Need(10);
    const int col = GetWord(m_rec + 2), row = GetWord(m_rec), xf = GetWord(m_rec + 4) + 1;
    const uint32_t index = GetDWord(m_rec + 6);
    if (index >= m_sstStrings) {
        // The texts of LABEL cells follow the SST's own strings in the table: an index past
        // these names no string of the SST, never another cell's text.
        m_cells->StoreInvalid(col, row, {}, TXLSCellMMU::MissingSharedString(QString::number(index)), xf);
        return;
    }
    m_cells->StoreStringIndex(col, row, int(index), xf);
}

void TXLSReadBIFF::RecLabel()
{
    if (!InSheet())
        return;
    Need(8);
    const int n = GetWord(m_rec + 6);
    QString text;
    qsizetype undefined = -1;
    if (n > 0) {
        if (m_version >= xlsversion::Excel97)
            text = ReadFlaggedString(m_rec + 8, m_len - 8, n);
        else
            text = ReadShortFlaggedString(m_rec + 8, m_len - 8, n, m_codePage, nullptr, &undefined);
    }
    StoreText8(GetWord(m_rec + 2), GetWord(m_rec), text, m_rec + 8, undefined, GetWord(m_rec + 4) + 1);
}

void TXLSReadBIFF::RecBoolErr()
{
    if (!InSheet())
        return;
    Need(8);
    const int col = GetWord(m_rec + 2), row = GetWord(m_rec), xf = GetWord(m_rec + 4) + 1;
    if (m_rec[7])
        m_cells->StoreError(col, row, ErrorCodeToCellError(m_rec[6]), xf);
    else
        m_cells->StoreBoolean(col, row, m_rec[6] != 0, xf);
}

void TXLSReadBIFF::RecBIFF2Cell()
{
    if (!InSheet())
        return;
    const int row = (Need(4), GetWord(m_rec)), col = GetWord(m_rec + 2);
    switch (m_id) {
    case rINTEGER2:
        Need(9);
        m_cells->StoreFloat(col, row, GetWord(m_rec + 7), 0);
        break;
    case rNUMBER2:
        Need(15);
        m_cells->StoreFloat(col, row, GetDouble(m_rec + 7), 0);
        break;
    default: {
        Need(8);
        const int n = m_rec[7];
        if (m_len - 8 < n)
            Short(8 + n);
        qsizetype undefined = -1;
        const QString text = Text8(m_rec + 8, n, &undefined);
        StoreText8(col, row, text, m_rec + 8, undefined, 0);
    }
    }
}

// FORMULA: cached result, tokens, shared and array formulas, the STRING of a string result.
void TXLSReadBIFF::RecFormula()
{
    if (!InSheet())
        return;
    // BIFF4 has no 4 reserved bytes before the token length.
    const int tokenStart = m_version <= xlsversion::Excel40 ? 18 : 22;
    Need(tokenStart);
    const int row = GetWord(m_rec), col = GetWord(m_rec + 2), xf = GetWord(m_rec + 4) + 1;
    int cce = GetWord(m_rec + tokenStart - 2);
    const int avail = m_len - tokenStart;
    if (cce > avail)
        throw EXLSError(QStringLiteral("Formula tokens of %1 bytes do not fit in the %2 bytes of the record").arg(cce).arg(avail));
    const uint8_t* tokens = m_rec + tokenStart;
    const bool sharedFlag = GetWord(m_rec + 14) & 0x0008;
    const bool isExp = cce >= 5 && tokens[0] == 0x01;
    TXLSFormulaHelper& f = m_cells->FormulaHelper();
    std::vector<uint8_t> sharedTokens;

    if (isExp && sharedFlag) {
        const uint16_t next = m_stream.PeekRecordId();
        if (next == rSHRFMLA || next == rSHRFMLA2) {
            uint16_t id;
            int len;
            ReadNextInto(m_side, id, len);
            if (len < 10)
                throw EXLSError(QStringLiteral("SHRFMLA record of %1 bytes is too short").arg(len));
            const int n = GetWord(m_side.data() + 8);
            if (n > len - 10)
                throw EXLSError(QStringLiteral("Formula tokens of %1 bytes do not fit in the %2 bytes of the record").arg(n).arg(len - 10));
            SharedFormula sf{GetWord(m_side.data()), GetWord(m_side.data() + 2), m_side[4], m_side[5], {}};
            sf.tokens.assign(m_side.data() + 10, m_side.data() + 10 + n);
            m_shared.push_back(std::move(sf));
        }
        const int ar = GetWord(tokens + 1), ac = GetWord(tokens + 3);
        const SharedFormula* found = nullptr;
        for (const SharedFormula& sf : m_shared)
            if (ar >= sf.row1 && ar <= sf.row2 && ac >= sf.col1 && ac <= sf.col2) {
                found = &sf;
                break;
            }
        if (!found)
            throw EXLSError(QStringLiteral("Fixup error in shared formula at C=%1,R=%2 (%3)").arg(col).arg(row).arg(cellText(ac, ar)));
        sharedTokens = found->tokens;
        tokens = sharedTokens.data();
        cce = int(sharedTokens.size());
    } else if (isExp) {
        if (m_stream.PeekRecordId() == rARRAY) {
            uint16_t id;
            int len;
            ReadNextInto(m_side, id, len);
            if (len < 14)
                throw EXLSError(QStringLiteral("ARRAY record of %1 bytes is too short").arg(len));
            const int n = GetWord(m_side.data() + 12);
            if (n > len - 14)
                throw EXLSError(QStringLiteral("Formula tokens of %1 bytes do not fit in the %2 bytes of the record").arg(n).arg(len - 14));
            m_array.assign(m_side.data(), m_side.data() + len);
            f.Clear();
            f.Col = col;
            f.Row = row;
            f.XF = xf;
            f.FormulaType = xcftArray;
            f.SetTargetArea(m_array[4], GetWord(m_array.data()), m_array[5], GetWord(m_array.data() + 2));
            if (len > 14 + n)
                f.SetTokensWithExtra(m_array.data() + 14, n, len - 14 - n);
            else
                f.SetTokens(m_array.data() + 14, n);
            if (ReadFormulaResult(f))
                m_cells->StoreFormula();
            return;
        }
        if (m_array.size() >= 6) {
            const int r1 = GetWord(m_array.data()), r2 = GetWord(m_array.data() + 2), c1 = m_array[4], c2 = m_array[5];
            if (row >= r1 && row <= r2 && col >= c1 && col <= c2) {
                f.Clear();
                f.Col = col;
                f.Row = row;
                f.XF = xf;
                f.FormulaType = xcftArrayChild97;
                f.AnchorCol = c1;
                f.AnchorRow = r1;
                if (ReadFormulaResult(f))
                    m_cells->StoreFormula();
                return;
            }
        }
        m_array.clear();
    }

    f.Clear();
    f.Col = col;
    f.Row = row;
    f.XF = xf;
    f.FormulaType = xcftNormal;
    // The tokens are kept with what follows them in the record (array constants and the like).
    const int extra = tokens == m_rec + tokenStart ? avail - cce : 0;
    if (extra > 0)
        f.SetTokensWithExtra(tokens, cce, extra);
    else
        f.SetTokens(tokens, cce);
    if (ReadFormulaResult(f))
        m_cells->StoreFormula();
}

// Stages the cached result of the FORMULA in m_rec; false when no formula is stored: a string
// result without its STRING record (no cell), or with a text that holds a byte the code page
// does not define (an invalid cell, stored here).
bool TXLSReadBIFF::ReadFormulaResult(TXLSFormulaHelper& f)
{
    const uint8_t* r = m_rec + 6;
    if (r[6] == 0xFF && r[7] == 0xFF && r[0] < 4) {
        switch (r[0]) {
        case 0: {
            const uint16_t next = m_stream.PeekRecordId();
            if (next == rSHRFMLA || next == rSHRFMLA2)
                throw EXLSError(QStringLiteral("Unxepected SHRFMLA"));
            if (next != rSTRING && next != rSTRING2)
                return false;
            uint16_t id;
            int len;
            ReadNextInto(m_side, id, len);
            const uint8_t* p = m_side.data();
            QString text;
            const uint8_t* chars = nullptr;  // 8-bit characters in the code page
            qsizetype undefined = -1;
            if (id == rSTRING2) {
                if (len < 1)
                    throw EXLSError(QStringLiteral("STRING record of %1 bytes is too short").arg(len));
                const int n = p[0];
                if (len - 1 < n)
                    throw EXLSError(QStringLiteral("String of %1 characters does not fit in the %2 bytes of its record").arg(n).arg(len));
                chars = p + 1;
                text = Text8(chars, n, &undefined);
            } else {
                if (len < 2)
                    throw EXLSError(QStringLiteral("STRING record of %1 bytes is too short").arg(len));
                const int n = GetWord(p);
                if (m_version >= xlsversion::Excel97) {
                    const qsizetype need = 1 + qsizetype(n) * (len > 2 && p[2] == 1 ? 2 : 1);
                    if (n > 0 && len - 2 < need && m_stream.PeekRecordId() == rCONTINUE)
                        text = ReadContinuedString(n, len);
                    else
                        text = n > 0 ? ReadFlaggedString(p + 2, len - 2, n) : QString();
                } else {
                    if (len - 2 < n)
                        throw EXLSError(QStringLiteral("String of %1 characters does not fit in the %2 bytes of its record").arg(n).arg(len));
                    chars = p + 2;
                    text = Text8(chars, n, &undefined);
                }
            }
            if (undefined >= 0) [[unlikely]] {
                m_cells->StoreInvalid(f.Col, f.Row, text, UndefinedByte(chars[undefined]), f.XF);
                return false;
            }
            f.SetStringResult(text);
            return true;
        }
        case 1: f.SetBooleanResult(r[2] != 0); return true;
        case 2: {
            const TSmlCellError e = ErrorCodeToCellError(r[2]);
            if (e == errUnknown) {  // a code the format does not define: the error is unknown
                f.SetStringResult(CellErrorText(errUnknown));
                return true;
            }
            f.SetErrorResult(e);
            return true;
        }
        default: f.SetStringResult(QString()); return true;
        }
    }
    f.SetFloatResult(GetDouble(r));
    return true;
}

bool TXLSReadBIFF::AppendContinues(std::vector<uint8_t>& data, std::vector<size_t>& ends)
{
    bool nearlyEmpty = false;
    while (m_stream.PeekRecordId() == rCONTINUE) {
        uint16_t id;
        int len;
        ReadNextInto(m_side, id, len);
        data.insert(data.end(), m_side.begin(), m_side.begin() + len);
        ends.push_back(data.size());
        nearlyEmpty = nearlyEmpty || len <= 1;
        ++m_recordCount;
    }
    return nearlyEmpty;
}

// The characters of a STRING record (in the side buffer, len bytes) that go on in the CONTINUE
// records after it, each of which begins with the width of its characters.
QString TXLSReadBIFF::ReadContinuedString(int count, int len)
{
    std::vector<uint8_t> data(m_side.data() + 2, m_side.data() + len);
    std::vector<size_t> ends{data.size()};
    AppendContinues(data, ends);
    ContinuedRecord in(data, ends);
    std::vector<char16_t> chars;
    try {
        const uint8_t flags = in.Byte();
        ReadCharPieces(in, count, flags == 1, chars, false);
    } catch (const DataEnds&) {
        throw EXLSError(QStringLiteral("String of %1 characters does not fit in the %2 bytes of its record and its CONTINUE records")
                            .arg(count)
                            .arg(data.size()));
    }
    return QString(reinterpret_cast<const QChar*>(chars.data()), qsizetype(chars.size()));
}

void TXLSReadBIFF::RecRow()
{
    if (!InSheet())
        return;
    Need(16);
    const int row = GetWord(m_rec);
    m_cells->PrepareRow(row);
    TXLSRowHeader h;
    const uint8_t opt = m_rec[12];
    h.XF = (opt & 0x80) ? uint16_t((GetWord(m_rec + 14) & 0x0FFF) + 1) : 0;
    h.Height = GetWord(m_rec + 6);
    h.OutlineLevel = opt & 7;
    h.Flags = uint8_t(((opt & 0x10) ? 4 : 0) | ((opt & 0x20) ? 1 : 0) | ((opt & 0x40) ? 2 : 0));
    m_cells->SetRowHeader(row, h);
}

void TXLSReadBIFF::RecColInfo()
{
    if (!InSheet())
        return;
    Need(10);
    const int c1 = GetWord(m_rec), c2 = std::min<int>(GetWord(m_rec + 2), XLS_MAXCOL);
    if (c1 > c2)
        return;
    TSmlXF* xf = m_styles.XFs.Find(GetWord(m_rec + 6) + 1);
    if (!xf)
        xf = m_styles.XFs.Find(0);
    m_styles.XFEditor.UseXF(xf);
    TSmlColumn& c = m_sheet->AddColumn(c1, c2, xf);
    const uint16_t flags = GetWord(m_rec + 8);
    c.Width = GetWord(m_rec + 4) / 255.0;
    c.OutlineLevel = uint8_t((flags >> 8) & 7);
    c.Hidden = flags & 1;
    c.CustomWidth = flags & 2;
    c.Collapsed = flags & 0x1000;
}

// ---------------------------------------------------------------------------------------------
// Encryption

TXLSReadBIFF::FilePass TXLSReadBIFF::FilePassKind() const
{
    // BIFF8 names its kind: 0 XOR obfuscation (a key and a verifier), 1 RC4 by version, 1.1
    // the RC4 read here and 2.2, 3.2 or 4.2 its CryptoAPI form. BIFF5 knows XOR obfuscation
    // alone and writes no kind.
    const uint16_t type = GetWord(m_rec);
    const auto version = [&](int major, int minor) {
        return m_len >= 6 && GetWord(m_rec + 2) == major && GetWord(m_rec + 4) == minor;
    };
    if (type == 1 && version(1, 1) && m_len >= 54)
        return FilePass::RC4;
    if (m_version == xlsversion::Excel50)
        return m_len >= 4 ? FilePass::XorObfuscation : FilePass::Unknown;
    if (type == 0)
        return m_len >= 6 ? FilePass::XorObfuscation : FilePass::Unknown;
    if (type == 1 && (version(2, 2) || version(3, 2) || version(4, 2)))
        return FilePass::CryptoApiRC4;
    return FilePass::Unknown;
}

void TXLSReadBIFF::RecFilePass()
{
    Need(2);
    TXLSErrorManager* errors = m_model->Errors();
    const FilePass kind = FilePassKind();
    if (kind != FilePass::RC4) {
        // XOR obfuscation and the CryptoAPI form of RC4 are not read: named, so that the user
        // knows what to do; anything else is unknown indeed.
        const QString advice = kind == FilePass::XorObfuscation ? XLSEncryptedKindAdvice(QStringLiteral("XOR obfuscation"))
                               : kind == FilePass::CryptoApiRC4 ? XLSEncryptedKindAdvice(QStringLiteral("RC4 CryptoAPI encryption"))
                                                                : QString();
        errors->Error(QString(), 1002, advice);
        throw EXLSError(QStringLiteral("Unknown type of encryption"));
    }
    QString password = m_model->Password;
    if (password.isEmpty() && !m_model->OnPassword) {
        const QString def = QStringLiteral("VelvetSweatshop");
        if (!m_stream.StartDecryption(m_rec, m_len, def)) {
            errors->Error(QString(), 1003, XLSPasswordAdvice());
            throw EXLSError(QStringLiteral("File is encrypted, password missing."));
        }
        m_book->Password = def;
        return;
    }
    if (password.isEmpty() && m_model->OnPassword)
        m_model->OnPassword(password);
    if (password.isEmpty()) {
        errors->Error(QString(), 1003);
        throw EXLSError(QStringLiteral("File is encrypted, password missing."));
    }
    if (!m_stream.StartDecryption(m_rec, m_len, password)) {
        errors->Error(QString(), 1004);
        throw EXLSError(QStringLiteral("File is encrypted, password is wrong."));
    }
    m_book->Password = password;
}

// ---------------------------------------------------------------------------------------------
// Shared strings

// One pass over the table. With add false nothing is stored: the pass only tells how far the
// strings read.
TXLSReadBIFF::SSTPass TXLSReadBIFF::ReadSSTStrings(const std::vector<uint8_t>& data, const std::vector<size_t>& ends,
                                                   SSTSplit split, bool add)
{
    SSTPass pass;
    ContinuedRecord in(data, ends);
    uint32_t declared = 0;
    try {
        in.DWord();  // total count
        declared = in.DWord();
    } catch (const DataEnds&) {
        pass.clean = true;  // no strings at all
        return pass;
    }
    TSmlDataSST& sst = m_model->SST();
    std::vector<char16_t> wide;
    std::vector<TXLSFontRun> runs;
    // The declared count is a hint: the strings are read as long as the records hold them. A
    // string whose characters the end of the records cuts is an error of the record, up to the
    // declared count; past it, that and bytes that are no string end the table.
    while (!in.AtEnd()) {
        const bool extra = pass.strings >= declared;
        int cch = -1;                     // the string's count, once read
        bool isWide = false, rich = false, anyWide = false;
        const uint8_t* direct = nullptr;  // its characters in place, when one record holds them
        bool whole = false, stored = false;
        const auto store = [&]() {
            stored = true;
            ++pass.strings;
            if (!add)
                return;
            if (direct && cch == 0) {
                static const uint8_t none = 0;
                sst.Add8BitString(0, &none);
            } else if (direct && isWide) {
                wide.resize(size_t(cch));
                std::memcpy(wide.data(), direct, size_t(cch) * 2);
                sst.AddUTF16String(cch, wide.data());
            } else if (direct) {
                sst.Add8BitString(cch, direct);
            } else if (rich) {
                sst.AddRichString(QString(reinterpret_cast<const QChar*>(wide.data()), qsizetype(wide.size())), runs);
            } else if (anyWide) {
                sst.AddUTF16String(cch, wide.data());
            } else {
                m_work.resize(wide.size());
                for (size_t k = 0; k < wide.size(); ++k)
                    m_work[k] = uint8_t(wide[k]);
                sst.Add8BitString(cch, m_work.data());
            }
        };
        try {
            if (in.Left() == 0)
                in.NextPiece();
            const int count = in.Word();
            const uint8_t flags = in.Byte();
            if (flags & ~0x0D)
                throw EXLSError(QStringLiteral("STT: Unhandled string type in Read (%1)")
                                    .arg(hexText(flags, 2)));
            cch = count;
            rich = flags & 0x08;
            isWide = flags & 0x01;
            const int runCount = rich ? in.Word() : 0;
            const uint32_t phoneticSize = (flags & 0x04) ? in.DWord() : 0;
            const size_t firstBytes = size_t(cch) * (isWide ? 2 : 1);
            if (firstBytes <= in.Left() && !rich) {
                direct = in.Here();
                in.Skip(firstBytes);
            } else {
                wide.clear();
                anyWide = ReadCharPieces(in, cch, isWide, wide, split == SSTSplit::FlaglessAfterEmpty,
                                         split == SSTSplit::PartialCharDropped);
            }
            whole = true;
            runs.clear();
            for (int r = 0; r < runCount; ++r) {
                const int pos = in.Word();
                const int font = in.Word();
                TSmlFont* f = m_styles.Fonts.Find(font + 1);
                runs.push_back({pos, f ? f : m_styles.Fonts.Find(0)});
            }
            store();
            in.Skip(phoneticSize);
        } catch (const DataEnds&) {
            if (whole) {
                // Only the string's font runs or phonetic text are cut: its characters are all
                // there, and it ends the table.
                if (!stored)
                    store();
                return pass;
            }
            if (add && !extra && cch > 0)
                throw EXLSError(QStringLiteral("Shared string %1 of %2 characters is cut short: the records end after %3 of them")
                                    .arg(pass.strings)
                                    .arg(cch)
                                    .arg(wide.size()));
            return pass;
        } catch (const Exception&) {
            if (extra || !add)
                return pass;
            throw;
        }
    }
    pass.clean = true;
    return pass;
}

void TXLSReadBIFF::RecSST()
{
    // The SST body, then the bodies of the CONTINUE records that follow it.
    std::vector<uint8_t> data(m_rec, m_rec + m_len);
    std::vector<size_t> ends{size_t(m_len)};
    const bool nearlyEmpty = AppendContinues(data, ends);
    // A record that holds no characters inside a string is read as the format has it (the next
    // record begins with the width of its characters). When the strings do not then end where
    // the records end, as two writers have it, if the strings end there so: the width left out
    // after such a record; a byte of a character left at the end of a record, the characters
    // going on in the next one with their width.
    SSTSplit split = SSTSplit::Strict;
    if (nearlyEmpty && !ReadSSTStrings(data, ends, SSTSplit::Strict, false).clean) {
        for (const SSTSplit other : {SSTSplit::FlaglessAfterEmpty, SSTSplit::PartialCharDropped})
            if (ReadSSTStrings(data, ends, other, false).clean) {
                split = other;
                break;
            }
    }
    ReadSSTStrings(data, ends, split, true);
    m_sstStrings = uint32_t(m_model->SST().Count());
}

// ---------------------------------------------------------------------------------------------
// Fonts, formats, XFs, palette

void TXLSReadBIFF::AddFont(std::unique_ptr<TSmlFont> font)
{
    m_styles.Fonts.Add(std::move(font));
    // BIFF never uses font index 4: a placeholder keeps file index k at list item k + 1.
    if (m_styles.Fonts.Count() == 5)
        m_styles.Fonts.Add();
}

void TXLSReadBIFF::RecFont()
{
    if (m_version < xlsversion::Excel50) {
        RecFont34();
        return;
    }
    Need(15);
    auto f = std::make_unique<TSmlFont>();
    const int n = m_rec[14];
    QString name;
    if (n > 0) {
        if (m_version >= xlsversion::Excel97) {
            name = ReadFlaggedString(m_rec + 15, m_len - 15, n);
        } else {
            if (m_len - 15 < n)
                Short(15 + n);
            name = Text8(m_rec + 15, n);
        }
    }
    const uint16_t opt = GetWord(m_rec + 2);
    const uint16_t color = GetWord(m_rec + 4);
    f->SetName(name);
    f->SetSize(GetWord(m_rec) / 20.0);
    f->SetCharset(m_rec[12]);
    if (m_version == xlsversion::Excel50)
        NoteFontCharset(m_rec[12]);
    f->SetFamily(m_rec[11]);
    f->SetUnderline(m_rec[10]);
    f->SetSubSuperscript(GetWord(m_rec + 8) == 1 ? xssSuperscript : GetWord(m_rec + 8) == 2 ? xssSubscript : xssNone);
    f->SetStyle(uint8_t((GetWord(m_rec + 6) >= 700 ? xfsBold : 0) | ((opt & 0x02) ? xfsItalic : 0) | ((opt & 0x08) ? xfsStrikeOut : 0)));
    TSmlColor c;
    c.SetIndexed(color < 256 ? color : 0, m_styles.Palette);
    f->SetColor(c);
    AddFont(std::move(f));
}

void TXLSReadBIFF::NoteFontCharset(int charset)
{
    // Without a CODEPAGE record, the 8-bit text is in the code page the fonts' character set
    // names when they agree on one; fonts of different sets leave Windows-1252. Sets that name
    // no code page (default, symbol, OEM) do not count.
    const int cp = CodePageOfCharset(charset);
    if (m_codePageRecord || cp == 0 || cp == m_fontsCodePage || m_fontsCodePage < 0)
        return;
    m_fontsCodePage = m_fontsCodePage == 0 ? cp : -1;
    const int use = m_fontsCodePage > 0 ? m_fontsCodePage : 1252;
    if (m_codePage.CodePage() != use)
        m_codePage.SetCodePage(use);
}

void TXLSReadBIFF::RecFont34()
{
    Need(7);
    const int n = m_rec[6];
    if (m_len - 7 < n)
        Short(7 + n);
    if (m_styles.Fonts.Count() == 5)
        m_styles.Fonts.Add();
    auto f = std::make_unique<TSmlFont>();
    const uint16_t opt = GetWord(m_rec + 2);
    f->SetSize(GetWord(m_rec) / 20.0);
    f->SetStyle(uint8_t(((opt & 0x01) ? xfsBold : 0) | ((opt & 0x02) ? xfsItalic : 0) | ((opt & 0x08) ? xfsStrikeOut : 0) |
                        ((opt & 0x10) ? xfsOutline : 0) | ((opt & 0x20) ? xfsShadow : 0) | ((opt & 0x40) ? xfsCondense : 0) |
                        ((opt & 0x80) ? xfsExtend : 0)));
    if (opt & 0x04)
        f->SetUnderline(xulSingle);
    TSmlColor c;
    const uint16_t color = GetWord(m_rec + 4);
    c.SetIndexed(color < 256 ? color : 0, m_styles.Palette);
    f->SetColor(c);
    f->SetName(Text8(m_rec + 7, n));
    m_styles.Fonts.Add(std::move(f));
}

namespace {
// Some writers cut the last character of a FORMAT record's text (the record is a byte or a
// UTF-16 character short): n characters declared, bytes held of width each. The characters
// the record holds are kept; a record shorter than that stays an error.
int FormatCharsHeld(int n, int bytes, int width)
{
    return bytes / width == n - 1 ? n - 1 : n;
}
}  // namespace

void TXLSReadBIFF::RecFormat()
{
    if (m_version < xlsversion::Excel50) {
        RecFormat4();
        return;
    }
    const int id = (Need(2), GetWord(m_rec));
    QString text;
    if (m_version >= xlsversion::Excel97) {
        Need(4);
        const int n = GetWord(m_rec + 2);
        if (n > 0)
            text = ReadFlaggedString(m_rec + 4, m_len - 4,
                                     m_len > 4 ? FormatCharsHeld(n, m_len - 5, m_rec[4] == 1 ? 2 : 1) : n);
    } else {
        Need(3);
        const int n = FormatCharsHeld(m_rec[2], m_len - 3, 1);
        if (m_len - 3 < n)
            Short(3 + n);
        text = Text8(m_rec + 3, n);
    }
    m_styles.NumFmts.AddFormat(text, id);
}

void TXLSReadBIFF::RecFormat4()
{
    Need(3);
    const int n = FormatCharsHeld(m_rec[2], m_len - 3, 1);
    if (m_len - 3 < n)
        Short(3 + n);
    const size_t k = size_t(m_biff4FormatCount++);
    if (k >= m_biff4Formats.size())
        m_biff4Formats.resize(k + 1);
    m_biff4Formats[k] = Text8(m_rec + 3, n);
}

void TXLSReadBIFF::RecXF8()
{
    Need(20);
    TSmlXF* xf = m_styles.XFs.AddXF();
    TSmlFont* font = m_styles.Fonts.Find(GetWord(m_rec) + 1);
    xf->Font = font ? font : m_styles.Fonts.Find(0);
    xf->NumFmt = m_styles.NumFmts.Items(GetWord(m_rec + 2));
    const uint16_t flags = GetWord(m_rec + 4);
    xf->SetProtection(uint8_t(flags & 3));
    const uint8_t align = m_rec[6];
    xf->Alignment.HorizAlignment = align & 7;
    xf->Alignment.VertAlignment = (align >> 4) & 7;
    xf->Alignment.Rotation = m_rec[7];
    xf->Alignment.Indent = m_rec[8] & 0x0F;
    xf->Alignment.Options = uint8_t(((align & 0x08) ? 1 : 0) | ((m_rec[8] & 0x10) ? 2 : 0));
    xf->InvalidateHash();
    if (m_styles.XFs.Count() <= 22)
        xf->Fixed = true;
    m_styles.XFEditor.UseXF(xf);
}

void TXLSReadBIFF::RecXF5()
{
    // Font and number format sit where BIFF8 has them; the rest is not needed for display.
    Need(4);
    TSmlXF* xf = m_styles.XFs.AddXF();
    TSmlFont* font = m_styles.Fonts.Find(GetWord(m_rec) + 1);
    xf->Font = font ? font : m_styles.Fonts.Find(0);
    xf->NumFmt = m_styles.NumFmts.Items(GetWord(m_rec + 2));
    xf->InvalidateHash();
    if (m_styles.XFs.Count() <= 22)
        xf->Fixed = true;
    m_styles.XFEditor.UseXF(xf);
}

void TXLSReadBIFF::RecXF34()
{
    Need(12);
    if (!m_biff4FormatsAdded) {
        m_biff4FormatsAdded = true;
        for (size_t n = 0; n < m_biff4Formats.size(); ++n)
            m_styles.NumFmts.AddFormat(m_biff4Formats[n], m_biff4FormatBase + int(n));
    }
    TSmlXF* xf = m_styles.XFs.AddXF();
    TSmlFont* font = m_styles.Fonts.Find(m_rec[0] + 1);
    xf->Font = font ? font : m_styles.Fonts.Find(0);
    TSmlNumberFormat* fmt = m_styles.NumFmts.Find(m_biff4FormatBase + m_rec[1]);
    xf->NumFmt = fmt ? fmt : m_styles.NumFmts.Find(0);
    const uint8_t align = m_rec[4];
    xf->Alignment.HorizAlignment = align & 7;
    xf->Alignment.Options = (align & 0x08) ? 1 : 0;
    xf->Alignment.VertAlignment = (align >> 4) & 3;
    const int orient = align >> 6;
    xf->Alignment.Rotation = orient == 2 ? 90 : orient == 3 ? 180 : 0;
    xf->InvalidateHash();
    m_styles.XFEditor.UseXF(xf);
}

void TXLSReadBIFF::RecPalette()
{
    Need(2);
    const int count = std::min<int>(GetWord(m_rec), 58);
    Need(2 + 4 * count);
    for (int i = 0; i < count + 8; ++i)
        m_styles.IndexColorObjs.Add();
    for (int i = 0; i < count; ++i) {
        const uint32_t rgb = GetDWord(m_rec + 2 + 4 * i) & 0x00FFFFFF;
        m_styles.Palette.SetEntry(8 + i, rgb);
        m_styles.IndexColorObjs.Items(8 + i)->Value = rgb;
    }
}

// ---------------------------------------------------------------------------------------------
// A plain BIFF4 worksheet

void TXLSReadBIFF::ReadBIFF4Workbook()
{
    {
        TBIFFHeader h;
        uint8_t body[4] = {};
        m_stream.Seek(0, 0);
        if (m_stream.ReadHeader(h) == 4 && h.Length >= 4 && m_stream.ReadBOFBody(body, 4) == 4 && GetWord(body + 2) == 0x0100)
            throw EXLSError(QStringLiteral("BIFF4 Workbook unhandled"));
    }
    m_biff4Formats.clear();
    for (int i = 0; i < XLS_BIFF4_NUMFMT_COUNT; ++i)
        m_biff4Formats.push_back(XLSBIFF4NumberFormat(i));
    m_biff4FormatBase = m_styles.NumFmts.IdBound();
    m_biff4FormatCount = 0;
    m_biff4FormatsAdded = false;

    m_stream.Seek(0, 0);
    TSmlDataWorksheet* ws = m_model->Worksheets().Add(1);
    ws->Name = QStringLiteral("Sheet1");
    TSheet* sheet = m_book->Sheets().Add();
    sheet->SetName(ws->Name);
    sheet->SheetIndex = 0;
    m_sheet = ws;
    m_cells = &ws->Cells();
    m_book->SetVersion(xvExcel50);
    m_version = xlsversion::Excel40;

    TBIFFHeader h;
    while (m_stream.ReadHeader(h) == 4) {
        ReadBody(h.RecID, h.Length);
        switch (m_id) {
        case rEOF:
            m_cells->Compact();
            return;
        case rCOLINFO: RecColInfo(); break;
        case rMULRK: RecMulRK(); break;
        case rMULBLANK: RecMulBlank(); break;
        case rBLANK: RecBlank(); break;
        case rNUMBER: RecNumber(); break;
        case rBOOLERR: RecBoolErr(); break;
        case rROW: RecRow(); break;
        case rRK: RecRK(); break;
        case rPALETTE: RecPalette(); break;
        case rFONT34: RecFont34(); break;
        case rFORMAT: RecFormat4(); break;
        case rXF4: RecXF34(); break;
        case rFORMULA4: RecFormula(); break;
        case rLABEL: {
            Need(8);
            const int n = GetWord(m_rec + 6);
            if (m_len - 8 < n)
                Short(8 + n);
            qsizetype undefined = -1;
            const QString text = Text8(m_rec + 8, n, &undefined);
            StoreText8(GetWord(m_rec + 2), GetWord(m_rec), text, m_rec + 8, undefined, GetWord(m_rec + 4) + 1);
            break;
        }
        default: break;
        }
    }
    m_cells->Compact();
}

/*
 * Keeps the cells of a sheet as packed bytes: blocks of 256 rows, each row one vector of a 12-byte
 * head followed by gap bytes and runs of same-kind cells. The Store methods choose a kind, get the
 * address to fill from placeCell, then let afterStore count the cell and its XF and widen the
 * extent. Appending to the row at the end of its block is cheap, while writing left of a row's
 * last column re-encodes that row. FindCell and the BeginRows, NextRow, NextCell walk hand out
 * pointers into the block buffers, which a later store may move.
 */
#include "spreadsheet/model/UXLSCellMMU.h"

#include "platform/LargeBuffer.h"
#include "spreadsheet/model/USmlSST.h"
#include "spreadsheet/model/USmlStyleSheet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Bytes 0-1 hold the last stored column plus one, 2-5 the offset of the last run from the row's
// start, 6-11 the flags, XF, outline level and height.
constexpr std::uint32_t kRowHead = 12;  // column count, last-run offset, row header
constexpr int kRowsPerBlock = 256;

// Fields in a row vector fall on any address, so they are read and written through memcpy rather
// than through a cast pointer.
inline std::uint16_t rd16(const std::uint8_t* p)
{
    std::uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
inline std::uint32_t rd32(const std::uint8_t* p)
{
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
inline void wr16(std::uint8_t* p, std::uint16_t v) { std::memcpy(p, &v, 2); }
inline void wr32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

// Data size of a fixed-size cell by kind byte, the XF included.
struct SizeTable {
    // Kinds outside 1 to 13, with or without the 0x40 bit, keep size 0. Variable-size cells carry
    // their own length, and runSize handles them before it would look here.
    std::int8_t size[256] = {};
    constexpr SizeTable()
    {
        const std::int8_t base[14] = {0, 0, 1, 2, 4, 4, 4, 4, 8, 2, 4, 1, 1, 4};
        for (int k = 1; k <= 13; ++k) {
            size[k] = base[k];
            // The 0x40 bit says that a two-byte XF precedes the value, so a four-byte value takes
            // 6 bytes with it.
            size[k | 0x40] = static_cast<std::int8_t>(base[k] + 2);
        }
        size[1] = 0;  // a blank always carries its XF (0x41)
    }
};
constexpr SizeTable kSizes;

// One gap byte skips up to 127 columns. A gap of 300 needs 300 / 127 = 2 full bytes and one for
// the remaining 46, so 3 in all; writeGap must write exactly this many.
inline std::uint32_t gapBytes(std::uint32_t n) { return n / 127 + (n % 127 ? 1 : 0); }

inline std::uint8_t* writeGap(std::uint8_t* p, std::uint32_t n)
{
    // For 300 columns this writes 0xFF, 0xFF and then 0x80 | 46 = 0xAE.
    while (n >= 127) {
        *p++ = 0xFF;
        n -= 127;
    }
    if (n)
        *p++ = static_cast<std::uint8_t>(0x80 | n);
    return p;
}

// Byte size of the run (or gap byte) at p.
inline std::uint32_t runSize(const std::uint8_t* p)
{
    // The high bit of the first byte tells a gap from a run, which is why a run's cell count stops
    // at 127.
    if (p[0] & 0x80)
        return 1;
    // The high bit of the kind marks a variable-size cell: two header bytes, a four-byte length
    // and that many bytes, so a length of 20 gives 26.
    if (p[1] & 0x80)
        return 6 + rd32(p + 2);
    return 2 + static_cast<std::uint32_t>(p[0]) * static_cast<std::uint32_t>(kSizes.size[p[1]]);
}

[[noreturn]] void invalidXLate()
{
    throw EXLSError(QStringLiteral("Invalid XLate code"));
}

// Offset of a formula cell's result from its data pointer (the length field).
inline std::uint32_t resultOffset(std::uint8_t kind)
{
    // Four bytes of length and one of formula type and flags come first, then the XF if present:
    // the result starts at 7 with an XF and at 5 without.
    return 4 + 1 + ((kind & XLS_KIND_XF) ? 2 : 0);
}

// Offset of a formula cell's formula part from its data pointer.
std::uint32_t formulaPartOffset(const TXLSCellHandle& cell)
{
    const std::uint8_t k = cell.Kind & 0x1F;
    std::uint32_t off = resultOffset(cell.Kind);
    // The formula part follows the cached result, whose width depends on the kind. A cached string
    // has a four-byte character count and two bytes per character, so 3 characters take 4 + 6 = 10
    // bytes.
    switch (k) {
    case XLS_KIND_FORMULA_FLOAT:
        return off + 8;
    case XLS_KIND_FORMULA_STRING:
        return off + 4 + 2 * rd32(cell.Data + off);
    case XLS_KIND_FORMULA_BOOLEAN:
    case XLS_KIND_FORMULA_ERROR:
        return off + 1;
    default:
        invalidXLate();
    }
}

}  // namespace

namespace {
// nearbyint under the default rounding (to nearest, ties to even) for |y| < 2^51, without a
// library call: adding and taking away 1.5 * 2^52 leaves y rounded to an integer.
inline double roundNearest(double y)
{
    // At this magnitude neighbouring doubles are 1 apart, so adding the shift to 1250.4 rounds the
    // fraction off and taking it away leaves 1250. A compiler mode that reassociates
    // floating-point arithmetic would cancel the two steps and break this.
    constexpr double kShift = 6755399441055744.0;
    return (y + kShift) - kShift;
}

// Inline in the per-cell store; XLSPackFloat is its out-of-line form.
[[gnu::always_inline]] inline std::uint8_t packFloat(double x, std::uint8_t out[8], int& size)
{
    // Negative zero is kept out because an integer would lose its sign; it falls through to the
    // eight-byte double. NaN fails the first comparison, and whole numbers beyond 32 bits also go
    // on to the double.
    if (x == std::trunc(x) && !(x == 0 && std::signbit(x)) && x >= -2147483648.0 && x <= 2147483647.0) {
        const auto n = static_cast<std::int32_t>(x);
        if (n >= -128 && n <= 127) {
            out[0] = static_cast<std::uint8_t>(static_cast<std::int8_t>(n));
            size = 1;
            return XLS_KIND_INT8;
        }
        if (n >= -32768 && n <= 32767) {
            const auto v = static_cast<std::int16_t>(n);
            std::memcpy(out, &v, 2);
            size = 2;
            return XLS_KIND_INT16;
        }
        std::memcpy(out, &n, 4);
        size = 4;
        return XLS_KIND_INT32;
    }
    // Hundredths and ten-thousandths, only when decoding gives x back exactly.
    const double ax = std::fabs(x);
    // Under this bound x * 100 stays within 2147483600, which fits a signed 32-bit integer, so the
    // casts below cannot overflow.
    if (x != 0 && ax < 21474836.0) {
        const double c = roundNearest(x * 100.0);
        // 12.5 becomes 1250, and 1250 / 100.0 gives 12.5 back, so four bytes do. 0.1234 becomes
        // 12, which decodes to 0.12, and is tried as ten-thousandths next. The division must match
        // the one in GetFloat.
        if (static_cast<double>(static_cast<std::int32_t>(c)) / 100.0 == x) {
            const auto n = static_cast<std::int32_t>(c);
            std::memcpy(out, &n, 4);
            size = 4;
            return XLS_KIND_CENT;
        }
        // The same guard for the larger factor: 214748 * 10000 = 2147480000 still fits.
        if (ax < 214748.0) {
            const double t = roundNearest(x * 10000.0);
            if (static_cast<double>(static_cast<std::int32_t>(t)) / 10000.0 == x) {
                const auto n = static_cast<std::int32_t>(t);
                std::memcpy(out, &n, 4);
                size = 4;
                return XLS_KIND_TENTHOU;
            }
        }
    }
    std::memcpy(out, &x, 8);
    size = 8;
    return XLS_KIND_DOUBLE;
}
}  // namespace

std::uint8_t XLSPackFloat(double x, std::uint8_t out[8], int& size)
{
    return packFloat(x, out, size);
}

// ---------------------------------------------------------------------------------------------
// Formula helper

void TXLSFormulaHelper::Clear()
{
    m_ownedTokens.clear();
    m_tokens = nullptr;
    m_tokenLength = -1;
    Col = Row = -1;
    AnchorCol = AnchorRow = 0;
    XF = 64;
    Formula.clear();
    m_oneByteText = false;
    // With no cell type StoreFormula throws, so one of the result setters has to run after each
    // Clear.
    CellType = xctNone;
    FormulaType = xcftNormal;
    HasTargetArea = false;
    TargetCol1 = TargetCol2 = 0;
    TargetRow1 = TargetRow2 = 0;
    m_float = 0;
    m_byte = 0;
    m_string.clear();
    TableCol1 = TableCol2 = 0xFFFF;
    TableRow1 = TableRow2 = 0;
    HasTableRefs = false;
    TableOptions = 0;
    CalcOptions = 0;
}

// Copies the tokens behind a leading byte of 255. That byte later becomes the form byte of the
// stored formula part, by which readers know it as compiled.
void TXLSFormulaHelper::SetTokens(const std::uint8_t* tokens, int count)
{
    count = std::max(count, 0);
    m_ownedTokens.assign(static_cast<std::size_t>(count) + 1, 0);
    m_ownedTokens[0] = 255;
    if (count)
        std::memcpy(m_ownedTokens.data() + 1, tokens, static_cast<std::size_t>(count));
    m_tokens = m_ownedTokens.data();
    m_tokenLength = count + 1;
}

// Expects count + extraCount bytes at tokens. They are stored behind a form byte of 254 and a
// two-byte count of the extra bytes, hence the three additional bytes.
void TXLSFormulaHelper::SetTokensWithExtra(const std::uint8_t* tokens, int count, int extraCount)
{
    count = std::max(count, 0);
    extraCount = std::max(extraCount, 0);
    m_ownedTokens.assign(static_cast<std::size_t>(count + extraCount) + 3, 0);
    m_ownedTokens[0] = 254;
    wr16(m_ownedTokens.data() + 1, static_cast<std::uint16_t>(extraCount));
    if (count + extraCount)
        std::memcpy(m_ownedTokens.data() + 3, tokens, static_cast<std::size_t>(count + extraCount));
    m_tokens = m_ownedTokens.data();
    m_tokenLength = count + extraCount + 3;
}

// Borrows the buffer instead of copying it, so it must live until StoreFormula has run. Its first
// byte has to be the form byte that the other two setters put in front; a null buffer makes the
// text in Formula count again.
void TXLSFormulaHelper::SetTokenBuffer(const std::uint8_t* buffer, int length)
{
    m_ownedTokens.clear();
    m_tokens = buffer;
    m_tokenLength = buffer ? length : -1;
}

void TXLSFormulaHelper::SetTargetArea(const QString& areaText)
{
    // A null text means that the formula has no target area, so no area bytes are stored.
    if (areaText.isNull()) {
        HasTargetArea = false;
        return;
    }
    HasTargetArea = true;
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (ParseAreaRef(areaText, c1, r1, c2, r2))
        SetTargetArea(c1, r1, c2, r2);
}

// Sets the corners only and leaves HasTargetArea as it is; the corners are stored only while that
// flag is set.
void TXLSFormulaHelper::SetTargetArea(int col1, int row1, int col2, int row2)
{
    TargetCol1 = static_cast<std::uint16_t>(col1);
    TargetRow1 = row1;
    TargetCol2 = static_cast<std::uint16_t>(col2);
    TargetRow2 = row2;
}

void TXLSFormulaHelper::SetFloatResult(double value)
{
    m_float = value;
    CellType = xctFloatFormula;
}

void TXLSFormulaHelper::SetStringResult(const QString& value)
{
    m_string = value;
    CellType = xctStringFormula;
}

void TXLSFormulaHelper::SetBooleanResult(bool value)
{
    m_byte = value ? 1 : 0;
    CellType = xctBooleanFormula;
}

void TXLSFormulaHelper::SetErrorResult(std::uint8_t code)
{
    // Zero is what GetFormulaError answers for a cell without an error, so it cannot serve as an
    // error code.
    if (code == 0)
        throw EXLSError(QStringLiteral("Invalid error value"));
    m_byte = code;
    CellType = xctErrorFormula;
}

void TXLSFormulaHelper::SetTableRef1(const QString& cellRef)
{
    int c = 0, r = 0;
    ParseCellRef(cellRef, c, r);
    SetTableRef1(c, r);
    HasTableRefs = true;
}

// Leaves HasTableRefs alone, unlike the text form. A data table formula stores these corners in
// its formula part whatever the flag says.
void TXLSFormulaHelper::SetTableRef1(int col, int row)
{
    TableCol1 = static_cast<std::uint16_t>(col);
    TableRow1 = row;
}

void TXLSFormulaHelper::SetTableRef2(const QString& cellRef)
{
    int c = 0, r = 0;
    ParseCellRef(cellRef, c, r);
    SetTableRef2(c, r);
}

void TXLSFormulaHelper::SetTableRef2(int col, int row)
{
    TableCol2 = static_cast<std::uint16_t>(col);
    TableRow2 = row;
}

// Counts the bytes that writeFormula puts after the four-byte length field, and the two must
// change together. A float formula with an XF and the text "A1+1" takes 1 + 2 for type and XF, 8
// for the result, 5 for the part head and 4 characters: 20, so placeCell is asked for 24.
std::uint32_t TXLSFormulaHelper::StoredSize()
{
    std::uint32_t n = 1 + (XF != 0 ? 2 : 0);
    switch (CellType) {
    case xctFloatFormula: n += 8; break;
    case xctStringFormula: n += 4 + 2 * static_cast<std::uint32_t>(m_string.size()); break;
    default: n += 1; break;
    }
    n += 5;  // part length and form byte
    switch (FormulaType) {
    case xcftDataTable: n += 13; break;
    // A child formula keeps only its anchor cell: two bytes of column and four of row.
    case xcftArrayChild:
    case xcftArrayChild97:
    case xcftDataTableChild: n += 6; break;
    default:
        if (m_tokens && m_tokenLength > 0) {
            // The buffer's first byte is the form byte, already counted among the 5 above.
            n += static_cast<std::uint32_t>(m_tokenLength - 1);
        } else {
            // Also a side effect that writeFormula depends on: it reads m_oneByteText to choose
            // the character width, so StoredSize has to run first on the same Formula.
            m_oneByteText = XLSIsAllLatin1(Formula);
            n += static_cast<std::uint32_t>(Formula.size()) * (m_oneByteText ? 1 : 2);
        }
        break;
    }
    if (HasTargetArea)
        n += 12;
    if (HasTableRefs)
        n += 13;
    return n;
}

// ---------------------------------------------------------------------------------------------
// Blocks

// Memory of the blocks of a large sheet. Writers fill blocks one after another, so the
// buffers are carved one after the other from big chunks (taken in large pages where the
// system has them, see TLargeBuffer). The buffer carved last can grow and shrink in place;
// any other buffer that must grow moves to the heap.
struct TXLSCellMMU::Arena {
    static constexpr std::size_t kChunk = std::size_t(2) << 20;
    std::vector<TLargeBuffer> chunks;
    std::vector<std::uint32_t> live;  // per chunk, the buffers carved from it and not given back
    std::uint8_t* top = nullptr;  // first free byte of the last chunk
    std::uint8_t* end = nullptr;
    std::uint8_t* last = nullptr;  // the buffer carved last

    // A buffer of n bytes at the top; nullptr when no chunk can be had.
    std::uint8_t* take(std::size_t n)
    {
        // When the buffer does not fit, carving moves on to a new chunk and the tail of the old
        // one stays unused.
        if (std::size_t(end - top) < n && !addChunk(n))
            return nullptr;
        last = top;
        top += n;
        ++live.back();
        return last;
    }
    // A buffer carved from the arena is no longer used; a chunk whose buffers are all given
    // back, other than the one carved from now, goes back to the system.
    void give(const std::uint8_t* buf)
    {
        // Finds the chunk by address range. Chunks already given back have no data and are passed
        // over; their slots stay so that live keeps matching chunks by index.
        for (std::size_t i = chunks.size(); i-- > 0;) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(chunks[i].Data());
            if (!data || buf < data || buf >= data + chunks[i].Size())
                continue;
            // The last chunk is kept even when empty, since top and end still point into it.
            if (--live[i] == 0 && i + 1 < chunks.size())
                chunks[i] = TLargeBuffer();
            return;
        }
    }
    // Room left for the buffer carved last to grow in place.
    std::size_t roomAfter(const std::uint8_t* buf, std::size_t cap) const
    {
        return isLast(buf, cap) ? std::size_t(end - top) : 0;
    }
    // Comparing the end with top as well rules out a buffer whose space was already handed back by
    // resizeLast.
    bool isLast(const std::uint8_t* buf, std::size_t cap) const { return buf == last && buf + cap == top; }
    // Moves top only; the caller must have checked isLast and, when growing, roomAfter, and must
    // update its own capacity.
    void resizeLast(const std::uint8_t* buf, std::size_t newCap) { top = const_cast<std::uint8_t*>(buf) + newCap; }
    // Gives the pages past the top back to the system.
    void trim()
    {
        if (!chunks.empty())
            chunks.back().Release(std::size_t(top - reinterpret_cast<std::uint8_t*>(chunks.back().Data())));
    }

private:
    bool addChunk(std::size_t n)
    {
        // Chunks double from 2 MiB up to 32 MiB: 2, 4, 8, 16, 32, 32 and so on.
        std::size_t size = chunks.empty() ? kChunk : std::min<std::size_t>(chunks.back().Size() * 2, 16 * kChunk);
        // A request larger than that is rounded up to a multiple of 2 MiB, so 5 MiB as the first
        // request gives a 6 MiB chunk.
        size = std::max(size, (n + kChunk - 1) / kChunk * kChunk);
        TLargeBuffer chunk(size);
        if (!chunk.Data())
            return false;
        top = reinterpret_cast<std::uint8_t*>(chunk.Data());
        end = top + size;
        // The buffer carved last lies in the previous chunk and can no longer grow in place.
        last = nullptr;
        chunks.push_back(std::move(chunk));
        live.push_back(0);
        // The chunk before may hold no buffer any more (its rows were given back).
        if (chunks.size() >= 2 && live[chunks.size() - 2] == 0)
            chunks[chunks.size() - 2] = TLargeBuffer();
        return true;
    }
};

// Holds up to 256 row vectors back to back, in the order they were placed and not by row number.
// offsets gives each row's start within buf, or -1 for a row without a vector. Offsets are kept
// rather than pointers because buf can move when it grows.
struct TXLSCellMMU::Block {
    std::uint8_t* buf = nullptr;
    std::uint32_t used = 0;
    std::uint32_t cap = 0;
    Arena* arena = nullptr;  // set while buf lies in the arena
    std::int32_t offsets[kRowsPerBlock];

    Block() { std::fill(std::begin(offsets), std::end(offsets), -1); }
    ~Block()
    {
        if (arena)
            arena->give(buf);
        else
            std::free(buf);
    }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // Starts the block with the given capacity in the arena (on the heap when it has none).
    void reserveIn(Arena* a, std::uint32_t n)
    {
        if (auto* p = a->take(n)) {
            buf = p;
            cap = n;
            arena = a;
        } else {
            reserve(n);
        }
    }
    // May move buf, so addresses taken before the call must be worked out again from offsets. The
    // need is passed in 64 bits so that used plus an addition cannot wrap.
    void reserve(std::uint64_t need)
    {
        if (need > cap) [[unlikely]]
            grow(need);
    }
    [[gnu::noinline]] void grow(std::uint64_t need)
    {
        if (need > 0xFFFFFFF0u)
            throw EXLSError(QStringLiteral("Cell store: a block of 256 rows exceeds 4 GB"));
        // At least doubles the capacity, so a run of small appends costs few moves: a capacity of
        // 1500 with 1600 needed becomes 3000.
        std::uint64_t c = std::max<std::uint64_t>({need, std::uint64_t(cap) * 2, 1024});
        c = std::min<std::uint64_t>(c, 0xFFFFFFF0u);
        if (arena) {
            const std::size_t room = arena->roomAfter(buf, cap);
            // Only the buffer carved last has room behind it. For the others room is 0, which is
            // less than what is missing, and they move to the heap.
            if (room >= need - cap) {
                c = std::min<std::uint64_t>(c, cap + room);
                arena->resizeLast(buf, std::size_t(c));
                cap = static_cast<std::uint32_t>(c);
                return;
            }
            // Everything that can fail comes before the block is changed, so a failed allocation
            // leaves the old buffer in place.
            auto* p = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(c)));
            if (!p)
                throw std::bad_alloc();
            std::memcpy(p, buf, used);
            // Must come before the fields are overwritten, as isLast compares the old address and
            // capacity.
            if (arena->isLast(buf, cap))
                arena->resizeLast(buf, 0);  // the space left behind is the top: give it back
            arena->give(buf);
            arena = nullptr;
            buf = p;
            cap = static_cast<std::uint32_t>(c);
            return;
        }
        auto* p = static_cast<std::uint8_t*>(std::realloc(buf, static_cast<std::size_t>(c)));
        if (!p)
            throw std::bad_alloc();
        buf = p;
        cap = static_cast<std::uint32_t>(c);
    }
    void shrink()
    {
        if (cap == used)
            return;
        if (arena) {
            // Only the buffer carved last can return its tail; one further down keeps its
            // capacity, because the next buffer starts right behind it.
            if (arena->isLast(buf, cap)) {
                arena->resizeLast(buf, used);
                cap = used;
            }
            return;
        }
        // Freed explicitly because realloc to size zero is not portable.
        if (used == 0) {
            std::free(buf);
            buf = nullptr;
            cap = 0;
            return;
        }
        // If realloc fails the old buffer is still valid, so the block simply keeps its spare
        // capacity.
        if (auto* p = static_cast<std::uint8_t*>(std::realloc(buf, used))) {
            buf = p;
            cap = used;
        }
    }
};

// One cell of a row taken apart by rebuildRow. Its data is addressed by offset because m_work may
// reallocate while entries are being added.
struct TXLSCellMMU::Entry {
    std::int32_t col;
    std::uint8_t kind;
    std::uint32_t dataOff;  // in m_work
    std::uint32_t size;     // data bytes (fixed: kind size; variable: 4 + L)
};

TXLSCellMMU::TXLSCellMMU(int sheetIndex, TSmlDataStyleSheet* styleSheet, TSmlDataSST* sst)
    : m_sheetIndex(sheetIndex), m_styleSheet(styleSheet), m_sst(sst)
{
}

// Defaulted here, where Block and Arena are complete types and can be destroyed.
TXLSCellMMU::~TXLSCellMMU() = default;

void TXLSCellMMU::Clear()
{
    // The blocks go before the arena, since each block carved from it calls Arena::give in its
    // destructor.
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    m_arena.reset();
    m_lastBlock = -1;
    m_appRow = -1;
    m_appBlock = nullptr;
    m_declared.SetEmpty();
    m_extent.SetEmpty();
    m_cellCount = 0;
    m_sealedRows = 0;
    m_lateStores = 0;
    m_keeping = false;
    m_keepFirst = 0;
    m_keepEnd = XLS_MAXROW + 1;
    m_blocksHeld = 0;
    m_peakBlocksHeld = 0;
    m_cacheRow = -1;
    m_cacheBlock = nullptr;
    m_curRow = -1;
    m_curCol = -1;
    m_formula.Clear();
    m_invalid.clear();
    m_invalid.shrink_to_fit();
    m_columnTexts.clear();
    m_columnTexts.shrink_to_fit();
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_work.clear();
    m_work.shrink_to_fit();
    m_out.clear();
    m_out.shrink_to_fit();
}

int TXLSCellMMU::KindSize(std::uint8_t kind)
{
    return kSizes.size[kind];
}

// Answers nullptr for a negative row, a row past the last block and a block that was never made or
// was given back.
TXLSCellMMU::Block* TXLSCellMMU::block(int row) const
{
    if (row < 0)
        return nullptr;
    const auto b = static_cast<std::size_t>(row / kRowsPerBlock);
    return b < m_blocks.size() ? m_blocks[b].get() : nullptr;
}

static_assert(kRowsPerBlock == 256, "blockForWrite divides by shifting");

TXLSCellMMU::Block* TXLSCellMMU::newBlockForWrite(int row)
{
    const int bi = row / kRowsPerBlock;
    // Blocks passed over stay null, so a sheet starting at row 100000 pays one pointer for each
    // block before it.
    if (static_cast<std::size_t>(bi) >= m_blocks.size())
        m_blocks.resize(static_cast<std::size_t>(bi) + 1);
    auto& slot = m_blocks[static_cast<std::size_t>(bi)];
    if (bi != m_lastBlock) {
        // Writers go block by block: the block left behind gives back its spare capacity, and
        // a new block starts with room for about as much as that one held.
        std::uint32_t hint = 0;
        // A block left with 64000 bytes used gives a hint of 64000 + 4000 = 68000. With no
        // previous block the hint is 0 and the new one grows on demand.
        if (m_lastBlock >= 0 && static_cast<std::size_t>(m_lastBlock) < m_blocks.size() && m_blocks[m_lastBlock]) {
            Block* last = m_blocks[static_cast<std::size_t>(m_lastBlock)].get();
            hint = last->used + last->used / 16;
            // Shrinking comes before the new block is carved, while the old buffer may still be
            // the last in the arena and able to return its tail.
            last->shrink();
        }
        if (!slot) {
            slot = std::make_unique<Block>();
            m_peakBlocksHeld = std::max(m_peakBlocksHeld, ++m_blocksHeld);
            // A sheet past a few blocks is a large one: its blocks go to the arena.
            if (hint >= 4096 && bi >= 4) {
                if (!m_arena)
                    m_arena = std::make_unique<Arena>();
                slot->reserveIn(m_arena.get(), hint);
            } else if (hint) {
                slot->reserve(hint);
            }
        }
        // From here on the block named by m_lastBlock exists; KeepRows resets the number when it
        // frees that block.
        m_lastBlock = bi;
    }
    return slot.get();
}

void TXLSCellMMU::badPos(int col, int row) const
{
    throw EXLSError(QStringLiteral("Cell %1 (column %2, row %3) is outside the sheet")
                        .arg(col >= 0 && row >= 0 ? CellRefText(col, row) : QStringLiteral("?"))
                        .arg(col)
                        .arg(row));
}

// The row's end is not stored but found from its last run. That needs the last-run offset to be
// kept right on each append and to point at a run, not at a gap byte before it.
std::uint32_t TXLSCellMMU::rowEnd(const Block* b, int idx) const
{
    const std::uint32_t off = static_cast<std::uint32_t>(b->offsets[idx]);
    const std::uint8_t* p = b->buf + off;
    // A row with a header only has no run to measure, and the bytes behind it may belong to
    // another row.
    if (rd16(p) == 0)
        return off + kRowHead;
    const std::uint32_t lr = rd32(p + 2);
    return off + lr + runSize(p + lr);
}

// Appends a vector of total bytes at the end of the block and fills in the head with an empty
// column count and default row header. The caller writes the remaining bytes and, if it adds a
// cell, the count and last-run offset. An append moves no other row, so no offsets need adjusting.
std::uint32_t TXLSCellMMU::newRowVector(Block* b, int idx, std::uint32_t total)
{
    const std::uint32_t pos = b->used;
    b->reserve(std::uint64_t(pos) + total);
    b->used = pos + total;
    b->offsets[idx] = static_cast<std::int32_t>(pos);
    std::uint8_t* p = b->buf + pos;
    wr16(p, 0);
    wr32(p + 2, kRowHead);
    const TXLSRowHeader h;
    p[6] = h.Flags;
    wr16(p + 7, h.XF);
    p[9] = h.OutlineLevel;
    wr16(p + 10, h.Height);
    return pos;
}

// Opens count bytes at pos, which must lie in row idx or at its end, and returns their address.
// Rows stored behind this one move up and their offsets follow; unused entries are -1 and never
// exceed this row's offset. The buffer may have moved, so older pointers into it are stale.
std::uint8_t* TXLSCellMMU::insertBytes(Block* b, int idx, std::uint32_t pos, std::uint32_t count)
{
    const std::uint32_t used = b->used;
    b->reserve(std::uint64_t(used) + count);
    if (pos < used) {
        std::memmove(b->buf + pos + count, b->buf + pos, used - pos);
        const std::int32_t self = b->offsets[idx];
        for (std::int32_t& o : b->offsets)
            if (o > self)
                o += static_cast<std::int32_t>(count);
    }
    b->used = used + count;
    return b->buf + pos;
}

// Adds or removes bytes at the tail of the row and shifts the rows behind it. The row's own offset
// does not change, but its contents are only right once the caller has rewritten them.
void TXLSCellMMU::resizeRow(Block* b, int idx, std::uint32_t oldSize, std::uint32_t newSize)
{
    const auto off = static_cast<std::uint32_t>(b->offsets[idx]);
    if (newSize > oldSize) {
        insertBytes(b, idx, off + oldSize, newSize - oldSize);
    } else if (newSize < oldSize) {
        const std::uint32_t d = oldSize - newSize;
        std::memmove(b->buf + off + newSize, b->buf + off + oldSize, b->used - (off + oldSize));
        b->used -= d;
        const std::int32_t self = b->offsets[idx];
        for (std::int32_t& o : b->offsets)
            if (o > self)
                o -= static_cast<std::int32_t>(d);
    }
}

// Makes room for one cell and returns the address of its s data bytes, XF included, which the
// caller must fill at once. Callers have already checked the position and the kept range.
[[gnu::always_inline]] inline std::uint8_t* TXLSCellMMU::placeCell(int col, int row, std::uint8_t kind,
                                                                 std::uint32_t s)
{
    // Fast path: a fixed-size cell after the last one of the row at the end of its block.
    if (row == m_appRow && !(kind & XLS_KIND_VAR)) {
        Block* b = m_appBlock;
        const std::uint32_t off = m_appOff;
        const auto ucol = static_cast<std::uint32_t>(col);
        const std::uint32_t cc = rd16(b->buf + off);
        if (ucol >= cc) {
            m_cacheRow = -1;
            const std::uint32_t used = b->used;
            if (cc > 0 && ucol == cc) {
                const std::uint32_t lr = rd32(b->buf + off + 2);
                const std::uint8_t* run = b->buf + off + lr;
                // A cell next to the last one and of the same kind joins its run: [3, kind, a, b,
                // c] becomes [4, kind, a, b, c, d] and costs only the data bytes. A full run of
                // 127 starts a new one, since 128 would read as a gap.
                if (run[1] == kind && run[0] < 127) {
                    b->reserve(std::uint64_t(used) + s);
                    // Taken again after reserve, which may have moved the buffer and made run
                    // stale.
                    std::uint8_t* p = b->buf + off;
                    ++p[lr];
                    wr16(p, static_cast<std::uint16_t>(ucol + 1));
                    b->used = used + s;
                    return b->buf + used;
                }
            }
            const std::uint32_t gap = ucol - cc;
            const std::uint32_t gb = gapBytes(gap);
            b->reserve(std::uint64_t(used) + gb + 2 + s);
            std::uint8_t* p = b->buf + off;
            wr16(p, static_cast<std::uint16_t>(ucol + 1));
            // The last-run offset points past the gap bytes. With a count of 3 and a cell for
            // column 5, the gap of 2 is written as 0x82 and the run starts one byte after it.
            wr32(p + 2, used - off + gb);
            std::uint8_t* q = writeGap(b->buf + used, gap);
            q[0] = 1;
            q[1] = kind;
            b->used = used + gb + 2 + s;
            return q + 2;
        }
    }
    return placeCellGeneral(col, row, kind, s);
}

std::uint8_t* TXLSCellMMU::placeCellGeneral(int col, int row, std::uint8_t kind, std::uint32_t s)
{
    // Cleared before the slow path, so that an exception there cannot leave append state
    // describing a block that has changed.
    m_appRow = -1;
    std::uint8_t* q = placeCellSlow(col, row, kind, s);
    // The row takes the append path from now on when its vector ends the block.
    Block* b = m_blocks[static_cast<std::size_t>(row / kRowsPerBlock)].get();
    const int idx = row % kRowsPerBlock;
    if (rowEnd(b, idx) == b->used) {
        m_appRow = row;
        m_appBlock = b;
        m_appOff = static_cast<std::uint32_t>(b->offsets[idx]);
    }
    return q;
}

// Handles, in this order, a row without a vector, a column before the row's end, a header-only
// row, a cell extending the last run, and a cell that starts a new run.
std::uint8_t* TXLSCellMMU::placeCellSlow(int col, int row, std::uint8_t kind, std::uint32_t s)
{
    m_cacheRow = -1;
    Block* b = blockForWrite(row);
    const int idx = row % kRowsPerBlock;
    const auto ucol = static_cast<std::uint32_t>(col);
    if (b->offsets[idx] < 0) {
        const std::uint32_t gb = gapBytes(ucol);
        const std::uint32_t pos = newRowVector(b, idx, kRowHead + gb + 2 + s);
        std::uint8_t* p = b->buf + pos;
        wr16(p, static_cast<std::uint16_t>(ucol + 1));
        wr32(p + 2, kRowHead + gb);
        std::uint8_t* q = writeGap(p + kRowHead, ucol);
        q[0] = 1;
        q[1] = kind;
        // The new row's header uses the default XF and has to be counted as a user of it, because
        // SetRowHeader later releases the XF of the header it replaces.
        m_styleSheet->XFEditor.UseDefaultXF();
        return q + 2;
    }
    auto off = static_cast<std::uint32_t>(b->offsets[idx]);
    const std::uint32_t cc = rd16(b->buf + off);
    // The cell falls inside the columns already stored, as a replacement or into a gap, so the
    // runs around it may have to be split.
    if (ucol < cc)
        return rebuildRow(b, idx, col, kind, s);
    if (cc == 0 && off + kRowHead != b->used) {
        // A row whose header came first (a block's ROW records precede its cells) and that is
        // no longer the last: its header moves to the end of the block, leaving its few bytes
        // unused, so that its cells are appended there rather than each one shifting every row
        // after it.
        const std::uint32_t pos = b->used;
        // Twelve bytes are all there is to copy, because the column count is zero.
        b->reserve(std::uint64_t(pos) + kRowHead);
        std::memcpy(b->buf + pos, b->buf + off, kRowHead);
        b->used = pos + kRowHead;
        b->offsets[idx] = static_cast<std::int32_t>(pos);
        off = pos;
    }
    if (cc > 0 && ucol == cc && !(kind & XLS_KIND_VAR)) {
        const std::uint32_t lr = rd32(b->buf + off + 2);
        const std::uint8_t* run = b->buf + off + lr;
        if (run[1] == kind && run[0] < 127) {
            // Worked out before insertBytes, after which run may point into a freed buffer.
            const std::uint32_t end = off + lr + runSize(run);
            std::uint8_t* q = insertBytes(b, idx, end, s);
            std::uint8_t* p = b->buf + off;
            ++p[lr];
            wr16(p, static_cast<std::uint16_t>(ucol + 1));
            return q;
        }
    }
    const std::uint32_t gap = ucol - cc;
    const std::uint32_t gb = gapBytes(gap);
    const std::uint32_t end = rowEnd(b, idx);
    std::uint8_t* q = insertBytes(b, idx, end, gb + 2 + s);
    std::uint8_t* p = b->buf + off;
    wr16(p, static_cast<std::uint16_t>(ucol + 1));
    wr32(p + 2, end - off + gb);
    q = writeGap(q, gap);
    q[0] = 1;
    q[1] = kind;
    return q + 2;
}

// Decodes the whole row, so its cost grows with the row's length; writers that go left to right
// avoid it. With one-byte integers in columns 0 to 2, the row body is one run of 2 + 3 = 5 bytes.
// Replacing column 1 by a double gives runs of 3, 10 and 3 bytes, 16 in all, and the rows behind
// move up by 11.
std::uint8_t* TXLSCellMMU::rebuildRow(Block* b, int idx, int col, std::uint8_t kind, std::uint32_t s)
{
    // Explode the row into one entry per stored cell, replace or insert the target, encode.
    m_entries.clear();
    m_work.clear();
    const auto off = static_cast<std::uint32_t>(b->offsets[idx]);
    const std::uint32_t oldSize = rowEnd(b, idx) - off;
    {
        const std::uint8_t* p = b->buf + off;
        std::uint32_t r = kRowHead;
        std::int32_t c = 0;
        while (r < oldSize) {
            const std::uint8_t* q = p + r;
            if (q[0] & 0x80) {
                // Gaps get no entry; they show only as jumps in the column numbers and are written
                // afresh when encoding.
                c += q[0] & 0x7F;
                r += 1;
                continue;
            }
            const std::uint32_t rs = runSize(q);
            if (q[1] & 0x80) {
                const std::uint32_t sz = rs - 2;
                m_entries.push_back({c, q[1], static_cast<std::uint32_t>(m_work.size()), sz});
                m_work.insert(m_work.end(), q + 2, q + 2 + sz);
                ++c;
            } else {
                const std::uint32_t sz = static_cast<std::uint32_t>(kSizes.size[q[1]]);
                for (int i = 0; i < q[0]; ++i) {
                    m_entries.push_back({c, q[1], static_cast<std::uint32_t>(m_work.size()), sz});
                    m_work.insert(m_work.end(), q + 2 + i * sz, q + 2 + (i + 1) * sz);
                    ++c;
                }
            }
            r += rs;
        }
    }
    // The row is walked left to right, so the entries are already sorted by column as lower_bound
    // requires.
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), col,
                               [](const Entry& e, int c) { return e.col < c; });
    const Entry fresh{col, kind, static_cast<std::uint32_t>(m_work.size()), s};
    // The new cell's bytes are zero placeholders; the caller fills them in through the returned
    // address. When a cell is replaced, its old bytes stay in m_work but no entry refers to them.
    m_work.resize(m_work.size() + s);
    std::size_t target;
    if (it != m_entries.end() && it->col == col) {
        *it = fresh;
        target = static_cast<std::size_t>(it - m_entries.begin());
    } else {
        target = static_cast<std::size_t>(it - m_entries.begin());
        m_entries.insert(m_entries.begin() + static_cast<std::ptrdiff_t>(target), fresh);
    }

    // Encode.
    m_out.assign(b->buf + off, b->buf + off + kRowHead);
    std::uint32_t targetPos = 0, lastRun = kRowHead;
    std::int32_t next = 0;  // next column to encode
    std::size_t runHeader = 0;
    bool runOpen = false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries[i];
        if (e.col > next) {
            const std::uint32_t gap = static_cast<std::uint32_t>(e.col - next);
            const std::size_t at = m_out.size();
            m_out.resize(at + gapBytes(gap));
            writeGap(m_out.data() + at, gap);
            runOpen = false;
        }
        // A variable-size cell always forms a run of its own, as runSize reads just one length for
        // it. Closing the run keeps the next cell from joining it.
        if (e.kind & XLS_KIND_VAR) {
            lastRun = static_cast<std::uint32_t>(m_out.size());
            m_out.push_back(1);
            m_out.push_back(e.kind);
            runOpen = false;
        } else if (runOpen && m_out[runHeader + 1] == e.kind && m_out[runHeader] < 127) {
            ++m_out[runHeader];
        } else {
            runHeader = m_out.size();
            lastRun = static_cast<std::uint32_t>(runHeader);
            m_out.push_back(1);
            m_out.push_back(e.kind);
            runOpen = true;
        }
        // Noted after the run header and before the data is copied, so it marks the first data
        // byte of the target cell.
        if (i == target)
            targetPos = static_cast<std::uint32_t>(m_out.size());
        m_out.insert(m_out.end(), m_work.begin() + e.dataOff, m_work.begin() + e.dataOff + e.size);
        next = e.col + 1;
    }
    wr16(m_out.data(), static_cast<std::uint16_t>(next));
    wr32(m_out.data() + 2, lastRun);
    const auto newSize = static_cast<std::uint32_t>(m_out.size());
    // The row's offset survives the resize but b->buf may not, which is why the copy below starts
    // again from b->buf + off.
    resizeRow(b, idx, oldSize, newSize);
    std::memcpy(b->buf + off, m_out.data(), newSize);
    return b->buf + off + targetPos;
}

// The closing step of each store: counts the use of the XF, counts the cell and widens the extent.
// It runs after the bytes are written, so a store that throws earlier counts nothing.
[[gnu::always_inline]] inline void TXLSCellMMU::afterStore(int col, int row, int xf, bool holdsValue)
{
    m_styleSheet->XFEditor.UseXF(xf);
    ++m_cellCount;
    extend(col, row, holdsValue);
}

// For a cell whose row is not kept: the position is still checked and the extent still widened,
// but nothing is stored and m_cellCount stays as it is.
void TXLSCellMMU::dropCell(int col, int row, bool holdsValue)
{
    checkPos(col, row);
    extend(col, row, holdsValue);
}

// Counts a store into a row below m_sealedRows even for a blank, while only cells with a value
// widen the extent. With columns 1 to 2 and rows 1 to 2 covered, a value at column 4, row 0 gives
// columns 1 to 4 and rows 0 to 2.
[[gnu::always_inline]] inline void TXLSCellMMU::extend(int col, int row, bool holdsValue)
{
    if (row < m_sealedRows) [[unlikely]]
        ++m_lateStores;
    if (!holdsValue)
        return;
    // A negative first row marks the extent as empty, so the first value sets all four edges.
    if (m_extent.Row1 < 0) {
        m_extent.Set(col, row, col, row);
        return;
    }
    if (row < m_extent.Row1)
        m_extent.Row1 = row;
    if (row > m_extent.Row2)
        m_extent.Row2 = row;
    if (col < m_extent.Col1)
        m_extent.Col1 = col;
    if (col > m_extent.Col2)
        m_extent.Col2 = col;
}

namespace {
// Clamps to what the two stored bytes can hold: negative numbers become 0 and those above 65535
// become 65535.
inline std::uint16_t xf16(int xf) { return static_cast<std::uint16_t>(xf < 0 ? 0 : (xf > 0xFFFF ? 0xFFFF : xf)); }
}  // namespace

// The kept range [first, end) can only narrow: after KeepRows(300, 600), a call with (100, 500)
// keeps 300 to 499. Memory goes back by whole blocks, so block 0 is freed while block 1, rows 256
// to 511, stays along with its rows before 300.
void TXLSCellMMU::KeepRows(int first, int end)
{
    first = std::max({first, m_keepFirst, 0});
    end = std::max(first, std::min(end, m_keepEnd));
    // Set even when the range stays the same, because from now on StoreString keeps texts in their
    // rows instead of the shared table.
    m_keeping = true;
    if (first == m_keepFirst && end == m_keepEnd)
        return;
    m_keepFirst = first;
    m_keepEnd = end;
    // The append path, the lookup cache and the row walk may refer to a block about to be freed,
    // so all of them are reset first. A running walk ends here.
    m_appRow = -1;
    m_appBlock = nullptr;
    m_cacheRow = -1;
    m_cacheBlock = nullptr;
    m_curRow = -1;
    for (std::size_t bi = 0; bi < m_blocks.size(); ++bi) {
        const int lo = static_cast<int>(bi) * kRowsPerBlock;
        // The test for an empty range is needed because first may lie inside a block, which would
        // otherwise seem to overlap the range.
        if (m_blocks[bi] && !(first < end && lo < end && lo + kRowsPerBlock > first)) {
            m_blocks[bi].reset();
            --m_blocksHeld;
            // Otherwise newBlockForWrite would take the freed block for the current one and return
            // null.
            if (static_cast<int>(bi) == m_lastBlock)
                m_lastBlock = -1;
        }
    }
}

// A blank exists only for its format, so its XF is written even when it is 0, and it does not
// widen the extent.
void TXLSCellMMU::StoreBlank(int col, int row, int xf)
{
    checkPos(col, row);
    if (dropped(col, row, false))
        return;
    std::uint8_t* p = placeCell(col, row, XLS_KIND_BLANK | XLS_KIND_XF, 2);
    wr16(p, xf16(xf));
    afterStore(col, row, xf, false);
}

// A cell of one value byte (boolean, error code), with its XF when it has one.
void TXLSCellMMU::storeByteCell(int col, int row, std::uint8_t kind, std::uint8_t value, int xf)
{
    checkPos(col, row);
    if (dropped(col, row))
        return;
    // An XF of 0 is left out to save two bytes; GetXF answers 0 for a cell without one, so nothing
    // is lost.
    const bool hasXF = xf16(xf) != 0;
    std::uint8_t* p = placeCell(col, row, kind | (hasXF ? XLS_KIND_XF : 0), hasXF ? 3 : 1);
    if (hasXF) {
        wr16(p, xf16(xf));
        p += 2;
    }
    *p = value;
    afterStore(col, row, xf);
}

void TXLSCellMMU::StoreBoolean(int col, int row, bool value, int xf)
{
    storeByteCell(col, row, XLS_KIND_BOOLEAN, value ? 1 : 0, xf);
}

void TXLSCellMMU::StoreError(int col, int row, std::uint8_t code, int xf)
{
    storeByteCell(col, row, XLS_KIND_ERROR, code, xf);
}

namespace {
// The text of a number no cell can hold, for its reason.
QString nonFiniteText(double value)
{
    return std::isnan(value) ? QStringLiteral("NaN") : value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
}
}  // namespace

// Keeps a cell whose value cannot be stored. The row holds a four-byte index into m_invalid, where
// the text, cut to XLS_MAXCELLTEXT, and the reason are kept; GetString then returns that text and
// InvalidReason the reason.
void TXLSCellMMU::StoreInvalid(int col, int row, QStringView rawText, const QString& reason, int xf)
{
    checkPos(col, row);
    if (dropped(col, row))
        return;
    // Taken before push_back, so it is the index the new record will have.
    const auto index = static_cast<std::uint32_t>(m_invalid.size());
    m_invalid.push_back({rawText.left(XLS_MAXCELLTEXT).toString(), reason});
    const bool hasXF = xf16(xf) != 0;
    std::uint8_t* p = placeCell(col, row, XLS_KIND_INVALID | (hasXF ? XLS_KIND_XF : 0), hasXF ? 6 : 4);
    if (hasXF) {
        wr16(p, xf16(xf));
        p += 2;
    }
    wr32(p, index);
    afterStore(col, row, xf);
}

QString TXLSCellMMU::InvalidReason(const TXLSCellHandle& cell) const
{
    if (!IsInvalid(cell))
        return QString();
    const std::uint32_t i = rd32(cell.Data + ((cell.Kind & XLS_KIND_XF) ? 2 : 0));
    return i < m_invalid.size() ? m_invalid[i].reason : QString();
}

void TXLSCellMMU::StoreFloat(int col, int row, double value, int xf)
{
    // Handed over before the position and range checks, because StoreInvalid makes both itself.
    if (!std::isfinite(value)) [[unlikely]] {
        const QString text = nonFiniteText(value);
        StoreInvalid(col, row, text, QStringLiteral("not a number: \"%1\"").arg(text), xf);
        return;
    }
    checkPos(col, row);
    if (dropped(col, row))
        return;
    std::uint8_t bytes[8];
    int size = 0;
    std::uint8_t kind = packFloat(value, bytes, size);
    const bool hasXF = xf16(xf) != 0;
    if (hasXF)
        kind |= XLS_KIND_XF;
    std::uint8_t* p = placeCell(col, row, kind, static_cast<std::uint32_t>(size + (hasXF ? 2 : 0)));
    if (hasXF) {
        wr16(p, xf16(xf));
        p += 2;
    }
    switch (size) {  // fixed sizes: no library call per cell
    case 1: p[0] = bytes[0]; break;
    case 2: std::memcpy(p, bytes, 2); break;
    case 4: std::memcpy(p, bytes, 4); break;
    default: std::memcpy(p, bytes, 8); break;
    }
    afterStore(col, row, xf);
}

// Stores the text either in the row itself or as an index into the shared table. Texts go into the
// row once KeepRows has been called, or once noteText has marked the column.
void TXLSCellMMU::StoreString(int col, int row, QStringView text, int xf)
{
    checkPos(col, row);
    if (dropped(col, row))
        return;
    if (text.size() > XLS_MAXCELLTEXT) [[unlikely]] {
        StoreInvalid(col, row, {}, QStringLiteral("cell too long"), xf);
        return;
    }
    if (m_keeping || textsInRows(col)) {
        storeText(col, row, text, xf);
        return;
    }
    // Comparing the count before and after shows whether the text was new to the table or already
    // there.
    const int items = m_sst->Count();
    const int index = m_sst->AddSharedString(text);
    noteText(col, m_sst->Count() != items);
    StoreStringIndex(col, row, index, xf);
}

void TXLSCellMMU::noteText(int col, bool added)
{
    // A column whose texts keep coming new keeps them in its rows from then on: the table
    // would hold each for good, at several times what it takes in its row, while a column
    // that repeats its texts stays with the table, which holds each of them once.
    if (static_cast<std::size_t>(col) >= m_columnTexts.size())
        m_columnTexts.resize(static_cast<std::size_t>(col) + 1);
    ColumnTexts& c = m_columnTexts[static_cast<std::size_t>(col)];
    ++(added ? c.added : c.reused);
    // Judged only once the column has had ColumnTextsJudged texts, and then when at least three
    // are new for each repeated one: 90 new and 30 repeated pass, 60 and 60 do not. The mark stays
    // until Clear, and cells already stored as indexes remain so.
    if (c.added + c.reused >= ColumnTextsJudged && c.added >= 3 * c.reused)
        c.inRows = true;
}

// Writes the length, a width byte, the XF if any and the characters. The width byte takes the
// place that the type byte has in a formula cell, so GetXF finds the XF of both at offset 5.
void TXLSCellMMU::storeText(int col, int row, QStringView text, int xf)
{
    const auto n = static_cast<std::uint32_t>(text.size());
    // One character above 0xFF makes the whole text two bytes per character.
    bool narrow = true;
    for (const QChar c : text)
        if (c.unicode() > 0xFF) {
            narrow = false;
            break;
        }
    const bool hasXF = xf16(xf) != 0;
    // The length leaves out its own four bytes. "abc" with an XF gives 1 + 2 + 3 = 6, so the cell
    // takes 10 bytes of data; GetString works the character count back out of this.
    const std::uint32_t length = 1 + (hasXF ? 2 : 0) + n * (narrow ? 1 : 2);
    std::uint8_t* p = placeCell(col, row, XLS_KIND_TEXT | XLS_KIND_VAR | (hasXF ? XLS_KIND_XF : 0), 4 + length);
    wr32(p, length);
    p[4] = narrow ? 1 : 2;
    p += 5;
    if (hasXF) {
        wr16(p, xf16(xf));
        p += 2;
    }
    if (narrow) {
        for (const QChar c : text)
            *p++ = static_cast<std::uint8_t>(c.unicode());
    } else if (n) {
        std::memcpy(p, text.utf16(), 2 * std::size_t(n));
    }
    afterStore(col, row, xf);
}

QString TXLSCellMMU::MissingSharedString(const QString& index)
{
    return QStringLiteral("shared string %1 is not in the workbook's shared-string table").arg(index);
}

void TXLSCellMMU::StoreStringIndex(int col, int row, int index, int xf)
{
    checkPos(col, row);
    if (dropped(col, row))
        return;
    if (index < 0 || index >= m_sst->Count()) [[unlikely]] {
        // A table that holds fewer strings than its writer declared: the cell has no text.
        StoreInvalid(col, row, {}, MissingSharedString(QString::number(quint32(index))), xf);
        return;
    }
    if (m_sst->HasTooLong() && m_sst->IsTooLong(index)) [[unlikely]] {
        StoreInvalid(col, row, {}, QStringLiteral("cell too long"), xf);
        return;
    }
    // Comes after the checks that turn the cell invalid, so only a cell that really holds the
    // index counts as a reference.
    m_sst->TakeReference(index);
    // Indexes up to 65535 take two bytes, and 65536 is the first to need four.
    const bool wide = index > 0xFFFF;
    const bool hasXF = xf16(xf) != 0;
    std::uint8_t kind = wide ? XLS_KIND_SST32 : XLS_KIND_SST16;
    if (hasXF)
        kind |= XLS_KIND_XF;
    std::uint8_t* p = placeCell(col, row, kind, static_cast<std::uint32_t>((wide ? 4 : 2) + (hasXF ? 2 : 0)));
    if (hasXF) {
        wr16(p, xf16(xf));
        p += 2;
    }
    if (wide)
        wr32(p, static_cast<std::uint32_t>(index));
    else
        wr16(p, static_cast<std::uint16_t>(index));
    afterStore(col, row, xf);
}

// Stores the formula described by m_formula: position, XF, cached result and formula. The kind
// comes from the result type, so a result setter must have been called.
void TXLSCellMMU::StoreFormula()
{
    TXLSFormulaHelper& f = m_formula;
    std::uint8_t kind;
    switch (f.CellType) {
    case xctFloatFormula: kind = XLS_KIND_FORMULA_FLOAT; break;
    case xctStringFormula: kind = XLS_KIND_FORMULA_STRING; break;
    case xctBooleanFormula: kind = XLS_KIND_FORMULA_BOOLEAN; break;
    case xctErrorFormula: kind = XLS_KIND_FORMULA_ERROR; break;
    default: throw EXLSError(QStringLiteral("Invalid formula cell type"));
    }
    // A cached result no cell can hold makes the cell invalid; its formula is not kept.
    if (f.CellType == xctFloatFormula && !std::isfinite(f.m_float)) [[unlikely]] {
        const QString text = nonFiniteText(f.m_float);
        StoreInvalid(f.Col, f.Row, text, QStringLiteral("not a number: \"%1\"").arg(text), f.XF);
        return;
    }
    if (f.CellType == xctStringFormula && f.m_string.size() > XLS_MAXCELLTEXT) [[unlikely]] {
        StoreInvalid(f.Col, f.Row, {}, QStringLiteral("cell too long"), f.XF);
        return;
    }
    checkPos(f.Col, f.Row);
    if (dropped(f.Col, f.Row))
        return;
    const bool hasXF = xf16(f.XF) != 0;
    if (hasXF)
        kind |= XLS_KIND_XF;
    // Must be called before writeFormula, since it gives the size to reserve and also settles the
    // width of the formula text.
    const std::uint32_t length = f.StoredSize();
    std::uint8_t* p = placeCell(f.Col, f.Row, kind | XLS_KIND_VAR, 4 + length);
    writeFormula(p, kind, length);
    afterStore(f.Col, f.Row, f.XF);
}

// Fills the space reserved by StoreFormula in the order length, type and flags, XF, cached result,
// formula part, target area, table references. formulaPartOffset and the getters rely on this
// order. The kind arrives without its variable-size bit.
void TXLSCellMMU::writeFormula(std::uint8_t* p, std::uint8_t kind, std::uint32_t length)
{
    const TXLSFormulaHelper& f = m_formula;
    std::uint8_t* const start = p;
    wr32(p, length);
    // The next byte holds the formula type in its low bits, 0x40 for a target area and 0x80 for
    // table references; GetFormulaType masks the two flags off.
    p += 4;
    *p++ = static_cast<std::uint8_t>(f.FormulaType | (f.HasTargetArea ? 0x40 : 0) | (f.HasTableRefs ? 0x80 : 0));
    if (kind & XLS_KIND_XF) {
        wr16(p, xf16(f.XF));
        p += 2;
    }
    switch (kind & 0x1F) {
    case XLS_KIND_FORMULA_FLOAT:
        std::memcpy(p, &f.m_float, 8);
        p += 8;
        break;
    case XLS_KIND_FORMULA_STRING: {
        const auto n = static_cast<std::uint32_t>(f.m_string.size());
        wr32(p, n);
        p += 4;
        if (n)
            std::memcpy(p, f.m_string.utf16(), 2 * std::size_t(n));
        p += 2 * std::size_t(n);
        break;
    }
    // Boolean and error results share one byte.
    default:
        *p++ = f.m_byte;
        break;
    }
    // Writes two bytes of column and four of row, then moves p on, so successive calls lay the
    // corners side by side.
    auto cellRef = [&p](std::uint16_t c, std::int32_t r) {
        wr16(p, c);
        wr32(p + 2, static_cast<std::uint32_t>(r));
        p += 6;
    };
    switch (f.FormulaType) {
    case xcftDataTable:
        // Counts what follows the form byte 0xBA: one byte of options and two six-byte references,
        // 1 + 12 = 13.
        wr32(p, 13);
        p[4] = 0xBA;
        p[5] = f.TableOptions;
        p += 6;
        cellRef(f.TableCol1, f.TableRow1);
        cellRef(f.TableCol2, f.TableRow2);
        break;
    case xcftArrayChild:
    case xcftArrayChild97:
    case xcftDataTableChild:
        // The part holds just the anchor reference, and the form byte tells the three sorts of
        // child apart.
        wr32(p, 6);
        p[4] = f.FormulaType == xcftArrayChild ? 0xB8 : f.FormulaType == xcftArrayChild97 ? 0xB9 : 0xBB;
        p += 5;
        cellRef(static_cast<std::uint16_t>(f.AnchorCol), f.AnchorRow);
        break;
    default:
        // Tokens win over the text in Formula. The copy starts at the form byte's place because
        // the token buffer brings its own, and the stored length therefore leaves that byte out.
        if (f.m_tokens && f.m_tokenLength > 0) {
            wr32(p, static_cast<std::uint32_t>(f.m_tokenLength - 1));
            std::memcpy(p + 4, f.m_tokens, static_cast<std::size_t>(f.m_tokenLength));
            p += 4 + f.m_tokenLength;
        } else {
            const auto n = static_cast<std::uint32_t>(f.Formula.size());
            // This length counts characters, not bytes, so two-byte text takes twice as much room;
            // the form byte tells which.
            wr32(p, n);
            p[4] = f.m_oneByteText ? 1 : 0;
            p += 5;
            if (f.m_oneByteText) {
                for (QChar c : f.Formula)
                    *p++ = static_cast<std::uint8_t>(c.unicode());
            } else if (n) {
                std::memcpy(p, f.Formula.utf16(), 2 * std::size_t(n));
                p += 2 * std::size_t(n);
            }
        }
        break;
    }
    if (f.HasTargetArea) {
        wr16(p, f.TargetCol1);
        wr32(p + 2, static_cast<std::uint32_t>(f.TargetRow1));
        wr16(p + 6, f.TargetCol2);
        wr32(p + 8, static_cast<std::uint32_t>(f.TargetRow2));
        p += 12;
    }
    if (f.HasTableRefs) {
        *p++ = f.TableOptions;
        cellRef(f.TableCol1, f.TableRow1);
        cellRef(f.TableCol2, f.TableRow2);
    }
    // Catches a mismatch between StoredSize and the bytes written here, which would overrun the
    // cell or corrupt the walk over the row.
    Q_ASSERT(static_cast<std::uint32_t>(p - start) == length + 4);
    (void)start;
}

// Walks the row's runs to the one that covers col and points the handle at its data. False means
// that nothing is stored there; a stored blank is found. The handle refers to the block buffer, so
// it should be used before the next store.
bool TXLSCellMMU::FindCell(int col, int row, TXLSCellHandle& cell) const
{
    if (col < 0)
        return false;
    const Block* b = block(row);
    if (!b)
        return false;
    const int idx = row % kRowsPerBlock;
    if (b->offsets[idx] < 0)
        return false;
    const std::uint8_t* p = b->buf + b->offsets[idx];
    if (static_cast<std::uint32_t>(col) >= rd16(p))
        return false;
    std::uint32_t r = kRowHead;
    int c = 0;
    // The run found last is remembered by offset and first column, so lookups going left to right
    // in one row resume there. A column before that run starts again from the head.
    if (m_cacheBlock == b && m_cacheRow == row && col >= m_cacheRunCol) {
        r = m_cacheRunOff;
        c = m_cacheRunCol;
    }
    // Needs no end test: col is below the column count, and the last run covers the column just
    // before that count.
    for (;;) {
        const std::uint8_t* q = p + r;
        if (q[0] & 0x80) {
            const int n = q[0] & 0x7F;
            if (col < c + n)
                return false;
            c += n;
            r += 1;
            continue;
        }
        const int n = q[0];
        // Within a run, cells are found by multiplication. For a run starting at column 2 with
        // four-byte cells, column 4 lies at q + 2 + 2 * 4.
        if (col < c + n) {
            cell.Kind = q[1];
            cell.Data = (q[1] & XLS_KIND_VAR) ? q + 2 : q + 2 + (col - c) * kSizes.size[q[1]];
            m_cacheBlock = b;
            m_cacheRow = row;
            m_cacheRunOff = r;
            m_cacheRunCol = c;
            return true;
        }
        c += n;
        r += runSize(q);
    }
}

// Several storage kinds map to one type: the packed numbers all read as floats, and an invalid
// cell reads as a string because it carries a text. The XF bit does not matter here.
TXLSCellType TXLSCellMMU::CellType(std::uint8_t kind)
{
    switch (kind & 0x1F) {
    case XLS_KIND_BLANK: return xctBlank;
    case XLS_KIND_INT8:
    case XLS_KIND_INT16:
    case XLS_KIND_INT32:
    case XLS_KIND_CENT:
    case XLS_KIND_TENTHOU:
    case XLS_KIND_SINGLE:
    case XLS_KIND_DOUBLE: return xctFloat;
    case XLS_KIND_SST16:
    case XLS_KIND_SST32:
    case XLS_KIND_INVALID: return xctString;
    case XLS_KIND_TEXT:
        if (!(kind & XLS_KIND_VAR))
            invalidXLate();  // a text is always kept with its length
        return xctString;
    case XLS_KIND_BOOLEAN: return xctBoolean;
    case XLS_KIND_ERROR: return xctError;
    case XLS_KIND_FORMULA_FLOAT: return xctFloatFormula;
    case XLS_KIND_FORMULA_STRING: return xctStringFormula;
    case XLS_KIND_FORMULA_BOOLEAN: return xctBooleanFormula;
    case XLS_KIND_FORMULA_ERROR: return xctErrorFormula;
    default: invalidXLate();
    }
}

// A fixed-size cell begins with its XF, while a variable-size one has a four-byte length and one
// more byte before it.
int TXLSCellMMU::GetXF(const TXLSCellHandle& cell)
{
    if (!cell.Data || !(cell.Kind & XLS_KIND_XF))
        return 0;
    return rd16(cell.Data + ((cell.Kind & XLS_KIND_VAR) ? 5 : 0));
}

// Undoes packFloat: 1250 stored as hundredths reads back as 12.5. A formula cell answers its
// cached number, and kinds without a number answer 0.
double TXLSCellMMU::GetFloat(const TXLSCellHandle& cell)
{
    if (!cell.Data)
        return 0;
    // The value follows the XF, which is two bytes long when present.
    const std::uint8_t* v = cell.Data + ((cell.Kind & XLS_KIND_XF) ? 2 : 0);
    switch (cell.Kind & (0x1F | XLS_KIND_VAR)) {
    case XLS_KIND_INT8: return static_cast<std::int8_t>(v[0]);
    case XLS_KIND_INT16: return static_cast<std::int16_t>(rd16(v));
    case XLS_KIND_INT32: return static_cast<std::int32_t>(rd32(v));
    case XLS_KIND_CENT: return static_cast<double>(static_cast<std::int32_t>(rd32(v))) / 100.0;
    case XLS_KIND_TENTHOU: return static_cast<double>(static_cast<std::int32_t>(rd32(v))) / 10000.0;
    case XLS_KIND_SINGLE: {
        float f;
        std::memcpy(&f, v, 4);
        return f;
    }
    case XLS_KIND_DOUBLE: {
        double d;
        std::memcpy(&d, v, 8);
        return d;
    }
    case XLS_KIND_FORMULA_FLOAT | XLS_KIND_VAR: return GetFormulaFloat(cell);
    default: return 0;
    }
}

bool TXLSCellMMU::GetBoolean(const TXLSCellHandle& cell)
{
    if (!cell.Data || (cell.Kind & (0x1F | XLS_KIND_VAR)) != XLS_KIND_BOOLEAN)
        return false;
    return cell.Data[(cell.Kind & XLS_KIND_XF) ? 2 : 0] == 1;
}

std::uint8_t TXLSCellMMU::GetError(const TXLSCellHandle& cell)
{
    if (!cell.Data || (cell.Kind & (0x1F | XLS_KIND_VAR)) != XLS_KIND_ERROR)
        return 0;
    return cell.Data[(cell.Kind & XLS_KIND_XF) ? 2 : 0];
}

// Answers -1 for anything but a shared-string cell, including a text kept in its row; GetString
// handles both.
int TXLSCellMMU::GetStringIndex(const TXLSCellHandle& cell)
{
    if (!cell.Data)
        return -1;
    const std::uint8_t* v = cell.Data + ((cell.Kind & XLS_KIND_XF) ? 2 : 0);
    switch (cell.Kind & (0x1F | XLS_KIND_VAR)) {
    case XLS_KIND_SST16: return rd16(v);
    case XLS_KIND_SST32: return static_cast<int>(rd32(v));
    default: return -1;
    }
}

// Looks in the place the kind names: the invalid list, the row itself or the shared table. A cell
// of another kind gives a null string; the cached text of a formula comes from GetFormulaString.
QString TXLSCellMMU::GetString(const TXLSCellHandle& cell) const
{
    if (IsInvalid(cell)) [[unlikely]] {
        const std::uint32_t k = rd32(cell.Data + ((cell.Kind & XLS_KIND_XF) ? 2 : 0));
        return k < m_invalid.size() ? m_invalid[k].text : QString();
    }
    if ((cell.Kind & (0x1F | XLS_KIND_VAR)) == (XLS_KIND_TEXT | XLS_KIND_VAR)) {
        const std::uint32_t length = rd32(cell.Data);
        const std::uint8_t width = cell.Data[4];
        const std::uint32_t head = 1 + ((cell.Kind & XLS_KIND_XF) ? 2 : 0);
        const std::uint8_t* chars = cell.Data + 4 + head;
        // The character count is not stored: a length of 6 with an XF and width 1 gives (6 - 3) /
        // 1 = 3.
        const auto n = static_cast<qsizetype>((length - head) / width);
        if (width == 1)
            return QString::fromLatin1(reinterpret_cast<const char*>(chars), n);
        QString text(n, Qt::Uninitialized);
        std::memcpy(text.data(), chars, 2 * std::size_t(n));
        return text;
    }
    const int i = GetStringIndex(cell);
    return i < 0 ? QString() : m_sst->GetItemText(i);
}

double TXLSCellMMU::GetFormulaFloat(const TXLSCellHandle& cell)
{
    if (!cell.Data || (cell.Kind & (0x1F | XLS_KIND_VAR)) != (XLS_KIND_FORMULA_FLOAT | XLS_KIND_VAR))
        return 0;
    double d;
    std::memcpy(&d, cell.Data + resultOffset(cell.Kind), 8);
    return d;
}

QString TXLSCellMMU::GetFormulaString(const TXLSCellHandle& cell)
{
    if (!cell.Data || (cell.Kind & (0x1F | XLS_KIND_VAR)) != (XLS_KIND_FORMULA_STRING | XLS_KIND_VAR))
        return QString();
    const std::uint8_t* p = cell.Data + resultOffset(cell.Kind);
    const std::uint32_t n = rd32(p);
    // The string is created without initial contents because the copy below fills all of it.
    QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
    if (n)
        std::memcpy(s.data(), p + 4, 2 * std::size_t(n));
    return s;
}

bool TXLSCellMMU::GetFormulaBoolean(const TXLSCellHandle& cell)
{
    if (!cell.Data || (cell.Kind & (0x1F | XLS_KIND_VAR)) != (XLS_KIND_FORMULA_BOOLEAN | XLS_KIND_VAR))
        return false;
    return cell.Data[resultOffset(cell.Kind)] == 1;
}

std::uint8_t TXLSCellMMU::GetFormulaError(const TXLSCellHandle& cell)
{
    if (!cell.Data || (cell.Kind & (0x1F | XLS_KIND_VAR)) != (XLS_KIND_FORMULA_ERROR | XLS_KIND_VAR))
        return 0;
    return cell.Data[resultOffset(cell.Kind)];
}

TXLSCellFormulaType TXLSCellMMU::GetFormulaType(const TXLSCellHandle& cell)
{
    if (!cell.Data || !cell.IsFormula())
        invalidXLate();
    return static_cast<TXLSCellFormulaType>(cell.Data[4] & 0x1F);
}

// Returns the text of a formula stored as text. Tokens throw, and so do data table and child
// formulas, whose form bytes fall to the default case.
QString TXLSCellMMU::GetFormulaText(const TXLSCellHandle& cell)
{
    if (!cell.Data)
        return QString();
    if (!cell.IsFormula())
        invalidXLate();
    const std::uint8_t* p = cell.Data + formulaPartOffset(cell);
    // A character count for the two text forms, not a byte count.
    const std::uint32_t n = rd32(p);
    switch (p[4]) {
    case 1:
        return QString::fromLatin1(reinterpret_cast<const char*>(p + 5), static_cast<qsizetype>(n));
    case 0: {
        QString s(static_cast<qsizetype>(n), Qt::Uninitialized);
        if (n)
            std::memcpy(s.data(), p + 5, 2 * std::size_t(n));
        return s;
    }
    case 254:
    case 255:
        throw EXLSError(QStringLiteral("Formula is compiled"));
    default:
        throw EXLSError(QStringLiteral("Invalid formula"));
    }
}

// Returns a pointer into the block buffer, good until the buffer moves. With form 254 the returned
// bytes begin with the two-byte count of extra data, which length includes.
const std::uint8_t* TXLSCellMMU::GetFormulaTokens(const TXLSCellHandle& cell, int& length)
{
    length = 0;
    if (!cell.Data || !cell.IsFormula())
        invalidXLate();
    const std::uint8_t* p = cell.Data + formulaPartOffset(cell);
    if (p[4] != 255 && p[4] != 254)
        throw EXLSError(QStringLiteral("Formula is not compiled"));
    length = static_cast<int>(rd32(p));
    return p + 5;
}

bool TXLSCellMMU::IsFormulaCompiled(const TXLSCellHandle& cell)
{
    if (!cell.Data || !cell.IsFormula())
        invalidXLate();
    const std::uint8_t* p = cell.Data + formulaPartOffset(cell);
    return p[4] == 255 || p[4] == 254;
}

// Makes sure that the row's block exists and answers true when the row still needs a vector. False
// covers both a row that has one and a row outside the kept range.
bool TXLSCellMMU::PrepareRow(int row)
{
    checkPos(0, row);
    // One unsigned comparison checks both ends. With rows 300 to 499 kept, row 299 gives -1, which
    // wraps to a huge number, and row 500 gives 200, which is not below 200.
    if (static_cast<unsigned>(row - m_keepFirst) >= static_cast<unsigned>(m_keepEnd - m_keepFirst))
        return false;  // a row given back gets no vector
    Block* b = blockForWrite(row);
    m_cacheRow = -1;
    return b->offsets[row % kRowsPerBlock] < 0;
}

bool TXLSCellMMU::RowExists(int row) const
{
    const Block* b = block(row);
    return b && b->offsets[row % kRowsPerBlock] >= 0;
}

bool TXLSCellMMU::GetRowHeader(int row, TXLSRowHeader& h) const
{
    const Block* b = block(row);
    if (!b || b->offsets[row % kRowsPerBlock] < 0)
        return false;
    const std::uint8_t* p = b->buf + b->offsets[row % kRowsPerBlock] + 6;
    h.Flags = p[0];
    h.XF = rd16(p + 1);
    h.OutlineLevel = p[3];
    h.Height = rd16(p + 4);
    return true;
}

// Replaces the whole header, creating a header-only vector if the row has none, and moves the XF
// count from the old header to the new one.
void TXLSCellMMU::SetRowHeader(int row, const TXLSRowHeader& h)
{
    checkPos(0, row);
    if (static_cast<unsigned>(row - m_keepFirst) >= static_cast<unsigned>(m_keepEnd - m_keepFirst))
        return;  // a row given back
    // A new vector would be placed behind the row being appended to, which would then no longer
    // end the block.
    m_appRow = -1;
    TXLSRowHeader old;
    if (PrepareRow(row)) {
        Block* b = blockForWrite(row);
        newRowVector(b, row % kRowsPerBlock, kRowHead);
    } else if (GetRowHeader(row, old)) {
        m_styleSheet->XFEditor.ReleaseXF(old.XF);
    }
    // Fetched afresh because newRowVector may have moved the buffer.
    Block* b = blockForWrite(row);
    std::uint8_t* p = b->buf + b->offsets[row % kRowsPerBlock] + 6;
    p[0] = h.Flags;
    wr16(p + 1, h.XF);
    p[3] = h.OutlineLevel;
    wr16(p + 4, h.Height);
    m_styleSheet->XFEditor.UseXF(h.XF);
}

// The other header fields go back to their defaults, so height and flags set earlier are lost.
TXLSRowHeader TXLSCellMMU::SetRowXF(int row, int xf)
{
    TXLSRowHeader h;
    h.XF = xf16(xf);
    SetRowHeader(row, h);
    return h;
}

// Searches from the end for the last row with a vector, and answers -1 for an empty sheet. Rows
// that have only a header count too.
int TXLSCellMMU::RowBound() const
{
    for (std::size_t bi = m_blocks.size(); bi-- > 0;) {
        const Block* b = m_blocks[bi].get();
        if (!b)
            continue;
        for (int i = kRowsPerBlock - 1; i >= 0; --i)
            if (b->offsets[i] >= 0)
                return static_cast<int>(bi) * kRowsPerBlock + i;
    }
    return -1;
}

// Places the walk on the first stored row at or after startRow, so the caller reads that row
// before calling NextRow. The bound is taken once here; rows added beyond it later are not
// visited.
void TXLSCellMMU::BeginRows(int startRow)
{
    m_rowBound = RowBound();
    m_curRow = std::max(startRow, 0) - 1;
    if (!NextRow())
        m_curRow = -1;
}

// Resets the cell position and moves to the next row with a vector, or ends the walk with m_curRow
// at -1.
bool TXLSCellMMU::NextRow()
{
    m_curCol = -1;
    m_curRunOff = kRowHead;
    m_curRunCol = 0;
    m_curCell = TXLSCellHandle{};
    while (m_curRow < m_rowBound) {
        ++m_curRow;
        const Block* b = block(m_curRow);
        // From row 300 in a missing block the walk jumps to 511, and the next step tries row 512.
        if (!b) {
            // Skip the rest of a block that holds nothing.
            m_curRow = (m_curRow / kRowsPerBlock) * kRowsPerBlock + kRowsPerBlock - 1;
            continue;
        }
        if (b->offsets[m_curRow % kRowsPerBlock] >= 0)
            return true;
    }
    m_curRow = -1;
    return false;
}

// Goes on from the remembered run, so reading a whole row passes over its runs once. The cell is
// left in m_curCell and its column in m_curCol.
bool TXLSCellMMU::NextCell()
{
    if (m_curRow < 0)
        return false;
    const Block* b = block(m_curRow);
    if (!b)
        return false;
    const std::uint8_t* p = b->buf + b->offsets[m_curRow % kRowsPerBlock];
    const int cc = rd16(p);
    const int want = m_curCol + 1;
    if (want >= cc)
        return false;
    std::uint32_t r = m_curRunOff;
    int c = m_curRunCol;
    for (;;) {
        const std::uint8_t* q = p + r;
        if (q[0] & 0x80) {
            c += q[0] & 0x7F;
            r += 1;
            continue;
        }
        const int n = q[0];
        if (want < c + n) {
            // After a gap the next wanted column lies before the run found. With cells in columns
            // 0 and 3, the second call wants 1, meets the run at 3 and answers 3.
            const int col = std::max(want, c);
            m_curCell.Kind = q[1];
            m_curCell.Data = (q[1] & XLS_KIND_VAR) ? q + 2 : q + 2 + (col - c) * kSizes.size[q[1]];
            m_curCol = col;
            m_curRunOff = r;
            m_curRunCol = c;
            return true;
        }
        c += n;
        r += runSize(q);
        if (c >= cc)
            return false;
    }
}

// Returns spare memory once writing is done. Storing afterwards still works, as blocks and work
// buffers grow again when needed.
void TXLSCellMMU::Compact()
{
    m_appRow = -1;
    for (auto& b : m_blocks)
        if (b)
            b->shrink();
    // Follows the shrinking, which may have lowered the arena's top and so left more pages to give
    // back.
    if (m_arena)
        m_arena->trim();
    m_entries.clear();
    m_entries.shrink_to_fit();
    m_work.clear();
    m_work.shrink_to_fit();
    m_out.clear();
    m_out.shrink_to_fit();
}

// Adds up the block table, the block structures and their capacity. Texts of invalid cells, work
// buffers and unused arena space are not included.
std::size_t TXLSCellMMU::MemoryUsed() const
{
    std::size_t n = m_blocks.capacity() * sizeof(std::unique_ptr<Block>);
    for (const auto& b : m_blocks)
        if (b)
            n += sizeof(Block) + b->cap;
    return n;
}

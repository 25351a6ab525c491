#pragma once
// The cell store of one sheet. Rows are grouped in blocks of 256; each row is one byte
// vector of runs of consecutive cells of the same kind inside its block's buffer, so there
// are no per-cell objects. Numbers take the smallest form that gives the value back bit for
// bit (int8/16/32, hundredths, ten-thousandths), else the double itself.
//
// Row vector: column count (u16, highest stored column + 1), offset of the last run header
// (u32, 12 in a row without cells), the 6-byte row header, then the runs:
//   gap byte     0x80 | n (n = 1..127 empty columns)
//   fixed run    count (1..127), kind byte, count cells of the kind's size
//   formula cell 1, kind | 0x80, u32 length L, L bytes of the formula record
//   text cell    1, XLS_KIND_TEXT | 0x80, u32 length L, a width byte (1: Latin-1, 2: UTF-16),
//                the u16 XF when bit 6 is set, the characters
// A kind byte's bits 0-4 are the kind, bit 6 means a u16 XF index starts the cell's data (after
// the length and the byte that follows it in a formula or text cell).
//
// Rows kept (KeepRows): a reader that goes through a sheet once gives back the rows it has
// left and those it will never look at. Their blocks are freed, their cells are no longer
// kept when they come (the extent and the late stores still count them), and strings are kept
// in their rows rather than in the shared string table, so that they go with their rows.
//
// A cell whose value cannot be taken as the file wrote it (a number cell whose text is not a
// number, a text longer than a cell may hold) is kept as an invalid cell: it reads as a string
// cell showing what the file wrote (nothing for a text too long), and InvalidReason tells why
// its value must not be used. It is never stored as some other value.
#include "spreadsheet/model/UXLSCellRef.h"
#include "spreadsheet/model/UXLSUtils.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TSmlDataSST;
class TSmlDataStyleSheet;

enum TXLSCellType : std::uint8_t {
    xctNone = 0,
    xctBlank = 1,
    xctBoolean = 2,
    xctError = 3,
    xctString = 4,
    xctFloat = 5,
    xctFloatFormula = 6,
    xctStringFormula = 7,
    xctBooleanFormula = 8,
    xctErrorFormula = 9,
};

enum TXLSCellFormulaType : std::uint8_t {
    xcftNormal = 0,
    xcftArray = 1,
    xcftArrayChild = 2,
    xcftArrayChild97 = 3,
    xcftDataTable = 4,
    xcftDataTableChild = 5,
};

// Kinds of the kind byte (bits 0-4).
enum : std::uint8_t {
    XLS_KIND_BLANK = 1,
    XLS_KIND_INT8 = 2,
    XLS_KIND_INT16 = 3,
    XLS_KIND_INT32 = 4,
    XLS_KIND_CENT = 5,      // int32 n standing for n / 100
    XLS_KIND_TENTHOU = 6,   // int32 n standing for n / 10000
    XLS_KIND_SINGLE = 7,
    XLS_KIND_DOUBLE = 8,
    XLS_KIND_SST16 = 9,
    XLS_KIND_SST32 = 10,
    XLS_KIND_BOOLEAN = 11,
    XLS_KIND_ERROR = 12,
    XLS_KIND_INVALID = 13,  // u32 index into the store's invalid cells (a string cell to everything else)
    XLS_KIND_TEXT = 14,     // a string kept in its row (always with XLS_KIND_VAR)
    XLS_KIND_FORMULA_FLOAT = 20,
    XLS_KIND_FORMULA_STRING = 21,
    XLS_KIND_FORMULA_BOOLEAN = 22,
    XLS_KIND_FORMULA_ERROR = 23,
    XLS_KIND_XF = 0x40,
    XLS_KIND_VAR = 0x80,
};

// A located cell: its kind byte as stored (bit 7 set for a formula cell) and a pointer to its
// data. Valid until the next store into the same sheet.
struct TXLSCellHandle {
    std::uint8_t Kind = 0;
    const std::uint8_t* Data = nullptr;
    bool IsFormula() const { return (Kind & XLS_KIND_VAR) && (Kind & 0x1F) >= XLS_KIND_FORMULA_FLOAT; }
};

// The 6-byte row header.
struct TXLSRowHeader {
    std::uint8_t Flags = 0;  // 0x01 hidden, 0x02 custom height, 0x04 collapsed, 0x08/0x10 thick borders, 0x20 phonetic
    std::uint16_t XF = 0;
    std::uint8_t OutlineLevel = 0;
    std::uint16_t Height = 300;  // twips
};

// Staging record of one formula cell: the readers fill it, then call StoreFormula.
class TXLSFormulaHelper {
public:
    TXLSFormulaHelper() { Clear(); }
    ~TXLSFormulaHelper() = default;
    TXLSFormulaHelper(const TXLSFormulaHelper&) = delete;
    TXLSFormulaHelper& operator=(const TXLSFormulaHelper&) = delete;

    std::int32_t Col = -1;
    std::int32_t Row = -1;
    std::int32_t AnchorCol = 0;
    std::int32_t AnchorRow = 0;
    std::int32_t XF = 64;
    QString Formula;
    TXLSCellType CellType = xctNone;
    TXLSCellFormulaType FormulaType = xcftNormal;
    bool HasTargetArea = false;
    std::uint16_t TargetCol1 = 0, TargetCol2 = 0;
    std::int32_t TargetRow1 = 0, TargetRow2 = 0;
    bool HasTableRefs = false;
    std::uint16_t TableCol1 = 0xFFFF, TableCol2 = 0xFFFF;
    std::int32_t TableRow1 = 0, TableRow2 = 0;
    std::uint8_t TableOptions = 0;
    std::int32_t CalcOptions = 0;  // raised for array formulas by the .xls reader; not stored

    void Clear();
    // Compiled tokens: an owned copy with form byte 255 (tokens) or 254 (tokens + extra).
    void SetTokens(const std::uint8_t* tokens, int count);
    void SetTokensWithExtra(const std::uint8_t* tokens, int count, int extraCount);
    // Points at a prepared buffer (starting with its form byte) without owning it.
    void SetTokenBuffer(const std::uint8_t* buffer, int length);
    const std::uint8_t* TokenBuffer() const { return m_tokens; }
    int TokenLength() const { return m_tokenLength; }

    // An empty (null) text clears the flag; an area text sets it.
    void SetTargetArea(const QString& areaText);
    void SetTargetArea(int col1, int row1, int col2, int row2);
    void SetFloatResult(double value);
    void SetStringResult(const QString& value);
    void SetBooleanResult(bool value);
    // 0 raises "Invalid error value".
    void SetErrorResult(std::uint8_t code);
    void SetTableRef1(const QString& cellRef);
    void SetTableRef1(int col, int row);
    void SetTableRef2(const QString& cellRef);
    void SetTableRef2(int col, int row);

    double FloatResult() const { return m_float; }
    std::uint8_t ByteResult() const { return m_byte; }
    const QString& StringResult() const { return m_string; }

    // Length of the formula record StoreFormula writes.
    std::uint32_t StoredSize();

private:
    friend class TXLSCellMMU;
    double m_float = 0;
    std::uint8_t m_byte = 0;
    QString m_string;
    const std::uint8_t* m_tokens = nullptr;
    int m_tokenLength = -1;
    std::vector<std::uint8_t> m_ownedTokens;
    bool m_oneByteText = false;
};

class TXLSCellMMU {
public:
    TXLSCellMMU(int sheetIndex, TSmlDataStyleSheet* styleSheet, TSmlDataSST* sst);
    ~TXLSCellMMU();
    TXLSCellMMU(const TXLSCellMMU&) = delete;
    TXLSCellMMU& operator=(const TXLSCellMMU&) = delete;

    // Frees every cell and sets the declared range to empty.
    void Clear();
    int SheetIndex() const { return m_sheetIndex; }

    // Stores replace any cell at the same place. Columns 0..16383, rows 0..1048575; others
    // raise EXLSError naming the cell.
    void StoreBlank(int col, int row, int xf);
    void StoreBoolean(int col, int row, bool value, int xf);
    void StoreError(int col, int row, std::uint8_t code, int xf);
    // NaN and the infinities are no numbers a cell can hold: they make an invalid cell.
    void StoreFloat(int col, int row, double value, int xf);
    // Adds the text to the shared string table (an equal string is reused), or keeps it in its
    // row: in a store that keeps rows, and in a column whose texts come new (three of every four
    // of its first 256 or more were not in the table). A text longer than XLS_MAXCELLTEXT
    // characters makes an invalid cell ("cell too long").
    void StoreString(int col, int row, QStringView text, int xf);
    // One use more of the string. An index the table does not hold, and a string the table
    // marks too long, make an invalid cell.
    void StoreStringIndex(int col, int row, int index, int xf);
    // The reason of a cell that points at a shared string the table does not hold (the index
    // as the file gives it).
    static QString MissingSharedString(const QString& index);
    // Stores the cell the formula helper describes (an invalid cell when its cached number is
    // not finite or its cached text is longer than a cell may hold).
    void StoreFormula();
    // An invalid cell: it shows rawText (cut to the cell limit) and carries reason ("not a
    // number: \"1,5\"", "cell too long").
    void StoreInvalid(int col, int row, QStringView rawText, const QString& reason, int xf);
    // Number of invalid cells stored since the last Clear (replaced ones included).
    int InvalidCount() const { return int(m_invalid.size()); }
    static bool IsInvalid(const TXLSCellHandle& cell) { return cell.Data && (cell.Kind & (0x1F | XLS_KIND_VAR)) == XLS_KIND_INVALID; }
    // Why an invalid cell's value cannot be used; empty for any other cell.
    QString InvalidReason(const TXLSCellHandle& cell) const;
    TXLSFormulaHelper& FormulaHelper() { return m_formula; }

    bool FindCell(int col, int row, TXLSCellHandle& cell) const;
    static TXLSCellType CellType(std::uint8_t kind);
    static int GetXF(const TXLSCellHandle& cell);
    static double GetFloat(const TXLSCellHandle& cell);
    static bool GetBoolean(const TXLSCellHandle& cell);
    static std::uint8_t GetError(const TXLSCellHandle& cell);
    static int GetStringIndex(const TXLSCellHandle& cell);
    QString GetString(const TXLSCellHandle& cell) const;
    static double GetFormulaFloat(const TXLSCellHandle& cell);
    static QString GetFormulaString(const TXLSCellHandle& cell);
    static bool GetFormulaBoolean(const TXLSCellHandle& cell);
    static std::uint8_t GetFormulaError(const TXLSCellHandle& cell);
    static QString GetFormulaText(const TXLSCellHandle& cell);
    static const std::uint8_t* GetFormulaTokens(const TXLSCellHandle& cell, int& length);
    static bool IsFormulaCompiled(const TXLSCellHandle& cell);
    static TXLSCellFormulaType GetFormulaType(const TXLSCellHandle& cell);

    // Rows: true when the row has no vector yet.
    bool PrepareRow(int row);
    // The row's header; false when the row has no vector.
    bool GetRowHeader(int row, TXLSRowHeader& header) const;
    // True when the row has a vector (cells or a header).
    bool RowExists(int row) const;
    // Writes the row header (the row gets an empty vector when it has none); the old row XF
    // is released and the new one used.
    void SetRowHeader(int row, const TXLSRowHeader& header);
    // The default header with the given XF; returns the stored header.
    TXLSRowHeader SetRowXF(int row, int xf);

    // Iteration: rows that have a vector, then their cells left to right.
    void BeginRows(int startRow);
    // Moves to the next row with a vector; false when none is left.
    bool NextRow();
    bool NextCell();
    int CurrentRow() const { return m_curRow; }
    int CurrentCol() const { return m_curCol; }
    const TXLSCellHandle& CurrentCell() const { return m_curCell; }
    int RowBound() const;

    // The range the file declares (DIMENSIONS / dimension); only a hint.
    const TXLSCellArea& DeclaredDimension() const { return m_declared; }
    void SetDeclaredDimension(const TXLSCellArea& area) { m_declared = area; }
    // The extent of the cells that hold a value: a blank cell (one with a style alone) holds
    // none and widens nothing, so a sheet's extent is what a spreadsheet program shows as its
    // data; empty when no cell holds a value.
    const TXLSCellArea& CellExtent() const { return m_extent; }
    bool IsEmpty() const { return m_extent.Row1 < 0; }

    // Gives spare buffer capacity back (the readers call it at the end of a sheet).
    void Compact();
    // Bytes held by the store (blocks, buffers, offsets).
    std::size_t MemoryUsed() const;
    std::int64_t CellCount() const { return m_cellCount; }

    // Rows below `rows` were shown to a watcher while the sheet was still being read (see
    // TXLSReadProgress): a later store into them is counted as late (the row seen was not final).
    void SealRows(int rows) { m_sealedRows = rows; }
    std::int64_t LateStores() const { return m_lateStores; }

    // Only rows first .. end - 1 are looked at from now on: the blocks wholly outside them are
    // freed, and cells and row headers of rows outside them are not kept when they come. The
    // window only narrows (a row given back does not come back). Strings stored from now on
    // are kept in their rows.
    void KeepRows(int first, int end);
    // Blocks of 256 rows held now, and the most held at once since the last Clear.
    int BlocksHeld() const { return m_blocksHeld; }
    int PeakBlocksHeld() const { return m_peakBlocksHeld; }

    // Data size of a fixed-size cell by kind byte (XF included); 0 for others.
    static int KindSize(std::uint8_t kind);

private:
    struct Arena;
    struct Block;
    struct Entry;

    Block* block(int row) const;
    // Rows are written in order: the block last written is returned without a call.
    Block* blockForWrite(int row)
    {
        const unsigned bi = static_cast<unsigned>(row) >> 8;   // 256 rows a block
        return static_cast<int>(bi) == m_lastBlock ? m_blocks[bi].get() : newBlockForWrite(row);
    }
    Block* newBlockForWrite(int row);
    void storeByteCell(int col, int row, std::uint8_t kind, std::uint8_t value, int xf);
    std::uint8_t* placeCell(int col, int row, std::uint8_t kind, std::uint32_t dataSize);
    std::uint8_t* placeCellGeneral(int col, int row, std::uint8_t kind, std::uint32_t dataSize);
    std::uint8_t* placeCellSlow(int col, int row, std::uint8_t kind, std::uint32_t dataSize);
    std::uint8_t* rebuildRow(Block* b, int idx, int col, std::uint8_t kind, std::uint32_t dataSize);
    std::uint8_t* insertBytes(Block* b, int idx, std::uint32_t pos, std::uint32_t count);
    void resizeRow(Block* b, int idx, std::uint32_t oldSize, std::uint32_t newSize);
    std::uint32_t rowEnd(const Block* b, int idx) const;
    std::uint32_t newRowVector(Block* b, int idx, std::uint32_t extra);
    void afterStore(int col, int row, int xf, bool holdsValue = true);
    void checkPos(int col, int row) const
    {
        if (static_cast<unsigned>(col) > static_cast<unsigned>(XLS_MAXCOL) ||
            static_cast<unsigned>(row) > static_cast<unsigned>(XLS_MAXROW))
            badPos(col, row);
    }
    [[noreturn]] void badPos(int col, int row) const;
    void writeFormula(std::uint8_t* p, std::uint8_t kind, std::uint32_t length);
    // A cell of a row that is not kept: counted where the extent (when it holds a value) and
    // the late stores need it.
    bool dropped(int col, int row, bool holdsValue = true)
    {
        if (static_cast<unsigned>(row - m_keepFirst) < static_cast<unsigned>(m_keepEnd - m_keepFirst)) [[likely]]
            return false;
        dropCell(col, row, holdsValue);
        return true;
    }
    void dropCell(int col, int row, bool holdsValue);
    void extend(int col, int row, bool holdsValue);
    void storeText(int col, int row, QStringView text, int xf);
    // Per column, how its strings went into the shared string table (see StoreString).
    struct ColumnTexts {
        std::uint32_t added = 0, reused = 0;
        bool inRows = false;
    };
    static constexpr std::uint32_t ColumnTextsJudged = 256;
    bool textsInRows(int col) const
    {
        return static_cast<std::size_t>(col) < m_columnTexts.size() && m_columnTexts[static_cast<std::size_t>(col)].inRows;
    }
    void noteText(int col, bool added);
    std::vector<ColumnTexts> m_columnTexts;

    int m_sheetIndex;
    TSmlDataStyleSheet* m_styleSheet;
    TSmlDataSST* m_sst;
    std::unique_ptr<Arena> m_arena;  // before the blocks: they may lie in it
    std::vector<std::unique_ptr<Block>> m_blocks;
    int m_lastBlock = -1;  // the block most recently written
    TXLSCellArea m_declared;
    TXLSCellArea m_extent;
    std::int64_t m_cellCount = 0;
    int m_sealedRows = 0;
    std::int64_t m_lateStores = 0;
    int m_blocksHeld = 0;
    int m_peakBlocksHeld = 0;
    bool m_keeping = false;
    int m_keepFirst = 0;
    int m_keepEnd = XLS_MAXROW + 1;
    TXLSFormulaHelper m_formula;
    struct Invalid {
        QString text;
        QString reason;
    };
    std::vector<Invalid> m_invalid;

    // Append cache: the row whose vector ends its block's used bytes (the row being written in
    // order), so a cell after its last one is appended without the general placement.
    int m_appRow = -1;
    Block* m_appBlock = nullptr;
    std::uint32_t m_appOff = 0;

    // Lookup cache: the run last visited.
    mutable int m_cacheRow = -1;
    mutable std::uint32_t m_cacheRunOff = 0;
    mutable int m_cacheRunCol = 0;
    mutable const Block* m_cacheBlock = nullptr;

    // Iteration cursor.
    int m_curRow = -1;
    int m_curCol = -1;
    int m_rowBound = -1;
    std::uint32_t m_curRunOff = 0;
    int m_curRunCol = 0;
    TXLSCellHandle m_curCell;

    // Work buffers of a row rebuild (kept to avoid allocating per rebuild).
    std::vector<Entry> m_entries;
    std::vector<std::uint8_t> m_work;
    std::vector<std::uint8_t> m_out;
};

// Packs a number into the smallest kind that decodes to exactly the same double.
// Returns the kind (2..6 or 8) and writes the value bytes (1..8) to out.
std::uint8_t XLSPackFloat(double value, std::uint8_t out[8], int& size);

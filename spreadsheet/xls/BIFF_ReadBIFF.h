#pragma once
// The record reader of .xls workbooks: reads the records of a BIFF8 or BIFF5/7 workbook (or
// a plain BIFF4 worksheet) in file order into the workbook model: the sheets, the cells of
// each sheet, the shared strings, number formats, fonts, XFs, palette and the 1904 flag.
//
// Every length and count inside a record is checked against the bytes the record holds; a
// record that does not hold what it says, a body cut short by the end of the stream, and
// every other failure inside the record loop raise EXLSError with
// "Error on reading record # N, ID Offs: OFFSET", a line feed and the first message.
//
// Each sheet is read from the offset its BOUNDSHEET record gives, when every sheet's offset
// holds a sheet's BOF that begins a substream of its own; otherwise (an offset 0 or wrong, one
// inside a record of another sheet or at a chart embedded in one) the sheets are read in the
// order of their BOFs in the stream.
// A substream inside a sheet (an embedded chart) is passed over to its own EOF. A substream
// without its EOF never takes a silent part of a sheet: a sheet that ends inside one (the
// stream or the next sheet begins before the substream's EOF, or the EOF that ends it is the
// last record of the sheet, which then lacks its own) fails the read naming the sheet, as
// does a chart or macro sheet whose substream takes in the sheets after it.
//
// 8-bit text (BIFF5 and older) is in the code page of the CODEPAGE record; without one, in the
// code page the fonts' character set names when they agree on one, else Windows-1252. A cell
// whose text holds a byte the code page does not define is an invalid cell (its row is
// rejected naming it); other texts (sheet names, formats) show U+FFFD for such a byte.
//
// The formula, drawing and chart layers are not part of the reader: formula cells keep
// their cached results and their tokens as the file gives them, drawing records are read
// and dropped, chart substreams are skipped.
#include "spreadsheet/model/USmlManager.h"
#include "spreadsheet/xls/BIFF_Stream.h"
#include "spreadsheet/xls/BIFF_Utils.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class TBIFFBook;

class TXLSReadProgress;

class TXLSReadBIFF {
public:
    TXLSReadBIFF(TSmlManager* model, TBIFFBook* book);
    TXLSReadBIFF(const TXLSReadBIFF&) = delete;
    TXLSReadBIFF& operator=(const TXLSReadBIFF&) = delete;
    ~TXLSReadBIFF();

    // Reads the whole workbook: from data when given (a compound file or a plain BIFF file),
    // from the open compound file when given, else from the container's file name.
    void Read(const QByteArray* data, const TCompoundFile* file = nullptr);

private:
    struct SheetEntry {
        QString name;
        int modelIndex = -1;  // data sheet of the model; -1 for chart and module sheets
        qint64 offset = 0;    // of its BOF in the stream, as BOUNDSHEET gives it
    };
    struct SharedFormula {
        int row1, row2, col1, col2;
        std::vector<uint8_t> tokens;
    };
    enum class Substream { None, Globals, Sheet };

    void ReadBIFF4Workbook();
    void ReadRecords();
    bool Dispatch();  // true when the loop ends
    // Reads the next record (header and body) into m_rec/m_len; false at the end of the stream.
    bool NextRecord();
    void ReadBody(uint16_t id, int length);
    // Reads records up to and including the EOF that closes the substream whose BOF was just
    // read (nested substreams included). False when the stream ends first, or, for sheets read
    // by offset, when another sheet's BOF comes first (the stream is left at it).
    bool SkipSubstream();
    // Whether a sheet entry after the given one names a data sheet.
    bool DataSheetAfter(int entry) const;
    // The current sheet ends without its own EOF: when its last record was the EOF of an
    // embedded substream, that EOF may have been the sheet's (the substream lacking its own),
    // and the sheet is damaged.
    void CheckSheetEndsWhole() const;
    [[noreturn]] void SheetEndsInsideSubstream(uint16_t type) const;
    // At the end of the globals: whether every sheet's offset holds a sheet's BOF, each its
    // own (then kept in m_sheetOffsets), so that the sheets are read from their offsets.
    //
    // The offsets are taken on trust while each entry's substream begins where the last one
    // ended (as writers store them), which is the order of the BOFs. The first time the stream
    // and the offsets disagree (an entry elsewhere, or a BOF at an entry's offset inside a
    // substream), OffsetsHold checks them all: offsets that hold are followed from then on;
    // otherwise the rest is read in the order of the BOFs, as it was read so far.
    bool TakeSheetOffsets();
    // Whether the offsets hold (checked once, by BeginSubstreams); when they do not, reading
    // by offset ends here and the stream is read in the order of its BOFs.
    bool OffsetsHold();
    // Whether no offset lies inside another substream: inside a record of one, or at a
    // substream embedded in one (a chart in a sheet, whose EOF comes further on). Walks the
    // record headers from the end of the globals to the end of the stream and comes back.
    bool BeginSubstreams();
    // Reading by offset: moves to the BOF of the next entry that names a data sheet (of the
    // next entry, while the offsets are unchecked); false when no entry is left.
    bool SeekNextSheet();
    // Whether a BOF met inside a sheet is another sheet's (read by offset): the sheet before
    // it lacks its EOF.
    bool IsSheetOffset(qint64 offset) const;
    [[noreturn]] void Short(int needed) const;
    void Need(int needed) const
    {
        if (m_len < needed)
            Short(needed);
    }
    // 8-bit text in the workbook's code page; undefined as TCodePage::Decode sets it.
    QString Text8(const uint8_t* p, qsizetype n, qsizetype* undefined = nullptr) const;
    // Stores the 8-bit text of a cell; a byte the code page does not define (undefined >= 0,
    // at bytes + undefined) makes the cell invalid, naming the byte and the code page.
    void StoreText8(int col, int row, const QString& text, const uint8_t* bytes, qsizetype undefined, int xf);
    QString UndefinedByte(uint8_t byte) const;
    // A name of BIFF8 (flags byte then characters) or of older files (8-bit characters).
    QString ReadName(int countOffset, bool count16);
    bool InSheet() const { return m_cells != nullptr; }

    // Records.
    bool RecBOF();  // true when the loop ends
    bool RecEOF();  // true when the loop ends
    void BeginSheet(const SheetEntry& e);
    // Passes over the substream of a chart, macro or module sheet read in the order of the BOFs.
    void SkipSheetSubstream();
    void EndSheet();
    bool LastSubstream() const;
    void RecBoundSheet();
    void RecDimensions();
    void RecBlank();
    void RecMulBlank();
    void RecNumber();
    void RecRK();
    void RecMulRK();
    void RecLabelSST();
    void RecLabel();
    void RecBoolErr();
    void RecBIFF2Cell();
    void RecFormula();
    bool ReadFormulaResult(TXLSFormulaHelper& f);
    QString ReadContinuedString(int count, int len);
    // Appends the bodies of the CONTINUE records that follow to data, each record's end to
    // ends; true when one of them holds at most one byte.
    bool AppendContinues(std::vector<uint8_t>& data, std::vector<size_t>& ends);
    void RecRow();
    void RecColInfo();
    void RecFilePass();
    // The kind of encryption a FILEPASS body names; RC4 is the one read.
    enum class FilePass { Unknown, RC4, XorObfuscation, CryptoApiRC4 };
    FilePass FilePassKind() const;
    void RecSST();
    struct SSTPass {
        uint32_t strings = 0;  // strings read
        bool clean = false;    // every byte read into strings, without an error
    };
    // How the string readers take a record that holds no characters inside a string (see
    // ReadCharPieces).
    enum class SSTSplit { Strict, FlaglessAfterEmpty, PartialCharDropped };
    SSTPass ReadSSTStrings(const std::vector<uint8_t>& data, const std::vector<size_t>& ends, SSTSplit split, bool add);
    void RecFont();
    // Without a CODEPAGE record: the code page of the fonts' character set.
    void NoteFontCharset(int charset);
    void RecFont34();
    void RecFormat();
    void RecFormat4();
    void RecXF8();
    void RecXF5();
    void RecXF34();
    void RecPalette();
    // Reads the record that follows (header and body) into the side buffer.
    bool ReadNextInto(std::vector<uint8_t>& buffer, uint16_t& id, int& length);
    void AddFont(std::unique_ptr<TSmlFont> font);

    // A watched read (TXLSReadProgress): a sheet's records change the model under the
    // progress' lock, and a cell of a later row settles the rows before it.
    void DispatchWatched(TXLSReadProgress& progress);
    bool m_listed = false;
    bool m_stopWatched = false;  // the record that ends the read was met
    int m_settledRows = 0;

    TSmlManager* m_model;
    TBIFFBook* m_book;
    TXLSStream m_stream;
    TSmlDataStyleSheet& m_styles;
    TCodePage m_codePage;
    TCodePage m_latin1;
    bool m_codePageRecord = false;  // a CODEPAGE record named the code page
    int m_fontsCodePage = 0;        // the fonts' code page so far; 0 none named, -1 they disagree

    std::vector<uint8_t> m_buffer;  // record bodies (a whole 16-bit length always fits)
    const uint8_t* m_rec = nullptr;
    uint16_t m_id = 0;
    int m_len = 0;
    int m_version = 0;
    int m_recordCount = 0;

    std::vector<SheetEntry> m_sheetNames;
    int m_substream = -1;    // index into m_sheetNames of the last sheet BOF
    bool m_byOffset = false;  // sheets read from their BOUNDSHEET offsets
    std::vector<qint64> m_sheetOffsets;  // sorted, when read by offset
    bool m_offsetsChecked = false;       // by BeginSubstreams
    qint64 m_globalsEnd = 0;
    uint32_t m_sstStrings = 0;  // strings of the SST record: LABEL texts follow them in the table
    int m_sheetIndex = -1;   // data sheet of the model being read
    Substream m_state = Substream::None;
    // The type of the first of the embedded substreams the last records of the current sheet
    // belong to (0 when a record of the sheet came after them).
    uint16_t m_afterSubstream = 0;
    TSmlDataWorksheet* m_sheet = nullptr;
    TXLSCellMMU* m_cells = nullptr;
    std::vector<SharedFormula> m_shared;
    std::vector<uint8_t> m_array;  // pending ARRAY body
    std::vector<uint8_t> m_side;   // a record read ahead (SHRFMLA, ARRAY, STRING, CONTINUE)
    std::vector<uint8_t> m_work;   // SST characters and runs

    // BIFF4 worksheet.
    std::vector<QString> m_biff4Formats;
    int m_biff4FormatBase = 0;
    int m_biff4FormatCount = 0;
    bool m_biff4FormatsAdded = false;
};

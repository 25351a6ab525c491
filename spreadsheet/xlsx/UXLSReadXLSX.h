#pragma once
// The .xlsx workbook reader: opens the package, reads the core properties, the style sheet,
// the shared strings, the connections, the workbook part (sheet list, date system, defined
// names) and every worksheet, streaming rows and cells into the cell store of the workbook
// model. The core properties and the connections never stop a read (USmlDocProps.h). Parts a sheet or the workbook
// relates to (tables, drawings, VML, pivot parts, external links) are only checked to exist;
// they and every other part the reader does not take are kept in the model's file data, as
// places in the source (nothing of them is read).
#include "spreadsheet/model/USmlManager.h"
#include "spreadsheet/xlsx/UOPC_XLSX.h"
#include "spreadsheet/xlsx/xrdParserXLSX.h"

#include <QIODevice>

class TXLSDocument;
class TXLSReadProgress;

class TXLSReadXLSX {
public:
    explicit TXLSReadXLSX(TSmlManager* manager);
    ~TXLSReadXLSX();

    // Reads the whole package into the manager's model (cleared by the caller). The model
    // keeps the source while it keeps parts the reader did not take.
    void Read(std::shared_ptr<const TXLSRandomSource> source);

    int64_t CellCount() const { return FCellCount; }
    int64_t RowCount() const { return FRowCount; }

    // Decodes the _xHHHH_ escapes of SpreadsheetML text ("_x000D_" is a carriage return,
    // "_x005F_" a literal underscore).
    static QString DecodeEscapes(std::string_view utf8);
    // An ISO 8601 date and/or time as a serial number of the workbook's date system
    // (TDateTimeValue::SerialDayFromCivil); false when the text is not one.
    static bool IsoToSerial(std::string_view text, bool date1904, double& serial);

    // Rows of the common shape are read straight from the sheet text (see FastRows); off, every
    // row goes through the element parsers. Both give the same model.
    static bool FastRowsEnabled;

    // The largest shared strings part read (uncompressed bytes): 1 GiB.
    static constexpr int64_t SharedStringsPartLimit = int64_t(1) << 30;

private:
    struct FormulaArea {
        TXLSCellArea Area;
        int AnchorCol, AnchorRow;
        bool Array;
    };

    // A document part kept whole (the core properties, the connections) into target. Never
    // raises: a part that cannot be read leaves target empty with the reason in its Failure
    // (also warning 2002), and stays unhandled.
    void ReadDocumentPart(const std::function<TOPCItem*()>& find, TSmlXmlPart& target);
    void ReadStyles();
    void ReadSST();
    // The string items of the common shape at data, whole, into the table; returns the bytes
    // taken (0: none). preserved: xml:space="preserve" is in effect around them.
    static size_t FastSharedStrings(const char* data, size_t size, bool preserved, TSmlDataSST& sst);
    void ReadWorkbook();
    void ReadWorksheets();
    void ReadWorksheet(TSmlDataWorksheet* sheet, TOPCItem* item);
    void ReadChartsheet(TSmlDataWorksheet* sheet, TOPCItem* item);
    void CheckWorkbookParts(TCT_Workbook& wb);

    // A watched read (TXLSReadProgress): the sheet's declared range goes out before its first
    // row, and each row is settled once its cells are stored.
    void BeginRows();
    void SettleRows(int rows);

    void ReadCell(TCT_Cell& cell);
    // The value of a cell without formula or inline rich text, by cell type (0 b, 1 n, 2 d,
    // 3 e, 4 s, 5 str, 6 inlineStr), with or without a <v> element.
    void StoreValue(int col, int row, int xf, int type, bool hasV, std::string_view v);
    // The rows of the common shape at data, whole; returns the bytes taken (0: none).
    size_t FastRows(const char* data, size_t size, const TXRDDocBase& doc);
    // Scans one such row at p into FFastCells; false (nothing stored) for any other shape, a
    // value the element parsers would refuse, or a row cut by end.
    bool ScanFastRow(const char* p, const char* end, const TXRDDocBase& doc, const char*& rowEnd);
    void ReadRow(TCT_Row& row);
    void ReadCol(TCT_Col& col);
    void StoreFormulaCell(TCT_Cell& cell, int col, int row, int xf);
    // The cached value of a formula cell into h; false (with FFault set) when it cannot be
    // the cell's value, which is then stored as an invalid cell.
    bool SetCachedResult(TXLSFormulaHelper& h, TCT_Cell& cell, int col, int row);
    // The text of a string item or inline string; tooLong when it is longer than a cell may
    // hold (the text is then not built).
    QString RichText(TCT_Rst& rst, std::vector<TXLSFontRun>* runs, bool& tooLong);
    // Stores the text of a string cell; plain ASCII text goes through a reused buffer.
    void StoreText(int col, int row, std::string_view text, int xf);
    TSmlFont* RunFont(TCT_RPrElt& rpr);
    void PrepareDoc(TXRDDocXLSX& doc);

    // Style conversions.
    void ReadFont(TXRDFontElement& src, TSmlFont& font);
    TSmlColor ReadColor(const TCT_Color& c);
    void ReadFill(TCT_Fill& src, TSmlFill& fill);
    void ReadBorder(TCT_Border& src, TSmlBorder& border);
    void ReadAlignment(const TCT_CellAlignment& src, TSmlCellAlignment& a);
    void ReadXF(TCT_Xf& src, TSmlXF& xf);

    TSmlManager* FManager;
    TXLSReadProgress* FProgress = nullptr;  // null: a plain read
    TCT_Worksheet* FSheetElement = nullptr;
    bool FRowsBegun = false;
    int FSealed = 0;
    TOPC_XLSX FPackage;
    int64_t FCellCount = 0;
    int64_t FRowCount = 0;
    QString FTextBuffer;   // the text of the current string cell

    // Current worksheet.
    TSmlDataWorksheet* FSheet = nullptr;
    TXLSCellMMU* FCells = nullptr;
    int FXFCount = 0;
    int FSSTCount = 0;
    int FCurRow = -1;      // row of the open row element
    int FLastCol = -1;     // column of the previous cell in the row
    int FPrevRow = -1;     // row of the previous row element
    std::vector<FormulaArea> FAreas;
    QString FText;         // scratch text
    struct Fault {
        QString Text, Reason;
    };
    Fault FFault;          // why the last cached value could not be taken
    struct FastCell {
        int Col, Row, XF;
        int8_t Type;
        bool HasV;
        std::string_view V;
    };
    std::vector<FastCell> FFastCells;  // the cells of the row being scanned
    int FFastRow = -1;                 // its row
};

// The .xlsx road of the facade: fills the document's model from a stream.
void XLSReadXLSXStream(TXLSDocument& document, QIODevice& stream);

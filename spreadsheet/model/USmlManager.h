#pragma once
// The workbook model that both readers fill and the sheet access reads: the style sheet,
// the shared strings, the workbook data (1904 flag, book views, defined names, the file's
// sheet list, connections), the data sheets with their cell stores and columns, and the
// package side of an .xlsx read: its core properties and the parts no reader takes.
#include "spreadsheet/model/USmlDocProps.h"
#include "spreadsheet/model/USmlSST.h"
#include "spreadsheet/model/USmlStyleSheet.h"
#include "spreadsheet/model/UXLSCellAreas.h"
#include "spreadsheet/model/UXLSCellMMU.h"
#include "spreadsheet/model/UXLSUtils.h"
#include "spreadsheet/xlsx/UXLSZipArchive.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TCellFmtText;
class TOPC_XLSX;
class TXLSReadProgress;

enum TExcelVersion : std::uint8_t {
    xvNone = 0,
    xvExcelUnknown = 1,
    xvExcel21 = 2,
    xvExcel30 = 3,
    xvExcel40 = 4,
    xvExcel50 = 5,
    xvExcel97 = 6,
    xvExcel2007 = 7,
};

enum TSmlSheetState : std::uint8_t { sssVisible = 0, sssHidden = 1, sssVeryHidden = 2 };

struct TSmlWorkbookPr {
    bool Date1904 = false;
    std::uint8_t ShowObjects = 0;  // 0 all
    bool ShowBorderUnselectedTables = true;
    bool FilterPrivacy = false;
    bool PromptedSolutions = false;
    bool ShowInkAnnotation = true;
    bool BackupFile = false;
    bool SaveExternalLinkValues = true;
    std::uint8_t UpdateLinks = 0;  // user set
    QString CodeName;
    bool HidePivotFieldList = false;
    bool ShowPivotChartFilter = false;
    bool AllowRefreshQuery = false;
    bool PublishItems = false;
    bool CheckCompatibility = false;
    bool AutoCompressPictures = true;
    bool RefreshAllConnections = false;
    std::int32_t DefaultThemeVersion = 124226;
};

struct TSmlBookView {
    std::uint8_t Visibility = 0;
    bool Minimized = false;
    bool ShowHorizontalScroll = true;
    bool ShowVerticalScroll = true;
    bool ShowSheetTabs = true;
    std::int32_t XWindow = 0, YWindow = 0, WindowWidth = 0, WindowHeight = 0;
    std::int32_t TabRatio = 600;
    std::int32_t FirstSheet = 0;
    std::int32_t ActiveTab = 0;
    bool AutoFilterDateGrouping = true;
};

// A sheet entry of the workbook part, used while an .xlsx workbook is read.
struct TSmlSheet {
    QString Name;
    std::int32_t SheetId = -1;
    TSmlSheetState State = sssVisible;
    QString RId;
};

enum TXLSBuiltinName : std::uint8_t {
    bnConsolidateArea = 0, bnExtract = 1, bnDatabase = 2, bnCriteria = 3, bnPrintArea = 4,
    bnPrintTitles = 5, bnSheetTitle = 6, bnFilterDatabase = 7, bnNone = 8,
};

class TSmlDefinedName {
public:
    QString Name;
    QString Comment, CustomMenu, Description, Help, StatusBar;
    std::int32_t LocalSheetId = -1;  // -1: workbook-wide
    bool Hidden = false, Function = false, VbProcedure = false;
    std::int32_t FunctionGroupId = 0;
    QString ShortcutKey;
    TXLSBuiltinName BuiltIn = bnNone;
    QString Definition;
    QByteArray Tokens;
    TXLSCellArea Area;
    bool Free = false;

    void Reset();
    // Sets the name; "_xlnm." names become built-in kinds with an empty text.
    void SetName(const QString& name);
};

class TSmlDefinedNames {
public:
    TSmlDefinedName* Add(const QString& name, int localSheetId);
    TSmlDefinedName* AddBuiltin(TXLSBuiltinName kind, int localSheetId);
    // With localSheetId >= 0 the sheet's own name first; then the workbook-wide one. -1 when none.
    int Find(const QString& name, int localSheetId) const;
    int Count() const { return static_cast<int>(m_items.size()); }
    TSmlDefinedName* Items(int index) const;
    void Clear();

private:
    TSmlDefinedName* takeItem();
    std::vector<std::unique_ptr<TSmlDefinedName>> m_items;
    mutable QHash<QString, int> m_hash;  // upper-cased workbook-wide names
    mutable bool m_hashValid = false;
};

class TSmlDataWorkbook {
public:
    TSmlDataWorkbook() { Clear(); }
    // Everything back to its defaults, the 1904 flag included (each read starts afresh).
    void Clear();

    QString AppName, LastEdited, LowestEdited, RupBuild, CodeName;
    TSmlWorkbookPr WorkbookPr;
    std::vector<TSmlBookView> BookViews;
    std::vector<TSmlSheet> Sheets;
    TSmlDefinedNames DefinedNames;
    QStringList FunctionGroups;
    std::int32_t BuiltinFunctionGroupCount = 16;
    std::int32_t CalcId = 125725;
    // The connections part of an .xlsx workbook (empty for an .xls one, or without the part).
    TSmlConnections Connections;
};

struct TSmlColumn {
    std::int32_t Col1 = 0, Col2 = 0;
    double Width = 0;
    TSmlXF* Style = nullptr;
    std::uint8_t OutlineLevel = 0;
    bool Hidden = false, BestFit = false, CustomWidth = false, Phonetic = false, Collapsed = false;
};

class TSmlDataWorksheet : public TIndexObject {
    MORVANE_OBJECT(TSmlDataWorksheet)
public:
    TSmlDataWorksheet(int index, TSmlDataStyleSheet* styleSheet, TSmlDataSST* sst);

    QString Name;
    std::int32_t SheetId = -1;
    TSmlSheetState State = sssVisible;
    QString RId;
    bool IsChartSheet = false;

    TXLSCellMMU& Cells() { return m_cells; }
    const TXLSCellMMU& Cells() const { return m_cells; }
    std::vector<TSmlColumn>& Columns() { return m_columns; }
    TSmlColumn& AddColumn(int col1, int col2, TSmlXF* style);
    TCellAreas& MergedCells() { return m_merged; }
    TCellAreas& Hyperlinks() { return m_hyperlinks; }

    // The range the file declares (DIMENSIONS / dimension), as stored: only a hint.
    TXLSCellArea GetDimension() const { return m_cells.DeclaredDimension(); }
    void SetDimension(const TXLSCellArea& area) { m_cells.SetDeclaredDimension(area); }
    // The used range: the extent of the stored cells (blank cells with a style included),
    // whatever the file declares; empty when the sheet stores no cell.
    TXLSCellArea UsedRange() const { return m_cells.CellExtent(); }
    // The name, in single quotes when it holds anything but ASCII letters and digits.
    QString QuotedName() const;

private:
    TXLSCellMMU m_cells;
    std::vector<TSmlColumn> m_columns;
    TCellAreas m_merged;
    TCellAreas m_hyperlinks;
};

class TSmlDataWorksheets : public TIndexObjectList<TSmlDataWorksheet> {
public:
    TSmlDataWorksheets(TSmlDataStyleSheet* styleSheet, TSmlDataSST* sst) : m_styleSheet(styleSheet), m_sst(sst) {}
    // A new data sheet; a negative id gives count + 1 (the count after adding).
    TSmlDataWorksheet* Add(int sheetId = -1);
    // Frees every data sheet, then clears the shared strings and the style sheet.
    void Clear();
    // Index of the first sheet whose name equals the given one ignoring case; -1 when none.
    int Find(const QString& name) const;

private:
    TSmlDataStyleSheet* m_styleSheet;
    TSmlDataSST* m_sst;
};

// A package part that no reader took, kept with the model. Its bytes stay where they lie in
// the workbook file until they are asked for: the model holds where they are, never the bytes.
struct TXLSSavedFileData {
    QString RelType;          // the type of the relationship that names it
    QString Target;           // the relationship's target as written ("../media/image1.png")
    QString PartName;         // where it lies in the package ("xl/media/image1.png"); empty when external
    QString ContentType;      // from the package's content types; empty without data
    bool External = false;    // the target lies outside the package (TargetMode="External")
    std::shared_ptr<const TXLSZipEntryData> Data;  // null: no data (external, or missing from the package)

    bool HasData() const { return Data != nullptr; }
    // The uncompressed size the package gives; 0 without data.
    int64_t DataSize() const { return Data ? Data->Size() : 0; }
    // A stream over the bytes, read from the file as it is read (nullptr without data); it
    // raises EXLSXReadError on damaged data (CRC, deflate, sizes).
    std::unique_ptr<TXLSInStream> OpenData() const;
    // The bytes, read now. Empty when the part has no data or they cannot be read; failure
    // (when given) then says why ("" for a part without data).
    QByteArray ReadData(QString* failure = nullptr) const;
};

struct TXLSSavedFileDataSheet {
    std::vector<TXLSSavedFileData> Tables;
    std::vector<TXLSSavedFileData> Others;
};

// The package side of an .xlsx read: its core properties, and the parts the reader did not
// take, by where they hang.
class TSmlFileData {
public:
    TSmlCoreProperties CoreProperties;

    void Clear();
    void RegisterSheet(const QString& rId);
    // The close step of an .xlsx read: keeps every part the package reports unhandled
    // (TOPC_XLSX::CollectUnhandled) through KeepPart.
    void KeepUnread(TOPC_XLSX& package);
    // Keeps one unread part, by its parent's relationship: below a worksheet of the sheet list
    // (relationship id compared without case) in that sheet's tables or others; below the
    // workbook part in WorkbookParts; any other in PackageParts (also the parts of a
    // worksheet the workbook does not list: nothing reads them, and the rows import). The
    // calculation chain, the extended properties (app.xml) and printer settings are dropped.
    void KeepPart(const QString& parentRelType, const QString& parentRId, TXLSSavedFileData part);
    // Every kept part: the package's, the workbook's, then each sheet's tables and others.
    std::vector<const TXLSSavedFileData*> Parts() const;

    std::vector<TXLSSavedFileData> PackageParts;
    std::vector<TXLSSavedFileData> WorkbookParts;
    std::vector<QString> SheetIds;
    std::vector<TXLSSavedFileDataSheet> SheetParts;  // parallel to SheetIds
};

class TSmlManager {
public:
    explicit TSmlManager(TXLSErrorManager* errors);
    TSmlManager(const TSmlManager&) = delete;
    TSmlManager& operator=(const TSmlManager&) = delete;
    ~TSmlManager();

    TXLSErrorManager* Errors() const { return m_errors; }
    TExcelVersion Version() const { return m_version; }
    // Puts the shared strings in .xls mode below 7.
    void SetVersion(TExcelVersion v);
    QString FileName;
    QString Password;
    bool DirectRead = false;
    bool DirectWrite = false;

    TSmlFileData& FileData() { return m_fileData; }
    const TSmlFileData& FileData() const { return m_fileData; }
    TSmlDataStyleSheet& StyleSheet() { return m_styleSheet; }
    TSmlDataSST& SST() { return m_sst; }
    TSmlDataWorkbook& Workbook() { return m_workbook; }
    TSmlDataWorksheets& Worksheets() { return m_worksheets; }
    const TSmlDataStyleSheet& StyleSheet() const { return m_styleSheet; }
    const TSmlDataSST& SST() const { return m_sst; }
    const TSmlDataWorkbook& Workbook() const { return m_workbook; }
    const TSmlDataWorksheets& Worksheets() const { return m_worksheets; }
    bool Date1904() const { return m_workbook.WorkbookPr.Date1904; }
    // The renderer of displayed cell texts: made at the first use after a clear or a read
    // starts, with the locale current then, and kept in step with the 1904 flag. It keeps the
    // parsed number formats of this workbook.
    TCellFmtText& FmtText();
    // Set while a read is watched from another thread: the reading roads report their progress
    // there and change the model only under its lock (null for a plain read).
    TXLSReadProgress* ReadProgress = nullptr;
    // Asked for a password when an encrypted .xls workbook has none (nothing sets it).
    std::function<bool(QString& password)> OnPassword;

    void Clear();
    // Starts a read: sets the reading flag and forgets the previous workbook's 1904 flag.
    void BeginRead();
    // Ends a read: palette step of the style sheet, the shared strings' reuse hash, spare
    // capacity of the cell stores given back.
    void EndRead();
    bool Reading() const { return m_reading; }

private:
    TXLSErrorManager* m_errors;
    TExcelVersion m_version = xvExcel2007;
    TSmlFileData m_fileData;
    TSmlDataStyleSheet m_styleSheet;
    TSmlDataSST m_sst;
    TSmlDataWorkbook m_workbook;
    TSmlDataWorksheets m_worksheets;
    std::unique_ptr<TCellFmtText> m_fmtText;
    bool m_reading = false;
};

#pragma once
// The row reader of a workbook source: one sheet by name, or all sheets in turn ("ALL"),
// each sheet's header row skipped when the source has one, every cell as the text it displays
// and the value it holds (GetCellValue: a number, a date/time by its format, a boolean, an
// error, empty or text). Rows are numbered from 1 across the selected sheet or sheets. A long
// run of one sheet is read ahead on a thread of its own, which skips the texts the engine
// said it will not need (SetValuesWithoutText); such a text asked for after all is rendered
// then.
#include "engine/excelsource/UFileReader.h"

#include <memory>
#include <vector>

class TExcelObject;

// The position of a sheet in a list of sheet names (a wizard's list also holds "All"), without
// regard to case: the name itself, else the name with a "$" after it, or, for a name ending in
// "$", the name without it. -1 when none is there. A session may store "Data$" for a sheet the
// workbook names "Data", and the other way round; a "$" inside a name is part of it.
int IndexOfSheetName(const QStringList& names, const QString& name);

class TExcelReader : public TFileReader {
    MORVANE_OBJECT(TExcelReader)
public:
    // Takes ownership of the workbook view.
    explicit TExcelReader(TExcelObject* excel);
    ~TExcelReader() override;

    void SetSheetName(const QString& name) { SheetName = name; }
    const QString& GetSheetName() const { return SheetName; }
    // Loads the workbook and takes its first listed sheet.
    void SelectFirstSheet();
    void OpenWorkbook(const QString& fileName);
    const QStringList& SheetNames() const;
    bool HasHeaderGuess() const;
    // The workbook view; rendering ahead stops first, so the caller has it to itself.
    TExcelObject* Excel() const
    {
        stopAhead();
        return m_excel.get();
    }
    bool AllSheets() const { return m_allSheets; }

    QString GetPositionText() override;
    void Open() override;
    void Close() override;
    void GotoIndex(int index) override;
    bool HasNext() override;
    void Next() override;
    QString GetColumnName(int column) override;
    QString GetValue(int column) override;
    void GetCellValue(int column, TCellValue& out) override;
    QString ValueText(const TCellValue& value) override;
    void SetValuesWithoutText(const std::vector<TCellKinds>& kinds) override;
    bool InputUnsettled() override;
    void SettleInput() override;
    void DropUnsettledInput() override;
    // One named sheet: the workbook keeps the rows of the range from the current one on.
    void ReadRowsOnce(int first, int last) override;
    int GetTotalRows() override { return m_totalRows; }
    int GetColumnCount() override;
    QString GetSourceDesc() override;
    QString SampleText() override { return QString(); }
    QString LineCountText() override { return QString(); }

    // 1-based row within the current sheet.
    int SheetRow() const;

private:
    class TRowsAhead;
    // A helper thread reads the values and renders the texts of the rows after the current
    // one while the caller works on it (one named sheet read in order); any other use of the
    // workbook stops it.
    void startAhead(int sheetRow);
    void stopAhead() const;
    bool takeAhead(int sheetRow);
    // Stops the ring to render a text it skipped; it starts again at the next row.
    void stopAheadForLateText();
    // Positions the row cache on the current row (false: no current sheet) and gives the
    // row's sheet row; makes room for a column.
    bool cacheRow(int& row);
    void cacheColumn(int column);

    // Raises "No sheet in <file>", 'No Sheet "<name>" in <file>', or, for sheets that are
    // there but hold no row, 'Sheet "<name>" of <file> holds no rows'.
    void selectSheet(const QString& name);
    QString noRowsMessage(const QStringList& sheets) const;
    void selectIndex(int listIndex);
    // Moves the current sheet forward until the current Index lies inside it (header-only
    // sheets hold no data row and are passed over).
    void advanceSheet();

    std::unique_ptr<TExcelObject> m_excel;
    QString SheetName;
    bool m_allSheets = false;
    int m_firstSheetColumnCount = 0;
    int m_totalRows = 0;
    std::vector<int> m_sheetFirstIndex;  // ALL: the Index of each listed sheet's first data row
    // The values and texts of the current row read so far: a text asked for twice (for a
    // failure) is rendered once.
    void forgetRow() { m_cachedSheet = -1; }
    quint64 m_cachedGeneration = 0;
    int m_cachedSheet = -1;
    int m_cachedRow = -1;
    std::vector<QString> m_rowTexts;
    std::vector<char> m_rowHas;
    std::vector<TCellValue> m_rowValues;
    std::vector<char> m_rowHasValue;
    // Per column, the kinds whose texts the ring need not render (SetValuesWithoutText), and
    // how often a skipped text was needed after all; past MaxLateTexts the ring renders all.
    std::vector<TCellKinds> m_withoutText;
    int m_lateTexts = 0;
    static constexpr int MaxLateTexts = 16;
    // " Sheet <name> Row " of the current sheet, for the position texts.
    QString m_positionPrefix;
    int m_positionSheet = -1;
    quint64 m_positionGeneration = 0;
    mutable std::unique_ptr<TRowsAhead> m_ahead;
    bool m_aheadTried = false;  // once per positioning: a row out of order ends it for good
    // ReadRowsOnce: the sheet row after the last one looked at; 0 when rows are not read once.
    int m_onceEnd = 0;
    // Rows are given back in steps of this many (the workbook frees whole blocks of rows).
    static constexpr int GiveBackRows = 256;
    // Tells the workbook to keep the rows from the current one to m_onceEnd.
    void giveBackRows();
};

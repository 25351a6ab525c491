/*
 * Models rectangular cell areas and the lists that own them. TCellArea reaches its four corners
 * through virtual accessors, so the shared SetCell, SetArea and Contains work on whatever storage
 * a derived class picks; TCellAreaImpl keeps plain integers. TBaseCellAreas creates its items
 * through CreateArea and holds them by unique_ptr, so an item's address survives growth of the
 * list. TCellRefs is a separate, simpler list for single references.
 */
#pragma once
// Cell areas and their lists: merged cells, selections, the reference lists of sheet
// features and the formula ranges the .xlsx reader collects.
#include "spreadsheet/model/UXLSCellRef.h"
#include "platform/Object.h"

#include <QString>

#include <memory>
#include <vector>

class TCellArea : public TObject {
    MORVANE_OBJECT(TCellArea)
public:
    TCellArea() = default;
    virtual int GetCol1() const = 0;
    virtual int GetRow1() const = 0;
    virtual int GetCol2() const = 0;
    virtual int GetRow2() const = 0;
    virtual void SetCol1(int v) = 0;
    virtual void SetRow1(int v) = 0;
    virtual void SetCol2(int v) = 0;
    virtual void SetRow2(int v) = 0;

    // Both corners get the same cell, giving an area one column wide and one row high.
    void SetCell(int col, int row)
    {
        SetCol1(col);
        SetCol2(col);
        SetRow1(row);
        SetRow2(row);
    }
    // Corners are stored as given, without swapping; callers pass the smaller column and row
    // first, as Contains relies on that order.
    void SetArea(int col1, int row1, int col2, int row2)
    {
        SetCol1(col1);
        SetRow1(row1);
        SetCol2(col2);
        SetRow2(row2);
    }
    // Both ends are inclusive: an area from column 1, row 1 to column 2, row 2 holds (2, 1) but
    // not (3, 1). If a first corner exceeds its last, nothing is contained.
    bool Contains(int col, int row) const
    {
        return col >= GetCol1() && col <= GetCol2() && row >= GetRow1() && row <= GetRow2();
    }

    std::int32_t Tag = 0;
    TCellArea* Link = nullptr;  // not owned
};

class TCellAreaImpl : public TCellArea {
    MORVANE_OBJECT(TCellAreaImpl)
public:
    TCellAreaImpl() = default;
    int GetCol1() const override { return m_col1; }
    int GetRow1() const override { return m_row1; }
    int GetCol2() const override { return m_col2; }
    int GetRow2() const override { return m_row2; }
    void SetCol1(int v) override { m_col1 = v; }
    void SetRow1(int v) override { m_row1 = v; }
    void SetCol2(int v) override { m_col2 = v; }
    void SetRow2(int v) override { m_row2 = v; }

private:
    std::int32_t m_col1 = 0, m_row1 = 0, m_col2 = 0, m_row2 = 0;
};

// An ordered, owning list of areas.
class TBaseCellAreas {
public:
    TBaseCellAreas() = default;
    TBaseCellAreas(const TBaseCellAreas&) = delete;
    TBaseCellAreas& operator=(const TBaseCellAreas&) = delete;
    virtual ~TBaseCellAreas() = default;

    // Read by ParseRefList at each split, so set it before parsing a list that uses another
    // delimiter.
    QChar Separator = u' ';

    // Override this to make the list hold another TCellArea type; Add takes ownership of what it
    // returns.
    virtual std::unique_ptr<TCellArea> CreateArea() { return std::make_unique<TCellAreaImpl>(); }
    TCellArea* Add();
    TCellArea* AddCell(int col, int row);
    TCellArea* AddArea(int col1, int row1, int col2, int row2);
    // A text the reference parser rejects adds nothing and answers nullptr.
    TCellArea* AddRef(const QString& ref);
    // Clears, then adds the area of every Separator-separated reference.
    void ParseRefList(const QString& text);
    int FindExact(int col1, int row1, int col2, int row2) const;
    int FindContaining(int col, int row) const;

    int Count() const { return static_cast<int>(m_items.size()); }
    // Throws EListError for an index outside 0 to Count() - 1, so an empty list rejects any index.
    TCellArea* Items(int index) const;
    TCellArea* operator[](int index) const { return Items(index); }
    void Delete(int index);
    void Clear() { m_items.clear(); }

protected:
    std::vector<std::unique_ptr<TCellArea>> m_items;
};

class TCellAreas : public TBaseCellAreas {
public:
    // Answers nullptr on an empty list, where Items would throw.
    TCellArea* Last() const { return m_items.empty() ? nullptr : m_items.back().get(); }
};

// Base of lists whose areas must not overlap (merged cells).
class TSolidCellAreas : public TBaseCellAreas {};

class TCellRef : public TObject {
    MORVANE_OBJECT(TCellRef)
public:
    TCellRef() = default;
    std::int32_t Col = 0;
    std::int32_t Row = 0;
    // Fills Col and Row through the reference parser and passes on its verdict.
    bool Parse(const QString& text) { return ParseCellRef(text, Col, Row); }
};

class TCellRefs {
public:
    TCellRef* Add(const QString& text);
    int Count() const { return static_cast<int>(m_items.size()); }
    TCellRef* Items(int index) const;
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TCellRef>> m_items;
};

/*
 * Builds and searches owning lists of cell areas and cell references. Text goes through AddRef,
 * which picks the single-cell or the range parser and ends in AddCell or AddArea; both get a fresh
 * item from Add and then fill in its coordinates. Returned pointers belong to the list and stay
 * good until the item is deleted or the list is cleared or destroyed.
 */
#include "spreadsheet/model/UXLSCellAreas.h"

#include "spreadsheet/model/UXLSUtils.h"

// The item comes from the virtual CreateArea, so a derived list can hold its own area type without
// replacing the Add methods.
TCellArea* TBaseCellAreas::Add()
{
    m_items.push_back(CreateArea());
    return m_items.back().get();
}

TCellArea* TBaseCellAreas::AddCell(int col, int row)
{
    TCellArea* a = Add();
    a->SetCell(col, row);
    return a;
}

TCellArea* TBaseCellAreas::AddArea(int col1, int row1, int col2, int row2)
{
    TCellArea* a = Add();
    a->SetArea(col1, row1, col2, row2);
    return a;
}

TCellArea* TBaseCellAreas::AddRef(const QString& ref)
{
    const qsizetype colon = ref.indexOf(u':');
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    // With no colon, or one in first place, the whole text goes to the single-cell parser; "B2:C4"
    // has its colon at 2 and is read as a range.
    if (colon <= 0) {
        if (!ParseCellRef(ref, c1, r1))
            return nullptr;
        return AddCell(c1, r1);
    }
    if (!ParseAreaRef(ref, c1, r1, c2, r2))
        return nullptr;
    return AddArea(c1, r1, c2, r2);
}

void TBaseCellAreas::ParseRefList(const QString& text)
{
    Clear();
    QString rest = text;
    while (!rest.isEmpty()) {
        QString head;
        XLSSplitAtChar(Separator, rest, head);
        // Doubled or leading separators give empty pieces, which are skipped.
        if (!head.isEmpty())
            AddRef(head);
    }
}

// Compares corners as stored and answers the first match in list order, or -1.
int TBaseCellAreas::FindExact(int col1, int row1, int col2, int row2) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const TCellArea* a = m_items[i].get();
        if (a->GetCol1() == col1 && a->GetRow1() == row1 && a->GetCol2() == col2 && a->GetRow2() == row2)
            return static_cast<int>(i);
    }
    return -1;
}

int TBaseCellAreas::FindContaining(int col, int row) const
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i]->Contains(col, row))
            return static_cast<int>(i);
    return -1;
}

TCellArea* TBaseCellAreas::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<std::size_t>(index)].get();
}

void TBaseCellAreas::Delete(int index)
{
    // Called only for its bounds check, which throws before erase could get a bad iterator.
    Items(index);
    m_items.erase(m_items.begin() + index);
}

TCellRef* TCellRefs::Add(const QString& text)
{
    auto r = std::make_unique<TCellRef>();
    r->Parse(text);
    m_items.push_back(std::move(r));
    return m_items.back().get();
}

TCellRef* TCellRefs::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_items[static_cast<std::size_t>(index)].get();
}

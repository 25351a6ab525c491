/*
 * Resets a workbook's style sheet, supplies default XFs and keeps the use counts that decide when
 * a shared font may be deleted. An XF only points at items of the sheet's lists, so those lists
 * must hold their defaults before an XF is given its parts. The editor counts an XF together with
 * its parts, while fonts of rich text runs are counted separately through FindFont and
 * ReleaseFontRuns. ResolveIndexedColors belongs after the palette has been read.
 */
#include "spreadsheet/model/USmlStyleSheet.h"

#include <unordered_set>

void TSmlXF::CalcHash()
{
    std::uint32_t h = Alignment.Hash() ^ m_protection;
    if (NumFmt)
        h ^= NumFmt->GetHash();
    if (Font)
        h ^= Font->GetHash();
    if (Fill)
        h ^= Fill->GetHash();
    if (Border)
        h ^= Border->GetHash();
    if (m_parent)
        h ^= m_parent->GetHash();
    // The flags are added, so quote prefix 1 with pivot button 0 hashes like 0 with 1; Equal tells
    // them apart.
    SetHash(h + m_quotePrefix + m_pivotButton);
}

bool TSmlXF::Equal(TXLSStyleObject* other)
{
    auto* o = dynamic_cast<TSmlXF*>(other);
    if (!o)
        return false;
    // The same pointer, or two nulls, match at once; one null against a part does not, and only
    // two distinct parts are compared by content.
    auto same = [](TXLSStyleObject* a, TXLSStyleObject* b) { return a == b || (a && b && a->Equal(b)); };
    if (!Alignment.Equal(o->Alignment) || m_protection != o->m_protection || !same(NumFmt, o->NumFmt)
        || !same(Font, o->Font) || !same(Fill, o->Fill) || !same(Border, o->Border)
        || m_quotePrefix != o->m_quotePrefix || m_pivotButton != o->m_pivotButton)
        return false;
    if (m_parent && o->m_parent)
        return m_parent->Index == o->m_parent->Index;
    return true;
}

void TSmlXFs::SetDefault()
{
    TSmlXF* xf = Add();
    xf->Fixed = true;
    m_styleSheet->SetDefaultParts(xf);
}

TSmlXF* TSmlXFs::AddXF()
{
    TSmlXF* xf = Add();
    m_styleSheet->SetDefaultParts(xf);
    return xf;
}

int TSmlXFs::AddXF(std::unique_ptr<TSmlXF> xf)
{
    return Add(std::move(xf))->Index;
}

// Mirror of UseXF: takes one use from the XF and from each part it has now, so parts must not be
// swapped between the two calls. Nothing is deleted here, even at 0.
void TSmlXFEditor::ReleaseXF(TSmlXF* xf)
{
    if (!xf)
        return;
    if (xf->NumFmt)
        --xf->NumFmt->UseCount;
    if (xf->Font)
        --xf->Font->UseCount;
    if (xf->Fill)
        --xf->Fill->UseCount;
    if (xf->Border)
        --xf->Border->UseCount;
    --xf->UseCount;
}

void TSmlXFEditor::ReleaseXF(int index)
{
    ReleaseXF(m_styleSheet->XFs.Find(index));
}

// Marks the parts present now as fixed, which keeps ReleaseFontRuns from deleting such a font at
// count 0. Items added later are not covered.
void TSmlXFEditor::FixAllItems()
{
    m_styleSheet->NumFmts.ForEach([](TSmlNumberFormat* f) { f->Fixed = true; });
    for (const auto& f : m_styleSheet->Fonts)
        f->Fixed = true;
    for (const auto& f : m_styleSheet->Fills)
        f->Fixed = true;
    for (const auto& b : m_styleSheet->Borders)
        b->Fixed = true;
}

TSmlFont* TSmlXFEditor::FindFont(TSmlFont* font)
{
    TSmlFont* f = m_styleSheet->Fonts.FindEqual(font);
    if (!f)
        throw EXLSError(QStringLiteral("Can not find font"));
    ++f->UseCount;
    return f;
}

void TSmlXFEditor::ReleaseFontRuns(const TXLSFontRun* runs, int count)
{
    // Counts first, deletions after: several runs may share one font.
    std::unordered_set<TSmlFont*> touched;
    for (int i = 0; i < count; ++i) {
        if (TSmlFont* f = runs[i].Font) {
            --f->UseCount;
            touched.insert(f);
        }
    }
    if (touched.empty())
        return;
    TSmlFonts& fonts = m_styleSheet->Fonts;
    // A count of 0 does not prove a font unused: SetDefaultParts stores the pointer without
    // counting it. Deleting such a font would leave the XF with a dangling pointer.
    auto referencedByXF = [this](TSmlFont* f) {
        for (const auto& xf : m_styleSheet->XFs)
            if (xf->Font == f)
                return true;
        for (const auto& xf : m_styleSheet->StyleXFs)
            if (xf->Font == f)
                return true;
        return false;
    };
    // Runs from the end so that a deletion does not shift the positions still to be visited. Two
    // runs sharing a font with count 2 bring it to 0, and it is deleted once.
    for (int i = fonts.Count() - 1; i >= 0; --i) {
        TSmlFont* f = fonts.Items(i);
        if (f->UseCount <= 0 && !f->Fixed && !referencedByXF(f)) {
            if (touched.count(f))
                fonts.Delete(i);
        }
    }
}

TSmlDataStyleSheet::TSmlDataStyleSheet() : XFs(this), StyleXFs(this), XFEditor(this)
{
    Clear();
}

void TSmlDataStyleSheet::Clear()
{
    Palette.Reset();
    NumFmts.Clear();
    Fonts.Clear();
    Fills.Clear();
    Borders.Clear();
    CellStyles.Clear();
    TableStyles.Clear();
    ColorObjs.Clear();
    IndexColorObjs.Clear();
    // XFs refer to the items above: they are reset after them.
    XFs.Clear();
    StyleXFs.Clear();
    DXFs.Clear();
}

void TSmlDataStyleSheet::SetDefaultParts(TSmlXF* xf)
{
    xf->Border = Borders.Default();
    xf->Fill = Fills.Default();
    xf->Font = Fonts.Default();
    xf->NumFmt = NumFmts.Items(0);
    xf->SetParent(nullptr);
    // The part pointers are public fields and were written directly, so the cached hash has to be
    // dropped by hand.
    xf->InvalidateHash();
}

void TSmlDataStyleSheet::ResolveIndexedColors()
{
    auto resolve = [this](TSmlColor& c) {
        // Type and Index stay as they are, so a second call after a palette change computes the
        // values afresh.
        if (c.Type == sctIndexed)
            c.Value = Palette.Entry(c.Index);
    };
    for (const auto& f : Fills) {
        resolve(f->FgColorForWrite());
        resolve(f->BgColorForWrite());
        if (TSmlGradientFill* g = f->Gradient())
            for (TSmlGradientStop& s : g->Stops)
                resolve(s.Color);
    }
    for (const auto& c : ColorObjs)
        resolve(c->Color);
    for (const auto& f : Fonts)
        resolve(f->ColorForWrite());
}

TSmlNumberFormat* TSmlDataStyleSheet::NumFmtOfXF(int xfIndex)
{
    TSmlXF* xf = XFs.Find(xfIndex);
    if (xf && xf->NumFmt)
        return xf->NumFmt;
    return NumFmts.Items(0);
}

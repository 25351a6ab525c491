/*
 * Implements how style items are cleared, hashed and compared, and which items each list starts
 * with. A hash only narrows the search for an equal item: it mixes fields by sums and XOR, so
 * different items may share one, and Equal gives the answer. Changes to hashed private fields end
 * in InvalidateHash, so that a stale hash is not used. Cell styles also have a name index, which
 * lookups extend or rebuild when the list has changed.
 */
#include "spreadsheet/model/USmlStyles.h"

#include "spreadsheet/model/USmlStyleSheet.h"

#include <cmath>

namespace {
// Absorbs rounding in gradient numbers: 0.5 and 0.5000004 match, 0.5 and 0.50001 do not.
bool near(double a, double b) { return std::fabs(a - b) < 0.000001; }
}  // namespace

// Leaves a font with no name and size 0, which is not the default font; that one is made by
// TSmlFonts::SetDefault.
void TSmlFont::Clear()
{
    m_name.clear();
    m_charset = m_family = 0;
    m_style = m_underline = m_subSuper = 0;
    m_color.SetAutomatic();
    m_size = 0;
    m_scheme = 0;
    InvalidateHash();
}

// Copies the formatting fields only; list position, use count and the fixed mark of this font are
// not touched here.
void TSmlFont::Assign(const TSmlFont& o)
{
    m_name = o.m_name;
    m_charset = o.m_charset;
    m_family = o.m_family;
    m_style = o.m_style;
    m_underline = o.m_underline;
    m_subSuper = o.m_subSuper;
    m_color = o.m_color;
    m_size = o.m_size;
    m_scheme = o.m_scheme;
    InvalidateHash();
}

void TSmlFont::CalcHash()
{
    std::uint32_t h = 0;
    for (QChar c : m_name)
        h += c.unicode();
    // The size goes in as rounded hundredths: 10.5 adds 1050. Sizes 11.001 and 11.004 both add
    // 1100, yet Equal, which compares sizes exactly, keeps them apart.
    h += static_cast<std::uint32_t>(m_charset + m_family + m_style + m_underline + m_subSuper + m_color.Hash()
                                    + static_cast<std::int32_t>(std::nearbyint(m_size * 100)) + m_scheme);
    SetHash(h);
}

bool TSmlFont::Equal(TXLSStyleObject* other)
{
    auto* o = dynamic_cast<TSmlFont*>(other);
    return o && m_name.compare(o->m_name, Qt::CaseInsensitive) == 0 && m_charset == o->m_charset
        && m_family == o->m_family && m_style == o->m_style && m_underline == o->m_underline
        && m_subSuper == o->m_subSuper && m_color.Equal(o->m_color) && m_size == o->m_size && m_scheme == o->m_scheme;
}

void TSmlFonts::SetDefault()
{
    TSmlFont* f = Add();
    f->SetName(QStringLiteral("Calibri"));
    f->SetSize(11);
    TSmlColor c;
    c.SetTheme(cscDk1, 0);
    f->SetColor(c);
    f->SetFamily(2);
    f->SetScheme(2);
    f->Fixed = true;
}

// Walks the list by Equal, without using hashes, and the lowest position wins among duplicates. A
// null font matches nothing, because the cast in Equal then yields null.
TSmlFont* TSmlFonts::FindEqual(TSmlFont* font) const
{
    for (const auto& f : m_items)
        if (f->Equal(font))
            return f.get();
    return nullptr;
}

// Stops are compared pairwise in their stored order, so the same stops in another order make a
// different gradient.
bool TSmlGradientFill::Equal(TXLSStyleObject* other)
{
    auto* o = dynamic_cast<TSmlGradientFill*>(other);
    if (!o || Stops.size() != o->Stops.size() || Kind != o->Kind)
        return false;
    for (std::size_t i = 0; i < Stops.size(); ++i)
        if (!Stops[i].Color.Equal(o->Stops[i].Color) || !near(Stops[i].Position, o->Stops[i].Position))
            return false;
    return near(Degree, o->Degree) && near(Left, o->Left) && near(Right, o->Right) && near(Top, o->Top)
        && near(Bottom, o->Bottom);
}

void TSmlFill::Clear()
{
    m_gradient.reset();
    m_pattern = efpNone;
    m_fg.SetAutomatic();
    m_bg.SetAutomatic();
    InvalidateHash();
}

// Switching on a gradient that exists keeps it with its stops. Switching off destroys it, and
// pointers obtained from Gradient() become invalid; the pattern and both colours stay and count
// again.
void TSmlFill::SetGradient(bool on)
{
    if (on && !m_gradient)
        m_gradient = std::make_unique<TSmlGradientFill>();
    else if (!on)
        m_gradient.reset();
    InvalidateHash();
}

void TSmlFill::CalcHash()
{
    // A gradient hides the pattern and colours, so they stay out of the hash just as they stay out
    // of Equal.
    if (m_gradient)
        SetHash(m_gradient->GetHash());
    else
        SetHash(static_cast<std::uint32_t>(m_fg.Hash() + m_bg.Hash() + m_pattern));
}

bool TSmlFill::Equal(TXLSStyleObject* other)
{
    auto* o = dynamic_cast<TSmlFill*>(other);
    if (!o || (m_gradient == nullptr) != (o->m_gradient == nullptr))
        return false;
    // Both sides have a gradient here, since the check above has sent away a mixed pair.
    if (m_gradient)
        return m_gradient->Equal(o->m_gradient.get());
    return m_pattern == o->m_pattern && m_fg.Equal(o->m_fg) && m_bg.Equal(o->m_bg);
}

// Two fills are expected at the head of the list by the spreadsheet formats: position 0 is no
// fill, position 1 is gray125. File fills are referred to by position, so neither the order nor
// the count may change.
void TSmlFills::SetDefault()
{
    Add()->Fixed = true;
    TSmlFill* f = Add();
    f->SetPattern(efpGray125);
    f->Fixed = true;
}

void TSmlBorder::Clear()
{
    m_options = 0;
    for (TSmlBorderPr& s : m_sides)
        s = TSmlBorderPr{};
    InvalidateHash();
}

void TSmlBorder::CalcHash()
{
    std::uint32_t h = m_options;
    // Equal side hashes cancel in pairs: a border with only left and top set alike hashes like one
    // with only right and bottom set that way. Equal compares side by side and separates them.
    for (const TSmlBorderPr& s : m_sides)
        h ^= static_cast<std::uint32_t>(s.Hash());
    SetHash(h);
}

bool TSmlBorder::Equal(TXLSStyleObject* other)
{
    auto* o = dynamic_cast<TSmlBorder*>(other);
    if (!o || m_options != o->m_options)
        return false;
    for (int i = 0; i < 7; ++i)
        if (!m_sides[i].Equal(o->m_sides[i]))
            return false;
    return true;
}

void TSmlBorders::SetDefault()
{
    Add()->Fixed = true;
}

void TSmlCellStyle::CalcHash()
{
    std::uint32_t h = XLSCrc32Text(Name) + static_cast<std::uint32_t>(BuiltinId + CustomBuiltin + Hidden + OutlineLevel);
    if (XF)
        h ^= XF->GetHash();
    SetHash(h);
}

// Names are compared with regard to case here, unlike in FindByName: "Normal" and "normal" are two
// different styles to Equal but one name to a lookup.
bool TSmlCellStyle::Equal(TXLSStyleObject* other)
{
    auto* o = dynamic_cast<TSmlCellStyle*>(other);
    if (!o || BuiltinId != o->BuiltinId || CustomBuiltin != o->CustomBuiltin || Hidden != o->Hidden
        || OutlineLevel != o->OutlineLevel || Name != o->Name)
        return false;
    // Only a pair of nulls or a pair of XFs goes on to the last line, where the XFs are compared
    // by content.
    if ((XF == nullptr) != (o->XF == nullptr))
        return false;
    return !XF || XF->Equal(o->XF);
}

void TSmlCellStyles::SetDefault()
{
    TSmlCellStyle* s = Add();
    s->Name = QStringLiteral("Normal");
    s->Fixed = true;
}

// The index holds positions in the list, so it is emptied together with it; the next lookup starts
// again from position 0.
void TSmlCellStyles::Clear()
{
    m_byName.clear();
    m_indexed = 0;
    TXLSStyleObjectList<TSmlCellStyle>::Clear();
}

// Adds the names from position first on; 0 means a full rebuild. A name already present keeps its
// earlier position: with "Good" at 3 and "GOOD" at 7, the key "good" stays at 3.
void TSmlCellStyles::IndexFrom(int first) const
{
    if (first == 0)
        m_byName.clear();
    for (int i = first; i < Count(); ++i) {
        QString key = m_items[std::size_t(i)]->Name.toCaseFolded();
        if (!m_byName.contains(key))
            m_byName.insert(std::move(key), i);
    }
    m_indexed = Count();
}

TSmlCellStyle* TSmlCellStyles::FindByName(const QString& name) const
{
    // With 5 styles indexed and 8 in the list, only positions 5 to 7 are added. With 8 indexed and
    // 5 in the list, items were removed and the index is rebuilt.
    IndexFrom(m_indexed <= Count() ? m_indexed : 0);
    for (int pass = 0; pass < 2; ++pass) {
        const auto it = m_byName.constFind(name.toCaseFolded());
        if (it == m_byName.cend())
            return nullptr;
        // A hit is checked against the list, because a stored position may now lie past the end or
        // hold another style. On a mismatch the index is rebuilt and the lookup is tried once
        // more.
        TSmlCellStyle* s = it.value() < Count() ? m_items[std::size_t(it.value())].get() : nullptr;
        if (s && s->Name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
        IndexFrom(0);   // the list was changed behind the index
    }
    return nullptr;
}

TSmlCellStyle* TSmlCellStyles::FindOrAdd(const QString& name)
{
    if (TSmlCellStyle* s = FindByName(name))
        return s;
    TSmlCellStyle* s = Add();
    s->Name = name;
    // Must follow the assignment of the name, otherwise the new style would be indexed under the
    // wrong key. The failed lookup has already indexed the older styles, so just this one is
    // added.
    IndexFrom(m_indexed);
    return s;
}

// The DXF owns the new font and the caller gets a plain pointer to fill in, which should be done
// before the DXF's hash is read. A second call raises an error instead of replacing the font, so
// earlier pointers stay valid. The other Add methods work the same way.
TSmlFont* TSmlDXF::AddFont()
{
    if (m_font)
        throw EXLSError(QStringLiteral("DXF->Font is allready set"));
    m_font = std::make_unique<TSmlFont>();
    InvalidateHash();
    return m_font.get();
}

TSmlNumberFormat* TSmlDXF::AddNumFmt()
{
    if (m_numFmt)
        throw EXLSError(QStringLiteral("DXF->NumFmt is allready set"));
    m_numFmt = std::make_unique<TSmlNumberFormat>();
    InvalidateHash();
    return m_numFmt.get();
}

TSmlFill* TSmlDXF::AddFill()
{
    if (m_fill)
        throw EXLSError(QStringLiteral("DXF->Fill is allready set"));
    m_fill = std::make_unique<TSmlFill>();
    InvalidateHash();
    return m_fill.get();
}

TSmlBorder* TSmlDXF::AddBorder()
{
    if (m_border)
        throw EXLSError(QStringLiteral("DXF->Border is allready set"));
    m_border = std::make_unique<TSmlBorder>();
    InvalidateHash();
    return m_border.get();
}

TSmlCellAlignment* TSmlDXF::AddAlignment()
{
    if (m_alignment)
        throw EXLSError(QStringLiteral("DXF->Alignment is allready set"));
    m_alignment = std::make_unique<TSmlCellAlignment>();
    InvalidateHash();
    return m_alignment.get();
}

void TSmlDXF::CalcHash()
{
    // An absent part adds nothing, so a DXF with no parts hashes to its Protection value alone.
    std::uint32_t h = 0;
    if (m_font)
        h ^= m_font->GetHash();
    if (m_numFmt)
        h ^= m_numFmt->GetHash();
    if (m_fill)
        h ^= m_fill->GetHash();
    if (m_border)
        h ^= m_border->GetHash();
    if (m_alignment)
        h ^= m_alignment->Hash();
    SetHash(h + static_cast<std::uint32_t>(Protection));
}

bool TSmlDXF::Equal(TXLSStyleObject*)
{
    throw EXLSError(QStringLiteral("TODO"));
}

// Returns to the state of a new style, where both flags are true. The elements only point at their
// DXFs, so those are not deleted.
void TSmlTableStyle::Clear()
{
    Elements.clear();
    Name.clear();
    Pivot = Table = true;
}

void TSmlTableStyle::CalcHash()
{
    throw EXLSError(QStringLiteral("TODO"));
}

bool TSmlTableStyle::Equal(TXLSStyleObject*)
{
    throw EXLSError(QStringLiteral("TODO"));
}

bool TSmlColorObj::Equal(TXLSStyleObject* other)
{
    auto* o = dynamic_cast<TSmlColorObj*>(other);
    return o && Color.Equal(o->Color);
}

bool TSmlIndexColorObj::Equal(TXLSStyleObject* other)
{
    auto* o = dynamic_cast<TSmlIndexColorObj*>(other);
    return o && Value == o->Value;
}

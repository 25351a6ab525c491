/*
 * Stores workbook strings as blocks in one byte buffer, each a fixed header followed by its
 * characters, and hands out item indexes that map to block offsets. Plain texts pass through
 * addPlain, which looks them up in an open-addressing hash and writes a block only when no equal
 * one exists; rich texts go through append, which skips the hash and records their font runs in a
 * shared run list. Offsets and reference counts are parallel arrays, so several indexes may share
 * one block yet count their cells separately. The hash is built on demand: after Clear it is
 * invalid, and the next plain add or Reserve rebuilds it before any lookup.
 */
#include "spreadsheet/model/USmlSST.h"

#include "spreadsheet/model/USmlStyleSheet.h"
#include "spreadsheet/model/UXLSCellRef.h"

#include <cstring>

namespace {
// Must equal sizeof(Header), since characters start right after the header; storeBlock checks this
// at compile time.
constexpr std::size_t kHeaderSize = 20;

// Rounds up to a multiple of 4: 25 becomes 28, and 28 stays 28.
std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// The slot is taken from the low bits: fold the high bits into them first.
std::size_t mix(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return static_cast<std::size_t>(h);
}
}  // namespace

TSmlDataSST::TSmlDataSST(TSmlDataStyleSheet* styleSheet) : m_styleSheet(styleSheet) {}

// Returns a copy, so it stays valid when the buffer later grows. The index is not checked here.
TSmlDataSST::Header TSmlDataSST::header(int index) const
{
    Header h;
    std::memcpy(&h, m_data.data() + m_offsets[static_cast<std::size_t>(index)], sizeof h);
    return h;
}

// The pointer goes stale as soon as m_data reallocates, so use it before adding another item.
const std::uint8_t* TSmlDataSST::itemChars(int index) const
{
    return m_data.data() + m_offsets[static_cast<std::size_t>(index)] + kHeaderSize;
}

void TSmlDataSST::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EXLSError(QStringLiteral("Index out of range"));
}

// FNV-1a over the UTF-16 units; the same value whatever the storage width.
std::uint32_t TSmlDataSST::hashLatin1(const std::uint8_t* p, std::uint32_t n)
{
    std::uint32_t h = 2166136261u;
    for (std::uint32_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 16777619u;
    return h;
}

std::uint32_t TSmlDataSST::hashUtf16(const void* p, std::uint32_t n)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    std::uint32_t h = 2166136261u;
    for (std::uint32_t i = 0; i < n; ++i) {
        // Units are copied out byte-wise because item characters lie in a plain byte buffer, not
        // in an array of char16_t.
        char16_t u;
        std::memcpy(&u, b + 2 * i, 2);
        h = (h ^ u) * 16777619u;
    }
    return h;
}

// Picks the narrowest storage for a text and hashes it in the same pass. The result only points at
// the characters: into the narrowed buffer, or into the text itself when it is wide. Both must
// therefore stay alive and unchanged until the block is stored.
TSmlDataSST::Chars TSmlDataSST::charsOf(QStringView text, std::vector<std::uint8_t>& narrowed)
{
    const auto n = static_cast<std::uint32_t>(text.size());
    narrowed.resize(n);
    std::uint32_t h = 2166136261u;
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t u = text[static_cast<qsizetype>(i)].unicode();
        // One unit above 0xFF makes the whole text wide; the bytes narrowed so far are abandoned
        // and the hash is taken again from the start.
        if (u > 0xFF)
            return {text.utf16(), n, true, hashUtf16(text.utf16(), n)};
        narrowed[i] = static_cast<std::uint8_t>(u);
        h = (h ^ u) * 16777619u;
    }
    return {narrowed.data(), n, false, h};
}

// Appends one block and returns its offset, not a pointer, since later growth may move the buffer.
// The characters given must not lie inside m_data, because the resize could free them before they
// are copied. Five narrow characters take 20 + 5 = 25 bytes, padded to 28.
std::uint64_t TSmlDataSST::storeBlock(const Chars& c, std::uint8_t kind)
{
    static_assert(sizeof(Header) == kHeaderSize);
    const std::size_t at = m_data.size();
    const std::size_t bytes = static_cast<std::size_t>(c.length) * (c.wide ? 2 : 1);
    m_data.resize(at + align4(kHeaderSize + bytes));
    // Bit 0 of the kind comes from the width, so callers pass the 8-bit kind: sstRich8 with wide
    // characters is stored as 9, sstRich16. The run fields start at zero and append fills them in.
    Header h{0, c.length, static_cast<std::uint8_t>(kind | (c.wide ? 1 : 0)), 0, 0, 0, 0};
    std::memcpy(m_data.data() + at, &h, sizeof h);
    // An empty text may come with a null pointer, which memcpy must not be given.
    if (bytes)
        std::memcpy(m_data.data() + at + kHeaderSize, c.p, bytes);
    return at;
}

// Offsets and reference counts grow together, which keeps them parallel. The offset may belong to
// an existing block; that is how repeated texts share their bytes.
int TSmlDataSST::newIndex(std::uint64_t offset)
{
    m_offsets.push_back(offset);
    m_refs.push_back(0);
    return Count() - 1;
}

bool TSmlDataSST::blockEquals(std::uint64_t offset, const Chars& c) const
{
    Header h;
    std::memcpy(&h, m_data.data() + offset, sizeof h);
    // Rich and too-long blocks never match, so a plain text cannot end up sharing a block that
    // carries font runs or has no text.
    if (h.length != c.length || (h.kind & (8 | sstTooLong)))
        return false;
    const std::uint8_t* p = m_data.data() + offset + kHeaderSize;
    const bool wide = h.kind & 1;
    if (wide == c.wide)
        return c.length == 0 || std::memcmp(p, c.p, static_cast<std::size_t>(c.length) * (wide ? 2 : 1)) == 0;
    // Stored and given widths differ: compare unit by unit.
    const auto* nb = static_cast<const std::uint8_t*>(wide ? c.p : p);
    const auto* wb = static_cast<const std::uint8_t*>(wide ? p : c.p);
    for (std::uint32_t i = 0; i < c.length; ++i) {
        char16_t u;
        std::memcpy(&u, wb + 2 * i, 2);
        if (u != nb[i])
            return false;
    }
    return true;
}

// An equal text gives back its first index when reuseIndex is set; otherwise it gets a new index
// on the same block. Only a text not seen before is stored and entered in the hash, so the hash
// keeps the first index of each text.
int TSmlDataSST::addPlain(const Chars& c, bool reuseIndex)
{
    if (c.length > static_cast<std::uint32_t>(XLS_MAXCELLTEXT))
        return AddTooLongString();
    if (!m_hashValid)
        RebuildHash();
    const int found = hashFind(c);
    if (found >= 0)
        return reuseIndex ? found : newIndex(m_offsets[static_cast<std::size_t>(found)]);
    const int i = newIndex(storeBlock(c, sstPlain8));
    hashInsert(i, c.hash);
    return i;
}

int TSmlDataSST::append(QStringView text, std::uint8_t kind, const TXLSFontRun* runs, int runCount)
{
    if (text.size() > XLS_MAXCELLTEXT)
        return AddTooLongString();
    const Chars c = charsOf(text, m_narrow);
    const std::uint64_t at = storeBlock(c, kind);
    // The runs go to the end of the shared list, and the stored header is patched with their start
    // and count. With 10 runs already held, an item with 3 runs gets runStart 10 and runCount 3.
    if (kind & 8) {
        Header h;
        std::memcpy(&h, m_data.data() + at, sizeof h);
        h.runStart = static_cast<std::uint32_t>(m_runs.size());
        h.runCount = static_cast<std::uint32_t>(runCount);
        m_runs.insert(m_runs.end(), runs, runs + runCount);
        std::memcpy(m_data.data() + at, &h, sizeof h);
    }
    return newIndex(at);
}

// Null runs count as none; the item is still of a rich kind and stays out of the hash.
int TSmlDataSST::AddRichString(const QString& text, const TXLSFontRun* runs, int runCount)
{
    return append(text, sstRich8, runs, runs ? runCount : 0);
}

int TSmlDataSST::Add8BitString(int count, const std::uint8_t* bytes)
{
    // A negative count is taken as an empty text.
    const auto n = static_cast<std::uint32_t>(std::max(count, 0));
    return addPlain({bytes, n, false, hashLatin1(bytes, n)}, false);
}

int TSmlDataSST::AddUTF16String(int count, const char16_t* units)
{
    const auto n = static_cast<std::uint32_t>(std::max(count, 0));
    // A text of characters below 256 is kept one byte each, as every plain item is.
    bool narrow = true;
    for (std::uint32_t i = 0; narrow && i < n; ++i)
        narrow = units[i] <= 0xFF;
    if (narrow)
        return AddPlainString(QStringView(units, static_cast<qsizetype>(n)));
    return addPlain({units, n, true, hashUtf16(units, n)}, false);
}

int TSmlDataSST::AddPlainString(QStringView text)
{
    // Checked before charsOf, so an oversized text is neither narrowed nor hashed, and its length
    // fits the 32-bit field.
    if (text.size() > XLS_MAXCELLTEXT)
        return AddTooLongString();
    return addPlain(charsOf(text, m_narrow), false);
}

int TSmlDataSST::AddSharedString(QStringView text)
{
    if (text.size() > XLS_MAXCELLTEXT)
        return AddTooLongString();
    return addPlain(charsOf(text, m_narrow), true);
}

int TSmlDataSST::AddTooLongString()
{
    // The item still takes an index, so items added after it keep their positions. Each such item
    // has its own block with no characters.
    ++m_tooLong;
    return newIndex(storeBlock({nullptr, 0, false, 0}, sstTooLong));
}

// Counts belong to the index, not the text: two indexes sharing a block are counted apart.
void TSmlDataSST::TakeReference(int index)
{
    if (index < 0 || index >= Count())
        throw EXLSError(QStringLiteral("SST String is Nil"));
    ++m_refs[static_cast<std::size_t>(index)];
}

QString TSmlDataSST::GetItemText(int index) const
{
    checkIndex(index);
    const Header h = header(index);
    const auto* p = itemChars(index);
    switch (h.kind) {
    case sstPlain8:
    case sstRich8:
        return QString::fromLatin1(reinterpret_cast<const char*>(p), static_cast<qsizetype>(h.length));
    case sstPlain16:
    case sstRich16: {
        QString s(static_cast<qsizetype>(h.length), Qt::Uninitialized);
        if (h.length)
            std::memcpy(s.data(), p, static_cast<std::size_t>(h.length) * 2);
        return s;
    }
    case sstTooLong:
        return QString();
    default:
        throw EXLSError(QStringLiteral("SST: Unhandled string type."));
    }
}

std::vector<TXLSFontRun> TSmlDataSST::GetItemRuns(int index) const
{
    checkIndex(index);
    const Header h = header(index);
    // A plain item has no runs; for a rich one its slice of the shared run list is copied out.
    if (!(h.kind & 8))
        return {};
    return {m_runs.begin() + h.runStart, m_runs.begin() + h.runStart + h.runCount};
}

bool TSmlDataSST::IsRich(int index) const
{
    checkIndex(index);
    return header(index).kind & 8;
}

std::int32_t TSmlDataSST::RefCount(int index) const
{
    checkIndex(index);
    return m_refs[static_cast<std::size_t>(index)];
}

int TSmlDataSST::CharSize(int index) const
{
    checkIndex(index);
    return (header(index).kind & 1) ? 2 : 1;
}

std::uint32_t TSmlDataSST::hashOfItem(int index) const
{
    const Header h = header(index);
    const auto* p = itemChars(index);
    return (h.kind & 1) ? hashUtf16(p, h.length) : hashLatin1(p, h.length);
}

// Sizes start at 1024 and double, so they stay powers of two, as the slot mask requires. The
// stored hashes are reused, so no text is read again.
void TSmlDataSST::hashGrow()
{
    std::vector<Slot> old;
    old.swap(m_hash);
    m_hash.assign(old.empty() ? 1024 : old.size() * 2, Slot{-1, 0});
    m_hashUsed = 0;
    for (const Slot& s : old)
        if (s.index >= 0)
            hashInsert(s.index, s.hash);
}

// Each plain text is entered once, with its first index: a repeated text never lengthens a
// probe sequence, so adding and finding stay constant in time however often a text repeats.
void TSmlDataSST::hashInsert(int index, std::uint32_t h)
{
    // Keeps the table at most three quarters full, so a probe always meets an empty slot and ends.
    // With 1024 slots, 768 texts fit; the next one makes 769 * 4 = 3076 > 3072 and doubles the
    // table. No check for an equal text is made here: callers look it up first.
    if ((m_hashUsed + 1) * 4 > m_hash.size() * 3)
        hashGrow();
    const std::size_t mask = m_hash.size() - 1;
    std::size_t slot = mix(h) & mask;
    while (m_hash[slot].index >= 0)
        slot = (slot + 1) & mask;
    m_hash[slot] = {index, h};
    ++m_hashUsed;
}

int TSmlDataSST::hashFind(const Chars& c) const
{
    if (m_hash.empty())
        return -1;
    const std::size_t mask = m_hash.size() - 1;
    std::size_t slot = mix(c.hash) & mask;
    while (m_hash[slot].index >= 0) {
        const Slot& s = m_hash[slot];
        // Comparing the full hashes first spares reading the block for most texts that merely
        // share a probe sequence.
        if (s.hash == c.hash && blockEquals(m_offsets[static_cast<std::size_t>(s.index)], c))
            return s.index;
        slot = (slot + 1) & mask;
    }
    return -1;
}

void TSmlDataSST::Reserve(std::size_t items, std::size_t textBytes)
{
    m_offsets.reserve(m_offsets.size() + items);
    m_refs.reserve(m_refs.size() + items);
    // Each block needs its header plus up to 3 bytes of padding.
    m_data.reserve(m_data.size() + textBytes + items * (kHeaderSize + 3));  // at most this: untouched room costs no memory
    // This also ensures the table has at least 1024 slots; doubling a size of zero below would
    // never end.
    if (!m_hashValid)
        RebuildHash();
    std::size_t want = m_hash.size();
    // Sizes the hash as if every coming item were a new text. From an empty table of 1024 slots,
    // 1000 items need 4000 > 3072, so it goes to 2048, where 4000 <= 6144.
    while ((m_hashUsed + items) * 4 > want * 3)
        want *= 2;
    if (want > m_hash.size()) {
        std::vector<Slot> old;
        old.swap(m_hash);
        m_hash.assign(want, Slot{-1, 0});
        m_hashUsed = 0;
        for (const Slot& s : old)
            if (s.index >= 0)
                hashInsert(s.index, s.hash);
    }
}

// Walks the items in index order and skips texts already entered, so the lowest index of each text
// wins. Rich and too-long items are left out.
void TSmlDataSST::RebuildHash()
{
    m_hash.assign(1024, Slot{-1, 0});
    m_hashUsed = 0;
    m_hashValid = true;
    std::vector<std::uint8_t> scratch;
    for (int i = 0; i < Count(); ++i) {
        const Header h = header(i);
        if (h.kind & (8 | sstTooLong))
            continue;
        const Chars c{itemChars(i), h.length, bool(h.kind & 1), hashOfItem(i)};
        if (hashFind(c) < 0)
            hashInsert(i, c.hash);
    }
}

void TSmlDataSST::releaseRuns()
{
    // Gives the font uses of all runs back to the style sheet in one call. It must run while
    // m_runs is still filled and the style sheet still holds those fonts.
    if (m_runs.empty() || !m_styleSheet)
        return;
    m_styleSheet->XFEditor.ReleaseFontRuns(m_runs.data(), static_cast<int>(m_runs.size()));
}

void TSmlDataSST::Clear()
{
    // Has to come first, since the run list is emptied below.
    releaseRuns();
    m_data.clear();
    m_data.shrink_to_fit();
    m_offsets.clear();
    m_offsets.shrink_to_fit();
    m_refs.clear();
    m_refs.shrink_to_fit();
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_hash.clear();
    m_hash.shrink_to_fit();
    m_hashUsed = 0;
    // Marks the emptied hash for rebuilding, so the next plain add sets up its slots again.
    m_hashValid = false;
    m_tooLong = 0;
}

std::size_t TSmlDataSST::MemoryUsed() const
{
    // Counts capacity rather than size, so reserved but unused room is included.
    return m_data.capacity() + m_offsets.capacity() * sizeof(std::uint64_t) + m_refs.capacity() * sizeof(std::int32_t) +
           m_runs.capacity() * sizeof(TXLSFontRun) + m_hash.capacity() * sizeof(Slot);
}

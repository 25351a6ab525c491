#include "spreadsheet/model/USmlSST.h"

#include "spreadsheet/model/USmlStyleSheet.h"

#include <cstring>

namespace {
constexpr std::size_t kHeaderSize = 20;


std::size_t align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }
}  // namespace

TSmlDataSST::TSmlDataSST(TSmlDataStyleSheet* styleSheet) : m_styleSheet(styleSheet) {}

TSmlDataSST::Header TSmlDataSST::header(int index) const
{
    Header h;
    std::memcpy(&h, m_data.data() + m_offsets[static_cast<std::size_t>(index)], sizeof h);
    return h;
}

const std::uint8_t* TSmlDataSST::itemChars(int index) const
{
    return m_data.data() + m_offsets[static_cast<std::size_t>(index)] + kHeaderSize;
}

void TSmlDataSST::checkIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EXLSError(QStringLiteral("Index out of range"));
}

int TSmlDataSST::appendRaw(const void* chars, std::uint32_t length, bool wide)
{
    static_assert(sizeof(Header) == kHeaderSize);
    const std::size_t at = m_data.size();
    const std::size_t bytes = static_cast<std::size_t>(length) * (wide ? 2 : 1);
    m_data.resize(at + align4(kHeaderSize + bytes));
    Header h{0, length, static_cast<std::uint8_t>(wide ? sstPlain16 : sstPlain8), 0, 0, 0, 0};
    std::memcpy(m_data.data() + at, &h, sizeof h);
    if (bytes)
        std::memcpy(m_data.data() + at + kHeaderSize, chars, bytes);
    m_offsets.push_back(at);
    return Count() - 1;
}

int TSmlDataSST::append(QStringView text, std::uint8_t kind, const TXLSFontRun* runs, int runCount)
{
    const bool narrow = [&] {
        for (QChar c : text)
            if (c.unicode() > 0xFF)
                return false;
        return true;
    }();
    const auto length = static_cast<std::uint32_t>(text.size());
    const std::size_t at = m_data.size();
    const std::size_t bytes = static_cast<std::size_t>(length) * (narrow ? 1 : 2);
    m_data.resize(at + align4(kHeaderSize + bytes));
    Header h{0, length, static_cast<std::uint8_t>(kind | (narrow ? 0 : 1)), 0, 0, 0, 0};
    if (kind & 8) {
        h.runStart = static_cast<std::uint32_t>(m_runs.size());
        h.runCount = static_cast<std::uint32_t>(runCount);
        m_runs.insert(m_runs.end(), runs, runs + runCount);
    }
    std::memcpy(m_data.data() + at, &h, sizeof h);
    std::uint8_t* p = m_data.data() + at + kHeaderSize;
    if (narrow) {
        for (QChar c : text)
            *p++ = static_cast<std::uint8_t>(c.unicode());
    } else if (bytes) {
        std::memcpy(p, text.utf16(), bytes);
    }
    m_offsets.push_back(at);
    return Count() - 1;
}

int TSmlDataSST::AddRichString(const QString& text, const TXLSFontRun* runs, int runCount)
{
    return append(text, sstRich8, runs, runs ? runCount : 0);
}

int TSmlDataSST::Add8BitString(int count, const std::uint8_t* bytes)
{
    const int i = appendRaw(bytes, static_cast<std::uint32_t>(std::max(count, 0)), false);
    if (m_hashValid)
        hashInsert(i, hashLatin1(bytes, static_cast<std::uint32_t>(std::max(count, 0))));
    return i;
}

int TSmlDataSST::AddUTF16String(int count, const char16_t* units)
{
    const int i = appendRaw(units, static_cast<std::uint32_t>(std::max(count, 0)), true);
    if (m_hashValid)
        hashInsert(i, hashUtf16(units, static_cast<std::uint32_t>(std::max(count, 0))));
    return i;
}

int TSmlDataSST::AddPlainString(QStringView text)
{
    const int i = append(text, sstPlain8, nullptr, 0);
    if (m_hashValid)
        hashInsert(i, hashText(text));
    return i;
}

int TSmlDataSST::AddSharedString(QStringView text)
{
    if (!m_hashValid)
        RebuildHash();
    const std::uint32_t h = hashText(text);
    const int found = hashFind(text, h);
    if (found >= 0)
        return found;
    const int i = append(text, sstPlain8, nullptr, 0);
    hashInsert(i, h);
    return i;
}

void TSmlDataSST::TakeReference(int index)
{
    if (index < 0 || index >= Count())
        throw EXLSError(QStringLiteral("SST String is Nil"));
    std::uint8_t* p = m_data.data() + m_offsets[static_cast<std::size_t>(index)];
    std::int32_t count;
    std::memcpy(&count, p, sizeof count);
    ++count;
    std::memcpy(p, &count, sizeof count);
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
    default:
        throw EXLSError(QStringLiteral("SST: Unhandled string type."));
    }
}

std::vector<TXLSFontRun> TSmlDataSST::GetItemRuns(int index) const
{
    checkIndex(index);
    const Header h = header(index);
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
    return header(index).refCount;
}

int TSmlDataSST::CharSize(int index) const
{
    checkIndex(index);
    return (header(index).kind & 1) ? 2 : 1;
}

bool TSmlDataSST::itemEquals(int index, QStringView text) const
{
    const Header h = header(index);
    if (h.length != static_cast<std::uint32_t>(text.size()))
        return false;
    const auto* p = itemChars(index);
    if (h.kind & 1)
        return h.length == 0 || std::memcmp(p, text.utf16(), static_cast<std::size_t>(h.length) * 2) == 0;
    for (std::uint32_t i = 0; i < h.length; ++i)
        if (p[i] != text[static_cast<qsizetype>(i)].unicode())
            return false;
    return true;
}

// FNV-1a over the UTF-16 units; the same value whatever the storage width.
std::uint32_t TSmlDataSST::hashText(QStringView text)
{
    std::uint32_t h = 2166136261u;
    for (QChar c : text)
        h = (h ^ c.unicode()) * 16777619u;
    return h;
}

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
        char16_t u;
        std::memcpy(&u, b + 2 * i, 2);
        h = (h ^ u) * 16777619u;
    }
    return h;
}

namespace {
// The slot is taken from the low bits: fold the high bits into them first.
std::size_t mix(std::uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    return static_cast<std::size_t>(h);
}
}  // namespace

void TSmlDataSST::hashGrow()
{
    std::vector<std::int32_t> old;
    old.swap(m_hash);
    m_hash.assign(old.empty() ? 1024 : old.size() * 2, -1);
    m_hashUsed = 0;
    for (std::int32_t i : old) {
        if (i < 0)
            continue;
        const Header h = header(i);
        const auto* p = itemChars(i);
        hashInsert(i, (h.kind & 1) ? hashUtf16(p, h.length)
                                    : hashLatin1(p, h.length));
    }
}

void TSmlDataSST::hashInsert(int index, std::uint32_t h)
{
    if ((m_hashUsed + 1) * 4 > m_hash.size() * 3)
        hashGrow();
    const std::size_t mask = m_hash.size() - 1;
    std::size_t slot = mix(h) & mask;
    while (m_hash[slot] >= 0)
        slot = (slot + 1) & mask;
    m_hash[slot] = index;
    ++m_hashUsed;
}

int TSmlDataSST::hashFind(QStringView text, std::uint32_t h) const
{
    if (m_hash.empty())
        return -1;
    const std::size_t mask = m_hash.size() - 1;
    std::size_t slot = mix(h) & mask;
    while (m_hash[slot] >= 0) {
        if (itemEquals(m_hash[slot], text))
            return m_hash[slot];
        slot = (slot + 1) & mask;
    }
    return -1;
}

void TSmlDataSST::RebuildHash()
{
    m_hash.assign(1024, -1);
    m_hashUsed = 0;
    for (int i = 0; i < Count(); ++i) {
        const Header h = header(i);
        if (h.kind & 8)
            continue;
        const auto* p = itemChars(i);
        hashInsert(i, (h.kind & 1) ? hashUtf16(p, h.length)
                                    : hashLatin1(p, h.length));
    }
    m_hashValid = true;
}

void TSmlDataSST::releaseRuns()
{
    if (m_runs.empty() || !m_styleSheet)
        return;
    m_styleSheet->XFEditor.ReleaseFontRuns(m_runs.data(), static_cast<int>(m_runs.size()));
}

void TSmlDataSST::Clear()
{
    releaseRuns();
    m_data.clear();
    m_data.shrink_to_fit();
    m_offsets.clear();
    m_offsets.shrink_to_fit();
    m_runs.clear();
    m_runs.shrink_to_fit();
    m_hash.clear();
    m_hash.shrink_to_fit();
    m_hashUsed = 0;
    m_hashValid = false;
}

std::size_t TSmlDataSST::MemoryUsed() const
{
    return m_data.capacity() + m_offsets.capacity() * sizeof(std::uint64_t) + m_runs.capacity() * sizeof(TXLSFontRun)
        + m_hash.capacity() * sizeof(std::int32_t);
}

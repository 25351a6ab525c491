#pragma once
// The shared string table of a workbook: every string a cell shows, fetched by index. Plain
// items whose characters are all below 256 take one byte per character. Rich items keep
// their font runs (fonts of the style sheet). The table holds the text as displayed: it
// never escapes or unescapes anything.
//
// Equal plain texts are kept once: every index of a repeated text points at the same bytes,
// so a table of a million copies of one string costs its index (12 bytes an item) and one
// text. A hash of the plain texts, kept up to date by every adder, finds them in constant
// time whatever the repetition. A text longer than XLS_MAXCELLTEXT is not kept: its item is
// marked too long and a cell referring to it is invalid.
#include "spreadsheet/model/USmlStyles.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class TSmlDataStyleSheet;

class TSmlDataSST {
public:
    explicit TSmlDataSST(TSmlDataStyleSheet* styleSheet);
    TSmlDataSST(const TSmlDataSST&) = delete;
    TSmlDataSST& operator=(const TSmlDataSST&) = delete;

    // Item kinds (bit 0: UTF-16 units; bit 3: font runs; bit 4: too long, no text kept).
    enum : std::uint8_t { sstPlain8 = 0, sstPlain16 = 1, sstRich8 = 8, sstRich16 = 9, sstTooLong = 16 };

    // Appends a rich item (kind 8 or 9) with the given runs; the runs' fonts stay owned by
    // the style sheet. Does not touch the reuse hash.
    int AddRichString(const QString& text, const TXLSFontRun* runs, int runCount);
    int AddRichString(const QString& text, const std::vector<TXLSFontRun>& runs)
    {
        return AddRichString(text, runs.data(), static_cast<int>(runs.size()));
    }
    // Appends a kind-0 item of the bytes as they are (each byte one character U+0000-U+00FF).
    int Add8BitString(int count, const std::uint8_t* bytes);
    // Appends a kind-1 item.
    int AddUTF16String(int count, const char16_t* units);
    // Appends a plain item; never reuses one.
    int AddPlainString(QStringView text);
    // The index of an equal plain item, else a new plain item.
    int AddSharedString(QStringView text);
    // Appends an item for a text longer than a cell may hold; its text is not kept.
    int AddTooLongString();
    // Whether the table holds a too-long item, and whether this item is one (no index check).
    bool HasTooLong() const { return m_tooLong > 0; }
    bool IsTooLong(int index) const
    {
        return index >= 0 && index < Count() && (header(index).kind & sstTooLong);
    }

    // One cell more refers to the item; a slot without an item raises "SST String is Nil".
    void TakeReference(int index);
    // The item's text; an index outside 0..Count()-1 raises "Index out of range".
    QString GetItemText(int index) const;
    // The font runs of a rich item (none for plain items); same index rule.
    std::vector<TXLSFontRun> GetItemRuns(int index) const;
    bool IsRich(int index) const;
    std::int32_t RefCount(int index) const;
    // Number of bytes the item keeps its characters in (1 or 2 per character).
    int CharSize(int index) const;

    // Room for this many more items and bytes of text, so that a table whose size is known
    // ahead grows without copying. Only a hint: the table grows past it as needed.
    void Reserve(std::size_t items, std::size_t textBytes);

    void RebuildHash();
    bool HashValid() const { return m_hashValid; }
    // Releases every item (rich items give their font uses back) and the hash.
    void Clear();
    int Count() const { return static_cast<int>(m_offsets.size()); }

    // .xls mode (version below 7); kept for the readers, changes nothing in the stored text.
    bool XLSMode = false;

    // Bytes held by the table (items, index and hash), for memory figures.
    std::size_t MemoryUsed() const;

private:
    struct Header {
        std::int32_t spare32;
        std::uint32_t length;
        std::uint8_t kind;
        std::uint8_t spare;
        std::uint16_t reserved;
        std::uint32_t runStart;  // first run in m_runs (rich kinds)
        std::uint32_t runCount;
    };

    Header header(int index) const;
    const std::uint8_t* itemChars(int index) const;
    void checkIndex(int index) const;
    // A text to add: its characters one byte each (narrow) or UTF-16, and its hash.
    struct Chars {
        const void* p;
        std::uint32_t length;
        bool wide;
        std::uint32_t hash;
    };
    static Chars charsOf(QStringView text, std::vector<std::uint8_t>& narrowed);
    int append(QStringView text, std::uint8_t kind, const TXLSFontRun* runs, int runCount);
    // A plain item: a new index, its bytes shared with an equal plain item when there is one.
    int addPlain(const Chars& c, bool reuseIndex);
    std::uint64_t storeBlock(const Chars& c, std::uint8_t kind);
    int newIndex(std::uint64_t offset);
    bool blockEquals(std::uint64_t offset, const Chars& c) const;
    static std::uint32_t hashLatin1(const std::uint8_t* p, std::uint32_t n);
    static std::uint32_t hashUtf16(const void* p, std::uint32_t n);
    std::uint32_t hashOfItem(int index) const;
    // The first index of a plain item equal to c, or -1.
    int hashFind(const Chars& c) const;
    void hashInsert(int index, std::uint32_t h);
    void hashGrow();
    void releaseRuns();

    struct Slot {
        std::int32_t index;  // -1: empty
        std::uint32_t hash;
    };

    TSmlDataStyleSheet* m_styleSheet;
    std::vector<std::uint8_t> m_data;      // item blocks back to back, 4-byte aligned
    std::vector<std::uint64_t> m_offsets;  // item i's block starts at m_data[m_offsets[i]]
    std::vector<std::int32_t> m_refs;      // cells referring to item i
    std::vector<TXLSFontRun> m_runs;
    std::vector<Slot> m_hash;              // open addressing over the first index of each plain text
    std::size_t m_hashUsed = 0;
    bool m_hashValid = false;
    int m_tooLong = 0;
    std::vector<std::uint8_t> m_narrow;    // scratch of a text narrowed to bytes
};

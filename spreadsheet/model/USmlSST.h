#pragma once
// The shared string table of a workbook: every string a cell shows, fetched by index. Plain
// items whose characters are all below 256 take one byte per character. Rich items keep
// their font runs (fonts of the style sheet). The table holds the text as displayed: it
// never escapes or unescapes anything.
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

    // Item kinds (bit 0: UTF-16 units; bit 3: font runs).
    enum : std::uint8_t { sstPlain8 = 0, sstPlain16 = 1, sstRich8 = 8, sstRich16 = 9 };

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
        std::int32_t refCount;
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
    int append(QStringView text, std::uint8_t kind, const TXLSFontRun* runs, int runCount);
    int appendRaw(const void* chars, std::uint32_t length, bool wide);
    bool itemEquals(int index, QStringView text) const;
    static std::uint32_t hashText(QStringView text);
    static std::uint32_t hashLatin1(const std::uint8_t* p, std::uint32_t n);
    static std::uint32_t hashUtf16(const void* p, std::uint32_t n);
    void hashInsert(int index, std::uint32_t h);
    void hashGrow();
    int hashFind(QStringView text, std::uint32_t h) const;
    void releaseRuns();

    TSmlDataStyleSheet* m_styleSheet;
    std::vector<std::uint8_t> m_data;      // items back to back, 4-byte aligned
    std::vector<std::uint64_t> m_offsets;  // item i starts at m_data[m_offsets[i]]
    std::vector<TXLSFontRun> m_runs;
    std::vector<std::int32_t> m_hash;      // open addressing; -1 empty
    std::size_t m_hashUsed = 0;
    bool m_hashValid = false;
};

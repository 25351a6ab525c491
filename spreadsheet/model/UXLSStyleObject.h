#pragma once
// The base of every style item (use count, hash, fixed flag) and of their lists, the number
// formats (indexed by format id, sparse above the built-in ids 0-49) and the cell alignment.
#include "platform/LocaleSettings.h"
#include "spreadsheet/model/UXLSUtils.h"

#include <QString>

#include <cstdint>
#include <map>
#include <memory>

class TXLSStyleObject : public TIndexObject {
    MORVANE_OBJECT(TXLSStyleObject)
public:
    TXLSStyleObject() = default;

    std::int32_t UseCount = 0;
    bool Fixed = false;
    void* Owner = nullptr;  // the list the item was created for

    // The content hash, computed and kept on first use after a change.
    std::uint32_t GetHash()
    {
        if (!m_hashValid)
            CalcHash();
        return m_hash;
    }
    void InvalidateHash() { m_hashValid = false; }
    bool HashValid() const { return m_hashValid; }
    virtual void CalcHash() { SetHash(0); }
    virtual bool Equal(TXLSStyleObject* other) { return other == this; }
    virtual QString DebugText() const { return QString(); }

protected:
    void SetHash(std::uint32_t h)
    {
        m_hash = h;
        m_hashValid = true;
    }

private:
    std::uint32_t m_hash = 0;
    bool m_hashValid = false;
};

// A list of one kind of style item; owns its items, each knowing its index.
template <class T>
class TXLSStyleObjectList : public TIndexObjectList<T> {
public:
    // Appends the list's default items.
    virtual void SetDefault() = 0;
    void Clear()
    {
        this->ClearItems();
        SetDefault();
    }
    T* Add()
    {
        auto item = std::make_unique<T>();
        item->Owner = this;
        return TIndexObjectList<T>::Add(std::move(item));
    }
    T* Add(std::unique_ptr<T> item)
    {
        item->Owner = this;
        return TIndexObjectList<T>::Add(std::move(item));
    }
    // The number of leading items with the fixed flag.
    int CountFixed() const
    {
        int n = 0;
        while (n < this->Count() && this->m_items[static_cast<std::size_t>(n)]->Fixed)
            ++n;
        return n;
    }
    T* Default() const { return this->Count() > 0 ? this->Items(0) : nullptr; }
    // The item at index, or nullptr outside the list.
    T* Find(int index) const
    {
        return index >= 0 && index < this->Count() ? this->m_items[static_cast<std::size_t>(index)].get() : nullptr;
    }
};

// A number format; its Index is its format id. An empty text is the General format.
class TSmlNumberFormat : public TXLSStyleObject {
    MORVANE_OBJECT(TSmlNumberFormat)
public:
    TSmlNumberFormat() = default;
    const QString& FormatText() const { return m_text; }
    void SetFormatText(const QString& text)
    {
        m_text = text;
        InvalidateHash();
    }
    int Id() const { return Index; }
    bool Replaced = false;  // a file's format replaced the built-in text of this id

    void CalcHash() override;
    bool Equal(TXLSStyleObject* other) override;
    QString DebugText() const override;

private:
    QString m_text;
};

constexpr int XLS_BUILTIN_NUMFMT_COUNT = 50;
// The built-in format texts of ids 0 to 49. They render as the spreadsheet application shows
// these ids in an en-US setting (14, 20 and 22 show the user's own date and time patterns),
// but for the currency formats 5-8 and the accounting formats 41-44, which it makes from the
// locale's currency as it does: with en-US's 5 is "$"#,##0_);\("$"#,##0\) ("$1,235 ",
// "($1,235)"), 44 _("$"* #,##0.00_);_("$"* \(#,##0.00\);_("$"* "-"??_);_(@_), and with a
// currency after the amount and a minus (de-DE) 7 is #,##0.00 "€";\-#,##0.00 "€". 23-36
// depend on the application's language and are empty (General) unless the file defines them.
QString XLSBuiltinNumberFormat(int id, const LocaleSettings& locale);
// The 34 texts with which a BIFF4 workbook's format table starts.
QString XLSBIFF4NumberFormat(int number);
constexpr int XLS_BIFF4_NUMFMT_COUNT = 34;

// The number formats of a workbook, found by id. Ids 0-49 always exist (the built-ins);
// other ids exist only when a file defines or an XF names them, so an id like 300 costs one
// item, not 250.
class TSmlNumberFormats {
public:
    TSmlNumberFormats() { Clear(); }
    TSmlNumberFormats(const TSmlNumberFormats&) = delete;
    TSmlNumberFormats& operator=(const TSmlNumberFormats&) = delete;

    // The built-in formats only, the locale-dependent ones made from the current locale.
    void Clear();
    void SetDefault();
    // The format of an id; ids 0-49 replace the built-in text (and set Replaced); a larger id
    // is created when missing.
    TSmlNumberFormat* AddFormat(const QString& text, int id);
    // The format of an id, or nullptr when no format has that id.
    TSmlNumberFormat* Find(int id) const;
    // The format of an id; an id no file defined becomes an empty (General) format.
    TSmlNumberFormat* Items(int id);
    TSmlNumberFormat* operator[](int id) { return Items(id); }
    // Number of formats held (built-ins included).
    int Count() const { return static_cast<int>(m_items.size()); }
    // Highest id held + 1.
    int IdBound() const { return m_items.empty() ? 0 : m_items.rbegin()->first + 1; }
    template <class F>
    void ForEach(F f) const
    {
        for (const auto& [id, fmt] : m_items)
            f(fmt.get());
    }

private:
    TSmlNumberFormat* create(int id, const QString& text, bool fixed);
    std::map<int, std::unique_ptr<TSmlNumberFormat>> m_items;
};

enum TSmlHorizAlignment : std::uint8_t {
    chaGeneral = 0, chaLeft = 1, chaCenter = 2, chaRight = 3, chaFill = 4, chaJustify = 5,
    chaCenterContinuous = 6, chaDistributed = 7,
};
enum TSmlVertAlignment : std::uint8_t {
    cvaTop = 0, cvaCenter = 1, cvaBottom = 2, cvaJustify = 3, cvaDistributed = 4,
};

class TSmlCellAlignment {
public:
    std::uint8_t HorizAlignment = chaGeneral;
    std::uint8_t VertAlignment = cvaBottom;
    std::int32_t Rotation = 0;
    std::uint8_t Options = 0;  // 0x01 wrap text, 0x02 shrink to fit, 0x04 justify last line
    std::int32_t Indent = 0;
    std::int32_t RelativeIndent = 0;
    std::uint8_t ReadingOrder = 0;

    std::uint32_t Hash() const
    {
        return static_cast<std::uint32_t>(HorizAlignment + VertAlignment + Rotation + Options + Indent + RelativeIndent
                                          + ReadingOrder);
    }
    bool Equal(const TSmlCellAlignment& o) const
    {
        return HorizAlignment == o.HorizAlignment && VertAlignment == o.VertAlignment && Rotation == o.Rotation
            && Options == o.Options && Indent == o.Indent && RelativeIndent == o.RelativeIndent
            && ReadingOrder == o.ReadingOrder;
    }
};

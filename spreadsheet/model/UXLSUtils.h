#pragma once
// Common pieces of the spreadsheet reader: the numbered error and warning manager of a
// workbook, the exception it raises, the CRC-32 used for style hashing, the zip and workbook
// signature tests, indexed objects that know their position in their list, and small text helpers.
#include "platform/Exceptions.h"
#include "platform/Object.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Every numbered error of a workbook read, and every other failure of the spreadsheet model
// (index errors, bad cell kinds, missing strings), is one of these.
MORVANE_EXCEPTION(EXLSError, Exception)
// An index outside a list of the model.
MORVANE_EXCEPTION(EListError, EXLSError)

enum TXLSErrorLevel : std::uint8_t {
    xelMessage = 0,
    xelHint = 1,
    xelWarning = 2,
    xelError = 3,
    xelFatal = 4,
    xelDebug = 5,
};

class TXLSErrorManager;
using TXLSErrorEvent = std::function<void(TXLSErrorManager* sender, TXLSErrorLevel level, const QString& text)>;

// Numbered errors ("E" + code + ": " + text) and warnings ("W" + code + ": " + text) of one
// workbook. With no handler and no message list every error raises EXLSError; warnings are
// only counted (and warning 2001, an XML read warning, is dropped while SkipXMLWarnings).
class TXLSErrorManager : public TObject {
    MORVANE_OBJECT(TXLSErrorManager)
public:
    TXLSErrorManager() = default;

    TXLSErrorEvent OnError;
    // Levels whose messages do not reach OnError (a bit per TXLSErrorLevel).
    std::uint8_t Filter = 1u << xelDebug;
    bool SaveToList = false;
    bool Silent = false;
    bool SkipXMLWarnings = true;

    void Error(const QString& arg, int code);
    // The same with a sentence after the code's text that says what the user can do about it.
    void Error(const QString& arg, int code, const QString& advice);
    void Warning(const QString& arg, int code);
    // The code, ": " and the code's text with the argument in place of %s.
    static QString ErrorText(const QString& arg, int code);

    bool IsFiltered(TXLSErrorLevel level) const { return (Filter >> level) & 1u; }
    void SetFiltered(TXLSErrorLevel level, bool on);

    int LastError() const { return m_lastError; }
    int HintCount() const { return m_hints + m_warnings + m_errors + m_fatals; }
    int WarningCount() const { return m_warnings + m_errors + m_fatals; }
    int ErrorCount() const { return m_errors + m_fatals; }
    int FatalCount() const { return m_fatals; }
    // The listed messages, each with its code.
    const QStringList& Messages() const { return m_messages; }
    const std::vector<int>& MessageCodes() const { return m_codes; }

private:
    int m_lastError = 0;
    int m_hints = 0, m_warnings = 0, m_errors = 0, m_fatals = 0;
    QStringList m_messages;
    std::vector<int> m_codes;
};

// Advice added to the encryption errors, for a workbook that needs a password to open.
// Error 1002 for a well-known kind of encryption that this reader does not decrypt (kind
// names it, "agile encryption"), and error 1003 when the published default password does not
// open a workbook, since this reader takes no other password.
QString XLSEncryptedKindAdvice(const QString& kind);
QString XLSPasswordAdvice();

// CRC-32 (reflected, polynomial 0xEDB88320), register starting at 0xFFFFFFFF, and the final
// register returned without inversion: the complement of the usual CRC-32.
std::uint32_t XLSCrc32(const void* data, std::size_t count);
// The same over the UTF-16 bytes (little-endian) of a text.
std::uint32_t XLSCrc32Text(const QString& text);

// True when the next four bytes of the stream are "PK\3\4"; the position is restored.
bool StreamIsZip(QIODevice& stream);

// What the first bytes of a file say it holds, as the workbook readers take it: a ZIP package
// (.xlsx, "PK" 3 4), an OLE compound file (.xls, D0 CF 11 E0 A1 B1 1A E1) or a plain BIFF file
// (a BOF record of BIFF2 to BIFF8: 09 then 00, 02, 04 or 08). Anything else, and fewer than
// WorkbookSignatureBytes bytes, is no workbook: it is refused without reading further.
enum class TWorkbookSignature { None, Zip, CompoundFile, PlainBIFF };
constexpr int WorkbookSignatureBytes = 8;
TWorkbookSignature WorkbookSignatureOf(const QByteArray& head);

// An object that knows its position in the TIndexObjectList holding it.
class TIndexObject : public TObject {
    MORVANE_OBJECT(TIndexObject)
public:
    TIndexObject() = default;
    int Index = -1;
    // Descendants hand out member objects by class name; the base has none.
    virtual TObject* GetClassObject(const QString& className) { return nullptr; }
};

// An owning list that keeps every item's Index equal to its position.
template <class T>
class TIndexObjectList {
public:
    TIndexObjectList() = default;
    TIndexObjectList(const TIndexObjectList&) = delete;
    TIndexObjectList& operator=(const TIndexObjectList&) = delete;
    virtual ~TIndexObjectList() = default;

    int Count() const { return static_cast<int>(m_items.size()); }
    T* Items(int index) const
    {
        if (index < 0 || index >= Count())
            throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
        return m_items[static_cast<std::size_t>(index)].get();
    }
    T* operator[](int index) const { return Items(index); }
    T* Add(std::unique_ptr<T> item)
    {
        T* p = item.get();
        m_items.push_back(std::move(item));
        p->Index = Count() - 1;
        return p;
    }
    void Delete(int index)
    {
        Items(index);
        m_items.erase(m_items.begin() + index);
        Renumber();
    }
    std::unique_ptr<T> Extract(int index)
    {
        Items(index);
        std::unique_ptr<T> p = std::move(m_items[static_cast<std::size_t>(index)]);
        m_items.erase(m_items.begin() + index);
        Renumber();
        return p;
    }
    void ClearItems() { m_items.clear(); }
    T* Last() const { return m_items.empty() ? nullptr : m_items.back().get(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

protected:
    void Renumber()
    {
        for (std::size_t i = 0; i < m_items.size(); ++i)
            m_items[i]->Index = static_cast<int>(i);
    }
    std::vector<std::unique_ptr<T>> m_items;
};

// A list of 32-bit integers.
class TIntegerList {
public:
    void Add(std::int32_t v) { m_items.push_back(v); }
    std::int32_t Items(int index) const;
    std::int32_t Pop();
    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::int32_t> m_items;
};

// 1-based position of the first / last occurrence of c in text; -1 when none.
int XLSCPos(QChar c, const QString& text);
int XLSCPosLast(QChar c, const QString& text);
// When c occurs: head = text before its first occurrence, text = text after it; otherwise
// head = the whole text and text becomes empty.
void XLSSplitAtChar(QChar c, QString& text, QString& head);
// True when every character code is at most 255.
bool XLSIsAllLatin1(const QString& text);
int XLSFitToRange(int value, int low, int high);
QString XLSIndent(int level);
double XLSCmFromEmu(std::int64_t emu);
std::int64_t XLSEmuFromCm(double cm);

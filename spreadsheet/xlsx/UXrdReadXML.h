#pragma once
// The streaming XML reader of the .xlsx road. It reads a part in pieces and reports start
// tags (with their attributes) and end tags (with the element's text) to a descendant; no
// tree is built. Character references and the predefined entities are decoded, CDATA is
// text, text and tokens have no length limit, namespace prefixes are resolved (an element
// is known by its namespace and local name, whatever prefix the file uses), a DOCTYPE is
// refused, and malformed or truncated XML is an error naming the part.
//
// Memory stays bounded whatever the part holds: the text of one element is kept up to
// TextLimit bytes; past that it is counted and dropped as it is read, and TextOverflow tells
// the element's reader (no cell text can be that long). Comments and CDATA sections are read
// as a stream; a tag or processing instruction longer than TokenLimit bytes and elements
// nested deeper than DepthLimit are errors naming the part.
//
// Numbers and booleans in XML are read with "." as decimal separator whatever the locale.
#include "spreadsheet/xlsx/UXLSStream.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Namespaces the readers tell apart.
enum TXrdNs : uint8_t {
    xnsNone = 0,      // no namespace
    xnsMain,          // SpreadsheetML main (transitional or strict)
    xnsRel,           // officeDocument relationships (r:id)
    xnsPkgRel,        // package relationships (.rels parts)
    xnsContentTypes,  // [Content_Types].xml
    xnsXml,           // the xml: prefix (xml:space)
    xnsOther,         // anything else (extensions, drawing ...)
    xnsMarkup         // markup compatibility (mc:AlternateContent, mc:Choice, mc:Fallback)
};

struct TXrdXmlAttribute {
    TXrdNs Ns = xnsNone;
    std::string_view Local;   // local name
    std::string_view Prefix;  // prefix as written, empty when none
    std::string_view Value;   // decoded value, UTF-8
};

// The attributes of the current start tag (valid during BeginTag only).
class TXrdXMLAttributeList {
public:
    int Count() const { return m_count; }
    const TXrdXmlAttribute& Item(int index) const { return m_items[size_t(index)]; }
    // The qualified name as written ("r:id", "t").
    QString GetAttributes(int index) const;
    // The decoded value.
    QString GetValues(int index) const;
    // The value of the attribute with this local name in this namespace; nullptr when absent.
    const std::string_view* Find(std::string_view local, TXrdNs ns = xnsNone) const;
    void Clear() { m_count = 0; }
    TXrdXmlAttribute& Append()
    {
        if (size_t(m_count) == m_items.size())
            m_items.resize(m_items.size() + 16);
        return m_items[size_t(m_count++)];
    }

private:
    std::vector<TXrdXmlAttribute> m_items = std::vector<TXrdXmlAttribute>(16);
    int m_count = 0;
};

// The warning collector of the element parsers: formats "Row 0: Unknown Element \"x\"" and
// hands it to the installed callback. Never raises.
class TXrdPErrors {
public:
    QString Message;
    std::function<void(TXrdPErrors&)> ErrorCallback;
    // kind 0: unknown attribute, 1: unknown element.
    void Error(int kind, const QString& name, int row = 0);
};

class TXrdReadXML {
public:
    // Bytes of an element's text kept: seven bytes a character (the longest form a character
    // takes, an "_xHHHH_" escape) for the longest text a cell may hold, so that a longer text
    // is longer than any cell for certain.
    static constexpr size_t TextLimit = 7 * 32768;
    static constexpr size_t TokenLimit = 16u << 20;
    static constexpr int DepthLimit = 256;

    TXrdReadXML();
    virtual ~TXrdReadXML();
    TXrdReadXML(const TXrdReadXML&) = delete;
    TXrdReadXML& operator=(const TXrdReadXML&) = delete;

    void Reset() { m_stop = false; }
    // Parses the whole stream; returns the number of bytes read. Raises EXLSXReadError.
    int64_t LoadFromStream(TXLSInStream& stream);
    // Parses bytes in memory (one piece) as the part partName.
    void LoadFromBytes(const char* data, size_t size, const QString& partName);
    // Ends the parse before the next event (the rest of the part is not read).
    void Stop();
    const QString& PartName() const { return m_partName; }

    // A reader of whole child elements straight from the text. Inside an open element of the
    // given unprefixed name at the given depth (the document element is depth 1), at each
    // child start tag it is handed the unconsumed input from there; it returns how many bytes
    // it took (whole elements only: the document is again inside that element after them), or
    // 0 to leave the next element to the general scan, which then reads it as always.
    using TFastContent = std::function<size_t(const char* data, size_t size)>;
    void SetFastContent(std::string name, int depth, TFastContent handler)
    {
        m_fastName = std::move(name);
        m_fastDepth = depth;
        m_fast = std::move(handler);
    }
    // Whether the prefix is declared where the scan stands.
    bool PrefixBound(std::string_view prefix) const;
    // Whether xml:space="preserve" is in effect where the scan stands: on the element just
    // started (in BeginTag) or ending (in EndTag), else on the innermost of its ancestors that
    // gives xml:space ("default" ends it).
    bool SpacePreserved() const { return !m_spaceScopes.empty() && m_spaceScopes.back().Preserve; }

protected:
    // A start tag; the tag's names and attributes are available.
    virtual void BeginTag() {}
    // An end tag (also for an empty-element tag); the element's text is available.
    virtual void EndTag() {}

    TXrdNs TagNs() const { return m_tagNs; }
    std::string_view TagName() const { return m_local; }
    std::string_view TagPrefix() const { return m_prefix; }
    bool HasPrefix() const { return !m_prefix.empty(); }
    bool TagNameIs(std::string_view name) const { return m_local == name; }
    QString GetTagName() const { return QString::fromUtf8(m_local.data(), qsizetype(m_local.size())); }
    // prefix:local as written.
    QString GetQName() const;
    // The namespace URI a prefix stands for where the scan stands ("" for the default
    // namespace: the one declared by xmlns="..."); empty when it is bound to none.
    std::string_view NamespaceUriOf(std::string_view prefix) const;
    // The namespace a prefix stands for where the scan stands; xnsOther when it is bound to none.
    TXrdNs NamespaceOf(std::string_view prefix);
    // Sum of the bytes of the qualified name as written.
    uint32_t TagHash() const;
    const TXrdXMLAttributeList& Attributes() const { return m_attrs; }
    // In EndTag: the character data since the last tag (for a leaf element, its whole text).
    std::string_view RawContent() const { return m_text; }
    bool HasContent() const { return !m_text.empty(); }
    // In EndTag: the element's text was longer than TextLimit and was dropped (RawContent is
    // then empty); TextBytes counts what it had.
    bool TextOverflow() const { return m_textOverflow; }
    int64_t TextBytes() const { return m_textOverflow ? m_textBytes : int64_t(m_text.size()); }
    QString GetContent() const;
    // Line of the current event (1-based), for messages.
    int64_t CurrentLine() const;

private:
    void Begin(const QString& partName);
    void Run();
    bool Refill();
    void Utf16ToUtf8();
    void CheckDeclaration(size_t start, size_t end);
    void AppendText(const char* p, size_t n);
    void AppendCData(const char* p, size_t n);
    void ClearText()
    {
        m_text.clear();
        m_textOverflow = false;
        m_textBytes = 0;
    }
    // Past TextLimit: the text is dropped and only counted from here on.
    void CheckTextLimit();
    // Reads on in an open comment or CDATA section; true when it ended in the buffer.
    bool ContinueComment();
    bool ContinueCData();
    // Decodes a reference starting at p (an "&"); appends to out; returns the bytes consumed.
    size_t DecodeReference(const char* p, const char* end, std::string& out);
    void StartTag(size_t start, size_t end);
    void EndTagAt(size_t start, size_t end);
    // Quick scans of the common tag shapes at m_pos; false leaves the tag to the full scan.
    bool QuickStartTag();
    bool QuickEndTag();
    void OpenElement(std::string_view qname, bool selfClose);
    void CloseElement();
    void CheckOutsideText();
    [[noreturn]] void Fail(const QString& text, size_t at) const;
    [[noreturn]] void FailEof() const;
    void SplitName(std::string_view name, bool element, TXrdNs& ns, std::string_view& local, std::string_view& prefix);
    TXrdNs Resolve(std::string_view prefix, size_t at);
    TXrdNs NsOf(std::string_view uri);

    QString m_partName;
    bool m_stop = false;
    TFastContent m_fast;
    std::string m_fastName;
    int m_fastDepth = -1;

    // Input: a stream, or bytes in memory.
    TXLSInStream* m_in = nullptr;
    const char* m_mem = nullptr;
    size_t m_memSize = 0, m_memPos = 0;
    std::string m_converted;        // a UTF-16 part converted to UTF-8
    bool m_eof = false;
    int64_t m_total = 0;            // bytes taken from the input
    std::string m_buf;              // unconsumed input; tokens are parsed from here
    size_t m_pos = 0;
    int64_t m_lineBase = 1;         // line number of m_buf[0]
    int64_t m_consumed = 0;         // bytes dropped from the front of m_buf
    bool m_utf16 = false;

    // Document state.
    int m_depth = 0;
    bool m_seenRoot = false;
    bool m_rootClosed = false;
    std::string m_names;            // names of the open elements, back to back
    std::vector<uint32_t> m_nameStarts;

    TXrdNs m_tagNs = xnsNone;
    std::string_view m_local, m_prefix;
    TXrdXMLAttributeList m_attrs;
    std::string m_text;
    bool m_textOverflow = false;    // the element's text passed TextLimit and is dropped
    int64_t m_textBytes = 0;        // bytes of the text, dropped ones included
    bool m_inComment = false;       // inside "<!--" whose "-->" is still to come
    bool m_inCData = false;         // inside "<![CDATA[" whose "]]>" is still to come
    std::string m_scratch;          // decoded attribute values of the current tag
    struct RawAttr {
        std::string_view Name;
        size_t Off, Len;
        bool Scratch;   // the value is in m_scratch (decoded), else in m_buf
    };
    std::vector<RawAttr> m_rawAttrs;   // attributes of the tag being scanned
    struct Binding {
        std::string Prefix;
        TXrdNs Ns;
        int Depth;
        std::string Uri;
    };
    std::vector<Binding> m_bindings;   // in-scope namespace declarations, innermost last
    struct SpaceScope {
        int Depth;
        bool Preserve;
    };
    std::vector<SpaceScope> m_spaceScopes;   // elements that give xml:space, innermost last
    TXrdNs m_defaultNs = xnsNone;      // cached namespace of unprefixed elements
    bool m_defaultNsValid = false;
    std::string m_lastUri;
    TXrdNs m_lastUriNs = xnsNone;
};

// --- conversions of attribute and element text -------------------------------------------------

// The text without the XML blanks (space, tab, CR, LF) around it.
std::string_view XmlTrimBlanks(std::string_view s);
// The text of a SpreadsheetML string (<t>) outside xml:space="preserve" as the spreadsheet
// application takes it: without the XML blanks around it ("  a b  " is "a b"), each run of a
// rich text alike. A text of blanks alone is kept as it is: nothing around it to drop.
std::string_view XlsxShownText(std::string_view s);
// A number with "." as decimal separator; 0 when the text is not a number.
double XmlStrToFloat(std::string_view text);
double XmlStrToFloat(const QString& text);
bool TryXmlStrToFloat(std::string_view text, double& out);
// The general text of a float (up to 15 significant digits) with ".".
QString XmlFloatToStr(double value);
// An xsd:boolean (TBooleanTextRule::XmlSchema: "true"/"false" in any case, "1"/"0", XML
// blanks around); anything else raises "Invalid boolean value \"%s\"".
bool XmlStrToBool(const QString& text);
// The same rule, reporting failure instead.
bool TryXmlStrToBool(const QString& text, bool& out);
// "#" followed by hexadecimal digits, or a decimal integer; def when it is neither.
int64_t XmlStrToIntDef(const QString& text, int64_t def);
bool TryXmlStrToInt(std::string_view text, int64_t& out);
// The part after the first ":".
QString XmlLocalName(const QString& name);
// Sum of the UTF-16 code units of the text.
uint32_t XmlNameHash(const QString& text);
// RS hash over the UTF-16 code units: h = h*a + c, a *= 378551, a0 = 63689, modulo 2^32.
uint32_t XmlNameHashRS(const QString& text);
uint32_t XmlNameHashRS(std::string_view bytes);

// Value kinds of the element parsers.
// int: leading blanks, one sign, "$"/"x"/"0x" hexadecimal; anything else 0.
int32_t XrdStrToInt(std::string_view text);
// bool: an xsd:boolean (TBooleanTextRule::XmlSchema); anything else false.
bool XrdStrToBool(std::string_view text);
// UTF-8 bytes to a QString. Every character is kept: a U+FEFF that begins a text is a character of
// the cell or name, not a byte-order mark to drop (QString::fromUtf8 drops one).
QString XrdToQStringKeepingFEFF(std::string_view s);
inline QString XrdToQString(std::string_view s)
{
    if (s.size() >= 3 && s[0] == '\xEF' && s[1] == '\xBB' && s[2] == '\xBF') [[unlikely]]
        return XrdToQStringKeepingFEFF(s);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

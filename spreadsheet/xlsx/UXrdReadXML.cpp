/*
 * Parses XML from a stream or a memory block and reports elements to a derived class through
 * BeginTag and EndTag. Refill feeds one buffer, Run cuts it into tokens, and two quick scanners
 * try the plain tags before StartTag and EndTagAt do the full work; both routes meet in
 * OpenElement and CloseElement. Open names, namespace bindings and xml:space scopes are stacks
 * tied to m_depth, filled at a start tag and emptied at its end. Text gathers in m_text between
 * tags. The rest converts numbers, booleans and names found in the parts.
 */
#include "spreadsheet/xlsx/UXrdReadXML.h"

#include "foundation/UBooleanText.h"

#include <QStringDecoder>

#include <algorithm>

#include <charconv>
#include <cstring>
#include <vector>

namespace {
// The least that Refill asks for at a time, in bytes.
constexpr int64_t kPiece = 65536;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Attributes and warnings

QString TXrdXMLAttributeList::GetAttributes(int index) const
{
    const TXrdXmlAttribute& a = m_items[size_t(index)];
    QString s;
    if (!a.Prefix.empty())
        s = XrdToQString(a.Prefix) + QLatin1Char(':');
    return s + XrdToQString(a.Local);
}

QString TXrdXMLAttributeList::GetValues(int index) const
{
    return XrdToQString(m_items[size_t(index)].Value);
}

// The result points into the list, so it is good no longer than the attributes themselves. Null
// means absent, which differs from a present but empty value; of two equal names the first is
// found.
const std::string_view* TXrdXMLAttributeList::Find(std::string_view local, TXrdNs ns) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_items[size_t(i)].Ns == ns && m_items[size_t(i)].Local == local)
            return &m_items[size_t(i)].Value;
    return nullptr;
}

// An unknown attribute foo at row 0 gives: Row 0: Unknown Attribute "foo". Message is kept even
// when no callback is set.
void TXrdPErrors::Error(int kind, const QString& name, int row)
{
    if (kind == 0)
        Message = QStringLiteral("Unknown Attribute \"%1\"").arg(name);
    else if (kind == 1)
        Message = QStringLiteral("Unknown Element \"%1\"").arg(name);
    Message = QStringLiteral("Row %1: ").arg(row) + Message;
    if (ErrorCallback)
        ErrorCallback(*this);
}

// ---------------------------------------------------------------------------------------------
// Reader
//
// The input is parsed from one buffer that holds the unconsumed bytes. A token (tag, comment,
// CDATA section, reference) is only handled once it is complete in the buffer; otherwise the
// consumed bytes are dropped and more input is read, so tokens and texts of any length work.
// Names and attribute values handed to the events are views into the buffer (or into the
// scratch of decoded values) and live until the event returns.

namespace {

// Character classes of the scanner, one table lookup per byte.
enum : uint8_t {
    ccSpace = 1,       // blank, tab, line end
    ccTagStop = 2,     // ">" or a quote: stops the scan for the end of a tag
    ccValueStop = 4,   // a quote, "&", "<", tab or line end: stops the scan of an attribute value
    ccNameStop = 8,    // blank, tab, line end, "/" or "=": ends a name inside a tag
    ccNotPlain = 16,   // ends an unprefixed name of the quick tag scan (blanks, markup, ":")
};

// Filled at compile time. One byte may belong to several classes, so tests mask single bits: a
// double quote stops the tag scan, the value scan and the plain-name scan. The index is cast to
// uint8_t because bytes from 0x80 up could be negative as char.
struct CharClasses {
    uint8_t c[256] = {};
    constexpr CharClasses()
    {
        for (const char ch : {' ', '\t', '\n', '\r'})
            c[uint8_t(ch)] |= ccSpace | ccNameStop;
        for (const char ch : {'>', '"', '\''})
            c[uint8_t(ch)] |= ccTagStop;
        for (const char ch : {'"', '\'', '&', '<', '\t', '\n', '\r'})
            c[uint8_t(ch)] |= ccValueStop;
        c[uint8_t('/')] |= ccNameStop;
        c[uint8_t('=')] |= ccNameStop;
        for (const char ch : {' ', '\t', '\n', '\r', '/', '=', '>', '<', '"', '\'', '&', ':', '?', '!'})
            c[uint8_t(ch)] |= ccNotPlain;
    }
};
constexpr CharClasses kClasses;

inline bool isSpace(char c) { return kClasses.c[uint8_t(c)] & ccSpace; }
inline bool is(char c, uint8_t cls) { return kClasses.c[uint8_t(c)] & cls; }

// Expects a valid code point, which DecodeReference has checked. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void appendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

}  // namespace

TXrdReadXML::TXrdReadXML() = default;
TXrdReadXML::~TXrdReadXML() = default;

// Run looks at the flag before each token, so the event in progress still completes; the parse
// then returns without checking that the document is complete.
void TXrdReadXML::Stop() { m_stop = true; }

// Remembers the last address, as declarations often repeat one. The two addresses listed for the
// main namespace, and the two for relationships, give the same value, so callers need not tell
// those file variants apart.
TXrdNs TXrdReadXML::NsOf(std::string_view uri)
{
    if (uri == m_lastUri)
        return m_lastUriNs;
    TXrdNs ns = xnsOther;
    if (uri == "http://schemas.openxmlformats.org/spreadsheetml/2006/main" ||
        uri == "http://purl.oclc.org/ooxml/spreadsheetml/main")
        ns = xnsMain;
    else if (uri == "http://schemas.openxmlformats.org/officeDocument/2006/relationships" ||
             uri == "http://purl.oclc.org/ooxml/officeDocument/relationships")
        ns = xnsRel;
    else if (uri == "http://schemas.openxmlformats.org/package/2006/relationships")
        ns = xnsPkgRel;
    else if (uri == "http://schemas.openxmlformats.org/package/2006/content-types")
        ns = xnsContentTypes;
    else if (uri == "http://www.w3.org/XML/1998/namespace")
        ns = xnsXml;
    else if (uri == "http://schemas.openxmlformats.org/markup-compatibility/2006")
        ns = xnsMarkup;
    else if (uri.empty())
        ns = xnsNone;
    m_lastUri.assign(uri);
    m_lastUriNs = ns;
    return ns;
}

// Splits at the first colon: "r:id" gives prefix "r" and local "id". The results are views into
// name and live as long as it does. An unbound prefix raises an error from Resolve.
void TXrdReadXML::SplitName(std::string_view name, bool element, TXrdNs& ns, std::string_view& local,
                            std::string_view& prefix)
{
    size_t colon = std::string_view::npos;
    for (size_t i = 0; i < name.size(); ++i)
        if (name[i] == ':') {
            colon = i;
            break;
        }
    if (colon == std::string_view::npos) {
        local = name;
        prefix = {};
        // Unprefixed attributes are in no namespace; elements in the default one.
        ns = !element ? xnsNone : m_defaultNsValid ? m_defaultNs : Resolve({}, m_pos);
        return;
    }
    prefix = name.substr(0, colon);
    local = name.substr(colon + 1);
    ns = Resolve(prefix, m_pos);
}

// Searches from the innermost declaration outwards, so a redeclared prefix hides the outer one. An
// unbound prefix and one bound to an empty address both give an empty view; PrefixBound tells them
// apart.
std::string_view TXrdReadXML::NamespaceUriOf(std::string_view prefix) const
{
    if (prefix == "xml")
        return "http://www.w3.org/XML/1998/namespace";
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
        if (it->Prefix == prefix)
            return it->Uri;
    return {};
}

// Asks PrefixBound first because an unknown prefix is an answer here, not an error as in Resolve.
// TXRDReader::ChoiceUnderstood relies on that for prefixes listed in Requires.
TXrdNs TXrdReadXML::NamespaceOf(std::string_view prefix)
{
    if (!PrefixBound(prefix))
        return xnsOther;
    return NsOf(NamespaceUriOf(prefix));
}

bool TXrdReadXML::PrefixBound(std::string_view prefix) const
{
    if (prefix == "xml")
        return true;
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
        if (it->Prefix == prefix)
            return true;
    return false;
}

// Gives the namespace in effect for a prefix, or raises an error at offset at when it is unbound.
// The default namespace is looked up once and cached; whoever pushes or pops a binding must reset
// m_defaultNsValid, or elements would resolve to a stale namespace.
TXrdNs TXrdReadXML::Resolve(std::string_view prefix, size_t at)
{
    if (prefix.empty() && m_defaultNsValid)
        return m_defaultNs;
    if (prefix.empty()) {
        m_defaultNs = xnsNone;
        for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
            if (it->Prefix.empty()) {
                m_defaultNs = it->Ns;
                break;
            }
        m_defaultNsValid = true;
        return m_defaultNs;
    }
    for (auto it = m_bindings.rbegin(); it != m_bindings.rend(); ++it)
        if (it->Prefix == prefix)
            return it->Ns;
    if (prefix.empty())
        return xnsNone;
    if (prefix == "xml")
        return xnsXml;
    Fail(QStringLiteral("Syntax error in XML: unbound prefix \"%1\"").arg(XrdToQString(prefix)), at);
}

QString TXrdReadXML::GetContent() const
{
    return XrdToQString(m_text);
}

QString TXrdReadXML::GetQName() const
{
    if (m_prefix.empty())
        return GetTagName();
    return XrdToQString(m_prefix) + QLatin1Char(':') + GetTagName();
}

// Sums the bytes of the qualified name, 58 being the code of ":". For "a:b" that is 97 + 58 + 98 =
// 253, the value XmlNameHash gives for the same ASCII text.
uint32_t TXrdReadXML::TagHash() const
{
    uint32_t h = 0;
    for (char c : m_prefix)
        h += uint8_t(c);
    if (!m_prefix.empty())
        h += 58;
    for (char c : m_local)
        h += uint8_t(c);
    return h;
}

// Counts on demand: m_lineBase covers the bytes already dropped from the buffer, and the count
// adds the line ends before m_pos.
int64_t TXrdReadXML::CurrentLine() const
{
    const size_t upto = std::min(m_pos, m_buf.size());
    return m_lineBase + std::count(m_buf.begin(), m_buf.begin() + std::ptrdiff_t(upto), '\n');
}

void TXrdReadXML::Fail(const QString& text, size_t at) const
{
    at = std::min(at, m_buf.size());
    const int64_t line = m_lineBase + std::count(m_buf.begin(), m_buf.begin() + std::ptrdiff_t(at), '\n');
    const size_t nl = at == 0 ? std::string::npos : m_buf.rfind('\n', at - 1);
    const int64_t col = int64_t(nl == std::string::npos ? at + (line == 1 ? 0 : 0) : at - nl - 1) + 1;
    throw EXLSXReadError(QStringLiteral("%1 (part \"%2\", line %3, column %4)")
                             .arg(text, m_partName)
                             .arg(line)
                             .arg(col));
}

void TXrdReadXML::FailEof() const { Fail(QStringLiteral("Unexcpected end of file in XML"), m_buf.size()); }

// Puts back the state of a fresh parse, so one reader can load several parts in turn, also after a
// parse that ended in an exception with elements still open.
void TXrdReadXML::Begin(const QString& partName)
{
    m_partName = partName;
    m_converted.clear();
    m_eof = false;
    m_total = 0;
    m_buf.clear();
    m_pos = 0;
    m_lineBase = 1;
    m_consumed = 0;
    m_utf16 = false;
    m_depth = 0;
    m_seenRoot = m_rootClosed = false;
    m_names.clear();
    m_nameStarts.clear();
    ClearText();
    m_inComment = m_inCData = false;
    m_bindings.clear();
    m_spaceScopes.clear();
    m_defaultNsValid = false;
    // The cleared address goes with xnsNone, the value NsOf would work out for it, so the cache is
    // consistent from the start.
    m_lastUri.clear();
    m_lastUriNs = xnsNone;
}

// Returns the number of bytes read from the stream, counted before any conversion from UTF-16.
int64_t TXrdReadXML::LoadFromStream(TXLSInStream& stream)
{
    Begin(stream.Name());
    m_in = &stream;
    m_mem = nullptr;
    Run();
    m_in = nullptr;
    return m_total;
}

// The data must stay in place until the call returns; it is copied into the buffer piece by piece,
// not parsed where it lies.
void TXrdReadXML::LoadFromBytes(const char* data, size_t size, const QString& partName)
{
    Begin(partName);
    m_in = nullptr;
    m_mem = data;
    m_memSize = size;
    m_memPos = 0;
    Run();
    m_mem = nullptr;
}

// Drops the consumed bytes, moves the rest to the front and reads more behind it. Every view,
// pointer and offset into m_buf is invalid afterwards, so Run calls it only between tokens. False
// means the input has ended, and it stays false from then on.
bool TXrdReadXML::Refill()
{
    if (m_eof)
        return false;
    if (m_pos > 0) {
        // Line ends of the consumed bytes, for messages (memchr: a sheet part is often one line).
        const char* p = m_buf.data();
        const char* const e = p + m_pos;
        while ((p = static_cast<const char*>(std::memchr(p, '\n', size_t(e - p)))) != nullptr) {
            ++m_lineBase;
            ++p;
        }
        m_consumed += int64_t(m_pos);
        m_buf.erase(0, m_pos);
        m_pos = 0;
    }
    // Read at least as much as is held, so that a long token is scanned a logarithmic
    // number of times.
    const size_t want = std::max<size_t>(size_t(kPiece), m_buf.size());
    const size_t old = m_buf.size();
    m_buf.resize(old + want);
    int64_t n = 0;
    if (m_in) {
        n = m_in->Read(m_buf.data() + old, int64_t(want));
    } else if (m_mem) {
        n = int64_t(std::min(want, m_memSize - m_memPos));
        std::memcpy(m_buf.data() + old, m_mem + m_memPos, size_t(n));
        m_memPos += size_t(n);
    }
    // A short read is normal and just trims the buffer; only a read of zero bytes counts as the
    // end.
    m_buf.resize(old + size_t(n));
    m_total += n;
    if (n == 0)
        m_eof = true;
    return n > 0;
}

// Replaces the buffer by its UTF-8 form, after which the rest of the parser sees one encoding. Run
// calls it before anything is consumed, with at least two bytes held, so the refills drop nothing.
void TXrdReadXML::Utf16ToUtf8()
{
    // Rare: read the whole part and convert it once.
    while (Refill()) {
    }
    // A first byte of FE is the big-endian mark, and a first byte of 0 is the high half of a "<"
    // without a mark; otherwise the low byte comes first.
    const bool bigEndian = uint8_t(m_buf[0]) == 0xFE || m_buf[0] == 0;
    std::u16string units(m_buf.size() / 2, u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        const uint8_t a = uint8_t(m_buf[2 * i]), b = uint8_t(m_buf[2 * i + 1]);
        units[i] = bigEndian ? char16_t((a << 8) | b) : char16_t((b << 8) | a);
    }
    // The byte-order mark is not part of the document and is left out.
    size_t start = !units.empty() && units[0] == 0xFEFF ? 1 : 0;
    const QByteArray u8 = QString::fromUtf16(units.data() + start, qsizetype(units.size() - start)).toUtf8();
    m_buf.assign(u8.constData(), size_t(u8.size()));
    m_pos = 0;
    m_utf16 = true;
}

// Accepts a declaration without an encoding, since UTF-8 is the default of XML. US-ASCII passes
// because its bytes are also UTF-8.
void TXrdReadXML::CheckDeclaration(size_t start, size_t end)
{
    // <?xml version="1.0" encoding="..."?>
    const std::string_view decl(m_buf.data() + start, end - start);
    const size_t e = decl.find("encoding");
    if (e == std::string_view::npos)
        return;
    size_t q = decl.find_first_of("\"'", e);
    if (q == std::string_view::npos)
        return;
    // The value ends at the same kind of quote that opened it.
    const size_t q2 = decl.find(decl[q], q + 1);
    if (q2 == std::string_view::npos)
        return;
    const std::string_view enc = decl.substr(q + 1, q2 - q - 1);
    // The UTF-16 names are allowed only when the bytes really were UTF-16 and have been converted;
    // an 8-bit part that claims UTF-16 is refused.
    const QString lower = XrdToQString(enc).toLower();
    if (lower == QLatin1String("utf-8") || lower == QLatin1String("utf8") || lower == QLatin1String("us-ascii") ||
        (m_utf16 && (lower == QLatin1String("utf-16") || lower == QLatin1String("utf-16le") || lower == QLatin1String("utf-16be"))))
        return;
    Fail(QStringLiteral("Unsupported encoding of xml: \"%1\". Must be utf-8").arg(XrdToQString(enc)), start);
}

// Decodes the reference that starts at p, which must point at an "&" inside m_buf, and returns its
// length with both "&" and ";". For "&#x41;" it appends "A" and returns 6.
size_t TXrdReadXML::DecodeReference(const char* p, const char* end, std::string& out)
{
    const char* semi = static_cast<const char*>(std::memchr(p, ';', size_t(end - p)));
    const size_t at = size_t(p - m_buf.data());
    // The limit leaves room for the longest useful forms, such as "&#x10FFFF;", and keeps a stray
    // "&" from pairing with a far-off ";".
    if (!semi || semi - p > 12)
        Fail(QStringLiteral("Syntax error in XML: not well-formed (invalid token)"), at);
    const std::string_view name(p + 1, size_t(semi - p - 1));
    if (!name.empty() && name[0] == '#') {
        uint32_t cp = 0;
        const bool hex = name.size() > 1 && name[1] == 'x';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        // Refused are missing digits, trailing characters, overflow, zero, values above 10FFFF and
        // the surrogate range D800 to DFFF, none of which is a character XML can name. A capital X
        // is not a hexadecimal mark, so "&#X41;" fails here too.
        if (digits.empty() || r.ec != std::errc() || r.ptr != digits.data() + digits.size() || cp == 0 || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            Fail(QStringLiteral("Syntax error in XML: reference to invalid character number"), at);
        appendUtf8(out, cp);
    } else if (name == "amp") {
        out += '&';
    } else if (name == "lt") {
        out += '<';
    } else if (name == "gt") {
        out += '>';
    } else if (name == "quot") {
        out += '"';
    } else if (name == "apos") {
        out += '\'';
    } else {
        Fail(QStringLiteral("Syntax error in XML: undefined entity"), at);
    }
    return size_t(semi - p) + 1;
}

// A text of exactly TextLimit bytes is kept. A longer one is dropped whole and only its length
// counted on, so memory stays bounded while the parse goes on and the consumer can see the
// overflow.
void TXrdReadXML::CheckTextLimit()
{
    if (m_text.size() <= TextLimit)
        return;
    m_textOverflow = true;
    m_textBytes = int64_t(m_text.size());
    m_text.clear();
}

// Adds raw text, decoding references and line ends. The caller must not cut a reference or a CR LF
// pair at the end of the piece; Run holds such tails back.
void TXrdReadXML::AppendText(const char* p, size_t n)
{
    if (m_depth == 0) {
        // Outside the document element only blanks may stand; nothing of them is kept.
        for (size_t i = 0; i < n; ++i)
            if (!isSpace(p[i]))
                Fail(QStringLiteral("Syntax error in XML: text outside the document element"), m_pos);
        return;
    }
    if (m_textOverflow) {
        // Past the limit the raw bytes are counted, references undecoded, so the figure is a
        // measure of size rather than the exact decoded length.
        m_textBytes += int64_t(n);
        return;
    }
    const char* end = p + n;
    while (p < end) {
        const char* q = p;
        while (q < end && *q != '&' && *q != '\r')
            ++q;
        m_text.append(p, size_t(q - p));
        if (q == end)
            break;
        if (*q == '&') {
            // The decoded character goes straight into the text, so a CR written as "&#13;"
            // survives while a literal one becomes LF below.
            q += DecodeReference(q, end, m_text);
        } else {
            // Line ends read as LF.
            m_text += '\n';
            ++q;
            if (q < end && *q == '\n')
                ++q;
        }
        p = q;
    }
    CheckTextLimit();
}

// As AppendText, but references are not decoded: "&amp;" inside a CDATA section stays five
// characters.
void TXrdReadXML::AppendCData(const char* p, size_t n)
{
    if (m_textOverflow) {
        m_textBytes += int64_t(n);
        return;
    }
    const char* end = p + n;
    while (p < end) {
        const char* q = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p)));
        if (!q) {
            m_text.append(p, size_t(end - p));
            break;
        }
        m_text.append(p, size_t(q - p));
        m_text += '\n';
        p = q + 1;
        if (p < end && *p == '\n')
            ++p;
    }
    CheckTextLimit();
}

// Looks for the end of an open comment in what is held. False asks Run to read more and call
// again; m_inComment carries the state across the calls.
bool TXrdReadXML::ContinueComment()
{
    const size_t e = m_buf.find("-->", m_pos);
    if (e != std::string::npos) {
        m_pos = e + 3;
        m_inComment = false;
        return true;
    }
    // Dropped as read; the last two bytes may begin the "-->".
    if (m_buf.size() > m_pos + 2)
        m_pos = m_buf.size() - 2;
    return false;
}

// Adds the section to the same m_text as the text around it, so ordinary text and CDATA in one
// element read as one string. With "abc]]" in the buffer, "abc" is taken and "]]" waits.
bool TXrdReadXML::ContinueCData()
{
    const size_t e = m_buf.find("]]>", m_pos);
    if (e != std::string::npos) {
        AppendCData(m_buf.data() + m_pos, e - m_pos);
        m_pos = e + 3;
        m_inCData = false;
        return true;
    }
    // Taken as read; the last two bytes may begin the "]]>", a CR waits for its LF.
    size_t cut = m_buf.size() > m_pos + 2 ? m_buf.size() - 2 : m_pos;
    if (cut > m_pos && m_buf[cut - 1] == '\r')
        --cut;
    AppendCData(m_buf.data() + m_pos, cut - m_pos);
    m_pos = cut;
    return false;
}

void TXrdReadXML::CheckOutsideText()
{
    for (char c : m_text)
        if (!isSpace(c))
            Fail(QStringLiteral("Syntax error in XML: text outside the document element"), m_pos);
    ClearText();
}

// Works in two passes: first the raw attributes, then the namespaces, then the names. A
// declaration may stand after the prefixes that need it, so no name can be resolved before the
// whole tag has been read.
void TXrdReadXML::StartTag(size_t start, size_t end)
{
    // m_buf[start] == '<', m_buf[end] == '>'.
    const char* b = m_buf.data();
    size_t p = start + 1;
    size_t n0 = p;
    while (p < end && !(is(b[p], ccSpace) || b[p] == '/'))
        ++p;
    if (p == n0)
        Fail(QStringLiteral("Syntax error in XML: not well-formed (invalid token)"), start);
    if (m_rootClosed)
        Fail(QStringLiteral("Syntax error in XML: junk after document element"), start);
    if (m_depth == 0)
        CheckOutsideText();
    const std::string_view qname(b + n0, p - n0);
    bool selfClose = false;

    // Holds offsets rather than views for decoded values, because m_scratch may move its bytes as
    // later values are added.
    std::vector<RawAttr>& raw = m_rawAttrs;
    raw.clear();
    m_scratch.clear();
    for (;;) {
        while (p < end && isSpace(b[p]))
            ++p;
        if (p >= end)
            break;
        // A slash outside a value is allowed only directly before the ">".
        if (b[p] == '/') {
            if (p + 1 != end)
                Fail(QStringLiteral("Syntax error in XML: not well-formed (invalid token)"), p);
            selfClose = true;
            break;
        }
        const size_t a0 = p;
        while (p < end && !(is(b[p], ccSpace) || b[p] == '='))
            ++p;
        const std::string_view an(b + a0, p - a0);
        while (p < end && isSpace(b[p]))
            ++p;
        if (an.empty() || p >= end || b[p] != '=')
            Fail(QStringLiteral("Syntax error in XML: not well-formed (invalid token)"), a0);
        ++p;
        while (p < end && isSpace(b[p]))
            ++p;
        if (p >= end || (b[p] != '"' && b[p] != '\''))
            Fail(QStringLiteral("Syntax error in XML: not well-formed (invalid token)"), p);
        const char q = b[p++];
        const size_t v0 = p;
        size_t v1 = v0;
        bool plain = true;
        // Finds the closing quote. The other kind of quote is ordinary text; a reference, "<", tab
        // or line end makes the value go through the decoding below.
        for (; v1 < end; ++v1) {
            const char c = b[v1];
            if (!is(c, ccValueStop))
                continue;
            if (c == q)
                break;
            if (c != '"' && c != '\'')
                plain = false;
        }
        if (v1 >= end)
            Fail(QStringLiteral("Syntax error in XML: not well-formed (invalid token)"), v0);
        p = v1 + 1;
        if (plain) {
            raw.push_back({an, v0, v1 - v0, false});
        } else {
            // Literal tabs and line ends become one blank each, and a CR LF pair becomes a single
            // blank. A character written as a reference is kept as it is, so "&#10;" still gives a
            // line end.
            const size_t off = m_scratch.size();
            for (size_t i = v0; i < v1;) {
                const char c = b[i];
                if (c == '&') {
                    i += DecodeReference(b + i, b + v1, m_scratch);
                } else if (c == '<') {
                    Fail(QStringLiteral("Syntax error in XML: not well-formed (invalid token)"), i);
                } else if (c == '\r') {
                    m_scratch += ' ';
                    ++i;
                    if (i < v1 && b[i] == '\n')
                        ++i;
                } else {
                    m_scratch += (c == '\t' || c == '\n') ? ' ' : c;
                    ++i;
                }
            }
            raw.push_back({an, off, m_scratch.size() - off, true});
        }
        // Two attributes need a blank between them.
        if (p < end && !isSpace(b[p]) && b[p] != '/')
            Fail(QStringLiteral("Syntax error in XML: not well-formed (invalid token)"), p);
    }

    // Raised before the bindings are recorded, so they carry this element's own depth, the one
    // CloseElement removes them by.
    ++m_depth;
    m_seenRoot = true;
    // Namespace declarations of this element apply to its own names.
    for (const RawAttr& a : raw) {
        // Matches "xmlns" alone, the default namespace, or "xmlns:" with a prefix, which starts at
        // position 6. A name such as "xmlnsx" is an ordinary attribute.
        if (a.Name.size() >= 5 && a.Name.compare(0, 5, "xmlns") == 0 && (a.Name.size() == 5 || a.Name[5] == ':')) {
            const std::string_view v = a.Scratch ? std::string_view(m_scratch).substr(a.Off, a.Len)
                                                 : std::string_view(b + a.Off, a.Len);
            m_bindings.push_back({std::string(a.Name.size() > 5 ? a.Name.substr(6) : std::string_view()), NsOf(v), m_depth,
                                  std::string(v)});
            m_defaultNsValid = false;
        }
    }
    SplitName(qname, true, m_tagNs, m_local, m_prefix);
    m_attrs.Clear();
    for (const RawAttr& a : raw) {
        if (a.Name.size() >= 5 && a.Name.compare(0, 5, "xmlns") == 0 && (a.Name.size() == 5 || a.Name[5] == ':'))
            continue;
        TXrdXmlAttribute& at = m_attrs.Append();
        SplitName(a.Name, false, at.Ns, at.Local, at.Prefix);
        // From here m_scratch no longer grows, so views into it hold until the event returns.
        at.Value = a.Scratch ? std::string_view(m_scratch).substr(a.Off, a.Len) : std::string_view(b + a.Off, a.Len);
        // xml:space holds for the element and what it contains; a value other than its two
        // is none.
        if (at.Ns == xnsXml && at.Local == "space" && (at.Value == "preserve" || at.Value == "default"))
            m_spaceScopes.push_back({m_depth, at.Value == "preserve"});
    }
    OpenElement(qname, selfClose);
}

// Common end of both start-tag scanners. The caller has already raised m_depth and set the tag
// name, namespace and attributes; qname must still be valid, as it is copied only here.
void TXrdReadXML::OpenElement(std::string_view qname, bool selfClose)
{
    if (m_depth > DepthLimit)
        Fail(QStringLiteral("XML elements are nested more than %1 deep").arg(DepthLimit), m_pos);
    if (m_names.size() + qname.size() > TokenLimit)
        Fail(QStringLiteral("XML element names longer than %1 bytes").arg(TokenLimit), m_pos);
    // The open names lie end to end in one string, each marked by its start. Inside worksheet and
    // sheetData, m_names is "worksheetsheetData" and the starts are 0 and 9.
    m_nameStarts.push_back(uint32_t(m_names.size()));
    m_names.append(qname);
    // Text that stands before a child is dropped, so an end event sees only what came after the
    // last tag inside the element.
    ClearText();
    BeginTag();
    ClearText();
    // "<a/>" raises both events, as "<a></a>" does, with no attributes left at the end event.
    if (selfClose) {
        m_attrs.Clear();
        CloseElement();
    }
}

// Raises EndTag before anything is undone, so the handler still sees the element's own bindings,
// xml:space scope and depth.
void TXrdReadXML::CloseElement()
{
    EndTag();
    ClearText();
    m_names.resize(m_nameStarts.back());
    m_nameStarts.pop_back();
    // Removes what this element declared; the cached default namespace may have come from one of
    // those bindings and has to be looked up again.
    while (!m_bindings.empty() && m_bindings.back().Depth == m_depth) {
        m_bindings.pop_back();
        m_defaultNsValid = false;
    }
    while (!m_spaceScopes.empty() && m_spaceScopes.back().Depth == m_depth)
        m_spaceScopes.pop_back();
    // Once the document element has closed, StartTag refuses another one.
    if (--m_depth == 0)
        m_rootClosed = true;
}

// False means undecided, not wrong. Until every test has passed, only m_attrs is changed, and
// StartTag clears that again, so giving up at any point is harmless.
bool TXrdReadXML::QuickStartTag()
{
    // The common shape inside the document element: an unprefixed name, then attributes
    // name="value" with single blanks, unprefixed names, values without references, markup or
    // line ends, and ">" or "/>". Anything else, or a tag cut by the end of the buffer, is left
    // to the full scan (which also reports the errors).
    if (m_depth == 0 || m_rootClosed)
        return false;
    const char* b = m_buf.data();
    const size_t size = m_buf.size();
    size_t p = m_pos + 1;
    const size_t n0 = p;
    while (p < size && !is(b[p], ccNotPlain))
        ++p;
    if (p == n0 || p >= size)
        return false;
    const std::string_view qname(b + n0, p - n0);
    m_attrs.Clear();
    bool selfClose = false;
    for (;;) {
        const char c = b[p];
        if (c == '>')
            break;
        if (c == '/') {
            if (p + 1 < size && b[p + 1] == '>') {
                selfClose = true;
                ++p;
                break;
            }
            return false;
        }
        if (c != ' ')
            return false;
        const size_t a0 = ++p;
        while (p < size && !is(b[p], ccNotPlain))
            ++p;
        // Declarations are left to the full scan, which records bindings; so is a name that runs
        // into a colon or is not directly followed by "=".
        if (p == a0 || p + 1 >= size || b[p] != '=' || (p - a0 >= 5 && std::memcmp(b + a0, "xmlns", 5) == 0))
            return false;
        const char q = b[++p];
        if (q != '"' && q != '\'')
            return false;
        const size_t v0 = ++p;
        while (p < size && !is(b[p], ccValueStop))
            ++p;
        if (p >= size || b[p] != q)
            return false;
        TXrdXmlAttribute& at = m_attrs.Append();
        at.Ns = xnsNone;
        // The name ends two bytes before the value, ahead of "=" and the quote. For r="5" with a0
        // at 10, v0 is 13 and the length is 1.
        at.Local = std::string_view(b + a0, size_t(v0 - 2 - a0));
        at.Prefix = {};
        at.Value = std::string_view(b + v0, p - v0);
        if (++p >= size)
            return false;
    }
    if (p - m_pos > TokenLimit)
        return false;   // the full scan refuses it
    // The first lasting change, made once the tag is known to be complete and plain.
    ++m_depth;
    m_tagNs = m_defaultNsValid ? m_defaultNs : Resolve({}, m_pos);
    m_local = qname;
    m_prefix = {};
    // m_pos stays on the "<" during the events, so an error raised in a handler points at this
    // tag.
    const size_t next = p + 1;
    OpenElement(qname, selfClose);
    m_pos = next;
    return true;
}

// Compares the bytes with the name of the innermost open element instead of scanning for the end.
// A mismatch is not reported here; EndTagAt sees the tag again and raises the error.
bool TXrdReadXML::QuickEndTag()
{
    // "</name>" closing an unprefixed element; anything else is left to the full scan.
    if (m_depth == 0)
        return false;
    const char* b = m_buf.data();
    const std::string_view top = std::string_view(m_names).substr(m_nameStarts.back());
    const size_t n = top.size();
    // For "</c>" the name length is 1, so the ">" must stand at m_pos + 3 and parsing goes on at
    // m_pos + 4. A tag cut by the buffer's end fails this test too.
    if (m_pos + 2 + n >= m_buf.size() || b[m_pos + 2 + n] != '>')
        return false;
    const char* const q = b + m_pos + 2;
    for (size_t i = 0; i < n; ++i)   // names are short: no library call
        if (q[i] != top[i] || q[i] == ':')
            return false;
    m_tagNs = m_defaultNsValid ? m_defaultNs : Resolve({}, m_pos);
    m_local = std::string_view(b + m_pos + 2, n);
    m_prefix = {};
    m_attrs.Clear();
    const size_t next = m_pos + 3 + n;
    CloseElement();
    m_pos = next;
    return true;
}

// Handles prefixed names and blanks before the ">". Names are compared as written, so an end tag
// must repeat the prefix of its start tag and not just its namespace.
void TXrdReadXML::EndTagAt(size_t start, size_t end)
{
    const char* b = m_buf.data();
    size_t p = start + 2;
    const size_t n0 = p;
    while (p < end && !isSpace(b[p]))
        ++p;
    const std::string_view qname(b + n0, p - n0);
    while (p < end && isSpace(b[p]))
        ++p;
    if (p != end || m_depth == 0 || std::string_view(m_names).substr(m_nameStarts.back()) != qname)
        Fail(QStringLiteral("Syntax error in XML: mismatched tag"), start);
    // Has to precede CloseElement, which removes the bindings that this element's own prefix may
    // depend on.
    SplitName(qname, true, m_tagNs, m_local, m_prefix);
    m_attrs.Clear();
    CloseElement();
}

// Takes one piece of text or one token per round. Whatever is not complete in the buffer causes a
// Refill and a new round, which recomputes all positions.
void TXrdReadXML::Run()
{
    // The tests below need the first bytes together, and a stream may deliver fewer in one read.
    Refill();
    // Byte-order marks and UTF-16 parts.
    while (m_buf.size() < 4 && Refill()) {
    }
    if (m_buf.size() >= 2) {
        const uint8_t b0 = uint8_t(m_buf[0]), b1 = uint8_t(m_buf[1]);
        // Besides the two byte-order marks, a "<" paired with a zero byte shows UTF-16 written
        // without a mark.
        if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF) || (b0 == '<' && b1 == 0) || (b0 == 0 && b1 == '<'))
            Utf16ToUtf8();
    }
    if (m_buf.size() >= 3 && uint8_t(m_buf[0]) == 0xEF && uint8_t(m_buf[1]) == 0xBB && uint8_t(m_buf[2]) == 0xBF)
        m_pos = 3;
    // Lets the XML declaration be recognised only at the start of the part; later processing
    // instructions are passed over unread.
    bool first = true;

    for (;;) {
        if (m_stop)
            return;
        if (m_inComment || m_inCData) {
            if (!(m_inComment ? ContinueComment() : ContinueCData()) && !Refill())
                FailEof();
            continue;
        }
        // When a tag follows at once, testing one byte saves the search.
        const size_t lt = m_pos < m_buf.size() && m_buf[m_pos] == '<' ? m_pos : m_buf.find('<', m_pos);
        if (lt == std::string::npos) {
            // Text up to the end of the buffer; a reference or line end cut by the buffer's end
            // waits for more input.
            // (A reference is at most a dozen bytes: an "&" further back without its ";" is
            // malformed and left to the decoding, so that nothing waits for more input.)
            size_t cut = m_buf.size();
            const void* ampp = m_pos < cut ? memrchr(m_buf.data() + m_pos, '&', cut - m_pos) : nullptr;
            const size_t amp = ampp ? size_t(static_cast<const char*>(ampp) - m_buf.data()) : std::string::npos;
            // With "1 &am" at the end of the buffer, the cut falls before the "&": "1 " is added
            // now and "&am" waits for the rest.
            if (amp != std::string::npos && cut - amp <= 12 && m_buf.find(';', amp) == std::string::npos)
                cut = amp;
            if (cut > m_pos && m_buf[cut - 1] == '\r')
                --cut;
            AppendText(m_buf.data() + m_pos, cut - m_pos);
            m_pos = cut;
            if (!Refill()) {
                // Input that ends inside an element, or without any element, is incomplete.
                if (m_pos < m_buf.size() || m_depth > 0 || !m_seenRoot)
                    FailEof();
                if (m_depth == 0)
                    CheckOutsideText();
                return;
            }
            continue;
        }
        if (lt > m_pos) {
            AppendText(m_buf.data() + m_pos, lt - m_pos);
            m_pos = lt;
        }
        if (m_pos + 1 < m_buf.size()) {
            const char c1 = m_buf[m_pos + 1];
            // Offers a child of the chosen element to the fast handler, with everything from its
            // "<" to the end of the buffer. The handler returns how many bytes it took, which
            // raise no events here, or 0 to have the normal scan do it. The end tag of the element
            // itself is never offered.
            if (m_fast && m_depth == m_fastDepth && c1 != '/' &&
                std::string_view(m_names).substr(m_nameStarts.back()) == m_fastName) {
                const size_t taken = m_fast(m_buf.data() + m_pos, m_buf.size() - m_pos);
                if (taken > 0) {
                    m_pos += taken;
                    first = false;
                    continue;
                }
            }
            // A false from either quick scanner just falls through to the full scan below.
            if (c1 == '/' ? QuickEndTag() : (c1 != '!' && c1 != '?' && QuickStartTag())) {
                first = false;
                continue;
            }
        }
        // A complete token at m_pos?
        const char* b = m_buf.data();
        const size_t avail = m_buf.size() - m_pos;
        size_t end = std::string::npos;
        enum { Tag, Pi } kind = Tag;
        if (avail < 2) {
            // need more
        } else if (b[m_pos + 1] == '!') {
            // Comments and CDATA sections are read as a stream, whatever their length.
            if (avail >= 4 && std::memcmp(b + m_pos, "<!--", 4) == 0) {
                m_pos += 4;
                m_inComment = true;
                first = false;
                continue;
            }
            if (avail >= 9 && std::memcmp(b + m_pos, "<![CDATA[", 9) == 0) {
                if (m_depth == 0)
                    Fail(QStringLiteral("Syntax error in XML: text outside the document element"), m_pos);
                m_pos += 9;
                m_inCData = true;
                first = false;
                continue;
            }
            // Nine bytes are enough to rule out a comment and a CDATA section. With fewer, the
            // token counts as incomplete and more input is read.
            if (avail >= 9) {
                if (std::memcmp(b + m_pos, "<!DOCTYPE", 9) == 0)
                    Fail(QStringLiteral("Document type declarations are not allowed in XML"), m_pos);
                Fail(QStringLiteral("Syntax error in XML: not well-formed (invalid token)"), m_pos);
            }
        } else if (b[m_pos + 1] == '?') {
            kind = Pi;
            const size_t e = m_buf.find("?>", m_pos + 2);
            // Moved on to the ">", so that end means the same for an instruction as for a tag.
            end = e == std::string::npos ? e : e + 1;
        } else {
            // The ">" that ends the tag, passing over quoted attribute values.
            const size_t size = m_buf.size();
            // In <a t="1>0"> the first ">" lies between quotes and is skipped together with them;
            // the second ends the tag.
            size_t i = m_pos + 1;
            for (;;) {
                while (i < size && !is(b[i], ccTagStop))
                    ++i;
                if (i >= size)
                    break;
                const char c = b[i];
                if (c == '>') {
                    end = i;
                    break;
                }
                ++i;
                while (i < size && b[i] != c)
                    ++i;
                if (i >= size)
                    break;
                ++i;
            }
        }
        // Checked for unfinished tokens as well, so a tag that never ends cannot make the buffer
        // grow without bound.
        if (end == std::string::npos ? avail > TokenLimit : end - m_pos > TokenLimit)
            Fail(QStringLiteral("Syntax error in XML: a tag longer than %1 bytes").arg(TokenLimit), m_pos);
        if (end == std::string::npos) {
            if (!Refill())
                FailEof();
            continue;
        }
        switch (kind) {
        case Pi:
            if (first && m_consumed == 0 && end - m_pos >= 6 && std::memcmp(b + m_pos, "<?xml", 5) == 0 && isSpace(b[m_pos + 5]))
                CheckDeclaration(m_pos, end);
            break;
        case Tag:
            if (b[m_pos + 1] == '/')
                EndTagAt(m_pos, end);
            else
                StartTag(m_pos, end);
            break;
        }
        first = false;
        // Moved only after the events, so errors raised in them refer to the start of the tag.
        m_pos = end + 1;
    }
}

// ---------------------------------------------------------------------------------------------
// Conversions

std::string_view XmlTrimBlanks(std::string_view s)
{
    // Removes just the four XML blanks, so a no-break space stays. The result is a view into the
    // argument and owns nothing.
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// "  a b " gives "a b", but a text of blanks alone comes back unchanged rather than empty.
std::string_view XlsxShownText(std::string_view s)
{
    const std::string_view t = XmlTrimBlanks(s);
    return t.empty() ? s : t;
}

namespace {

// Plain decimals ("-12", "0.26") as cell values are written: the digits as an integer m below
// 2^53 and k <= 22 digits after the point give m / 10^k exactly rounded, the same double as
// the general conversion. Anything else is left to it.
bool plainDecimal(std::string_view s, double& out)
{
    // The powers up to 10^22 are exact as doubles, so the one division is the only rounding step.
    static constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char* p = s.data();
    const char* const e = p + s.size();
    const bool neg = p < e && *p == '-';
    if (neg)
        ++p;
    // At most 17 characters after the sign keep m below 10^17, far from overflowing 64 bits, and
    // frac within the table.
    if (p == e || e - p > 17)
        return false;
    uint64_t m = 0;
    int digits = 0, frac = -1;
    for (; p < e; ++p) {
        const char c = *p;
        if (c >= '0' && c <= '9') {
            m = m * 10 + uint64_t(c - '0');
            ++digits;
            if (frac >= 0)
                ++frac;
        } else if (c == '.' && frac < 0) {
            frac = 0;
        } else {
            return false;
        }
    }
    // Above 2^53 not every integer is a double, and the division would round a second time. A lone
    // "." or "-" has no digits and is refused as well.
    if (digits == 0 || m >= (uint64_t(1) << 53))
        return false;
    // "-12.5" arrives with m = 125 and frac = 1, so 125 / 10 gives 12.5 and the sign is put back.
    // "5." has frac 0 and needs no division.
    double v = double(m);
    if (frac > 0)
        v /= kPow10[frac];
    out = neg ? -v : v;
    return true;
}

}  // namespace

// Tries the quick decimal form first, then the general one, which also takes exponents and
// surrounding blanks. The whole text must be a number: "1.5x" is refused, and out is left alone on
// failure.
bool TryXmlStrToFloat(std::string_view text, double& out)
{
    if (plainDecimal(text, out))
        return true;
    text = XmlTrimBlanks(text);
    // std::from_chars does not accept a leading plus.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    out = v;
    return true;
}

// Gives 0.0 for unreadable text, so it cannot be told from a real zero; TryXmlStrToFloat can.
double XmlStrToFloat(std::string_view text)
{
    double v = 0;
    return TryXmlStrToFloat(text, v) ? v : 0.0;
}

double XmlStrToFloat(const QString& text)
{
    const QByteArray b = text.toUtf8();
    return XmlStrToFloat(std::string_view(b.constData(), size_t(b.size())));
}

// The decoder drops a leading U+FEFF by default, taking it for a byte-order mark; this flag keeps
// it as a character of the text.
QString XrdToQStringKeepingFEFF(std::string_view s)
{
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decode(QByteArrayView(s.data(), qsizetype(s.size())));
}

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 is written as "0.3". The price is
// that some doubles do not read back to the identical value. The point is a "." in every locale.
QString XmlFloatToStr(double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return QString::fromLatin1(buf, qsizetype(r.ptr - buf));
}

// Raises EConvertError for a text that is no boolean, where TryXmlStrToBool returns false and
// leaves the decision to the caller.
bool XmlStrToBool(const QString& text)
{
    bool b = false;
    if (!ReadBooleanText(text, TBooleanTextRule::XmlSchema, b))
        throw EConvertError(QStringLiteral("Invalid boolean value \"%1\"").arg(text));
    return b;
}

bool TryXmlStrToBool(const QString& text, bool& out)
{
    return ReadBooleanText(text, TBooleanTextRule::XmlSchema, out);
}

// Takes decimal integers with blanks around them and a plus sign: " +7 " gives 7. "12.0" is
// refused because characters remain, as is a value beyond 64 bits, and out then stays unchanged.
bool TryXmlStrToInt(std::string_view text, int64_t& out)
{
    text = XmlTrimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    out = v;
    return true;
}

// A leading "#" means hexadecimal: "#FF" gives 255. That form allows no blanks. Anything
// unreadable gives def.
int64_t XmlStrToIntDef(const QString& text, int64_t def)
{
    const QByteArray b = text.toUtf8();
    std::string_view s(b.constData(), size_t(b.size()));
    if (!s.empty() && s.front() == '#') {
        s.remove_prefix(1);
        uint64_t v = 0;
        const auto r = std::from_chars(s.data(), s.data() + s.size(), v, 16);
        if (s.empty() || r.ec != std::errc() || r.ptr != s.data() + s.size())
            return def;
        // Sixteen digits fill all 64 bits and are taken as a bit pattern, so "#FFFFFFFFFFFFFFFF"
        // gives -1.
        return int64_t(v);
    }
    int64_t v = 0;
    return TryXmlStrToInt(s, v) ? v : def;
}

// "r:id" gives "id"; a name without a colon comes back whole.
QString XmlLocalName(const QString& name)
{
    const qsizetype i = name.indexOf(QLatin1Char(':'));
    return i < 0 ? name : name.mid(i + 1);
}

// A plain sum, blind to order: "ab" and "ba" both give 195. Equal hashes therefore do not prove
// equal names.
uint32_t XmlNameHash(const QString& text)
{
    uint32_t h = 0;
    for (QChar c : text)
        h += c.unicode();
    return h;
}

// The multiplier changes with each character, so order counts, unlike in XmlNameHash. Overflow
// wraps modulo 2^32 and is part of the result. A name of one character hashes to its code.
uint32_t XmlNameHashRS(const QString& text)
{
    uint32_t h = 0, a = 63689;
    for (QChar c : text) {
        h = h * a + c.unicode();
        a *= 378551u;
    }
    return h;
}

// Gives the same value as the QString form for ASCII names only: beyond ASCII, one UTF-16 unit
// corresponds to several bytes here.
uint32_t XmlNameHashRS(std::string_view bytes)
{
    uint32_t h = 0, a = 63689;
    for (char c : bytes) {
        h = h * a + uint8_t(c);
        a *= 378551u;
    }
    return h;
}

// Reads decimal or, after "$", "x" or "0x", hexadecimal: "$1F" gives 31. Only leading blanks are
// skipped, so "5 " fails. Failure gives 0, which a caller cannot tell from a real zero.
int32_t XrdStrToInt(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    bool neg = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        neg = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    uint64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, base);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return 0;
    if (base == 10) {
        // The negative side reaches one further, so "-2147483648" is accepted and "2147483648" is
        // not.
        if (v > (neg ? 2147483648ull : 2147483647ull))
            return 0;
        return neg ? int32_t(-int64_t(v)) : int32_t(v);
    }
    // Hexadecimal may use all 32 bits and is read as a bit pattern: "xFFFFFFFF" gives -1.
    if (v > 0xFFFFFFFFull)
        return 0;
    const int32_t bits = int32_t(uint32_t(v));
    return neg ? -bits : bits;
}

// Unreadable text counts as false instead of raising an error, as XmlStrToBool would.
bool XrdStrToBool(std::string_view text)
{
    bool b = false;
    return ReadXmlBoolean(text, b) && b;
}

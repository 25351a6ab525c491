#include "spreadsheet/xlsx/UXrdReadXML.h"

#include <expat.h>

#include <charconv>
#include <cstring>
#include <vector>

namespace {
constexpr char kNsSep = '\x01';
constexpr int64_t kPiece = 65536;

XML_Parser P(void* p) { return static_cast<XML_Parser>(p); }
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

const std::string_view* TXrdXMLAttributeList::Find(std::string_view local, TXrdNs ns) const
{
    for (int i = 0; i < m_count; ++i)
        if (m_items[size_t(i)].Ns == ns && m_items[size_t(i)].Local == local)
            return &m_items[size_t(i)].Value;
    return nullptr;
}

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

struct TXrdReadXML::Impl {
    static void XMLCALL Start(void* ud, const XML_Char* name, const XML_Char** atts)
    {
        auto* r = static_cast<TXrdReadXML*>(ud);
        if (r->m_failed)
            return;
        try {
            r->SplitName(name, r->m_tagNs, r->m_local, r->m_prefix);
            r->m_attrs.Clear();
            for (const XML_Char** a = atts; *a; a += 2) {
                TXrdXmlAttribute& at = r->m_attrs.Append();
                r->SplitName(a[0], at.Ns, at.Local, at.Prefix);
                at.Value = std::string_view(a[1]);
            }
            r->m_text.clear();
            r->BeginTag();
            r->m_text.clear();
        } catch (...) {
            r->m_error = std::current_exception();
            r->m_failed = true;
            XML_StopParser(P(r->m_parser), XML_FALSE);
        }
    }
    static void XMLCALL End(void* ud, const XML_Char* name)
    {
        auto* r = static_cast<TXrdReadXML*>(ud);
        if (r->m_failed)
            return;
        try {
            r->SplitName(name, r->m_tagNs, r->m_local, r->m_prefix);
            r->m_attrs.Clear();
            r->EndTag();
            r->m_text.clear();
        } catch (...) {
            r->m_error = std::current_exception();
            r->m_failed = true;
            XML_StopParser(P(r->m_parser), XML_FALSE);
        }
    }
    static void XMLCALL Chars(void* ud, const XML_Char* s, int len)
    {
        auto* r = static_cast<TXrdReadXML*>(ud);
        if (!r->m_failed)
            r->m_text.append(s, size_t(len));
    }
    static void XMLCALL Doctype(void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        auto* r = static_cast<TXrdReadXML*>(ud);
        if (r->m_failed)
            return;
        r->m_customError = QStringLiteral("Document type declarations are not allowed in XML");
        r->m_failed = true;
        XML_StopParser(P(r->m_parser), XML_FALSE);
    }
    static int XMLCALL UnknownEncoding(void* ud, const XML_Char* name, XML_Encoding*)
    {
        auto* r = static_cast<TXrdReadXML*>(ud);
        r->m_customError = QStringLiteral("Unsupported encoding of xml: \"%1\". Must be utf-8")
                               .arg(QString::fromUtf8(name));
        return XML_STATUS_ERROR;
    }
};

TXrdReadXML::TXrdReadXML() = default;

TXrdReadXML::~TXrdReadXML()
{
    if (m_parser)
        XML_ParserFree(P(m_parser));
}

void TXrdReadXML::Stop()
{
    m_stop = true;
    if (m_parser)
        XML_StopParser(P(m_parser), XML_FALSE);
}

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
    m_lastUri.assign(uri);
    m_lastUriNs = ns;
    return ns;
}

void TXrdReadXML::SplitName(const char* name, TXrdNs& ns, std::string_view& local, std::string_view& prefix)
{
    const char* sep = std::strchr(name, kNsSep);
    if (!sep) {
        ns = xnsNone;
        local = std::string_view(name);
        prefix = {};
        return;
    }
    ns = NsOf(std::string_view(name, size_t(sep - name)));
    const char* l = sep + 1;
    const char* sep2 = std::strchr(l, kNsSep);
    if (sep2) {
        local = std::string_view(l, size_t(sep2 - l));
        prefix = std::string_view(sep2 + 1);
    } else {
        local = std::string_view(l);
        prefix = {};
    }
}

QString TXrdReadXML::GetQName() const
{
    if (m_prefix.empty())
        return GetTagName();
    return XrdToQString(m_prefix) + QLatin1Char(':') + GetTagName();
}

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

int64_t TXrdReadXML::CurrentLine() const
{
    return m_parser ? int64_t(XML_GetCurrentLineNumber(P(m_parser))) : 0;
}

void TXrdReadXML::StartParser()
{
    if (m_parser)
        XML_ParserFree(P(m_parser));
    XML_Parser p = XML_ParserCreateNS(nullptr, kNsSep);
    if (!p)
        throw std::bad_alloc();
    m_parser = p;
    XML_SetReturnNSTriplet(p, 1);
    XML_SetUserData(p, this);
    XML_SetElementHandler(p, &Impl::Start, &Impl::End);
    XML_SetCharacterDataHandler(p, &Impl::Chars);
    XML_SetStartDoctypeDeclHandler(p, &Impl::Doctype);
    XML_SetUnknownEncodingHandler(p, &Impl::UnknownEncoding, this);
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    m_failed = false;
    m_error = nullptr;
    m_customError.clear();
    m_text.clear();
    m_lastUri.clear();
    m_lastUriNs = xnsNone;
}

void TXrdReadXML::RaiseParseError()
{
    XML_Parser p = P(m_parser);
    const XML_Error code = XML_GetErrorCode(p);
    const auto line = XML_GetCurrentLineNumber(p);
    const auto col = XML_GetCurrentColumnNumber(p);
    QString text;
    if (!m_customError.isEmpty())
        text = m_customError;
    else if (code == XML_ERROR_NO_ELEMENTS || code == XML_ERROR_UNCLOSED_TOKEN || code == XML_ERROR_PARTIAL_CHAR ||
             code == XML_ERROR_UNCLOSED_CDATA_SECTION)
        text = QStringLiteral("Unexcpected end of file in XML");
    else
        text = QStringLiteral("Syntax error in XML: %1").arg(QString::fromUtf8(XML_ErrorString(code)));
    throw EXLSXReadError(QStringLiteral("%1 (part \"%2\", line %3, column %4)")
                             .arg(text, m_partName)
                             .arg(qulonglong(line))
                             .arg(qulonglong(col) + 1));
}

void TXrdReadXML::FinishParser(bool ok)
{
    if (m_error) {
        std::exception_ptr e = m_error;
        m_error = nullptr;
        std::rethrow_exception(e);
    }
    if (!ok)
        RaiseParseError();
}

int64_t TXrdReadXML::LoadFromStream(TXLSInStream& stream)
{
    m_partName = stream.Name();
    StartParser();
    XML_Parser p = P(m_parser);
    int64_t total = 0;
    for (;;) {
        if (m_stop)
            return total;
        void* buf = XML_GetBuffer(p, int(kPiece));
        if (!buf)
            throw std::bad_alloc();
        const int64_t n = stream.Read(static_cast<char*>(buf), kPiece);
        total += n;
        const XML_Status st = XML_ParseBuffer(p, int(n), n == 0 ? XML_TRUE : XML_FALSE);
        if (m_stop && !m_failed)
            return total;
        if (st != XML_STATUS_OK || m_failed)
            FinishParser(false);
        if (n == 0)
            break;
    }
    return total;
}

void TXrdReadXML::LoadFromBytes(const char* data, size_t size, const QString& partName)
{
    m_partName = partName;
    StartParser();
    XML_Parser p = P(m_parser);
    // Pieces, so that long texts cross piece boundaries as in a real part.
    size_t pos = 0;
    do {
        const size_t n = std::min<size_t>(size - pos, size_t(kPiece));
        const bool last = pos + n >= size;
        const XML_Status st = XML_Parse(p, data + pos, int(n), last ? XML_TRUE : XML_FALSE);
        if (m_stop && !m_failed)
            return;
        if (st != XML_STATUS_OK || m_failed)
            FinishParser(false);
        pos += n;
    } while (pos < size);
}

// ---------------------------------------------------------------------------------------------
// Conversions

namespace {

std::string_view trimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        if (c != b[i])
            return false;
    }
    return true;
}

}  // namespace

bool TryXmlStrToFloat(std::string_view text, double& out)
{
    text = trimBlanks(text);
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

QString XmlFloatToStr(double value)
{
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return QString::fromLatin1(buf, qsizetype(r.ptr - buf));
}

bool XmlStrToBool(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("true") || t == QLatin1String("1") || t == QLatin1String("t"))
        return true;
    if (t == QLatin1String("false") || t == QLatin1String("0") || t == QLatin1String("f"))
        return false;
    throw EConvertError(QStringLiteral("Invalid boolean value \"%1\"").arg(text));
}

bool TryXmlStrToBool(const QString& text, bool& out)
{
    const QString t = text.toLower();
    if (t == QLatin1String("true")) {
        out = true;
        return true;
    }
    if (t == QLatin1String("false")) {
        out = false;
        return true;
    }
    return false;
}

bool TryXmlStrToInt(std::string_view text, int64_t& out)
{
    text = trimBlanks(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return false;
    out = v;
    return true;
}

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
        return int64_t(v);
    }
    int64_t v = 0;
    return TryXmlStrToInt(s, v) ? v : def;
}

QString XmlLocalName(const QString& name)
{
    const qsizetype i = name.indexOf(QLatin1Char(':'));
    return i < 0 ? name : name.mid(i + 1);
}

uint32_t XmlNameHash(const QString& text)
{
    uint32_t h = 0;
    for (QChar c : text)
        h += c.unicode();
    return h;
}

uint32_t XmlNameHashRS(const QString& text)
{
    uint32_t h = 0, a = 63689;
    for (QChar c : text) {
        h = h * a + c.unicode();
        a *= 378551u;
    }
    return h;
}

uint32_t XmlNameHashRS(std::string_view bytes)
{
    uint32_t h = 0, a = 63689;
    for (char c : bytes) {
        h = h * a + uint8_t(c);
        a *= 378551u;
    }
    return h;
}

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
        if (v > (neg ? 2147483648ull : 2147483647ull))
            return 0;
        return neg ? int32_t(-int64_t(v)) : int32_t(v);
    }
    if (v > 0xFFFFFFFFull)
        return 0;
    const int32_t bits = int32_t(uint32_t(v));
    return neg ? -bits : bits;
}

bool XrdStrToBool(std::string_view text)
{
    return equalsNoCase(text, "true") || text == "1" || equalsNoCase(text, "t");
}

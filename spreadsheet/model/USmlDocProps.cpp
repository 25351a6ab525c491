/*
 * Finds elements and attributes in the XML trees kept from a package and reads core properties and
 * connections out of them on demand. The property getters search the children of Document by
 * namespace and local name, so the prefix used in the file does not matter, and a missing element
 * yields an empty text. The date getters hand that text to ParseW3cDateTime, which moves one
 * position through it with digits and expect and returns an invalid date-time at the first
 * mismatch. Nothing is cached, so results follow the current Document.
 */
#include "spreadsheet/model/USmlDocProps.h"


namespace {

constexpr QStringView kDc = u"http://purl.org/dc/elements/1.1/";
constexpr QStringView kDcTerms = u"http://purl.org/dc/terms/";
constexpr QStringView kCp = u"http://schemas.openxmlformats.org/package/2006/metadata/core-properties";

// Office Open XML has a transitional and a strict form with different namespaces; both are
// accepted.
bool isMainNamespace(QStringView uri)
{
    return uri == u"http://schemas.openxmlformats.org/spreadsheetml/2006/main"
           || uri == u"http://purl.oclc.org/ooxml/spreadsheetml/main";
}

// Reads count digits at pos; false when they are not all digits.
bool digits(QStringView t, qsizetype& pos, int count, int& out)
{
    // pos and out change only on success, so a caller's default survives a failed read.
    if (pos + count > t.size())
        return false;
    int v = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = t[pos + i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        v = v * 10 + (c - u'0');
    }
    pos += count;
    out = v;
    return true;
}

bool expect(QStringView t, qsizetype& pos, char16_t c)
{
    if (pos >= t.size() || t[pos] != c)
        return false;
    ++pos;
    return true;
}

}  // namespace

QStringView TXLSXmlElement::LocalName() const
{
    const qsizetype colon = Name.indexOf(u':');
    // Without a colon indexOf gives -1, so mid(0) returns the whole name. The view points into
    // Name and must not outlive it.
    return QStringView(Name).mid(colon + 1);
}

const TXLSXmlElement* TXLSXmlElement::Child(QStringView namespaceUri, QStringView localName) const
{
    for (const TXLSXmlElement& c : Children)
        if (c.NamespaceUri == namespaceUri && c.LocalName() == localName)
            return &c;
    return nullptr;
}

QString TXLSXmlElement::Attribute(QStringView name) const
{
    for (const auto& [n, v] : Attributes)
        if (n == name)
            return v;
    return QString();
}

// ---------------------------------------------------------------------------------------------

namespace {

QString property(const TXLSXmlElement& document, QStringView ns, QStringView local)
{
    const TXLSXmlElement* e = document.Child(ns, local);
    return e ? e->Text : QString();
}

}  // namespace

QString TSmlCoreProperties::Title() const { return property(Document, kDc, u"title"); }
QString TSmlCoreProperties::Subject() const { return property(Document, kDc, u"subject"); }
QString TSmlCoreProperties::Creator() const { return property(Document, kDc, u"creator"); }
QString TSmlCoreProperties::Keywords() const { return property(Document, kCp, u"keywords"); }
QString TSmlCoreProperties::Description() const { return property(Document, kDc, u"description"); }
QString TSmlCoreProperties::LastModifiedBy() const { return property(Document, kCp, u"lastModifiedBy"); }
QString TSmlCoreProperties::Revision() const { return property(Document, kCp, u"revision"); }
QString TSmlCoreProperties::Category() const { return property(Document, kCp, u"category"); }
QString TSmlCoreProperties::ContentStatus() const { return property(Document, kCp, u"contentStatus"); }
QString TSmlCoreProperties::Identifier() const { return property(Document, kDc, u"identifier"); }
QString TSmlCoreProperties::Language() const { return property(Document, kDc, u"language"); }
QString TSmlCoreProperties::Version() const { return property(Document, kCp, u"version"); }
QDateTime TSmlCoreProperties::Created() const { return ParseW3cDateTime(property(Document, kDcTerms, u"created")); }
QDateTime TSmlCoreProperties::Modified() const { return ParseW3cDateTime(property(Document, kDcTerms, u"modified")); }
QDateTime TSmlCoreProperties::LastPrinted() const { return ParseW3cDateTime(property(Document, kCp, u"lastPrinted")); }

QDateTime TSmlCoreProperties::ParseW3cDateTime(QStringView text)
{
    const QStringView t = text.trimmed();
    qsizetype p = 0;
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0, offset = 0;
    if (!digits(t, p, 4, year))
        return QDateTime();
    // The text may end after the year, month or day, leaving the defaults: "2024" means 1 January,
    // midnight UTC. Whatever follows must be complete, so "2024-5" fails.
    if (p < t.size() && (!expect(t, p, u'-') || !digits(t, p, 2, month)))
        return QDateTime();
    if (p < t.size() && (!expect(t, p, u'-') || !digits(t, p, 2, day)))
        return QDateTime();
    if (p < t.size()) {
        // An hour without minutes is refused; seconds are optional.
        if (!expect(t, p, u'T') || !digits(t, p, 2, hour) || !expect(t, p, u':') || !digits(t, p, 2, minute))
            return QDateTime();
        if (p < t.size() && t[p] == u':') {
            ++p;
            if (!digits(t, p, 2, second))
                return QDateTime();
            if (p < t.size() && t[p] == u'.') {
                ++p;
                const qsizetype first = p;
                // The first digit counts hundreds of milliseconds: ".25" adds 200 and 50. From the
                // fourth digit on, digits are accepted but add nothing, so the fraction is cut
                // off, not rounded.
                int scale = 100;
                for (; p < t.size() && t[p] >= u'0' && t[p] <= u'9'; ++p, scale /= 10)
                    ms += (t[p].unicode() - u'0') * scale;   // past the millisecond, scale is 0
                // A point with no digit after it is refused.
                if (p == first)
                    return QDateTime();
            }
        }
        if (p < t.size() && t[p] == u'Z') {
            ++p;
        } else if (p < t.size() && (t[p] == u'+' || t[p] == u'-')) {
            const int sign = t[p] == u'-' ? -1 : 1;
            ++p;
            int oh = 0, om = 0;
            if (!digits(t, p, 2, oh) || !expect(t, p, u':') || !digits(t, p, 2, om) || oh > 14 || om > 59)
                return QDateTime();
            offset = sign * (oh * 3600 + om * 60);
        }
    }
    // Leftover characters, such as text after the zone, make the whole value invalid.
    if (p != t.size())
        return QDateTime();
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, ms);
    // digits checks only the form; ranges are checked here, which turns away 30 February or hour
    // 24.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    // The offset says how far local time is ahead of UTC, so it is subtracted: 09:30:05.25+02:00
    // becomes 07:30:05.250 UTC.
    return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

std::vector<const TXLSXmlElement*> TSmlConnections::Items() const
{
    // The pointers lead into Document.Children and are valid only until that tree is changed or
    // cleared.
    std::vector<const TXLSXmlElement*> items;
    for (const TXLSXmlElement& c : Document.Children)
        if (isMainNamespace(c.NamespaceUri) && c.LocalName() == u"connection")
            items.push_back(&c);
    return items;
}

#include "foundation/UReadableText.h"

#include <utility>
#include <vector>

namespace {

// How a text is shown: as it is laid out (a window), or as one line (a log line, stderr).
enum class TLayout { Lines, OneLine };

// A control character that is shown escaped (next: the character after it, 0 at the end).
bool escaped(char16_t c, char16_t next, TLayout layout)
{
    if (c < 0x20) {
        if (c == u'\t')
            return false;
        if (layout == TLayout::OneLine)
            return true;
        return c != u'\n' && !(c == u'\r' && next == u'\n');
    }
    return c >= 0x7f && c <= 0x9f;
}

bool schemeChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
           c == u'.';
}

// A character of a host and its port: a name, an IPv4 or IPv6 address, a percent escape.
bool hostChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'.' || c == u'_' || c == u'~' || c == u'%' || c == u':' || c == u'[' ||
           c == u']';
}

bool pathStart(QChar c)
{
    return c == u'/' || c == u'?' || c == u'#';
}

bool lineBreak(QChar c)
{
    return c == u'\r' || c == u'\n';
}

// How far a URL reaches: a URL alone is the whole text; a URL inside a text ends at a line
// break, and at a blank once its host has come.
enum class TExtent { Whole, InText };

// Whether the '@' at `at` is followed by a host (and port) that ends where a host can end:
// the end of the URL or its path, query or fragment; inside a text any other character too
// (a blank, a comma, a closing bracket).
bool hostAfter(const QString& text, qsizetype at, TExtent extent)
{
    qsizetype i = at + 1;
    while (i < text.size() && hostChar(text[i]))
        ++i;
    if (i == at + 1)
        return false;
    if (i == text.size() || pathStart(text[i]))
        return true;
    return extent == TExtent::InText || text[i].isSpace();
}

// The password of the URL whose authority starts at `from` (just after "scheme://", or at the
// start of a URL without one): [start, stop) with start < stop, else start == stop.
//
// The user information is everything from `from` up to the last "@" before the host, whatever
// it holds ("/", "?", "#", a blank, quotes, angle brackets, more "@"s): the password is what
// follows its first ":". There is none when a "/", "?" or "#" comes before any ":" (an "@" in
// a path: "http://host/a:b@c"), when no ":" comes before that "@" (a user name alone), or when
// what follows the ":" is a port followed by a path ("http://host:8080/a@b": the HTTP client
// reads that as host, port and path, and sends no user information).
void passwordIn(const QString& text, qsizetype from, TExtent extent, qsizetype& start, qsizetype& stop)
{
    start = stop = from;
    qsizetype colon = -1;
    qsizetype lastAt = -1;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (extent == TExtent::InText && (lineBreak(c) || (c.isSpace() && lastAt >= 0)))
            break;
        if (colon < 0) {
            if (c == u':')
                colon = i;
            else if (pathStart(c) || c == u'[')
                return;  // the path (or an IPv6 host) began before any password could
        }
        if (c == u'@' && hostAfter(text, i, extent))
            lastAt = i;
    }
    if (colon < 0 || lastAt < colon)
        return;
    qsizetype digits = colon + 1;
    while (digits < lastAt && text[digits].isDigit())
        ++digits;
    if (digits < lastAt && pathStart(text[digits]))
        return;  // "host:8080/..." : a port and a path
    start = colon + 1;
    stop = lastAt;
}

// Whether "://" at i follows a scheme (a letter, then letters, digits, "+", "-", ".").
bool schemeBefore(const QString& text, qsizetype i)
{
    qsizetype s = i;
    while (s > 0 && schemeChar(text[s - 1]))
        --s;
    while (s < i && !text[s].isLetter())
        ++s;  // "x1http://" starts at "x"; "1http" at "h"
    return s < i;
}

const QString kHidden = QStringLiteral("***");

}  // namespace

QString ReadableUrl(const QString& url)
{
    const qsizetype sep = url.indexOf(QLatin1String("://"));
    const qsizetype from = sep >= 0 && schemeBefore(url, sep) ? sep + 3 : 0;
    qsizetype start, stop;
    passwordIn(url, from, TExtent::Whole, start, stop);
    if (start == stop)
        return url;
    return url.left(start) + kHidden + url.mid(stop);
}
namespace {

QString readable(const QString& text, TLayout layout)
{
    const qsizetype n = text.size();
    // The passwords of the URLs in the text, in order.
    std::vector<std::pair<qsizetype, qsizetype>> hidden;
    for (qsizetype i = text.indexOf(QLatin1String("://")); i >= 0; i = text.indexOf(QLatin1String("://"), i + 3)) {
        if (!schemeBefore(text, i))
            continue;
        qsizetype start, stop;
        passwordIn(text, i + 3, TExtent::InText, start, stop);
        if (start < stop && (hidden.empty() || start >= hidden.back().second))
            hidden.emplace_back(start, stop);
    }
    bool controls = false;
    for (qsizetype i = 0; i < n && !controls; ++i)
        controls = escaped(text[i].unicode(), i + 1 < n ? text[i + 1].unicode() : 0, layout);
    if (hidden.empty() && !controls)
        return text;

    static const char hex[] = "0123456789abcdef";
    QString out;
    out.reserve(n + 16);
    size_t next = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (next < hidden.size() && i == hidden[next].first) {
            out += kHidden;
            i = hidden[next++].second - 1;
            continue;
        }
        const char16_t c = text[i].unicode();
        const char16_t after = i + 1 < n ? text[i + 1].unicode() : 0;
        if (!escaped(c, after, layout)) {
            out += QChar(c);
        } else if (c == u'\n') {
            out += QLatin1String("\\n");
        } else if (c == u'\r' && after == u'\n') {
            out += QLatin1String("\\r");
        } else {
            out += QLatin1String("\\x");
            out += QLatin1Char(hex[(c >> 4) & 0xf]);
            out += QLatin1Char(hex[c & 0xf]);
        }
    }
    return out;
}

}  // namespace

QString ReadableText(const QString& text)
{
    return readable(text, TLayout::Lines);
}

QString ReadableLine(const QString& text)
{
    return readable(text, TLayout::OneLine);
}

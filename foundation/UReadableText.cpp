#include "foundation/UReadableText.h"

#include <utility>
#include <vector>

namespace {

// How a text is shown: as it is laid out (a window), or as one line (a log line, stderr).
enum class TLayout { Lines, OneLine };

// A character that is shown escaped (next: the character after it, 0 at the end): a control
// character, and in a line also every other character at which a Unicode-aware reader (an
// editor, a log viewer, Python's splitlines) begins a new line: U+2028 LINE SEPARATOR and
// U+2029 PARAGRAPH SEPARATOR (the others, VT, FF, FS, GS, RS and NEL, are control characters),
// and the bidirectional embeddings, overrides and isolates (U+202A-U+202E, U+2066-U+2069), with
// which a value would show the rest of its line in another order than the one written.
bool escaped(char16_t c, char16_t next, TLayout layout)
{
    if (c < 0x20) {
        if (c == u'\t')
            return false;
        if (layout == TLayout::OneLine)
            return true;
        return c != u'\n' && !(c == u'\r' && next == u'\n');
    }
    if ((c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069))
        return layout == TLayout::OneLine;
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

// The colon that ends a user name, at i: ":", or "%3A" (the HTTP client decodes the user name
// and sends it before a ":" of its own, so what follows an encoded colon is read as a password
// by the server). 0 when there is none at i, else its length.
int userColonAt(const QString& text, qsizetype i)
{
    if (text[i] == u':')
        return 1;
    if (text[i] == u'%' && i + 2 < text.size() && text[i + 1] == u'3' && (text[i + 2] == u'a' || text[i + 2] == u'A'))
        return 3;
    return 0;
}

// Where a bracketed IPv6 host that starts at i ("[::1]", "[fe80::1%25eth0]") ends: just after
// its "]"; i when there is none at i.
qsizetype ipv6HostEnd(const QString& text, qsizetype i)
{
    if (i >= text.size() || text[i] != u'[')
        return i;
    bool colon = false;
    for (qsizetype j = i + 1; j < text.size(); ++j) {
        const QChar c = text[j];
        if (c == u']')
            return colon ? j + 1 : i;
        if (c == u':')
            colon = true;
        else if (!(c.isLetterOrNumber() || c == u'.' || c == u'%' || c == u'-' || c == u'_' || c == u'~'))
            return i;
    }
    return i;
}

// The password of the URL whose authority starts at `from` (after "scheme:" and its slashes, or
// at the start of a URL without a scheme): [start, stop) with start < stop, else start == stop.
//
// The HTTP client reads the authority up to the first "/", "?" or "#", and the user information
// up to the first "@" in it; the password is what follows the first ":" (or an encoded "%3A")
// of the user information, whatever the user name holds ("[", "]", "\"). Past that "@",
// everything up to the last "@" before the host is hidden too ("http://u:p@ss@h/": the client
// refuses it, and a message names it).
//
// An authority without an "@" has no user information for the client; the password is still
// hidden when a ":" comes before any "/", "?", "#" or an IPv6 host, and a later "@" is followed
// by a host: "http://bob:s3cr/t PW@host/x" holds the user's secret, though the client cannot
// send it. There is none when no ":" comes before that "@" (a user name alone), when the path
// began before any ":" (an "@" in a path: "http://host/a:b@c", "http://[::1]/a:b@c"), or when
// what follows the ":" is a port followed by a path ("http://host:8080/a@b": host, port and
// path).
void passwordIn(const QString& text, qsizetype from, TExtent extent, qsizetype& start, qsizetype& stop)
{
    start = stop = from;
    const auto urlEnds = [&](QChar c) { return extent == TExtent::InText && (lineBreak(c) || c.isSpace()); };
    qsizetype firstAt = -1;
    for (qsizetype i = from; i < text.size() && firstAt < 0; ++i) {
        if (pathStart(text[i]) || urlEnds(text[i]))
            break;
        if (text[i] == u'@')
            firstAt = i;
    }
    qsizetype colon = -1;
    int colonSize = 0;
    qsizetype lastAt = firstAt;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text[i];
        if (extent == TExtent::InText && (lineBreak(c) || (c.isSpace() && lastAt >= 0)))
            break;
        if (colon < 0 && (firstAt < 0 || i < firstAt)) {
            if ((colonSize = userColonAt(text, i)) > 0) {
                colon = i;
            } else if (firstAt < 0 && i == from && ipv6HostEnd(text, i) > i) {
                i = ipv6HostEnd(text, i) - 1;  // the host's colons are none of a password
                continue;
            } else if (firstAt < 0 && pathStart(c)) {
                return;  // the path began before any password could
            }
        }
        if (c == u'@' && i > lastAt && hostAfter(text, i, extent))
            lastAt = i;
    }
    if (colon < 0 || lastAt < colon)
        return;
    if (firstAt < 0) {
        qsizetype digits = colon + colonSize;
        while (digits < lastAt && text[digits].isDigit())
            ++digits;
        if (digits < lastAt && pathStart(text[digits]))
            return;  // "host:8080/..." : a port and a path
    }
    start = colon + colonSize;
    stop = lastAt;
}

// Whether the ":" at i ends a scheme (a letter, then letters, digits, "+", "-", "."), that
// begins at the text's start (after blanks) when `atStart`.
bool schemeBefore(const QString& text, qsizetype i, bool atStart = false)
{
    qsizetype s = i;
    while (s > 0 && schemeChar(text[s - 1]))
        --s;
    for (qsizetype b = 0; atStart && b < s; ++b)
        if (!text[b].isSpace())
            return false;
    while (s < i && !text[s].isLetter())
        ++s;  // "x1http://" starts at "x"; "1http" at "h"
    return s < i;
}

// The authority of a URL whose scheme ends with the ":" at i: after every "/" that follows it
// (the HTTP client takes one to three, a message may show more); -1 when no "/" follows (the
// client reads "http:bob:pw@host" as a URL without a scheme, whose user name is "http").
qsizetype authorityAfter(const QString& text, qsizetype i)
{
    qsizetype from = i + 1;
    while (from < text.size() && text[from] == u'/')
        ++from;
    return from > i + 1 ? from : -1;
}

const QString kHidden = QStringLiteral("***");

}  // namespace

QString ReadableUrl(const QString& url)
{
    // As the HTTP client reads it: a scheme at the start followed by a "/", else no scheme.
    const qsizetype sep = url.indexOf(u':');
    const qsizetype after = sep > 0 && schemeBefore(url, sep, true) ? authorityAfter(url, sep) : -1;
    const qsizetype from = after >= 0 ? after : 0;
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
    for (qsizetype i = text.indexOf(QLatin1String(":/")); i >= 0; i = text.indexOf(QLatin1String(":/"), i + 2)) {
        if (!schemeBefore(text, i))
            continue;
        qsizetype start, stop;
        passwordIn(text, authorityAfter(text, i), TExtent::InText, start, stop);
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
        } else if (c > 0xff) {
            out += QLatin1String("\\u");
            for (int shift = 12; shift >= 0; shift -= 4)
                out += QLatin1Char(hex[(c >> shift) & 0xf]);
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

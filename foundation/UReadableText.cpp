#include "foundation/UReadableText.h"

#include <utility>
#include <vector>

namespace {

// A control character that is shown escaped (next: the character after it, 0 at the end).
bool escaped(char16_t c, char16_t next)
{
    if (c < 0x20)
        return c != u'\n' && c != u'\t' && !(c == u'\r' && next == u'\n');
    return c >= 0x7f && c <= 0x9f;
}

bool schemeChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' ||
           c == u'.';
}

// The end of a URL's authority that starts at `from`: the first "/", "?", "#", blank, quote,
// angle bracket or control character.
qsizetype authorityEnd(const QString& text, qsizetype from)
{
    qsizetype i = from;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'/' || c == u'?' || c == u'#' || c == u'"' || c == u'<' || c == u'>' || c.isSpace() || c.unicode() < 0x20 ||
            (c.unicode() >= 0x7f && c.unicode() <= 0x9f))
            break;
    }
    return i;
}

// The password of the user information in the authority [from, end): [start, stop) with
// start < stop, else start == stop.
void passwordIn(const QString& text, qsizetype from, qsizetype end, qsizetype& start, qsizetype& stop)
{
    start = stop = from;
    if (end <= from)
        return;
    const qsizetype at = text.lastIndexOf(u'@', end - 1);
    if (at < from)
        return;
    const qsizetype colon = text.indexOf(u':', from);
    if (colon < 0 || colon > at)
        return;
    start = colon + 1;
    stop = at;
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
    passwordIn(url, from, authorityEnd(url, from), start, stop);
    if (start == stop)
        return url;
    return url.left(start) + kHidden + url.mid(stop);
}

QString ReadableText(const QString& text)
{
    const qsizetype n = text.size();
    // The passwords of the URLs in the text, in order.
    std::vector<std::pair<qsizetype, qsizetype>> hidden;
    for (qsizetype i = text.indexOf(QLatin1String("://")); i >= 0; i = text.indexOf(QLatin1String("://"), i + 3)) {
        if (!schemeBefore(text, i))
            continue;
        qsizetype start, stop;
        passwordIn(text, i + 3, authorityEnd(text, i + 3), start, stop);
        if (start < stop && (hidden.empty() || start >= hidden.back().second))
            hidden.emplace_back(start, stop);
    }
    bool controls = false;
    for (qsizetype i = 0; i < n && !controls; ++i)
        controls = escaped(text[i].unicode(), i + 1 < n ? text[i + 1].unicode() : 0);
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
        if (escaped(c, i + 1 < n ? text[i + 1].unicode() : 0)) {
            out += QLatin1String("\\x");
            out += QLatin1Char(hex[(c >> 4) & 0xf]);
            out += QLatin1Char(hex[c & 0xf]);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

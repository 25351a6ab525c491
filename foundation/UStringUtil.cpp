#include "foundation/UStringUtil.h"

#include "foundation/UBooleanText.h"

namespace {

bool isBlank(QChar c)
{
    return c.unicode() <= 0x20;
}

}  // namespace

QString TrimBlanks(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start]))
        ++start;
    while (end > start && isBlank(text[end - 1]))
        --end;
    return (start == 0 && end == text.size()) ? text : text.mid(start, end - start);
}

QString TrimRightBlanks(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return end == text.size() ? text : text.left(end);
}

void SplitToList(const QString& text, const QString& delimiter, QStringList& list)
{
    list.clear();
    const QString rest = TrimBlanks(text);
    if (delimiter.isEmpty()) {
        list.append(rest);
        return;
    }
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = rest.indexOf(delimiter, start);
        if (at < 0)
            break;
        list.append(rest.mid(start, at - start));
        start = at + 1;  // only the delimiter's first character goes with the part
    }
    list.append(rest.mid(start));
}

QString DequoteText(const QString& text, QChar quote)
{
    QString result = text;
    // 1. Standard dequoting.
    if (!text.isEmpty() && text[0] == quote) {
        QString inner;
        qsizetype i = 1;
        const qsizetype n = text.size();
        bool closed = false;
        while (i < n) {
            if (text[i] == quote) {
                if (i + 1 < n && text[i + 1] == quote) {
                    inner += quote;
                    i += 2;
                    continue;
                }
                closed = true;
                ++i;
                break;
            }
            inner += text[i];
            ++i;
        }
        const bool nothingFollows = !closed || i >= n;
        const bool enclosed = text.back() == quote;  // begins and ends with the quote
        if ((inner.isEmpty() || nothingFollows) && !enclosed)
            result = text;
        else
            result = inner;
    }
    // 2. and 3. An unmatched quote at one end.
    if (!result.isEmpty() && result.front() == quote && result.back() != quote)
        result.remove(0, 1);
    if (!result.isEmpty() && result.back() == quote && result.front() != quote)
        result.chop(1);
    // 4. Two quotes alone stand for the empty text.
    if ((quote == u'"' || quote == u'\'') && result.size() == 2 && result[0] == quote && result[1] == quote)
        result.clear();
    return result;
}

void DequoteLines(QStringList& list, QChar quote)
{
    for (QString& line : list)
        line = DequoteText(line, quote);
}

QString BytesToHexText(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString TextAfter(const QString& text, const QString& marker)
{
    if (marker.isEmpty())
        return {};
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? QString() : text.mid(at + marker.size());
}

QString TextBefore(const QString& text, const QString& marker)
{
    if (marker.isEmpty())
        return {};
    const qsizetype at = text.indexOf(marker);
    return at < 0 ? QString() : text.left(at);
}

QString TextBetween(const QString& text, const QString& startMarker, const QString& endMarker)
{
    return TextBefore(TextAfter(text, startMarker), endMarker);
}

QString DeleteLastChars(const QString& text, int n)
{
    if (n <= 0)
        return text;
    if (n >= text.size())
        return {};
    return text.left(text.size() - n);
}

QString ExcludeTrailingChar(const QString& text, QChar c)
{
    if (!text.isEmpty() && text.back() == c)
        return text.left(text.size() - 1);
    return text;
}

bool StrToBoolDef(const QString& text, bool defaultValue)
{
    bool b = false;
    return ReadBooleanText(text, TBooleanTextRule::SettingsText, b) ? b : defaultValue;
}

/*
 * Cuts a text into parameters in one forward scan over a position the caller holds; counting and
 * indexed access rescan from the start on each call, and an empty result ends their loops.
 */
#include "foundation/UParameterUtil.h"

QString GetNextParam(const QString& text, qsizetype& pos)
{
    const qsizetype n = text.size();
    // Skip blanks (and every other control character) and empty pairs of quotes.
    while (true) {
        while (pos < n && text[pos].unicode() <= u' ')
            ++pos;
        if (pos + 1 < n && text[pos] == u'"' && text[pos + 1] == u'"')
            pos += 2;
        else
            break;
    }
    QString param;
    // Quotes may open mid-word: a="x y"z reads as a=x yz. Without a closing quote the rest of the
    // text belongs to the parameter.
    while (pos < n && text[pos].unicode() > u' ') {
        if (text[pos] == u'"') {
            ++pos;
            while (pos < n && text[pos] != u'"')
                param += text[pos++];
            if (pos < n)
                ++pos;  // the closing quote
        } else {
            param += text[pos++];
        }
    }
    return param;
}

int GetParamCount(const QString& text)
{
    qsizetype pos = 0;
    GetNextParam(text, pos);  // the first one is not counted
    int count = 0;
    // Empty means the end here, because GetNextParam skips empty quote pairs instead of returning
    // them.
    while (!GetNextParam(text, pos).isEmpty())
        ++count;
    return count;
}

QString GetParam(const QString& text, int n)
{
    qsizetype pos = 0;
    QString param;
    for (int i = 0; i <= n; ++i) {
        param = GetNextParam(text, pos);
        if (param.isEmpty())
            return {};
    }
    return param;
}

QString ShellQuote(const QString& word)
{
    QString out = QStringLiteral("'");
    for (QChar c : word) {
        // For it's the result is 'it'"'"'s'.
        if (c == u'\'')
            out += QStringLiteral("'\"'\"'");
        else
            out += c;
    }
    out += u'\'';
    return out;
}

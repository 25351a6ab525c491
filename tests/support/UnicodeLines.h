#pragma once
// A text split into lines as a Unicode-aware reader splits it (Python's str.splitlines, an
// editor or a log viewer that follows Unicode line breaks): at CR LF, LF, CR, VT, FF, FS, GS,
// RS, NEL, U+2028 LINE SEPARATOR and U+2029 PARAGRAPH SEPARATOR; a final break adds no line.
#include <QString>
#include <QStringList>

inline bool IsUnicodeLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x0a: case 0x0b: case 0x0c: case 0x0d: case 0x1c: case 0x1d: case 0x1e: case 0x85: case 0x2028: case 0x2029:
        return true;
    default:
        return false;
    }
}

inline QStringList UnicodeLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsUnicodeLineBreak(text[i]))
            continue;
        lines << text.mid(start, i - start);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

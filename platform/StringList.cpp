/*
 * Reads and edits a list of lines as name=value pairs. Value and SetValue find their line through
 * IndexOfName, a linear scan in which the first match wins.
 */
#include "platform/StringList.h"

qsizetype TStringList::IndexOfName(const QString& name) const
{
    for (qsizetype i = 0; i < size(); ++i) {
        const QString& line = at(i);
        const qsizetype eq = line.indexOf(u'=');
        // A line without "=" never matches here, although NameAt returns it whole.
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TStringList::Value(const QString& name) const
{
    const qsizetype i = IndexOfName(name);
    return i < 0 ? QString() : ValueAt(i);
}

void TStringList::SetValue(const QString& name, const QString& value)
{
    const qsizetype i = IndexOfName(name);
    if (value.isEmpty()) {
        // Only the first match goes; a later duplicate then becomes the one Value finds.
        if (i >= 0)
            removeAt(i);
        return;
    }
    if (i >= 0)
        (*this)[i] = name + u'=' + value;
    else
        append(name + u'=' + value);
}

QString TStringList::NameAt(qsizetype i) const
{
    const QString& line = at(i);
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.left(eq);
}

QString TStringList::ValueAt(qsizetype i) const
{
    const QString& line = at(i);
    const qsizetype eq = line.indexOf(u'=');
    // Later "=" signs belong to the value: "a=b=c" gives "b=c".
    return eq < 0 ? QString() : line.mid(eq + 1);
}

QString TStringList::Text() const
{
    QString out;
    for (const QString& line : *this)
        out += line + QStringLiteral("\r\n");
    return out;
}

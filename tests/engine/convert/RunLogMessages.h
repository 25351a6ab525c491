#pragma once
// The messages of a run log without their time stamps; a message that spans lines is one
// entry (its blank trailing lines dropped).
#include <QFile>
#include <QString>
#include <QStringList>

inline QStringList LogMessages(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList out;
    for (const QString& line : QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"))) {
        const qsizetype close = line.indexOf(QStringLiteral("] "));
        if (line.startsWith(QLatin1Char('[')) && close > 0)
            out << line.mid(close + 2);
        else if (!out.isEmpty())
            out.last() += QStringLiteral("\n") + line;  // a message that spans lines
    }
    for (QString& s : out)
        while (s.endsWith(QLatin1Char('\n')))
            s.chop(1);
    return out;
}

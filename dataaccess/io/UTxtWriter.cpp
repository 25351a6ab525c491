/*
 * Builds each line of delimited text in Line, then encodes it into m_bytes and hands it to
 * WriteBytes. BeforeWork must come first, since it opens the file and writes the header; each row
 * then goes through BeginRecord, SetValue and Write.
 */
#include "dataaccess/io/UTxtWriter.h"

#include "dataaccess/db/UDBUtil.h"
#include "platform/Exceptions.h"

void TTxtWriter::AppendQuoted(const QString& text)
{
    Line += QuoteChar;
    // With the double quote as QuoteChar and RemoveLineBreaks set, a"b CR LF c becomes "a""b c":
    // CR LF leaves one blank, but a lone LF vanishes and joins its neighbours.
    if (QuoteChar == QLatin1String("\"") || RemoveLineBreaks) {
        for (QChar c : text) {
            if (c == u'"' && QuoteChar == QLatin1String("\""))
                Line += QStringLiteral("\"\"");
            else if (RemoveLineBreaks && c == u'\r')
                Line += u' ';
            else if (RemoveLineBreaks && c == u'\n')
                continue;
            else
                Line += c;
        }
    } else {
        Line += text;
    }
    Line += QuoteChar;
}

void TTxtWriter::BeforeWork()
{
    OpenFile();
    WriteHeaderLine();
}

void TTxtWriter::WriteHeaderLine()
{
    if (!WriteHeader)
        return;
    Line.clear();
    for (qsizetype i = 0; i < ColumnNames.size(); ++i) {
        // Names are escaped like values, so a quote in a name cannot break the line.
        AppendQuoted(ColumnNames.at(i));
        if (i < ColumnNames.size() - 1 || TrailingSeparator)
            Line += Separator;
    }
    Line += QStringLiteral("\r\n");
    m_bytes.clear();
    AppendEncoded(m_bytes, Line);
    WriteBytes(m_bytes);
}

void TTxtWriter::AfterWork()
{
    CloseFile();
}

void TTxtWriter::BeginRecord()
{
    Line.clear();
}

// Appends to Line, so columns must arrive in ascending order. Unless QuoteAll is set, numeric
// columns go out bare and unescaped, and a name missing from ColumnTypes raises.
void TTxtWriter::SetValue(int index, const QString& value)
{
    bool bare = false;
    if (!QuoteAll) {
        const QString name = ColumnNames.value(index);
        auto it = ColumnTypes.constFind(name);
        if (it == ColumnTypes.constEnd())
            throw EConvertError(QStringLiteral("Field type not found: ") + name);
        bare = IsNumericFieldType(it.value());
    }
    if (bare)
        Line += value;
    else
        AppendQuoted(value);
    if (index < ColumnNames.size() - 1 || TrailingSeparator)
        Line += Separator;
}

void TTxtWriter::Write()
{
    Line += QStringLiteral("\r\n");
    m_bytes.clear();
    AppendEncoded(m_bytes, Line);
    WriteBytes(m_bytes);
}

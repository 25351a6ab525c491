#pragma once
// Delimited text, one line per row: values enclosed in the quote character and separated by
// the separator, lines ending with CR LF, an optional header line of column names.
#include "dataaccess/io/UFlatFileWriter.h"

class TTxtWriter : public TFlatFileWriter {
    MORVANE_OBJECT(TTxtWriter)
public:
    TTxtWriter() = default;

    // Opens the file and writes the header line.
    void BeforeWork() override;
    // The line of column names, when WriteHeader.
    void WriteHeaderLine();
    void AfterWork() override;
    void BeginRecord() override;
    void SetValue(int index, const QString& value) override;
    void Write() override;

    void SetSeparator(const QString& text) { Separator = text; }
    void SetQuoteChar(const QString& character) { QuoteChar = character; }
    void SetWriteHeader(bool flag) { WriteHeader = flag; }

    QString Separator;
    QString QuoteChar;
    bool WriteHeader = false;
    bool TrailingSeparator = false;
    bool QuoteAll = true;
    bool RemoveLineBreaks = true;
    QString Line;

private:
    // Quote char + escaped text + quote char: a double quote is doubled when it is the quote
    // character; CR becomes a blank and LF goes when RemoveLineBreaks (a value enclosed in
    // double quotes keeps its line breaks otherwise, as delimited text allows).
    void AppendQuoted(const QString& text);
    QByteArray m_bytes;
};

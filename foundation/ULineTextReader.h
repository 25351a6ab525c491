#pragma once
// Reads a text file one line at a time in a given charset ("Ansi", "UTF-8", "Unicode",
// "Unicode Big Endian", or "Auto Detect" to take it from the byte-order mark). Each line is
// decoded on its own; trailing blanks and control characters are dropped.
#include "platform/Object.h"

#include <QByteArray>
#include <QFile>
#include <QString>

class TLineTextReader : public TObject {
    MORVANE_OBJECT(TLineTextReader)
public:
    // Opens the file for reading; raises EFOpenError when it cannot be opened.
    explicit TLineTextReader(const QString& fileName);
    ~TLineTextReader() override;

    const QString FileName;
    // The last line read, without its line end and trailing blanks.
    QString CurrentLine;
    bool Started = false;
    qint64 Size = 0;
    qint64 LineStart = 0;  // where the last line read began
    qint64 Position = 0;   // where the next line begins
    QString Charset;
    bool HasBom = false;

    // Empty or "Auto Detect" takes the charset from the file's byte-order mark.
    void SetCharset(const QString& name);
    bool NotEof() const { return Position < Size; }
    // Reads the next line into CurrentLine. Read errors raise EInOutError.
    void ReadLine();

private:
    void DecodeLine(bool firstLine);
    // The byte at the offset (below Size), through a read-ahead buffer.
    uchar byteAt(qint64 offset);
    QByteArray fileBom();

    QFile m_stream;
    QByteArray m_lineBuffer;
    QByteArray m_chunk;
    qint64 m_chunkStart = 0;
};

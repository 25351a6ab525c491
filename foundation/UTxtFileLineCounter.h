#pragma once
// Counts the lines of a text file without decoding it.
#include "platform/Object.h"

#include <QString>

class TTxtFileLineCounter : public TObject {
    MORVANE_OBJECT(TTxtFileLineCounter)
public:
    explicit TTxtFileLineCounter(const QString& fileName) : FileName(fileName) {}
    const QString FileName;
    // Line ends by the file's charset: 0A 00 in UTF-16 little-endian, 00 0A in big-endian
    // (code units at even offsets), else the byte 0A; an unterminated last line counts.
    // A file that cannot be opened has 0 lines.
    qint64 GetLineCount() const;
};

qint64 CountTxtFileLines(const QString& fileName);
qint64 GetFileLineCount(const QString& fileName);

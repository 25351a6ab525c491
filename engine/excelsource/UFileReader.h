#pragma once
// Base of the readers of file sources: file checks, source description, the bad-row file's
// name beside the source, and a one-time log of the file.
#include "dataaccess/io/UDataReader.h"

class TFileReader : public TDataReader {
    MORVANE_OBJECT(TFileReader)
public:
    TFileReader() = default;

    // Raises "Can not find file: " + f, "Not a regular file: " + f + " (...)" for a pipe, a
    // device or a socket, or "The file is empty: " + f.
    virtual void SetFileName(const QString& fileName);
    const QString& GetFileName() const { return FileName; }

    QString GetSourceDesc() override { return QStringLiteral("From File: ") + FileName; }
    // <path without extension>_bad.csv for ".txt", ".xls", ".xlsx" (exact case), else _bad.txt.
    QString GetBadFileName() override;

    virtual QString SampleText();
    virtual QString LineCountText();
    // Size, line count and sample of the file at debug level, once per file and process.
    void LogFileInfo();

protected:
    QString FileName;
};

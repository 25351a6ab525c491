#pragma once
// A file writer that writes through one open file stream.
#include "dataaccess/io/UFileWriter.h"

#include <QFile>

#include <memory>

class TFlatFileWriter : public TFileWriter {
    MORVANE_OBJECT(TFlatFileWriter)
public:
    TFlatFileWriter() = default;
    ~TFlatFileWriter() override;

    // Probes the file with a test write (creating it, or emptying an existing one, with one
    // empty line); a failed probe raises its message (EInOutError). Then opens the stream at
    // the file's start and, when Unicode, writes FF FE.
    void OpenFile();
    // Writes into a file the caller opened (and created for this run) instead of opening one
    // by name; fileName names it in messages. When Unicode, writes FF FE.
    void AttachFile(std::unique_ptr<QFile> file, const QString& fileName);
    void CloseFile();
    // Writes the bytes; raises EInOutError naming the file.
    void WriteBytes(const QByteArray& bytes);

    std::unique_ptr<QFile> Stream;
};

/*
 * Keeps one stream per writer: OpenFile or AttachFile puts it in place after closing the one
 * before, WriteBytes needs it open, and CloseFile ends it.
 */
#include "dataaccess/io/UFlatFileWriter.h"

#include "foundation/UFileUtil.h"
#include "platform/Exceptions.h"
#include "platform/FileAccess.h"

TFlatFileWriter::~TFlatFileWriter() = default;

void TFlatFileWriter::OpenFile()
{
    CloseFile();
    const QString probe = TryWriteTextFile(ExpandedFileName);
    if (!probe.isEmpty())
        throw EInOutError(probe);
    // ReadWrite does not truncate, so writing from the start goes over the probe's empty line.
    auto file = std::make_unique<QFile>(ExpandedFileName);
    if (!file->open(QIODevice::ReadWrite))
        throw EInOutError(QStringLiteral("Cannot open file \"%1\". %2").arg(ExpandedFileName, file->errorString()));
    file->seek(0);
    Stream = std::move(file);
    if (Unicode)
        WriteBytes(QByteArray("\xFF\xFE", 2));
}

void TFlatFileWriter::AttachFile(std::unique_ptr<QFile> file, const QString& fileName)
{
    // Closed before the names change, so that a failed flush names the old file.
    CloseFile();
    FileName = ExpandedFileName = fileName;
    Stream = std::move(file);
    if (Unicode)
        WriteBytes(QByteArray("\xFF\xFE", 2));
}

void TFlatFileWriter::CloseFile()
{
    if (!Stream)
        return;
    // close() ignores flush errors, so the result and its text are taken first. The stream is gone
    // before the raise, and a second call does nothing.
    const bool flushed = Stream->flush();
    const QString error = Stream->errorString();
    Stream->close();
    Stream.reset();
    if (!flushed)
        throw EInOutError(QStringLiteral("Cannot write file \"%1\". %2").arg(ExpandedFileName, error));
}

void TFlatFileWriter::WriteBytes(const QByteArray& bytes)
{
    if (!Stream)
        throw EInOutError(QStringLiteral("File \"%1\" is not open.").arg(ExpandedFileName));
    writeFileBytes(*Stream, bytes, ExpandedFileName);
}

#pragma once
// Small file operations: charset detection, whole-file text, the write probe, sizes.
#include <QString>
#include <QtGlobal>

// "UTF-8", "Unicode" or "Unicode Big Endian" by the file's byte-order mark, else "Ansi" (also
// when the file cannot be opened).
QString DetectFileCharset(const QString& fileName);
// The whole text of the file, decoded by its byte-order mark (without one: the legacy
// charset), every line followed by CR LF. Raises EFOpenError for a file that cannot be opened.
QString LoadTextFile(const QString& fileName);
// Creates or empties the file and writes the text and CR LF (UTF-8). Nothing for an empty file
// name. Raises EInOutError.
void WriteTextFile(const QString& text, const QString& fileName);
// Probe before writing a file: WriteTextFile of the empty text. The empty text on success,
// else the error's message.
QString TryWriteTextFile(const QString& fileName);
// The file's size in bytes. Raises EFOpenError for a file that cannot be opened.
qint64 GetFileSizeBytes(const QString& fileName);
// "1023 Bytes", "1.000 KB", "   2.000 MB" (the user's decimal separator).
QString FormatFileSizeText(const QString& fileName);
QString FormatByteSizeText(qint64 size);
// Whether both name one file or folder: the same path with links resolved when both exist,
// else the same clean absolute path (a file still to be written). False when either is empty.
bool IsSameFile(const QString& a, const QString& b);
// The file name without folder ("/" or "\" or a drive "X:") and without its extension (from
// the name's last point on).
QString ExtractFileNameNoExt(const QString& path);

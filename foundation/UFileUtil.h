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
// Whether both name one file or folder, decided by device and inode: hard links, symbolic
// links and paths through ".." to one file are one file. A name not written yet is the same as
// another when both lead, through the nearest folder of theirs that exists, to the same name
// below the same folder (so "d/sub/../new.log" is "d/new.log", also where "d" is a link). A
// name that exists is never the same as one that does not. False when either is empty.
bool IsSameFile(const QString& a, const QString& b);
// The file name without folder ("/" or "\" or a drive "X:") and without its extension (from
// the name's last point on).
QString ExtractFileNameNoExt(const QString& path);

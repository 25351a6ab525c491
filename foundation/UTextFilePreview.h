#pragma once
// The first or last lines of a text file and a short preview of it.
#include <QString>
#include <QStringList>

// Clears the list and adds up to n lines of the file, read in the charset.
void ReadFirstLines(const QString& fileName, int n, QStringList& list, const QString& charset);
// ReadFirstLines in the file's own charset, each line followed by CR LF.
QString ReadFirstLinesText(const QString& fileName, int n);
// The text of the file's last n bytes (all of it when shorter), ending at the first NUL;
// the empty text when the file is missing or cannot be read. Decoded by the file's
// byte-order mark (UTF-16 by code units), else in the legacy charset.
QString ReadFileTail(const QString& fileName, qint64 n);
// The text's last n lines, each followed by CR LF; unchanged when n is 0 or it has at most
// n lines.
QString KeepLastLines(const QString& text, int n);
// The last n lines among the file's last 1,048,576 bytes.
QString ReadLastLinesText(const QString& fileName, int n);
// The first n characters of LoadTextFile (reads only as much of the file as that needs).
QString ReadFirstChars(const QString& fileName, int n);
// At most 2 lines and more than 100,000 bytes: the first 100,000 characters and a "..."
// separator; more than 100 lines: the first 80 lines, the separator, the last 20 lines;
// otherwise the first 100 lines.
QString GetFilePreviewText(const QString& fileName);

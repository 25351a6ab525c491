#pragma once
// Charset names shared by readers, writers and the windows, and their byte-order marks.
#include <QByteArray>
#include <QString>

inline const QString CharsetAnsi = QStringLiteral("Ansi");
inline const QString CharsetUtf8 = QStringLiteral("UTF-8");
inline const QString CharsetUnicode = QStringLiteral("Unicode");
inline const QString CharsetUnicodeBigEndian = QStringLiteral("Unicode Big Endian");
inline const QString CharsetAutoDetect = QStringLiteral("Auto Detect");

// EF BB BF "UTF-8", FF FE "Unicode", FE FF "Unicode Big Endian", anything else "Ansi".
QString BomToCharsetName(const QByteArray& bom);
// The mark of a charset name (compared exactly); empty for every other name.
QByteArray CharsetNameToBom(const QString& charsetName);
// The byte-order mark the file starts with (3 bytes for UTF-8, 2 for UTF-16), else empty.
// Raises EFOpenError when the file cannot be opened.
QByteArray ReadFileBom(const QString& fileName);

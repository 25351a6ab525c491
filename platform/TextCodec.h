#pragma once
// Text decoding at the file edge. The "Ansi" charset of the program (files without a
// byte-order mark) is UTF-8 on this platform; bytes that are not valid UTF-8 are read as
// Windows-1252, which is what files made on Windows hold. Files we write are UTF-8.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

// Bytes without a byte-order mark, in the legacy ("Ansi") charset.
QString legacyDecode(QByteArrayView bytes);
// Text in the legacy ("Ansi") charset: UTF-8.
QByteArray legacyEncode(QStringView text);
// True when the bytes are well-formed UTF-8.
bool isValidUtf8(QByteArrayView bytes);
// Windows-1252 of the bytes (undefined code points map to the same C1 control).
QString windows1252Decode(QByteArrayView bytes);

// Decodes bytes whose charset is given by their byte-order mark: EF BB BF UTF-8, FF FE
// UTF-16 little-endian, FE FF UTF-16 big-endian; the mark itself is dropped. Without a mark
// the legacy charset applies.
QString decodeByBom(QByteArrayView bytes);

// Length of the bytes without a trailing UTF-8 sequence that is cut off (0 to 3 bytes
// shorter), so a prefix of a UTF-8 file can be decoded without a damaged last character.
qsizetype completeUtf8Length(QByteArrayView bytes);
// Number of leading UTF-8 continuation bytes (at most 3): a piece taken from the middle of a
// UTF-8 file starts after them.
qsizetype leadingUtf8ContinuationBytes(QByteArrayView bytes);

// The lines of a text split at CR LF, LF or CR; a line end at the very end adds no empty line,
// and the empty text has no lines.
QStringList splitTextLines(QStringView text);
// The lines of the text joined again, each followed by CR LF (the last one too).
QString normalizeLineBreaks(QStringView text);

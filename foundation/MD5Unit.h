#pragma once
// MD5 (RFC 1321) of a text as the stored-password scheme computes it.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// The 16-byte digest of the bytes.
QByteArray MD5Digest(QByteArrayView bytes);
// The digest of the first n bytes of the text's UTF-16 little-endian form, n being the
// text's length in characters (so "abc" hashes 61 00 62), as 32 upper-case hex digits.
QString MD5String(const QString& text);

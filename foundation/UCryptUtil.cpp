/*
 * Turns a password into the hex text that is stored, and back. EncryptPassword chooses the
 * character form, EncryptToHex writes the hex digits and DESEncryptText pads and encrypts;
 * DecryptPassword undoes these steps in reverse. Between them raw bytes travel in a QString, one
 * character from U+0000 to U+00FF per byte, which charsToBytes and bytesToChars convert without
 * loss.
 */
#include "foundation/UCryptUtil.h"

#include "foundation/DESUnit.h"
#include "foundation/MD5Unit.h"
#include "platform/Exceptions.h"

namespace {

// Both directions derive their key from this text, so changing it makes every password stored
// before unreadable.
const QString kPassPhrase = QStringLiteral("58073");

// The low bytes of the first 8 characters, padded with zero bytes.
QByteArray keyBytes(const QString& keyText)
{
    // MD5String yields 32 hex digits, of which only the first 8 become the key.
    QByteArray key(8, '\0');
    for (int i = 0; i < 8 && i < keyText.size(); ++i)
        key[i] = char(keyText[i].unicode() & 0xFF);
    return key;
}

QString bytesToChars(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes);
}

QByteArray charsToBytes(const QString& text)
{
    // Drops the high byte of a character, so DESEncryptText checks the range before calling it.
    QByteArray bytes(text.size(), '\0');
    for (qsizetype i = 0; i < text.size(); ++i)
        bytes[i] = char(text[i].unicode() & 0xFF);
    return bytes;
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

}  // namespace

QString DESEncryptText(const QString& plainText, const QString& keyText)
{
    // Decryption strips trailing zero bytes as padding, so a text ending in one would not come
    // back whole.
    if (!plainText.isEmpty() && plainText.back().unicode() == 0)
        throw Exception(QStringLiteral("Error: the last char is NULL char."));
    for (qsizetype i = 0; i < plainText.size(); ++i) {
        if (plainText[i].unicode() > 0xFF)
            throw Exception(QStringLiteral("Error: the password cannot be stored: the character at position %1 "
                                           "is not a Latin-1 character (only characters up to U+00FF can be stored).")
                                .arg(i + 1));
    }
    QByteArray data = charsToBytes(plainText);
    // 5 characters get 3 zero bytes; 8 get none, and an empty text stays empty.
    if (data.size() % 8)
        data.append(8 - data.size() % 8, '\0');
    return bytesToChars(DESEncryptECB(keyBytes(keyText), data));
}

QString DESDecryptText(const QString& cipherText, const QString& keyText)
{
    QByteArray plain = DESDecryptECB(keyBytes(keyText), charsToBytes(cipherText));
    qsizetype end = plain.size();
    // The padding has no length mark, so every zero byte at the end is removed.
    while (end > 0 && plain[end - 1] == '\0')
        --end;
    plain.truncate(end);
    return bytesToChars(plain);
}

QString EncryptToHex(const QString& plainText, const QString& keyText)
{
    const QString raw = DESEncryptText(plainText, keyText);
    return QString::fromLatin1(charsToBytes(raw).toHex().toUpper());
}

int HexPairToByte(const QString& hexText)
{
    // Reads as many digits as it is given; the caller passes two, so the value stays within 0 to
    // 255: "4F" is 4 × 16 + 15 = 79.
    int value = 0;
    for (QChar c : hexText) {
        const int d = hexDigit(c);
        if (d < 0)
            throw Exception(QStringLiteral("Error: not a Hex String"));
        value = value * 16 + d;
    }
    return value;
}

QString DecryptFromHex(const QString& hexText, const QString& keyText)
{
    // An odd last digit is dropped unread, and DESDecryptECB in turn leaves out bytes that fill no
    // whole block of 8.
    const qsizetype pairs = hexText.size() / 2;
    QString raw(pairs, QChar(0));
    for (qsizetype i = 0; i < pairs; ++i)
        raw[i] = QChar(HexPairToByte(hexText.mid(i * 2, 2)));
    return DESDecryptText(raw, keyText);
}

namespace {
// The UTF-8 byte-order mark, as the three Latin-1 characters its bytes are.
const QString kUtf8Mark = QStringLiteral("\u00EF\u00BB\u00BF");

bool isLatin1(const QString& text)
{
    for (QChar c : text)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}
}  // namespace

QString EncryptPassword(const QString& password)
{
    // A Latin-1 password that itself begins with the mark takes the UTF-8 way too; stored plainly,
    // it would lose those three characters and be decoded as UTF-8 when read.
    if (isLatin1(password) && !password.startsWith(kUtf8Mark))
        return EncryptToHex(password, MD5String(kPassPhrase));
    // "€" becomes EF BB BF E2 82 AC, is padded to 8 bytes and stored as 16 hex digits.
    return EncryptToHex(kUtf8Mark + QString::fromLatin1(password.toUtf8()), MD5String(kPassPhrase));
}

QString DecryptPassword(const QString& storedText)
{
    const QString text = DecryptFromHex(storedText, MD5String(kPassPhrase));
    // Without the mark the characters are the password itself.
    if (!text.startsWith(kUtf8Mark))
        return text;
    // toLatin1 gives back the UTF-8 bytes, one per character, before they are decoded.
    return QString::fromUtf8(text.mid(kUtf8Mark.size()).toLatin1());
}

/*
 * Wraps libcrypto's MD5 for raw bytes and, on top of it, for texts cut to a fixed share of their
 * UTF-16 bytes.
 */
#include "foundation/MD5Unit.h"

#include "platform/Exceptions.h"

#include <openssl/evp.h>

QByteArray MD5Digest(QByteArrayView bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), size_t(bytes.size()), digest, &length, EVP_md5(), nullptr) != 1)
        throw Exception(QStringLiteral("MD5 is not available"));
    return QByteArray(reinterpret_cast<const char*>(digest), int(length));
}

QString MD5String(const QString& text)
{
    const qsizetype n = text.size();
    QByteArray bytes;
    bytes.reserve(n + 1);
    // Stops at n bytes, not n characters: a text of 5 characters contributes its first two whole
    // and the low byte of the third. Stored passwords depend on exactly this.
    for (qsizetype i = 0; bytes.size() < n; ++i) {
        const char16_t u = text[i].unicode();
        bytes.append(char(u & 0xFF));
        if (bytes.size() < n)
            bytes.append(char(u >> 8));
    }
    return QString::fromLatin1(MD5Digest(bytes).toHex().toUpper());
}

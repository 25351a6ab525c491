// The single-block DES functions of libcrypto are deprecated in favour of the provider
// interface, where DES is a legacy algorithm; the stored-password format needs plain DES.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "foundation/DESUnit.h"

#include "platform/Exceptions.h"

#include <openssl/crypto.h>
#include <openssl/des.h>

#include <cstring>

namespace {

QByteArray runDES(const QByteArray& key, const QByteArray& data, int direction)
{
    if (key.size() != 8)
        throw Exception(QStringLiteral("DES key must be 8 bytes"));
    DES_cblock keyBlock;
    memcpy(keyBlock, key.constData(), 8);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&keyBlock, &schedule);

    const qsizetype blocks = data.size() / 8;
    QByteArray out(blocks * 8, '\0');
    for (qsizetype b = 0; b < blocks; ++b) {
        DES_cblock in, result;
        memcpy(in, data.constData() + b * 8, 8);
        DES_ecb_encrypt(&in, &result, &schedule, direction);
        memcpy(out.data() + b * 8, result, 8);
    }
    OPENSSL_cleanse(&schedule, sizeof schedule);
    return out;
}

}  // namespace

QByteArray DESEncryptECB(const QByteArray& key, const QByteArray& data)
{
    return runDES(key, data, DES_ENCRYPT);
}

QByteArray DESDecryptECB(const QByteArray& key, const QByteArray& data)
{
    return runDES(key, data, DES_DECRYPT);
}

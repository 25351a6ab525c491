/*
 * Computes MD5 through OpenSSL and RC4 by hand; Init must key the state table before Process or
 * Skip, which advance one shared key stream.
 */
#include "spreadsheet/xls/BIFF_MD5.h"

#include "platform/Exceptions.h"

#include <openssl/evp.h>

TMD5Digest TMD5::Digest(const void* data, size_t size)
{
    TMD5Digest out{};
    unsigned int len = 0;
    if (EVP_Digest(data, size, out.data(), &len, EVP_md5(), nullptr) != 1 || len != out.size())
        throw Exception(QStringLiteral("MD5 digest failed"));
    return out;
}

void TRC4::Init(const uint8_t* key, size_t keyLength)
{
    for (int k = 0; k < 256; ++k)
        m_s[k] = uint8_t(k);
    uint8_t j = 0;
    for (int k = 0; k < 256; ++k) {
        // The key repeats, so keyLength must be at least 1; the sum wraps modulo 256, 200 + 100
        // giving 44.
        j = uint8_t(j + m_s[k] + key[size_t(k) % keyLength]);
        std::swap(m_s[k], m_s[j]);
    }
    m_i = m_j = 0;
}

void TRC4::Process(uint8_t* data, size_t n)
{
    uint8_t i = m_i, j = m_j;
    for (size_t k = 0; k < n; ++k) {
        i = uint8_t(i + 1);
        j = uint8_t(j + m_s[i]);
        std::swap(m_s[i], m_s[j]);
        data[k] ^= m_s[uint8_t(m_s[i] + m_s[j])];
    }
    // Saved so that data split over several calls meets the same key stream as in one call.
    m_i = i;
    m_j = j;
}

void TRC4::Skip(size_t n)
{
    uint8_t i = m_i, j = m_j;
    for (size_t k = 0; k < n; ++k) {
        i = uint8_t(i + 1);
        j = uint8_t(j + m_s[i]);
        // The swap must happen even without output, since later key bytes depend on it.
        std::swap(m_s[i], m_s[j]);
    }
    m_i = i;
    m_j = j;
}

#pragma once
// The two cipher primitives of .xls decryption: MD5 (RFC 1321) and the RC4 stream cipher.
#include <array>
#include <cstddef>
#include <cstdint>

using TMD5Digest = std::array<uint8_t, 16>;

class TMD5 {
public:
    static TMD5Digest Digest(const void* data, size_t size);
};

// RC4: key scheduling over a key of up to 256 bytes, then the key stream. Encryption and
// decryption are the same XOR.
class TRC4 {
public:
    void Init(const uint8_t* key, size_t keyLength);
    // XORs n bytes with the next key-stream bytes.
    void Process(uint8_t* data, size_t n);
    // Advances the key stream by n bytes.
    void Skip(size_t n);

private:
    uint8_t m_s[256] = {};
    uint8_t m_i = 0, m_j = 0;
};

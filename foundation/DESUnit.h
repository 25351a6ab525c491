#pragma once
// The DES block cipher (FIPS 46-3) in electronic code book mode: every 8-byte block on its
// own, no chaining, no initialisation vector. The key's parity bits are ignored. The key
// schedule is set up per call, so calls may run on any thread.
#include <QByteArray>

// key: 8 bytes. data: a multiple of 8 bytes (a shorter remainder is left out of the result).
QByteArray DESEncryptECB(const QByteArray& key, const QByteArray& data);
QByteArray DESDecryptECB(const QByteArray& key, const QByteArray& data);

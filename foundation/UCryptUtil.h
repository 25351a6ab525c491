#pragma once
// The stored form of passwords (logon lists and the logon sections of session files): DES in
// electronic code book mode over the low bytes of the characters, zero-padded to whole
// blocks, written as upper-case hexadecimal text. The key is the first 8 characters of the
// MD5 text of a fixed pass phrase. Values written by earlier versions must keep decrypting,
// so every detail here is part of the stored format.
//
// Raw cipher texts hold one byte per character (codes 0 to 255).
#include <QString>

// Raises Exception "Error: the last char is NULL char." for a text ending in code 0, and
// refuses a text with a character above U+00FF, which the format cannot hold.
QString DESEncryptText(const QString& plainText, const QString& keyText);
// Whole 8-character blocks only; trailing characters of code 0 are removed.
QString DESDecryptText(const QString& cipherText, const QString& keyText);
// DESEncryptText as upper-case hex, two digits per byte.
QString EncryptToHex(const QString& plainText, const QString& keyText);
// The value of the hex digits (either case); Exception "Error: not a Hex String" otherwise.
int HexPairToByte(const QString& hexText);
// The first length div 2 digit pairs (an odd last digit is ignored), then DESDecryptText.
QString DecryptFromHex(const QString& hexText, const QString& keyText);

// The stored form of a password; the empty password is stored as the empty text. A password
// of Latin-1 characters is stored as every earlier version stored it (one byte a character),
// so those versions read it; any other password is stored as the UTF-8 byte-order mark and
// its UTF-8 bytes, which only this reader turns back into the password. (A Latin-1 password
// that itself begins with the mark's three characters is stored the UTF-8 way too, so the
// mark always means UTF-8.)
QString EncryptPassword(const QString& password);
// The password from its stored form (upper- or lower-case hex).
QString DecryptPassword(const QString& storedText);

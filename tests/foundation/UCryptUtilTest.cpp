/*
 * Checks the cipher, the hash and the password storage built on them against fixed results. A
 * password goes through EncryptPassword to upper-case hex and back through DecryptPassword, and
 * failures are compared by message text. The last test also reads stored values with
 * DecryptFromHex, to keep Latin-1 passwords in the form that reader understands.
 */
#include "foundation/DESUnit.h"
#include "foundation/MD5Unit.h"
#include "foundation/UCryptUtil.h"
#include "platform/Exceptions.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

// Returns a marker text when nothing is thrown, so a missing exception shows up as an ordinary
// mismatch in EXPECT_EQ.
QString messageOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("<no exception>");
}

}  // namespace

TEST(CryptUtil, DesMatchesTheStandardVector)
{
    // One 8-byte block in gives one block out, with no padding block added. The two keys compared
    // further down differ in the lowest bit of each byte, the parity bit that DES ignores.
    const QByteArray key = QByteArray::fromHex("133457799BBCDFF1");
    const QByteArray plain = QByteArray::fromHex("0123456789ABCDEF");
    EXPECT_EQ(DESEncryptECB(key, plain).toHex().toUpper(), QByteArray("85E813540F0AB405"));
    EXPECT_EQ(DESDecryptECB(key, QByteArray::fromHex("85E813540F0AB405")), plain);
    // Parity bits of the key do not matter.
    EXPECT_EQ(DESEncryptECB(QByteArray::fromHex("123456789ABCDEF0"), plain),
              DESEncryptECB(QByteArray::fromHex("133557799BBDDFF1"), plain));
}

TEST(CryptUtil, Md5OfTheUtf16Prefix)
{
    EXPECT_EQ(MD5String(QStringLiteral("58073")), QStringLiteral("80E359F2BCF807ACFB1D7423CE8DAA2F"));
    // The character count is used as the byte count: "abc" is 61 00 62 00 63 00 in UTF-16, and
    // just the first three bytes, 61 00 62, are hashed. Stored passwords depend on a key made this
    // way.
    EXPECT_EQ(MD5String(QStringLiteral("abc")), QString::fromLatin1(MD5Digest(QByteArray("a\0b", 3)).toHex().toUpper()));
    EXPECT_EQ(MD5String(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST(CryptUtil, PasswordVectorsBothWays)
{
    // Cipher text grows in blocks of 8 bytes, or 16 hex digits: six and eight characters both fit
    // one block, nine need two, and an empty password stays empty.
    struct Case {
        const char* plain;
        const char* stored;
    } cases[] = {
        {"", ""},
        {"secret", "E4C38331D9AABCE8"},
        {"postgres", "82C7FE3951E3E121"},
        {"123456789", "7D8DEF3873620635CF44F769C104DD3C"},
    };
    for (const Case& c : cases) {
        const QString plain = QString::fromLatin1(c.plain);
        const QString stored = QString::fromLatin1(c.stored);
        EXPECT_EQ(EncryptPassword(plain), stored) << c.plain;
        EXPECT_EQ(DecryptPassword(stored), plain) << c.stored;
        EXPECT_EQ(DecryptPassword(stored.toLower()), plain) << c.stored;
    }
    // An odd last digit is ignored.
    EXPECT_EQ(DecryptPassword(QStringLiteral("E4636E0779FE5780B")), QStringLiteral("secret"));
    // Latin-1 characters keep working and round-trip.
    const QString latin = QStringLiteral("Pässwörd\u00FF");
    EXPECT_EQ(DecryptPassword(EncryptPassword(latin)), latin);
    EXPECT_EQ(EncryptPassword(latin).size(), 32);
}

TEST(CryptUtil, Errors)
{
    EXPECT_EQ(messageOf([] { EncryptPassword(QStringLiteral("abc") + QChar(0)); }),
              QStringLiteral("Error: the last char is NULL char."));
    EXPECT_EQ(messageOf([] { DecryptPassword(QStringLiteral("E46VG08N6H6D70FV")); }),
              QStringLiteral("Error: not a Hex String"));
    // The "x" must be refused as a digit, not skipped as part of a hex prefix.
    EXPECT_EQ(messageOf([] { HexPairToByte(QStringLiteral("0x")); }), QStringLiteral("Error: not a Hex String"));
    EXPECT_EQ(HexPairToByte(QStringLiteral("fF")), 255);
    // The one-byte cipher text refuses a character it cannot hold, rather than cutting it to
    // its low byte.
    EXPECT_EQ(messageOf([] { DESEncryptText(QStringLiteral("pw\u0141x"), QStringLiteral("key")); }),
              QStringLiteral("Error: the password cannot be stored: the character at position 3 is not a Latin-1 "
                             "character (only characters up to U+00FF can be stored)."));
}

// Every password is stored; a Latin-1 one exactly as earlier versions stored it (their reader
// is DecryptFromHex), any other one in UTF-8 behind the byte-order mark.
TEST(CryptUtil, PasswordsBeyondLatin1AreStoredInUtf8)
{
    const QString key = MD5String(QStringLiteral("58073"));
    struct Case {
        const char* trap;
        QString password;
        bool oldReaderReadsIt;
    };
    // The last row is pure Latin-1, but its first three characters are the bytes EF BB BF. Stored
    // one byte each they would be taken for the mark when read back, so this password goes the
    // UTF-8 way as well.
    const QList<Case> cases = {
        {"ASCII", QStringLiteral("secret"), true},
        {"Latin-1 letters", QStringLiteral("P\u00E4ssw\u00F6rd\u00FF"), true},
        {"the euro sign", QStringLiteral("pr\u00E4mie\u20AC"), false},
        {"a character beyond the BMP", QStringLiteral("k\U0001F511y"), false},
        {"Latin-1 that begins with the mark's characters", QStringLiteral("\u00EF\u00BB\u00BFx"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString stored = EncryptPassword(c.password);
        EXPECT_EQ(DecryptPassword(stored), c.password);
        // Comparing two booleans also demands that the old reader does not return the password in
        // the rows marked false.
        EXPECT_EQ(DecryptFromHex(stored, key) == c.password, c.oldReaderReadsIt);
        if (c.oldReaderReadsIt)
            EXPECT_EQ(stored, EncryptToHex(c.password, key));
    }
}

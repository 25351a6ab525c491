#include "foundation/DESUnit.h"
#include "foundation/MD5Unit.h"
#include "foundation/UCryptUtil.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

namespace {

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
    EXPECT_EQ(MD5String(QStringLiteral("abc")), QString::fromLatin1(MD5Digest(QByteArray("a\0b", 3)).toHex().toUpper()));
    EXPECT_EQ(MD5String(QString()), QStringLiteral("D41D8CD98F00B204E9800998ECF8427E"));
}

TEST(CryptUtil, PasswordVectorsBothWays)
{
    struct Case {
        const char* plain;
        const char* stored;
    } cases[] = {
        {"", ""},
        {"secret", "E44FA63A0B9C99FF"},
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
    EXPECT_EQ(DecryptPassword(QStringLiteral("E44FA63A0B9C99FF7")), QStringLiteral("secret"));
    // Latin-1 characters keep working and round-trip.
    const QString latin = QStringLiteral("Pässwörd\u00FF");
    EXPECT_EQ(DecryptPassword(EncryptPassword(latin)), latin);
    EXPECT_EQ(EncryptPassword(latin).size(), 32);
}

TEST(CryptUtil, Errors)
{
    EXPECT_EQ(messageOf([] { EncryptPassword(QStringLiteral("abc") + QChar(0)); }),
              QStringLiteral("Error: the last char is NULL char."));
    EXPECT_EQ(messageOf([] { DecryptPassword(QStringLiteral("E44FA63A0B9C99FG")); }),
              QStringLiteral("Error: not a Hex String"));
    EXPECT_EQ(messageOf([] { HexPairToByte(QStringLiteral("0x")); }), QStringLiteral("Error: not a Hex String"));
    EXPECT_EQ(HexPairToByte(QStringLiteral("fF")), 255);
    // A character the stored format cannot hold is refused, not silently cut to its low byte.
    EXPECT_EQ(messageOf([] { EncryptPassword(QStringLiteral("pw\u0141x")); }),
              QStringLiteral("Error: the password cannot be stored: the character at position 3 is not a Latin-1 "
                             "character (only characters up to U+00FF can be stored)."));
}

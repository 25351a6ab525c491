/*
 * Checks the helpers shared by the spreadsheet code: the error manager, the checksum, zip
 * detection, the self-numbering object list and small string and unit functions. The error manager
 * tests follow one message through formatting, filtering, handler, list and exception, and check
 * the counters afterwards. Each case there gets a new manager, because counts and the last code
 * persist in the object. The remaining tests call the functions directly and concentrate on
 * boundary input such as empty data or a missing separator.
 */
#include "spreadsheet/model/UXLSUtils.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <zlib.h>

TEST(XLSErrorManager, TextsOfTheReadingRoad)
{
    struct Case {
        int code;
        const char* arg;
        const char* expected;
    } cases[] = {
        {1002, "", "E1002: Unknown type of encryption"},
        {1003, "", "E1003: File is encrypted, password missing. If you think the file is unencrypted, try \"VelvetSweatshop\""},
        {1004, "", "E1004: File is encrypted, password is wrong."},
        {4011, "", "E4011: Invalid sheet name"},
        {3004, "ZZ", "E3004: Invalid cell reference \"ZZ\""},
        {6004, "Copy", "E6004: Copy can not be performed on multiple selected areas"},
        {9999, "x", "E9999: "},
    };
    for (const Case& c : cases) {
        TXLSErrorManager m;
        try {
            m.Error(QString::fromUtf8(c.arg), c.code);
            ADD_FAILURE() << "no exception for " << c.code;
        } catch (const EXLSError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.expected));
        }
        EXPECT_EQ(m.LastError(), c.code);
        EXPECT_EQ(m.ErrorCount(), 1);
    }
}

TEST(XLSErrorManager, HandlerFilterAndListMatrix)
{
    // An error raises only when nothing else takes it. The filter keeps it from the handler, so
    // handler plus filter raises again unless the list stores the message. With no filter, handler
    // and list both receive it.
    struct Case {
        bool handler, filtered, saveToList;
        bool raises, handled, listed;
    } cases[] = {
        {false, false, false, true, false, false},
        {false, false, true, false, false, true},
        {true, false, false, false, true, false},
        {true, true, false, true, false, false},
        {true, true, true, false, false, true},
        {true, false, true, false, true, true},
    };
    for (const Case& c : cases) {
        TXLSErrorManager m;
        int calls = 0;
        if (c.handler)
            m.OnError = [&](TXLSErrorManager*, TXLSErrorLevel level, const QString& text) {
                EXPECT_EQ(level, xelError);
                EXPECT_EQ(text, QStringLiteral("E1004: File is encrypted, password is wrong."));
                ++calls;
            };
        m.SetFiltered(xelError, c.filtered);
        m.SaveToList = c.saveToList;
        bool raised = false;
        try {
            m.Error(QString(), 1004);
        } catch (const EXLSError&) {
            raised = true;
        }
        EXPECT_EQ(raised, c.raises);
        EXPECT_EQ(calls > 0, c.handled);
        EXPECT_EQ(m.Messages().size() == 1, c.listed);
    }
}

TEST(XLSErrorManager, WarningsCountAndNeverRaise)
{
    TXLSErrorManager m;
    m.Warning(QStringLiteral("bad"), 2001);
    // XML warnings such as 2001 are skipped by default and leave the counters alone; 3006 is not
    // one of them and counts. With skipping off, the second 2001 brings the count to 2.
    EXPECT_EQ(m.HintCount(), 0);
    EXPECT_EQ(m.WarningCount(), 0);
    m.Warning(QStringLiteral("pic"), 3006);
    EXPECT_EQ(m.WarningCount(), 1);
    EXPECT_EQ(m.ErrorCount(), 0);
    m.SkipXMLWarnings = false;
    m.SaveToList = true;
    m.Warning(QStringLiteral("bad"), 2001);
    EXPECT_EQ(m.WarningCount(), 2);
    EXPECT_EQ(m.Messages().last(), QStringLiteral("W2001: XML read error: \"bad\""));
    // Silent suppresses the count as well as the exception, but the code is still recorded, so
    // LastError is the way to notice the failure.
    m.Silent = true;
    m.Error(QString(), 1002);
    EXPECT_EQ(m.ErrorCount(), 0);
    EXPECT_EQ(m.LastError(), 1002);
}

TEST(XLSUtils, CrcIsTheComplementOfTheStandardCrc)
{
    // The standard CRC of no data is 0, so its complement has all bits set. A null pointer is
    // accepted when the length is 0.
    EXPECT_EQ(XLSCrc32(nullptr, 0), 0xFFFFFFFFu);
    const unsigned char zero = 0;
    EXPECT_EQ(XLSCrc32(&zero, 1), ~static_cast<std::uint32_t>(crc32(0, &zero, 1)));
    const char* text = "123456789";
    // 0xCBF43926 is the well-known CRC-32 check value for these nine digits.
    EXPECT_EQ(XLSCrc32(text, 9), ~0xCBF43926u);
    const QString s = QStringLiteral("0.00");
    // Text is hashed as its UTF-16 units, two bytes each, so "0.00" feeds eight bytes to the
    // checksum.
    EXPECT_EQ(XLSCrc32Text(s), XLSCrc32(s.utf16(), static_cast<std::size_t>(s.size()) * 2));
    EXPECT_EQ(XLSCrc32Text(QString()), 0xFFFFFFFFu);
}

TEST(XLSUtils, StreamIsZipKeepsThePosition)
{
    struct Case {
        QByteArray bytes;
        bool zip;
    } cases[] = {
        {QByteArray("PK\x03\x04rest", 8), true},
        {QByteArray("PK\x03", 3), false},
        {QByteArray(), false},
        {QByteArray("\xD0\xCF\x11\xE0", 4), false},
    };
    // The reference is not const because QBuffer needs a pointer to a modifiable byte array.
    for (auto& c : cases) {
        QBuffer buf(&c.bytes);
        buf.open(QIODevice::ReadOnly);
        EXPECT_EQ(StreamIsZip(buf), c.zip);
        EXPECT_EQ(buf.pos(), 0);
    }
    QByteArray shifted("xxPK\x03\x04", 6);
    QBuffer buf(&shifted);
    buf.open(QIODevice::ReadOnly);
    // The test for the signature starts at the current position, not at the start of the device,
    // and must return there.
    buf.seek(2);
    EXPECT_TRUE(StreamIsZip(buf));
    EXPECT_EQ(buf.pos(), 2);
}

TEST(XLSUtils, IndexObjectListRenumbers)
{
    TIndexObjectList<TIndexObject> list;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.Add(std::make_unique<TIndexObject>())->Index, i);
    // The pointer stays valid while other entries are removed, so the same object shows its Index
    // falling from 3 to 2 and then to 1.
    TIndexObject* last = list.Items(3);
    list.Delete(1);
    EXPECT_EQ(last->Index, 2);
    auto taken = list.Extract(0);
    EXPECT_EQ(last->Index, 1);
    // Two of the four entries are gone, which leaves 0 and 1 as valid indexes.
    EXPECT_THROW(list.Items(2), EListError);
}

TEST(XLSUtils, SmallHelpers)
{
    QString text = QStringLiteral("a:b:c"), head;
    // The text is split at the first separator and loses the head and the separator. Without a
    // separator the head takes everything and the text becomes empty, so a loop over the parts can
    // end.
    XLSSplitAtChar(u':', text, head);
    EXPECT_EQ(head, QStringLiteral("a"));
    EXPECT_EQ(text, QStringLiteral("b:c"));
    text = QStringLiteral("abc");
    XLSSplitAtChar(u':', text, head);
    EXPECT_EQ(head, QStringLiteral("abc"));
    EXPECT_TRUE(text.isEmpty());
    // Positions count from 1, not 0, and -1 means not found.
    EXPECT_EQ(XLSCPos(u'b', QStringLiteral("abcb")), 2);
    EXPECT_EQ(XLSCPosLast(u'b', QStringLiteral("abcb")), 4);
    EXPECT_EQ(XLSCPos(u'z', QStringLiteral("abc")), -1);
    // The é is U+00E9 and fits in Latin-1, while the euro sign is U+20AC and does not.
    EXPECT_TRUE(XLSIsAllLatin1(QStringLiteral("café")));
    EXPECT_FALSE(XLSIsAllLatin1(QStringLiteral("€")));
    // An inch has 914400 EMU, and 914400 / 2.54 gives 360000 per centimetre.
    EXPECT_EQ(XLSEmuFromCm(1.0), 360000);
}

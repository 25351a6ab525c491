#include "spreadsheet/xlsx/UXLSZipArchive.h"

#include "support/TestEnv.h"
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ziptest;

namespace {

QByteArray readAll(TXLSInStream& s, int request = 32768, std::vector<int64_t>* sizes = nullptr)
{
    QByteArray out;
    QByteArray buf(request, '\0');
    for (;;) {
        const int64_t n = s.Read(buf.data(), request);
        if (sizes)
            sizes->push_back(n);
        if (n == 0)
            break;
        out.append(buf.constData(), int(n));
    }
    return out;
}

QByteArray pseudoText(int size)
{
    QByteArray b;
    uint32_t x = 12345;
    while (b.size() < size) {
        x = x * 1103515245u + 12345u;
        b += "<c r=\"A" + QByteArray::number(int(x % 1000)) + "\"><v>" + QByteArray::number(int(x >> 8)) + "</v></c>";
    }
    b.resize(size);
    return b;
}

// The bytes read from it, from any thread.
struct CountingSource : TXLSMemorySource {
    using TXLSMemorySource::TXLSMemorySource;
    mutable std::atomic<int64_t> Bytes = 0;
    int64_t ReadAt(int64_t offset, char* buffer, int64_t count) const override
    {
        const int64_t n = TXLSMemorySource::ReadAt(offset, buffer, count);
        Bytes += n;
        return n;
    }
};

QString openError(const QByteArray& zip, const QString& entry = QStringLiteral("a.xml"))
{
    try {
        TXLSMemorySource src(zip);
        TXLSZipArchive a;
        a.OpenRead(&src);
        auto s = a.OpenFile(entry);
        readAll(*s);
    } catch (const Exception& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

}  // namespace

TEST(XLSZipArchive, ReadsStoredDeflatedAndDescriptorEntries)
{
    const QByteArray big = pseudoText(200000);
    const QByteArray zip = build({{"a.xml", big, 8}, {"b.xml", "stored bytes", 0}, {"c.xml", big, 8, true}, {"d.xml", "", 0}},
                                 {QByteArray(300, 'c')});
    TXLSMemorySource src(zip);
    TXLSZipArchive a;
    a.OpenRead(&src);
    ASSERT_EQ(a.GetCount(), 4);
    std::vector<int64_t> sizes;
    auto s = a.OpenFile(QStringLiteral("a.xml"));
    EXPECT_EQ(readAll(*s, 32768, &sizes), big);
    EXPECT_EQ(sizes[sizes.size() - 2], 200000 % 32768);   // the last request short, then 0
    EXPECT_EQ(sizes.back(), 0);
    // Entries read in alternation do not disturb each other.
    auto b = a.OpenFile(QStringLiteral("b.xml"));
    auto c = a.OpenFile(QStringLiteral("c.xml"));
    char x[5];
    EXPECT_EQ(b->Read(x, 5), 5);
    EXPECT_EQ(readAll(*c), big);
    EXPECT_EQ(QByteArray(x, 5) + readAll(*b), QByteArray("stored bytes"));
    EXPECT_EQ(readAll(*a.OpenFile(QStringLiteral("d.xml"))), QByteArray());
}

TEST(XLSZipArchive, FindIgnoresAsciiCaseAndTakesBackslashesAsSlashes)
{
    // Some writers name entries with "\\": the same part names. An entry named with "/" wins
    // over one with "\\" wherever it stands.
    const QByteArray zip = build({{"xl/workbook.xml", "x", 0},
                                  {"xl\\worksheets\\sheet1.xml", "s", 0},
                                  {"xl\\styles.xml", "back", 0},
                                  {"xl/styles.xml", "slash", 0}});
    TXLSMemorySource src(zip);
    TXLSZipArchive a;
    a.OpenRead(&src);
    EXPECT_EQ(a.Find(QStringLiteral("XL/WORKBOOK.XML")), 0);
    EXPECT_EQ(a.Find(QStringLiteral("xl\\workbook.xml")), 0);
    EXPECT_EQ(a.Find(QStringLiteral("xl/Worksheets/sheet1.xml")), 1);
    EXPECT_EQ(a.Find(QStringLiteral("xl/styles.xml")), 3);
    EXPECT_EQ(openError(zip, QStringLiteral("xl/sharedStrings.xml")), QStringLiteral("Can not find file xl/sharedStrings.xml in ZIP"));
}

TEST(XLSZipArchive, WithoutEndRecordTheLocalHeadersAreScanned)
{
    Options o;
    o.writeEnd = false;
    const QByteArray text = pseudoText(5000);
    const QByteArray zip = build({{"a.xml", text, 8}, {"b.xml", "bb", 0}, {"c.xml", text, 8, true}}, o);
    TXLSMemorySource src(zip);
    TXLSZipArchive a;
    a.OpenRead(&src);
    ASSERT_EQ(a.GetCount(), 3);
    EXPECT_EQ(readAll(*a.OpenFile(QStringLiteral("c.xml"))), text);
    EXPECT_EQ(readAll(*a.OpenFile(QStringLiteral("b.xml"))), QByteArray("bb"));
}

TEST(XLSZipArchive, DamagedArchivesAreErrors)
{
    const QByteArray text = pseudoText(70000);
    const QByteArray good = build({{"a.xml", text, 8}});
    const QByteArray stored = build({{"a.xml", text, 0}});

    // A flipped byte in stored data: the CRC catches it.
    QByteArray crc = stored;
    crc[100] = char(crc[100] ^ 0x20);
    EXPECT_TRUE(openError(crc).startsWith(QLatin1String("CRC error in ZIP file"))) << openError(crc).toStdString();

    // Cut in the middle (no end record; the scan finds the entry, its data runs out).
    const QString cut = openError(good.left(good.size() / 2));
    EXPECT_TRUE(cut.contains(QLatin1String("cut short")) || cut.contains(QLatin1String("ZLib"))) << cut.toStdString();

    // Damaged deflate data.
    QByteArray bad = good;
    for (int i = 60; i < 90; ++i)
        bad[i] = char(0xFF);
    EXPECT_TRUE(openError(bad).contains(QLatin1String("ZLib decompress error")) || openError(bad).contains(QLatin1String("CRC")))
        << openError(bad).toStdString();

    // A wrong entry count in the end record, a local header that is not where the directory says.
    Options wrongCount;
    wrongCount.endEntries = 3;
    EXPECT_TRUE(openError(build({{"a.xml", "x", 0}}, wrongCount)).startsWith(QLatin1String("File is not a valid ZIP file")));
    QByteArray moved = build({{"a.xml", "x", 0}});
    moved[0] = 'X';
    EXPECT_EQ(openError(moved), QStringLiteral("Unknown zip file"));

    // Method 9, encryption, ZIP64 markers.
    Entry m9{"a.xml", "abc", 0};
    m9.methodInHeader = 9;
    EXPECT_EQ(openError(build({m9})), QStringLiteral("ZIP file is not open"));
    Entry enc{"a.xml", "abc", 0};
    enc.flags = 1;
    EXPECT_TRUE(openError(build({enc})).contains(QLatin1String("encrypted")));
    Options z64;
    z64.endEntries = 0xFFFF;
    EXPECT_EQ(openError(build({{"a.xml", "x", 0}}, z64)), QStringLiteral("ZIP64 archives are not supported"));

    // Not a zip at all, and tiny files: an empty archive, then a missing entry.
    EXPECT_EQ(openError("hello"), QStringLiteral("Can not find file a.xml in ZIP"));
    EXPECT_EQ(openError(QByteArray(300, 'P')), QStringLiteral("Can not find file a.xml in ZIP"));
}

TEST(XLSZipArchive, TruncationAtEveryLengthNeverGivesWrongData)
{
    const QByteArray text = pseudoText(3000);
    const QByteArray zip = build({{"a.xml", text, 8}, {"b.xml", "bbbb", 0}});
    for (int len = 0; len < zip.size(); len += 3) {
        // Either the whole entry or an error: never a short or damaged read.
        try {
            TXLSMemorySource src(zip.left(len));
            TXLSZipArchive a;
            a.OpenRead(&src);
            EXPECT_EQ(readAll(*a.OpenFile(QStringLiteral("a.xml"))), text) << len;
        } catch (const Exception&) {
        }
    }
}

TEST(XLSZipArchive, OpeningReadsOnlyTheDirectory)
{
    // A 26 MB package: opening it touches the end record, the central directory and the local
    // headers, never the entry data.
    const QByteArray part(13 * 1024 * 1024, 'x');
    const QByteArray zip = build({{"xl/worksheets/sheet1.xml", part, 0}, {"xl/worksheets/sheet2.xml", part, 0}, {"a.xml", "<a/>", 0}});
    ASSERT_GT(zip.size(), 26 * 1024 * 1024);
    CountingSource src(zip);
    TXLSZipArchive a;
    a.OpenRead(&src);
    EXPECT_EQ(a.GetCount(), 3);
    EXPECT_LT(src.Bytes, 200 * 1024);
    auto s = a.OpenFile(QStringLiteral("a.xml"));
    EXPECT_EQ(readAll(*s), QByteArray("<a/>"));
    EXPECT_LT(src.Bytes, 200 * 1024);
}

TEST(XLSZipArchive, LargeDeflatedEntryReadWhileInflatedAhead)
{
    // Large enough to be inflated on a helper thread.
    const QByteArray big = pseudoText(9 << 20);
    const QByteArray zip = build({{"a.xml", big, 8}, {"b.xml", "bbbb", 0}});
    for (int request : {1000, 65536, 1 << 20}) {
        TXLSMemorySource src(zip);
        TXLSZipArchive a;
        a.OpenRead(&src);
        auto s = a.OpenFile(QStringLiteral("a.xml"));
        EXPECT_EQ(readAll(*s, request), big) << request;
        char c;
        EXPECT_EQ(s->Read(&c, 1), 0);
    }
    {
        // Left after a few bytes: the stream ends without waiting for the rest.
        TXLSMemorySource src(zip);
        TXLSZipArchive a;
        a.OpenRead(&src);
        auto s = a.OpenFile(QStringLiteral("a.xml"));
        QByteArray head(100, '\0');
        EXPECT_EQ(s->Read(head.data(), 100), 100);
        EXPECT_EQ(head, big.left(100));
    }
    {
        // Opened and let go unread (a part refused for the size its directory gives): nothing
        // of it is read or inflated while it stays open. Watched for half a second, in which
        // a helper thread started at the opening reads, even on a busy machine.
        CountingSource src(zip);
        TXLSZipArchive a;
        a.OpenRead(&src);
        const int64_t directory = src.Bytes;
        auto s = a.OpenFile(QStringLiteral("a.xml"));
        EXPECT_EQ(s->GetSize(), big.size());
        EXPECT_FALSE(testenv::waitFor([&] { return src.Bytes > directory; }, 500)) << "read before it was asked for";
        s.reset();
        EXPECT_EQ(src.Bytes - directory, 0);
    }
    // Damaged deflate data near the end, and a CRC that does not match: errors, never short
    // or wrong data.
    QByteArray bad = zip;
    const int at = zip.indexOf("b.xml") - 2000;
    for (int i = at; i < at + 40; ++i)
        bad[i] = char(bad[i] ^ 0x5A);
    const QString damaged = openError(bad);
    EXPECT_TRUE(damaged.contains(QLatin1String("ZLib decompress error")) || damaged.contains(QLatin1String("CRC")) ||
                damaged.contains(QLatin1String("size mismatch")))
        << damaged.toStdString();
    QByteArray crc = zip;
    crc[14] = char(crc[14] ^ 0x01);  // the local header's CRC
    const int central = crc.lastIndexOf(QByteArray("PK\x01\x02", 4), crc.lastIndexOf("b.xml"));
    const int centralA = crc.lastIndexOf(QByteArray("PK\x01\x02", 4), central - 1);
    if (centralA >= 0)
        crc[centralA + 16] = char(crc[centralA + 16] ^ 0x01);  // and the directory's
    const QString crcError = openError(crc);
    EXPECT_TRUE(crcError.startsWith(QLatin1String("CRC error in ZIP file")))
        << crcError.toStdString();
    EXPECT_NE(crcError, QStringLiteral("no error"));
}

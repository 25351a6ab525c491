/*
 * Tests the binary workbook stream from its ciphers and string decoding up to whole files. Record
 * streams are built in memory, optionally encrypted, wrapped in a compound file and opened from
 * bytes or from disk, where reading goes through a window. The tests then walk the records beside
 * the original bytes and compare each header and body. Opening comes first and yields the version;
 * for an encrypted stream the BOF and FILEPASS must be read before decryption is started. Seeks,
 * joined continuation records and files cut short are checked on the same streams.
 */
#include "spreadsheet/xls/BIFF_MD5.h"
#include "spreadsheet/xls/BIFF_Stream.h"
#include "spreadsheet/xls/BIFF_Utils.h"
#include "support/BiffBuilder.h"
#include "support/CfbWriter.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace testbiff;

namespace {

QByteArray hex(const uint8_t* p, size_t n)
{
    return QByteArray(reinterpret_cast<const char*>(p), qsizetype(n)).toHex();
}

TEST(BIFFCipher, PublishedVectors)
{
    // These are published MD5 results. The last input has 80 bytes, more than one 64-byte block,
    // so it also covers carrying state between blocks.
    EXPECT_EQ(hex(TMD5::Digest("", 0).data(), 16), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(hex(TMD5::Digest("abc", 3).data(), 16), "900150983cd24fb0d6963f7d28e17f72");
    const std::string alpha = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
    EXPECT_EQ(hex(TMD5::Digest(alpha.data(), alpha.size()).data(), 16), "57edf4a22be3c955ac49da2e2107b67a");

    struct V {
        const char *key, *plain, *cipher;
    };
    for (const V& v : {V{"Key", "Plaintext", "bbf316e8d940af0ad3"}, V{"Wiki", "pedia", "1021bf0420"},
                       V{"Secret", "Attack at dawn", "4543cb48deea40ac797757fb1333"}}) {
        // RC4 state advances with each byte processed, so every vector needs a newly keyed cipher.
        // Process works in place, which is why the plain text is copied first.
        TRC4 rc4;
        rc4.Init(reinterpret_cast<const uint8_t*>(v.key), strlen(v.key));
        QByteArray d(v.plain);
        rc4.Process(reinterpret_cast<uint8_t*>(d.data()), size_t(d.size()));
        EXPECT_EQ(d.toHex(), QByteArray(v.cipher)) << v.key;
    }
}

TEST(BIFFUtils, DecodeRKAndStrings)
{
    // Bit 0 of an RK value means divide by 100 and bit 1 means that the upper 30 bits are a signed
    // integer. So 6 is the integer 1, and 15 is the integer 3 divided by 100, or 0.03.
    EXPECT_EQ(DecodeRK(2), 0.0);
    EXPECT_EQ(DecodeRK(6), 1.0);
    EXPECT_DOUBLE_EQ(DecodeRK(15), 0.03);
    // With bit 1 clear the value supplies the high bits of a double: 1072693248 is 0x3FF00000, the
    // upper half of 1.0. Setting bit 0 as well gives 0.01.
    EXPECT_EQ(DecodeRK(1072693248u), 1.0);
    EXPECT_DOUBLE_EQ(DecodeRK(1072693249u), 0.01);
    EXPECT_EQ(DecodeRK(uint32_t(-4 << 2) | 2), -4.0);

    QString wide;
    for (int i = 0; i < 200; ++i)
        wide += QChar(0x0410 + i % 32);
    // Cyrillic text cannot be stored as single bytes, so the 200 characters take 400 bytes plus
    // one flag byte, the 401 expected below.
    const QByteArray b = chars(wide);
    TCodePage cp;
    qsizetype used = 0;
    EXPECT_EQ(ReadShortFlaggedString(reinterpret_cast<const uint8_t*>(b.constData()), b.size(), 200, cp, &used), wide);
    EXPECT_EQ(used, 401);
    // One byte less than needed must throw and not read past the buffer. The next call claims five
    // characters where only two bytes follow the flag.
    EXPECT_THROW(ReadShortFlaggedString(reinterpret_cast<const uint8_t*>(b.constData()), 400, 200, cp), EXLSError);
    EXPECT_THROW(ReadFlaggedString(reinterpret_cast<const uint8_t*>("\0ab"), 3, 5), EXLSError);

    // 8-bit text by code page: the euro sign of 1252, Cyrillic of 1251, Mac Roman.
    const uint8_t bytes[] = {0x80, 0xC0, 0xE9};
    struct C {
        int cp;
        QString text;
    };
    // The same three bytes are decoded under each code page. Code page 1200 stands for UTF-16, so
    // for 8-bit text each byte simply becomes the character with the same number.
    for (const C& c : {C{1252, QString::fromUtf8("€Àé")}, C{1251, QString::fromUtf8("ЂАй")},
                       C{32768, QString::fromUtf8("Ä¿È")},
                       C{1200, QString::fromLatin1("\x80\xC0\xE9")}}) {
        cp.SetCodePage(c.cp);
        EXPECT_EQ(cp.Decode(bytes, 3), c.text) << c.cp;
    }
}

// A BIFF8 stream whose records straddle 1024-byte boundaries in many ways.
QByteArray plainStream(int records = 300)
{
    Stream s;
    s.bof(0x0005);
    // Lengths cycle from 0 to 36, and every fifth record is 1019 bytes longer, so bodies begin and
    // end at shifting distances from the 1024-byte boundaries. The fill letter tells neighbouring
    // records apart.
    for (int i = 0; i < records; ++i)
        s.rec(0x0099, QByteArray(i % 37 + (i % 5 == 0 ? 1019 : 0), char('a' + i % 26)));
    // A second BOF in mid-stream matters because BOF bodies are not encrypted, so the reader has
    // to leave them alone and then pick up the key stream again.
    s.bof(0x0010);
    s.number(1, 2, 3.5);
    s.eof();
    return s.bytes;
}

QByteArray inCompoundFile(const QByteArray& wb, const char* name = "Workbook", int scatter = 0)
{
    testcfb::Options o;
    // A scatter of 0 leaves the stream in one run; a positive value splits its sector chain into
    // runs of that many sectors.
    o.scatterRun = scatter;
    return testcfb::BuildFile({{QString::fromLatin1(name), wb}}, o);
}

QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes, const QString& name = QStringLiteral("book.xls"))
{
    const QString path = dir.filePath(name);
    QFile f(path);
    // A failed write is only recorded and the path is still returned. On success the file is
    // closed when f goes out of scope, before a caller opens it.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

// The stream opened from bytes in memory or, through the window, from a file.
void openStream(TXLSStream& st, const QTemporaryDir& dir, const QByteArray& file, bool fromFile)
{
    // Both ways must report 6, the BIFF8 version. A failing ASSERT leaves only this helper, not
    // the test that called it.
    if (fromFile) {
        ASSERT_EQ(st.OpenRead(writeFile(dir, file)), 6);
    } else {
        st.SetSourceData(file);
        ASSERT_EQ(st.OpenRead(QString()), 6);
    }
}

void decryptingWalk(bool fromFile)
{
    // The file case needs thousands of records to reach past three windows, so that refills happen
    // while decrypting.
    const QByteArray plain = plainStream(fromFile ? 4000 : 300);
    ASSERT_TRUE(!fromFile || plain.size() > 3 * TXLSStream::kWindow);
    const QByteArray enc = Encrypt(plain, DefaultPassword());
    // Encryption inserts a FILEPASS record of 58 bytes, so encrypted offset 200 matches plain
    // offset 142. The check makes sure the walk below really has something to decrypt.
    ASSERT_NE(enc.mid(200, 1000), plain.mid(200 - 58, 1000));
    QTemporaryDir dir;
    TXLSStream st;
    openStream(st, dir, inCompoundFile(enc, "Workbook", fromFile ? 5 : 0), fromFile);
    TBIFFHeader h;
    ASSERT_EQ(st.ReadHeader(h), 4);
    QByteArray bof(h.Length, 0);
    // The first BOF is stored in clear and is read before any password is applied.
    st.ReadBOFBody(bof.data(), h.Length);
    ASSERT_EQ(st.ReadHeader(h), 4);
    // 0x002F is FILEPASS; its body holds the data the password is checked against.
    ASSERT_EQ(h.RecID, 0x002F);
    QByteArray fp(h.Length, 0);
    st.Read(fp.data(), h.Length);
    ASSERT_TRUE(st.StartDecryption(reinterpret_cast<const uint8_t*>(fp.constData()), fp.size(), DefaultPassword()));

    // Walk the plain stream in step, skipping every third body and re-reading every fifth.
    qsizetype p = 4 + 16;
    int n = 0;
    while (p + 4 <= plain.size()) {
        // Record ids and lengths are little-endian, and the headers stay in clear even in an
        // encrypted stream.
        const unsigned id = uchar(plain[p]) | (uchar(plain[p + 1]) << 8);
        const unsigned len = uchar(plain[p + 2]) | (uchar(plain[p + 3]) << 8);
        ASSERT_EQ(st.PeekRecordId(), id);
        ASSERT_EQ(st.ReadHeader(h), 4);
        ASSERT_EQ(h.RecID, id);
        ASSERT_EQ(h.Length, len);
        const QByteArray want = plain.mid(p + 4, len);
        QByteArray got(qsizetype(len), 0);
        if (id == 0x0809) {
            st.ReadBOFBody(got.data(), int(len));
            EXPECT_EQ(got, want);
        } else if (n % 3 == 1) {
            // The body is skipped without being decrypted, so the next one comes out right only if
            // the key stream follows the offset and not the number of bytes read.
            st.Seek(len, 1);
        } else {
            EXPECT_EQ(st.Read(got.data(), int(len)), int(len));
            EXPECT_EQ(got, want) << "record " << n;
            if (n % 5 == 0 && len > 10) {
                // The seek goes back to 7 bytes into the body, so decryption must resume in the
                // middle of a record.
                st.Seek(-qint64(len) + 7, 1);
                QByteArray part(qsizetype(len) - 7, 0);
                st.Read(part.data(), part.size());
                EXPECT_EQ(part, want.mid(7)) << "re-read " << n;
            }
        }
        p += 4 + len;
        ++n;
    }
    // A header read at the end of the stream returns 0 rather than throwing.
    EXPECT_EQ(st.ReadHeader(h), 0);
    // Back to a record far behind: the key stream follows.
    if (fromFile) {
        // Record 10 is the first with 1029 letters k in a row (10 + 1019). Subtracting 4 moves
        // from its body to its header.
        const qsizetype at = plain.indexOf(QByteArray(1019 + 10, char('a' + 10 % 26))) - 4;
        ASSERT_GT(at, 0);
        st.Seek(at + 58, 0);  // FILEPASS (4 + 54 bytes) sits before it in the encrypted stream
        ASSERT_EQ(st.ReadHeader(h), 4);
        QByteArray got(h.Length, 0);
        ASSERT_EQ(st.Read(got.data(), h.Length), h.Length);
        EXPECT_EQ(got, plain.mid(at + 4, h.Length));
    }
}

TEST(BIFFStream, DecryptsByOffsetAcrossBlocksSkipsAndSeeks)
{
    // In memory, and from a file with a fragmented chain over several windows.
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        decryptingWalk(fromFile);
    }
}

TEST(BIFFStream, WrongPasswordIsRefused)
{
    const QByteArray enc = Encrypt(plainStream(), QStringLiteral("secret"));
    TXLSStream st;
    st.SetSourceData(inCompoundFile(enc));
    st.OpenRead(QString());
    // The FILEPASS body starts after the BOF (4 + 16 bytes) and its own 4-byte header, and is 54
    // bytes long.
    const QByteArray fp = enc.mid(4 + 16 + 4, 54);
    const auto* p = reinterpret_cast<const uint8_t*>(fp.constData());
    EXPECT_FALSE(st.SetPassword(p, fp.size(), DefaultPassword()));
    EXPECT_FALSE(st.SetPassword(p, fp.size(), QStringLiteral("0123456789abcdefg")));  // over 15 units
    // The right password is accepted after two refusals, so a failed attempt must leave nothing
    // behind. Accepting it does not yet mark the stream as encrypted, as the next check shows.
    EXPECT_TRUE(st.SetPassword(p, fp.size(), QStringLiteral("secret")));
    EXPECT_FALSE(st.Encrypted());
}

TEST(BIFFStream, VersionBySourceKind)
{
    const QByteArray wb = Workbook({{"S", {}}});
    const QByteArray wb5 = Workbook({{"S", {}}}, {}, 5);
    QByteArray noVersion = wb5;  // a BOF that names neither BIFF5 nor BIFF8
    // Bytes 4 and 5 are the version field, the first two bytes of the body after the record
    // header.
    noVersion[4] = noVersion[5] = 0;
    struct Case {
        const char* label;
        QByteArray data;
        int version;
    };
    // Streams inside a compound file give 5 or 6, and bare BIFF2 to BIFF4 data gives 2 to 4. Bare
    // BIFF5 or BIFF8 records and plain text give 0, which is a return value and not an exception.
    const std::vector<Case> cases = {
        // The stream's name, unless its first BOF names the version.
        {"Workbook", inCompoundFile(wb), 6},
        {"Book", inCompoundFile(wb5, "Book"), 5},
        {"BIFF8 in Book", inCompoundFile(wb, "Book"), 6},
        {"BIFF5 in Workbook", inCompoundFile(wb5), 5},
        {"no version in Book", inCompoundFile(noVersion, "Book"), 5},
        {"no version in Workbook", inCompoundFile(noVersion), 6},
        {"both", testcfb::BuildFile({{"Book", wb}, {"Workbook", wb}}), 6},
        {"lower-case name", inCompoundFile(wb, "workbook"), 6},
        {"plain BIFF2", u16(0x0009) + u16(4) + u16(2) + u16(0x10), 2},
        {"plain BIFF3", u16(0x0209) + u16(6) + u16(0) + u16(0x10) + u16(0), 3},
        {"plain BIFF4", u16(0x0409) + u16(6) + u16(0) + u16(0x10) + u16(0), 4},
        {"plain BIFF8", wb, 0},
        // BIFF2-4 files that some writers start with the BIFF5-8 BOF id, naming the old version.
        {"BIFF5 BOF id, BIFF2 version 0", u16(0x0809) + u16(8) + u16(0) + u16(0x10) + u32(0), 2},
        {"BIFF5 BOF id, BIFF2 version 7", u16(0x0809) + u16(8) + u16(7) + u16(0x10) + u32(0), 2},
        {"BIFF5 BOF id, BIFF2", u16(0x0809) + u16(8) + u16(0x0200) + u16(0x10) + u32(0), 2},
        {"BIFF5 BOF id, BIFF3", u16(0x0809) + u16(8) + u16(0x0300) + u16(0x40) + u32(0), 3},
        {"BIFF5 BOF id, BIFF4", u16(0x0809) + u16(8) + u16(0x0400) + u16(0x10) + u32(0), 4},
        {"BIFF5 BOF id, BIFF3, no such sub-stream", u16(0x0809) + u16(8) + u16(0x0300) + u16(0x11) + u32(0), 0},
        {"BIFF5 BOF id, BIFF3, body too short", u16(0x0809) + u16(2) + u16(0x0300) + u16(0x10) + u32(0), 0},
        {"BIFF5 BOF id, BIFF5", u16(0x0809) + u16(8) + u16(0x0500) + u16(0x10) + u32(0), 0},
        {"text", QByteArray("<html><body>x</body></html>"), 0},
    };
    for (const Case& c : cases) {
        TXLSStream st;
        st.SetSourceData(c.data);
        EXPECT_EQ(st.OpenRead(QString()), c.version) << c.label;
    }
    // By file name too.
    QTemporaryFile tmp;
    ASSERT_TRUE(tmp.open());
    tmp.write(inCompoundFile(wb5, "Book"));
    // Closing flushes the data so that the stream can open the file by name; the file itself stays
    // until tmp is destroyed.
    tmp.close();
    TXLSStream st;
    EXPECT_EQ(st.OpenRead(tmp.fileName()), 5);
    // The size is that of the workbook stream, not of the compound file around it.
    EXPECT_EQ(st.Size(), wb5.size());

    TXLSStream none;
    // A compound file without a workbook stream throws, unlike unrecognised bare data, which
    // returns 0.
    none.SetSourceData(testcfb::BuildFile({{"EncryptedPackage", wb}}));
    try {
        none.OpenRead(QString());
        ADD_FAILURE();
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.message(), "The file is not an Excel workbook");
    }
    QBuffer dev;
    dev.setData(inCompoundFile(wb));
    TXLSStream fromDevice;
    // The device is handed over unopened, and an empty file name makes OpenRead use it.
    fromDevice.SetSourceStream(&dev);
    EXPECT_EQ(fromDevice.OpenRead(QString()), 6);
}

TEST(BIFFStream, ContinueReadJoinsPhysicalRecords)
{
    // A full 8224-byte MSODRAWINGGROUP body and two continuations: 20000 bytes end 3552
    // bytes into the third physical record.
    QByteArray payload(8224 * 3, 0);
    for (int i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7);
    Stream s;
    s.bof(0x0005);
    s.rec(0x00EB, payload.mid(0, 8224)).rec(0x003C, payload.mid(8224, 8224)).rec(0x003C, payload.mid(16448, 8224));
    s.rec(0x0099, "x");
    TXLSStream st;
    st.SetSourceData(inCompoundFile(s.bytes));
    st.OpenRead(QString());
    TBIFFHeader h;
    st.ReadHeader(h);
    // The header read leaves the position at the body, so the BOF body has to be skipped to reach
    // the drawing record.
    st.Seek(h.Length, 1);
    st.ReadHeader(h);
    ASSERT_EQ(h.RecID, 0x00EB);
    st.BeginContinueRead();
    // Joined reading cannot be nested. The refused call must leave the first one active, since the
    // read below depends on it.
    EXPECT_THROW(st.BeginContinueRead(), EXLSError);
    QByteArray got(20000, 0);
    EXPECT_EQ(st.Read(got.data(), 20000), 20000);
    EXPECT_EQ(got, payload.left(20000));
    // The position counts within the current physical record: 20000 - 2 * 8224 = 3552.
    EXPECT_EQ(st.PiecePosition(), 3552);
    QByteArray rest(8224 - 3552 + 1, 0);
    try {
        // The third record has 4672 bytes left and 4673 are requested. The record after it is not
        // a CONTINUE, so the last byte cannot be supplied and the read throws.
        st.Read(rest.data(), rest.size());
        ADD_FAILURE();
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.message(), "CONTINUE record is missing");
    }
    st.EndContinueRead();
}

// A stream of several windows: records of every size (up to a whole 8224-byte body) land
// across window boundaries, a continue-joined read is longer than a window, and the chain
// is fragmented. Every accessor gives what the stream in memory gives.
QByteArray largeStream(QByteArray& joinedPayload, qsizetype& joinedAt)
{
    Stream s;
    s.bof(0x0005);
    // A fixed seed with wrapping unsigned arithmetic gives the same record lengths on every run,
    // so a failure can be repeated.
    uint32_t x = 7;
    for (int i = 0; i < 900; ++i) {
        x = x * 1103515245u + 12345u;
        // Every fiftieth record has the full 8224 bytes; the others have 0 to 2399, so empty
        // bodies are possible too.
        const int len = i % 50 == 0 ? 8224 : int((x >> 8) % 2400);
        QByteArray body(len, Qt::Uninitialized);
        for (int k = 0; k < len; ++k)
            body[k] = char(i * 31 + k);
        // The ids stay between 0x0100 and 0x01C7, so none of these records can be mistaken for a
        // CONTINUE, a BOF or the joined record.
        s.rec(uint16_t(0x0100 + i % 200), body);
        if (i == 300) {  // 48 physical records, 394,752 bytes: more than a window
            // The offset is taken before the record is added, so it points to the header of the
            // first of the 48 pieces.
            joinedAt = s.bytes.size();
            joinedPayload.clear();
            // The k / 8224 term changes the pattern from piece to piece, so pieces joined in a
            // wrong order would be noticed.
            for (int k = 0; k < 48 * 8224; ++k)
                joinedPayload += char(k * 13 + k / 8224);
            s.rec(0x00EB, joinedPayload.mid(0, 8224));
            for (int k = 1; k < 48; ++k)
                s.rec(0x003C, joinedPayload.mid(k * 8224, 8224));
        }
    }
    s.eof();
    return s.bytes;
}

TEST(BIFFStream, WindowedFileReadsEqualTheStreamInMemory)
{
    QByteArray payload;
    qsizetype joinedAt = 0;
    const QByteArray wb = largeStream(payload, joinedAt);
    // More than four windows are needed so that forward, backward and long reads all have to
    // refill.
    ASSERT_GT(wb.size(), 4 * TXLSStream::kWindow);
    struct Case {
        const char* label;
        int scatter;
        bool fromFile;
    };
    QTemporaryDir dir;
    // The case in memory sets the reference; the others read the same bytes from disk with the
    // sector chain whole, in runs of three and in single sectors.
    for (const Case& c : {Case{"memory", 0, false}, Case{"file, one run", 0, true}, Case{"file, runs of 3 sectors", 3, true},
                          Case{"file, single sectors", 1, true}}) {
        SCOPED_TRACE(c.label);
        TXLSStream st;
        openStream(st, dir, inCompoundFile(wb, "Workbook", c.scatter), c.fromFile);
        ASSERT_EQ(st.Size(), wb.size());
        std::vector<qsizetype> starts;
        qsizetype p = 0;
        int n = 0;
        TBIFFHeader h;
        while (p < wb.size()) {
            // Whatever way the previous record was read, the stream must now stand exactly at the
            // next header.
            ASSERT_EQ(st.Position(), p);
            starts.push_back(p);
            const unsigned id = uchar(wb[p]) | (uchar(wb[p + 1]) << 8);
            const int len = uchar(wb[p + 2]) | (uchar(wb[p + 3]) << 8);
            const QByteArray want = wb.mid(p + 4, len);
            if (p == joinedAt) {
                ASSERT_EQ(st.ReadHeader(h), 4);
                // Joining starts once the header of the first piece has been read; the CONTINUE
                // headers are then passed over inside the one read.
                st.BeginContinueRead();
                QByteArray got(payload.size(), 0);
                ASSERT_EQ(st.Read(got.data(), int(got.size())), int(got.size()));
                st.EndContinueRead();
                EXPECT_EQ(got, payload);
                // The payload omits the 48 headers of 4 bytes each, so they are added to find the
                // next record.
                p += payload.size() + 4 * 48;
                ++n;
                continue;
            }
            // Four ways of reading take turns: record in place, copied body, body in place after
            // its header, and peek followed by a skip. Mixing them shows that each leaves the
            // stream ready for the others.
            switch (n++ % 4) {
            case 0: {
                const uint8_t* body = nullptr;
                ASSERT_TRUE(st.TakeClearRecord(h, body));
                ASSERT_EQ(h.RecID, id);
                ASSERT_EQ(h.Length, len);
                ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(body), len), want) << "record at " << p;
                break;
            }
            case 1: {
                ASSERT_EQ(st.ReadHeader(h), 4);
                QByteArray got(len, 0);
                ASSERT_EQ(st.Read(got.data(), len), len);
                ASSERT_EQ(got, want) << "record at " << p;
                break;
            }
            case 2: {
                ASSERT_EQ(st.ReadHeader(h), 4);
                // The pointer refers to the stream's own bytes, so they are compared at once,
                // before another read.
                const uint8_t* body = st.TakeClear(len);
                ASSERT_TRUE(body);
                ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(body), len), want) << "record at " << p;
                break;
            }
            default:
                // Peeking must not move the position, as the header read after it has to deliver
                // the same record.
                ASSERT_EQ(st.PeekRecordId(), id);
                ASSERT_EQ(st.ReadHeader(h), 4);
                st.Seek(len, 1);
            }
            p += 4 + len;
        }
        // At the end each accessor has its own sign of it: id 0, 0 bytes read, or a null pointer.
        EXPECT_EQ(st.PeekRecordId(), 0);
        EXPECT_EQ(st.ReadHeader(h), 0);
        EXPECT_EQ(st.TakeClear(1), nullptr);

        // Backwards.
        for (size_t k = starts.size(); k-- > 0;) {
            // Every seventh record is enough to force many refills towards the front without
            // visiting them all.
            if (k % 7 != 0)
                continue;
            ASSERT_EQ(st.Seek(starts[k], 0), starts[k]);
            const uint8_t* body = nullptr;
            ASSERT_TRUE(st.TakeClearRecord(h, body));
            ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(body), h.Length), wb.mid(starts[k] + 4, h.Length));
        }
        // A body taken in place stays valid while the two records after it are peeked at
        // and read (as a FORMULA takes its SHRFMLA and STRING), also across a refill.
        QByteArray next(9000, 0);
        st.Seek(0, 0);
        for (size_t k = 0; k < starts.size(); ++k) {
            if (starts[k] == joinedAt)
                continue;
            ASSERT_EQ(st.Seek(starts[k], 0), starts[k]);
            const uint8_t* body = nullptr;
            ASSERT_TRUE(st.TakeClearRecord(h, body));
            // The length is saved because the header reads below overwrite h.
            const int len = h.Length;
            // Two further records are read into a separate buffer, which is larger than the
            // longest body of 8224 bytes. The loop ends early near the end of the stream, where
            // peeking gives 0.
            for (int follow = 0; follow < 2 && st.PeekRecordId() != 0; ++follow)
                if (st.ReadHeader(h) == 4)
                    st.Read(next.data(), h.Length);
            // The comparison comes after the later reads on purpose: a refill that overwrote the
            // first body would show here.
            ASSERT_EQ(QByteArray(reinterpret_cast<const char*>(body), len), wb.mid(starts[k] + 4, len)) << "record at " << starts[k];
        }
        st.Seek(-8, 2);
        QByteArray last(8, 0);
        // Asking for 100 bytes with 8 left returns 8, so at the end of the stream this call gives
        // a short count and does not throw.
        EXPECT_EQ(st.ReadClear(last.data(), 100), 8);
        EXPECT_EQ(last, wb.right(8));
        st.Seek(0, 0);
        EXPECT_EQ(st.PeekRecordId(), 0x0809);
        // The stream is longer than four windows, so the half after this point covers at least two
        // and has to be collected over several refills.
        st.Seek(-qint64(wb.size()) / 2, 2);
        QByteArray half(int(wb.size() - wb.size() / 2), 0);
        EXPECT_EQ(st.ReadClear(half.data(), int(half.size())), half.size());  // a read of several windows
        EXPECT_EQ(half, wb.right(half.size()));
    }
}

// Another program cuts the file short while it is read: an error naming the file, never
// short data.
TEST(BIFFStream, FileCutShortWhileReadIsAnError)
{
    QByteArray payload;
    qsizetype joinedAt = 0;
    const QByteArray wb = largeStream(payload, joinedAt);
    QTemporaryDir dir;
    const QString path = writeFile(dir, inCompoundFile(wb, "Workbook", 3), QStringLiteral("shrinking.xls"));
    // The ways are whole records in place, header plus copied body, and one read of the entire
    // stream.
    for (const int way : {0, 1, 2}) {
        SCOPED_TRACE(way);
        // The previous round left the file cut short, so each round writes a complete one before
        // opening it.
        ASSERT_TRUE(QFile::remove(path));
        writeFile(dir, inCompoundFile(wb, "Workbook", 3), QStringLiteral("shrinking.xls"));
        TXLSStream st;
        ASSERT_EQ(st.OpenRead(path), 6);
        // The cut comes after opening succeeded, so the stream already knows the full size and
        // must notice the loss when it reads. The compound file is larger than wb, so half of wb
        // falls inside it.
        ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), wb.size() / 2), 0);
        try {
            TBIFFHeader h;
            const uint8_t* body = nullptr;
            // A record length has 16 bits, so 70000 bytes hold any body that a header can
            // announce.
            std::vector<char> buf(70000);
            for (;;) {
                if (way == 0) {
                    // Leaving the loop here means the stream claimed a normal end, which leads to
                    // the failure below it.
                    if (!st.TakeClearRecord(h, body))
                        break;
                } else if (way == 1) {
                    if (st.ReadHeader(h) != 4)
                        break;
                    st.Read(buf.data(), h.Length);
                } else {  // one read of the whole stream
                    std::vector<char> all(size_t(wb.size()));
                    st.ReadClear(all.data(), int(all.size()));
                    break;
                }
            }
            ADD_FAILURE() << "no error at " << st.Position();
        } catch (const EInOutError& e) {
            // The message must contain the path, so that a user can tell which file changed.
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }
}

}  // namespace

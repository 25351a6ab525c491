#include "platform/CompoundFile.h"
#include "support/CfbWriter.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <functional>
#include <map>

#include <unistd.h>

namespace {

QByteArray pattern(qsizetype n, int seed)
{
    QByteArray b(n, Qt::Uninitialized);
    unsigned x = unsigned(seed) * 2654435761u + 1;
    for (qsizetype i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        b[i] = char(x >> 24);
    }
    return b;
}

struct Shape {
    const char* label;
    int shift;
    bool noMini;
    bool reverse;
    qsizetype small, large;
};

class CompoundFileShapes : public ::testing::TestWithParam<Shape> {};

TEST_P(CompoundFileShapes, StreamsReadBackByteEqual)
{
    const Shape s = GetParam();
    const QByteArray a = pattern(s.small, 1), b = pattern(s.large, 2), c = pattern(s.noMini ? 4100 : 1, 3);
    const QByteArray file = testcfb::BuildFile({{"Workbook", a}, {"\x05SummaryInformation", c}, {"Book", b}},
                                               {s.shift, s.noMini, s.reverse});
    ASSERT_TRUE(TCompoundFile::IsCompoundFile(file));
    TCompoundFile cf;
    cf.OpenMemory(file);
    EXPECT_EQ(cf.SectorSize(), 1 << s.shift);
    EXPECT_EQ(cf.StreamNames().size(), 3);
    EXPECT_TRUE(cf.HasStream("WORKBOOK"));
    EXPECT_EQ(cf.ReadStream("workbook"), a);
    EXPECT_EQ(cf.ReadStream("Book"), b);
    EXPECT_EQ(cf.ReadStream("\x05SummaryInformation"), c);
    EXPECT_EQ(cf.StreamSize("Book"), b.size());
    EXPECT_FALSE(cf.HasStream("Missing"));
    EXPECT_THROW(cf.ReadStream("Missing"), ECompoundFileError);
    // A stream in one run of regular sectors can be used in place; the mini stream cannot.
    qint64 off = 0, size = 0;
    if (b.size() >= 4096) {
        ASSERT_TRUE(cf.StreamSpan("Book", off, size));
        EXPECT_EQ(cf.Data().mid(off, size), b);
    }
    if (a.size() < 4096) {
        EXPECT_FALSE(cf.StreamSpan("Workbook", off, size));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CompoundFileShapes,
    ::testing::Values(Shape{"mini", 9, false, false, 2500, 3000},          // both in the mini stream
                      Shape{"mixed", 9, false, true, 700, 70000},           // mini + regular, left-linked tree
                      Shape{"regular", 9, true, false, 5000, 9000},         // no mini stream at all
                      Shape{"big sectors", 12, false, false, 100, 50000},   // version 4, 4096-byte sectors
                      Shape{"empty", 9, false, false, 0, 4096}),            // empty stream; cut-off exactly
    [](const auto& info) {
        std::string n = info.param.label;
        for (char& ch : n)
            if (ch == ' ')
                ch = '_';
        return n;
    });

TEST(CompoundFile, EmptyStreamWithNoMiniCutoff)
{
    // A header whose mini-stream cut-off is 0 puts even an empty stream among the regular
    // ones: it has no sectors, so it cannot be used in place.
    QByteArray file = testcfb::BuildFile({{"Workbook", QByteArray()}, {"Book", pattern(5000, 7)}});
    file[0x38] = file[0x39] = file[0x3A] = file[0x3B] = 0;
    TCompoundFile cf;
    cf.OpenMemory(file);
    qint64 off = 0, size = 0;
    EXPECT_FALSE(cf.StreamSpan("Workbook", off, size));
    EXPECT_TRUE(cf.ReadStream("Workbook").isEmpty());
}

TEST(CompoundFile, AllocationTableBeyondTheHeaderList)
{
    // 7.5 MB need more than 109 allocation sectors of 512 bytes: the rest are listed in the
    // extension chain.
    const QByteArray big = pattern(7500000, 4);
    const testcfb::Layout l = testcfb::Build({{"Workbook", big}});
    ASSERT_GT(l.fatSectors, 109u);
    ASSERT_GE(l.difatSectors, 1u);
    TCompoundFile cf;
    cf.OpenMemory(l.file);
    EXPECT_EQ(cf.ReadStream("Workbook"), big);
}

// A root entry that gives the mini stream's size short of its last mini sector (1,286 bytes
// for 21 mini sectors, as a writer has it): the sectors are there and read; a size that leaves
// out whole mini sectors of a stream stays a damaged file.
TEST(CompoundFile, MiniStreamSizeShortOfItsLastSector)
{
    const QByteArray data = pattern(1286, 8);
    for (const unsigned rootSize : {1286u, 1281u, 1000u}) {
        SCOPED_TRACE(rootSize);
        testcfb::Layout l = testcfb::Build({{"Workbook", data}});
        ASSERT_TRUE(l.inMini[0]);
        const qsizetype root = qsizetype(l.dirStart + 1) * l.sectorSize + 120;
        for (int b = 0; b < 4; ++b)
            l.file[root + b] = char((rootSize >> (8 * b)) & 0xFF);
        TCompoundFile cf;
        cf.OpenMemory(l.file, QStringLiteral("short.xls"));
        if (rootSize > 1280) {
            EXPECT_EQ(cf.ReadStream("Workbook"), data);
        } else {
            EXPECT_THROW(cf.ReadStream("Workbook"), ECompoundFileError);
        }
    }
}

// The mini stream and its allocation table are judged by the streams that live in them: sizes
// the root entry or the header declare past their chains or the file refuse no stream that
// lies in the part that is there, nor a regular stream; a stream whose mini sectors lie in the
// missing part is refused, naming the damage.
TEST(CompoundFile, MiniStreamJudgedByItsStreams)
{
    const QByteArray workbook = pattern(9000, 20);  // regular sectors
    // "A" in the mini stream's first sector, "B" in its second and third (sectors 0-2).
    const testcfb::Streams small = {{"Workbook", workbook}, {"A", pattern(400, 21)}, {"B", pattern(600, 22)}};
    // Mini sectors 0-188: a mini allocation table of two sectors, "C3" in its second.
    const testcfb::Streams wide = {{"Workbook", workbook}, {"C1", pattern(4000, 23)}, {"C2", pattern(4000, 24)}, {"C3", pattern(4000, 25)}};
    const auto put32 = [](QByteArray& b, qsizetype at, unsigned v) {
        for (int k = 0; k < 4; ++k)
            b[at + k] = char((v >> (8 * k)) & 0xFF);
    };
    const auto rootSize = [&](testcfb::Layout& l, unsigned size) { put32(l.file, qsizetype(l.dirStart + 1) * 512 + 120, size); };
    struct Case {
        const char* trap;
        testcfb::Streams streams;
        std::function<void(testcfb::Layout&)> damage;
        std::map<QString, QString> refused;  // stream -> text of its refusal; the others read
    };
    const std::vector<Case> cases = {
        {"the root declares a mini stream longer than its chain", small, [&](testcfb::Layout& l) { rootSize(l, 1976448); }, {}},
        {"the root declares a mini stream larger than the file", small, [&](testcfb::Layout& l) { rootSize(l, 0x7FFFFF00u); }, {}},
        {"the header declares a mini allocation table longer than the file", small,
         [&](testcfb::Layout& l) { put32(l.file, 64, 3861); }, {}},
        {"the mini stream's chain ends after its first sector", small, [](testcfb::Layout& l) { testcfb::SetFatEntry(l, 0, 0xFFFFFFFEu); },
         {{"B", "the mini stream ends after 512 of 1088 bytes"}}},
        {"the mini stream's chain names a sector outside the file", small,
         [](testcfb::Layout& l) { testcfb::SetFatEntry(l, 0, 100000); },
         {{"B", "the mini stream chain names sector 100000, which is outside the file"}}},
        {"the mini allocation table's chain ends after its first sector", wide,
         [&](testcfb::Layout& l) {
             const unsigned first = unsigned(uchar(l.file[60])) | unsigned(uchar(l.file[61])) << 8;
             testcfb::SetFatEntry(l, first, 0xFFFFFFFEu);
         },
         {{"C3", "the mini allocation table ends after 512 of 1024 bytes"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        testcfb::Layout l = testcfb::Build(c.streams);
        c.damage(l);
        TCompoundFile cf;
        try {
            cf.OpenMemory(l.file, QStringLiteral("mini.xls"));
        } catch (const ECompoundFileError& e) {
            ADD_FAILURE() << "the file is refused: " << e.message().toStdString();
            continue;
        }
        for (const auto& [name, data] : c.streams) {
            SCOPED_TRACE(name.toStdString());
            const auto refused = c.refused.find(name);
            if (refused == c.refused.end()) {
                EXPECT_EQ(cf.ReadStream(name), data);
                continue;
            }
            try {
                cf.ReadStream(name);
                ADD_FAILURE() << "no error";
            } catch (const ECompoundFileError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("Damaged compound file \"mini.xls\": ") + refused->second);
            }
        }
    }
}

TEST(CompoundFile, OpensFromFile)
{
    const QByteArray data = pattern(5000, 5);
    QTemporaryFile tmp;
    ASSERT_TRUE(tmp.open());
    tmp.write(testcfb::BuildFile({{"Workbook", data}}));
    tmp.close();
    EXPECT_TRUE(TCompoundFile::IsCompoundFileName(tmp.fileName()));
    TCompoundFile cf;
    cf.OpenFile(tmp.fileName());
    EXPECT_EQ(cf.ReadStream("Workbook"), data);
    EXPECT_THROW(cf.OpenFile(tmp.fileName() + ".none"), EFOpenError);
}

using testenv::writeFile;

// A stream whose sectors are not consecutive: its extents are the runs of the chain, and
// reading them from the file (or the bytes) gives the stream.
TEST(CompoundFile, ExtentsOfFragmentedChains)
{
    struct Case {
        const char* label;
        int shift, scatter;
        qsizetype size;
        size_t extents;
    };
    const std::vector<Case> cases = {
        {"one run", 9, 0, 70000, 1},
        {"runs of 3", 9, 3, 70000, 46},  // 137 sectors
        {"single sectors", 9, 1, 5000, 10},
        {"4096-byte sectors in pairs", 12, 2, 70001, 9},  // 18 sectors
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray data = pattern(c.size, 9), small = pattern(300, 10);
        testcfb::Options o;
        o.sectorShift = c.shift;
        o.scatterRun = c.scatter;
        const QByteArray file = testcfb::BuildFile({{"Small", small}, {"Workbook", data}}, o);
        const QString path = writeFile(dir, QStringLiteral("frag.xls"), file);
        TCompoundFile fromFile, fromMemory;
        fromFile.OpenFile(path);
        fromMemory.OpenMemory(file);
        for (TCompoundFile* cf : {&fromFile, &fromMemory}) {
            EXPECT_EQ(cf->ReadStream("Workbook"), data);
            EXPECT_EQ(cf->ReadStream("Small"), small);
            std::vector<TCompoundFile::TExtent> ext;
            ASSERT_TRUE(cf->StreamExtents("Workbook", ext));
            EXPECT_EQ(ext.size(), c.extents);
            QByteArray joined;
            for (const TCompoundFile::TExtent& e : ext) {
                QByteArray part(e.length, Qt::Uninitialized);
                cf->ReadAt(e.offset, part.data(), e.length);
                joined += part;
            }
            EXPECT_EQ(joined, data);
            EXPECT_FALSE(cf->StreamExtents("Small", ext));  // in the mini stream
            EXPECT_THROW(cf->StreamExtents("Missing", ext), ECompoundFileError);
            qint64 off = 0, size = 0;
            EXPECT_EQ(cf->StreamSpan("Workbook", off, size), c.extents == 1);
        }
    }
}

// A file that becomes shorter after it was opened gives an error naming it; bytes past the
// end the file had when it was opened are no bytes of it either.
TEST(CompoundFile, FileCutShortAfterOpening)
{
    QTemporaryDir dir;
    const QByteArray data = pattern(20000, 11);
    const QString path = writeFile(dir, QStringLiteral("shrinking.xls"), testcfb::BuildFile({{"Workbook", data}}, {9, true, false}));
    TCompoundFile cf;
    cf.OpenFile(path);
    QByteArray tail(10, 'x');
    EXPECT_THROW(cf.ReadAt(cf.FileSize() - 4, tail.data(), tail.size()), ECompoundFileError);
    std::vector<TCompoundFile::TExtent> ext;
    ASSERT_TRUE(cf.StreamExtents("Workbook", ext));
    ASSERT_EQ(::truncate(QFile::encodeName(path).constData(), ext.front().offset + 10000), 0);
    try {
        cf.ReadStream("Workbook");
        ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_TRUE(e.message().contains(path) && e.message().contains("shorter")) << e.message().toStdString();
    }
    EXPECT_THROW(cf.ReadAt(ext.front().offset + 9990, tail.data(), 20), EInOutError);
}

// A file cut short (an interrupted copy or download) that ends inside a sector or mini sector
// a stream needs: the stream is refused, naming it and where the file ends, never read with
// zeros for the missing bytes; from the file's sectors as from its bytes. Only what lies past
// a stream's data may be missing (the end of the last sector, which some writers leave off).
TEST(CompoundFile, FileCutInsideAStreamsLastSector)
{
    const QByteArray big = pattern(9000, 12);   // regular sectors, 296 bytes in the last one
    const QByteArray small = pattern(813, 13);  // 13 mini sectors, 45 bytes in the last one
    const QByteArray other = pattern(300, 14);  // after it in the mini stream
    struct Case {
        const char* trap;
        QByteArray stream;
        bool withOther;    // "Other" follows "Workbook" in the mini stream
        qsizetype cut;     // bytes cut off the file's end, from the end of the data it holds
        const char* error;  // expected in the error on Workbook; nullptr: Workbook reads
    };
    const std::vector<Case> cases = {
        {"regular stream cut inside its last sector", big, false, 43,
         "stream \"Workbook\" (9000 bytes) is cut short: the file ends inside sector 19, after 8957 of its bytes"},
        {"regular stream cut by its whole last sector but one byte", big, false, 295, "after 8705 of its bytes"},
        {"regular stream whole, the padding of its last sector left off", big, false, 0, nullptr},
        {"mini stream cut inside the stream's last mini sector", small, false, 1,
         "stream \"Workbook\" (813 bytes) is cut short: the file ends inside sector 4, after 812 of its bytes"},
        {"mini stream cut by 89 bytes, across mini sectors", small, false, 89, "after 724 of its bytes"},
        {"mini stream whole, the rest of its last mini sector left off", small, false, 0, nullptr},
        {"the stream after it in the mini stream cut", small, true, 50, nullptr},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        testcfb::Streams streams{{"Workbook", c.stream}};
        if (c.withOther)
            streams.push_back({"Other", other});
        testcfb::Options o;
        o.streamsLast = true;
        testcfb::Layout l = testcfb::Build(streams, o);
        // The file ended right after the data (as a writer that leaves off the rest of the last
        // sector ends it), then cut. The mini stream comes right after the allocation tables.
        const bool mini = c.stream.size() < 4096;
        const qsizetype dataStart = qsizetype((mini ? l.fatStart + l.fatSectors + l.difatSectors : l.streamStart[0]) + 1) * 512;
        const qsizetype dataSize = c.withOther ? 832 + other.size() : c.stream.size();
        l.file.truncate(dataStart + dataSize - c.cut);
        const QString path = writeFile(dir, QStringLiteral("cut.xls"), l.file);
        for (const bool onDisk : {false, true}) {
            SCOPED_TRACE(std::string(c.trap) + (onDisk ? " (file)" : " (memory)"));
            TCompoundFile cf;
            if (onDisk)
                cf.OpenFile(path);
            else
                cf.OpenMemory(l.file, QStringLiteral("cut.xls"));
            std::vector<TCompoundFile::TExtent> ext;
            try {
                if (onDisk)
                    cf.StreamExtents("Workbook", ext);
                const bool same = cf.ReadStream("Workbook") == c.stream;
                EXPECT_FALSE(c.error) << "no error; the bytes read are " << (same ? "the stream's" : "others");
                EXPECT_TRUE(same);
            } catch (const ECompoundFileError& e) {
                ASSERT_TRUE(c.error) << e.message().toStdString();
                EXPECT_TRUE(e.message().startsWith(QStringLiteral("Damaged compound file \"%1\": ").arg(onDisk ? path : QStringLiteral("cut.xls"))))
                    << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QLatin1String(c.error))) << e.message().toStdString();
            }
            if (c.withOther) {
                EXPECT_THROW(cf.ReadStream("Other"), ECompoundFileError);
            }
        }
    }
}

// Each damage must give a clear error naming the file, never a crash or a hang.
TEST(CompoundFile, DamagedFilesAreRefused)
{
    const QByteArray data = pattern(9000, 6);  // regular sectors 0..17
    struct Case {
        const char* label;
        std::function<void(testcfb::Layout&)> damage;
        const char* expect;
    };
    const std::vector<Case> cases = {
        {"chain loops", [](testcfb::Layout& l) { testcfb::SetFatEntry(l, 5, 2); }, "loops"},
        {"sector past the end", [](testcfb::Layout& l) { testcfb::SetFatEntry(l, 5, 100000); }, "outside the file"},
        {"chain ends early", [](testcfb::Layout& l) { testcfb::SetFatEntry(l, 5, 0xFFFFFFFEu); }, "ends after"},
        {"file cut short", [](testcfb::Layout& l) { l.file.truncate(l.file.size() - 3 * 512); }, ""},
        {"directory loops", [](testcfb::Layout& l) { testcfb::SetFatEntry(l, l.dirStart, l.dirStart); }, "loops"},
        {"stream larger than the file",
         [](testcfb::Layout& l) {
             const qsizetype e = qsizetype(l.dirStart + 1) * 512 + 128 + 120;
             l.file[e + 3] = 0x7F;
         },
         "more than the file"},
        {"directory link loop",
         [](testcfb::Layout& l) {
             const qsizetype e = qsizetype(l.dirStart + 1) * 512 + 128 + 72;  // entry 1 right -> 1
             l.file[e] = 1;
             l.file[e + 1] = l.file[e + 2] = l.file[e + 3] = 0;
         },
         "loop"},
        {"bad sector size", [](testcfb::Layout& l) { l.file[30] = 10; }, "sector size"},
        {"header only", [](testcfb::Layout& l) { l.file.truncate(512); }, ""},
        {"signature only", [](testcfb::Layout& l) { l.file.truncate(8); }, "header"},
        {"too many allocation sectors", [](testcfb::Layout& l) { l.file[44] = char(0x7F); }, "allocation"},
    };
    // The same checks and texts whether the file is opened as bytes or read from disk.
    QTemporaryDir dir;
    for (const Case& c : cases) {
        testcfb::Layout l = testcfb::Build({{"Workbook", data}}, {9, true, false});
        c.damage(l);
        const QString path = writeFile(dir, QStringLiteral("bad.xls"), l.file);
        for (const bool onDisk : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (onDisk ? " (file)" : " (memory)"));
            try {
                TCompoundFile cf;
                if (onDisk)
                    cf.OpenFile(path);
                else
                    cf.OpenMemory(l.file, QStringLiteral("bad.xls"));
                std::vector<TCompoundFile::TExtent> ext;
                if (onDisk)
                    cf.StreamExtents("Workbook", ext);
                cf.ReadStream("Workbook");
                ADD_FAILURE() << "no error";
            } catch (const ECompoundFileError& e) {
                EXPECT_TRUE(e.message().contains("bad.xls")) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QLatin1String(c.expect))) << e.message().toStdString();
            }
        }
    }
    EXPECT_FALSE(TCompoundFile::IsCompoundFile(QByteArray("PK\x03\x04 not a compound file")));
}

}  // namespace

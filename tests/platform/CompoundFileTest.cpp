#include "platform/CompoundFile.h"
#include "support/CfbWriter.h"

#include <QTemporaryFile>
#include <gtest/gtest.h>
#include <functional>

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
    if (a.size() < 4096)
        EXPECT_FALSE(cf.StreamSpan("Workbook", off, size));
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testcfb::Layout l = testcfb::Build({{"Workbook", data}}, {9, true, false});
        c.damage(l);
        try {
            TCompoundFile cf;
            cf.OpenMemory(l.file, QStringLiteral("bad.xls"));
            cf.ReadStream("Workbook");
            ADD_FAILURE() << "no error";
        } catch (const ECompoundFileError& e) {
            EXPECT_TRUE(e.message().contains("bad.xls")) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.expect))) << e.message().toStdString();
        }
    }
    EXPECT_FALSE(TCompoundFile::IsCompoundFile(QByteArray("PK\x03\x04 not a compound file")));
}

}  // namespace

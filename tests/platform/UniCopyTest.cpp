// COPY in text format: values escaped and read back whole, a refused COPY stores nothing and
// names the row, the connection usable afterwards.
#include "support/PgTestSchema.h"

#include "platform/UniCopy.h"
#include "platform/UniQuery.h"

#include <gtest/gtest.h>

namespace {

// Trap values go through AppendCopyField and AppendCopyNull into COPY lines, which are read back
// once by SplitCopyRow alone and once from a server table filled through TUniCopyStream. The table
// kFields drives both of these tests, so a value added to it is checked both ways. The bytea test
// has cases of its own, written with WriteCopyBytes. A stream is used in the order Begin, Put,
// End, and the table is read after End has answered.
struct Field {
    const char* text;  // nullptr: NULL
    const char* trap;
};

const Field kFields[] = {
    {"plain", "no special byte"},
    {"", "an empty text is no NULL"},
    {nullptr, "NULL"},
    {"\\N", "the text \\N is no NULL"},
    {"a\tb", "a tab inside a value"},
    {"back\\slash\\", "backslashes, one at the end"},
    {"\\.", "the end-of-data marker as a value"},
    {"line\nfeed\r\nand\rCR", "line ends of every kind"},
    {"\xF0\x9F\x98\x80 \xC3\xA9", "UTF-8 beyond the BMP"},
};

// Puts a tab between fields and no line feed at the end: SplitCopyRow gets the line as it is, and
// a caller that sends it must add the feed.
QByteArray rowOf(const Field* fields, size_t n)
{
    QByteArray line;
    for (size_t i = 0; i < n; ++i) {
        if (i > 0)
            line += '\t';
        // The pointer decides, not the length: an empty text goes through AppendCopyField, and
        // nullptr becomes the NULL mark.
        if (fields[i].text)
            AppendCopyField(line, fields[i].text, qsizetype(qstrlen(fields[i].text)));
        else
            AppendCopyNull(line);
    }
    return line;
}

}  // namespace

TEST(UniCopy, ARowSplitsBackIntoItsValues)
{
    const size_t n = std::size(kFields);
    const QByteArray line = rowOf(kFields, n);
    std::vector<QByteArray> values;
    std::vector<bool> null;
    ASSERT_TRUE(SplitCopyRow(line.constData(), line.size(), values, null));
    ASSERT_EQ(values.size(), n);
    for (size_t i = 0; i < n; ++i) {
        SCOPED_TRACE(kFields[i].trap);
        EXPECT_EQ(null[i], kFields[i].text == nullptr);
        if (kFields[i].text)
            EXPECT_EQ(values[i], QByteArray(kFields[i].text));
    }
    EXPECT_FALSE(SplitCopyRow("a\\q", 3, values, null)) << "an escape COPY does not write";
}

TEST(UniCopy, TheServerStoresEveryValueAsItIsAndARefusedCopyNothing)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("copy"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    const QString t = schema.quoted() + QStringLiteral(".t");
    conn.ExecSQL(QStringLiteral("create table %1 (k int primary key, v text)").arg(t));
    const QByteArray sql = "copy " + t.toUtf8() + " (k, v) from stdin";

    // A repeated key in the last row: nothing of the COPY stays, and the server names it.
    {
        TUniCopyStream copy(conn);
        copy.Begin(sql);
        // Keys 1 and 2 would be valid alone; the third line fails by repeating key 1, so the count
        // of 0 below shows that the good rows went too.
        copy.Put("1\ta\n2\tb\n1\tc\n");
        QString error;
        EXPECT_FALSE(copy.End(error));
        EXPECT_TRUE(error.contains(QLatin1String("duplicate key"))) << error.toStdString();
    }
    EXPECT_EQ(conn.ExecScalar(QStringLiteral("select count(*) from %1").arg(t)), QStringLiteral("0"));

    TUniCopyStream copy(conn);
    copy.Begin(sql);
    int k = 0;
    for (const Field& f : kFields) {
        // Keys count up from 1 in the order of kFields, so "order by k" gives the rows back in
        // step with the table.
        QByteArray line = QByteArray::number(++k) + '\t';
        line += rowOf(&f, 1);
        line += '\n';
        copy.Put(line);
    }
    QString error;
    ASSERT_TRUE(copy.End(error)) << error.toStdString();
    TUniQuery q(&conn);
    q.SetSQL(QStringLiteral("select v from %1 order by k").arg(t));
    q.Open();
    for (const Field& f : kFields) {
        SCOPED_TRACE(f.trap);
        ASSERT_FALSE(q.Eof());
        EXPECT_EQ(q.Fields(0).IsNull(), f.text == nullptr);
        if (f.text)
            EXPECT_EQ(q.Fields(0).AsString(), QString::fromUtf8(f.text));
        q.Next();
    }
}

TEST(UniCopy, BytesReachAByteaColumnByteForByte)
{
    REQUIRE_PG(pg);
    ScopedPgSchema schema(pg, QStringLiteral("copybytes"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    const QString t = schema.quoted() + QStringLiteral(".b");
    conn.ExecSQL(QStringLiteral("create table %1 (k int primary key, v bytea)").arg(t));
    QByteArray every;
    for (int b = 0; b < 256; ++b)
        every += char(b);
    const QByteArray cases[] = {QByteArray(), every, QByteArray("\\x00\t\n\\", 7), QByteArray(3, '\0')};

    TUniCopyStream copy(conn);
    copy.Begin("copy " + t.toUtf8() + " (k, v) from stdin");
    int k = 0;
    for (const QByteArray& bytes : cases) {
        QByteArray line = QByteArray::number(++k) + '\t';
        const qsizetype at = line.size();
        // The line is grown before writing to 3 bytes plus two for each source byte, 515 for the
        // case of 256 bytes, and then cut at the end pointer that WriteCopyBytes returns.
        line.resize(at + 3 + 2 * bytes.size());
        line.resize(WriteCopyBytes(line.data() + at, bytes.constData(), bytes.size()) - line.constData());
        copy.Put(line + '\n');
    }
    QString error;
    ASSERT_TRUE(copy.End(error)) << error.toStdString();
    k = 0;
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(++k);
        // The server's encode and toHex both write lower-case digits, so equal texts mean equal
        // bytes.
        EXPECT_EQ(conn.ExecScalar(QStringLiteral("select encode(v, 'hex') from %1 where k = %2").arg(t).arg(k)),
                  QString::fromLatin1(bytes.toHex()));
    }
}

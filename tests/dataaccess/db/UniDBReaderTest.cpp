// The database reader on the test PostgreSQL: descriptions and bad-row file names, counting
// (and a count that fails), forward positioning, previews that limit only themselves, and
// BLOB values unloaded into numbered folders.
#include "dataaccess/db/UUniDBReader.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "platform/Exceptions.h"
#include "platform/UniConnection.h"
#include "support/PgTestSchema.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Supplies the names and folders for unloaded values; writing the files is left to the reader. The
// folder number is the index divided by FileCount without remainder, so with 2 files a folder
// index 1 goes to folder 0, and indexes 2 and 3 go to folder 1.
class FolderUnload : public ILobUnloadOptions {
public:
    explicit FolderUnload(QString root) : Root(std::move(root)) {}
    bool UnloadToSeparateFile() const override { return true; }
    QString GetFilePath(int index) const override
    {
        return Root + u'/' + QStringLiteral("%1").arg(index / FileCount, 8, 10, QChar(u'0')) + u'/' +
               QStringLiteral("%1").arg(index, 8, 10, QChar(u'0'));
    }
    // The folder expression has to match the one in GetFilePath, or files would be aimed at
    // folders that were not made. mkpath also creates missing parents and accepts a folder that
    // already exists, so repeated calls for one folder do no harm.
    void ForceFolders(int index) const override
    {
        QDir().mkpath(Root + u'/' + QStringLiteral("%1").arg(index / FileCount, 8, 10, QChar(u'0')));
    }
    QString Root;
    // Used as a divisor, so it must not be zero.
    int FileCount = 2;
};

class UniDBReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_IN(pg)
        RegisterPostgresDBClasses();
        schema = std::make_unique<ScopedPgSchema>(pg, QStringLiteral("reader"));
        testenv::configure(conn, pg);
        conn.Connect();
        // The quotes keep the capital T, since PostgreSQL folds unquoted names to lower case; the
        // later statements have to quote it too.
        conn.ExecSQL(QStringLiteral("create table %1.\"T\" (id int, name text, data bytea)").arg(schema->quoted()));
        // Row g holds its own number in all three columns, the bytes as four hex digits: 3 becomes
        // '0003', that is the two bytes 00 03.
        conn.ExecSQL(QStringLiteral("insert into %1.\"T\" select g, 'n' || g, decode(lpad(to_hex(g), 4, '0'), 'hex') "
                                    "from generate_series(1, 120) g").arg(schema->quoted()));
        reader.SetConnection(&conn);
        reader.Kind = QStringLiteral("Table");
        reader.Schema = schema->name();
        reader.TableName = QStringLiteral("T");
        // The order makes position and id agree, which the tests rely on when they expect row 3 to
        // hold id 3.
        reader.Sql = QStringLiteral("select id, name, data from %1.\"T\" order by id").arg(schema->quoted());
    }

    // Works once per Open, because positioning does not go backwards. HasNext tells whether the
    // current row can be read, so the value is taken before Next. FilteredValue is used so that a
    // BLOB column yields its file path.
    QStringList readAll(int column)
    {
        QStringList out;
        reader.GotoIndex(1);
        while (reader.HasNext()) {
            out << reader.FilteredValue(column);
            reader.Next();
        }
        return out;
    }

    // Members are destroyed in reverse order: the reader goes before the connection it points to,
    // and the connection before the schema it worked in.
    testenv::PgParams pg;
    std::unique_ptr<ScopedPgSchema> schema;
    TUniConnection conn;
    TUniDBReader reader;
};

}  // namespace

TEST(DBReaderNames, DescriptionsAndBadFileNames)
{
    ScopedTestHome home;
    TUniDBReader r;
    r.Kind = QStringLiteral("Table");
    r.Schema = QStringLiteral("s");
    r.TableName = QStringLiteral("T");
    EXPECT_EQ(r.GetSourceDesc(), QStringLiteral("From Table: s.T"));
    // The file name takes the table name in lower case, and the folder exists once the name has
    // been returned.
    EXPECT_EQ(r.GetBadFileName(), home.documents() + QStringLiteral("/Morvane/t_bad.csv"));
    EXPECT_TRUE(QDir(home.documents() + QStringLiteral("/Morvane")).exists());
    r.Schema.clear();
    EXPECT_EQ(r.GetSourceDesc(), QStringLiteral("From Table: T"));
    r.Kind = QStringLiteral("Query");
    r.TableName.clear();
    r.Sql = QStringLiteral("select 1");
    EXPECT_EQ(r.GetSourceDesc(), QStringLiteral("From Query: select 1"));
    // Without a table name only the suffix is left of the file name.
    EXPECT_EQ(r.GetBadFileName(), home.documents() + QStringLiteral("/Morvane/_bad.csv"));
}

TEST_F(UniDBReaderTest, ReadsEveryRowInBatchesWithItsTotal)
{
    // 120 rows in batches of 7 make 17 full batches and a last one with a single row, so both the
    // batch borders and a short end are crossed.
    reader.SetFetchRows(7);
    reader.Open();
    EXPECT_EQ(reader.GetTotalRows(), 120);
    EXPECT_EQ(reader.GetColumnCount(), 3);
    EXPECT_EQ(reader.GetColumnName(1), QStringLiteral("name"));
    const QStringList names = readAll(1);
    ASSERT_EQ(names.size(), 120);
    EXPECT_EQ(names.first(), QStringLiteral("n1"));
    EXPECT_EQ(names.last(), QStringLiteral("n120"));
    reader.Close();
    // Closing resets the total and the columns, so nothing of the old result shows through.
    EXPECT_EQ(reader.GetTotalRows(), 0);
    EXPECT_EQ(reader.GetColumnCount(), 0);
}

TEST_F(UniDBReaderTest, GotoIndexMovesForwardOnly)
{
    reader.Open();
    reader.GotoIndex(3);
    EXPECT_EQ(reader.GetIndex(), 3);
    EXPECT_EQ(reader.GetValue(0), QStringLiteral("3"));
    reader.GotoIndex(1);  // never backwards
    EXPECT_EQ(reader.GetValue(0), QStringLiteral("3"));
    // Runs past the last row; from there even index 1 raises an error, where a backward move
    // inside the result is merely ignored.
    while (reader.HasNext())
        reader.Next();
    try {
        reader.GotoIndex(1);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Query is end"));
    }
}

TEST_F(UniDBReaderTest, APreviewLimitsOnlyThePreview)
{
    reader.OpenFirst(10);
    QStringList preview;
    while (reader.HasNext()) {
        preview << reader.GetValue(0);
        reader.Next();
    }
    EXPECT_EQ(preview.size(), 10);
    reader.Close();
    // The same reader is opened again after the preview, so a limit left behind in it would show
    // as 10 rows here.
    reader.Open();
    EXPECT_EQ(reader.GetTotalRows(), 120);
    EXPECT_EQ(readAll(0).size(), 120);
}

TEST_F(UniDBReaderTest, AFailingCountGivesNoTotalAndEveryRow)
{
    reader.Kind = QStringLiteral("Query");
    // A statement that cannot stand inside "select count(1) from (...)": its comment swallows
    // the closing bracket.
    reader.Sql = QStringLiteral("select id from %1.\"T\" order by id -- every row").arg(schema->quoted());
    reader.SetFetchRows(7);
    reader.Open();
    // -1 stands for an unknown total, distinct from the 0 of a closed reader. The failed count
    // must also leave the connection able to run the real statement.
    EXPECT_EQ(reader.GetTotalRows(), -1);
    EXPECT_EQ(readAll(0).size(), 120);
}

TEST_F(UniDBReaderTest, BlobValuesGoToNumberedFolders)
{
    QTemporaryDir dir;
    FolderUnload unload(dir.filePath(QStringLiteral("blobs")));
    reader.LobOptions = &unload;
    reader.Open();
    const QStringList paths = readAll(2);
    ASSERT_EQ(paths.size(), 120);
    // The index in the path is the row position counted from 1, and the reader adds the column
    // name and ".blob" to the path it was given.
    EXPECT_EQ(paths[0], unload.Root + QStringLiteral("/00000000/00000001.data.blob"));
    EXPECT_EQ(paths[2], unload.Root + QStringLiteral("/00000001/00000003.data.blob"));
    QFile f(paths[2]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The length is given because the first byte is zero; without it QByteArray would stop there
    // and be empty.
    EXPECT_EQ(f.readAll(), QByteArray("\x00\x03", 2));
    // The raw value stays the server's text.
    reader.Close();
    reader.Open();
    // LobOptions is still set here, yet GetValue returns PostgreSQL's hex text and not a path. Row
    // 1 is current right after Open, without a GotoIndex.
    EXPECT_EQ(reader.GetValue(2), QStringLiteral("\\x0001"));
}

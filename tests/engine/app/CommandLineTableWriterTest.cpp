// The real program's table writer under what ends a load badly: a replace that passes its
// error limit leaves the old table and says so with status 2; an update by key refuses the
// rows that change no row and counts repeated keys; a folder replace whose first workbook is
// rolled back leaves the replace to the next one; a SQL file holds the values the import
// stores, and leaves out the fields past the sheet's last column.
#include "CommandLineFixture.h"

#include <QDir>

namespace {
using e2e::RunResult;

class TableWriter : public e2e::CommandLineWithSchema {
protected:
    TableWriter() : CommandLineWithSchema("tw") {}

    QString table(const QString& name) const { return schema->quoted() + u'.' + name; }
    QString sessionFile(const QString& name, const QString& text)
    {
        const QString path = m_work + u'/' + name;
        writeFile(path, text);
        return path;
    }
    RunResult runSession(const QString& path, const QStringList& more = {})
    {
        return run(QStringList{QStringLiteral("session=") + path} + more + logonParams(pg));
    }
    QString badFile(const QString& base) const
    {
        const QStringList files = QDir(m_work).entryList({base + QStringLiteral("_bad*")}, QDir::Files);
        return files.size() == 1 ? m_work + u'/' + files[0] : QString();
    }
};

TEST_F(TableWriter, AReplaceThatPassesItsErrorLimitLeavesTheOldTable)
{
    conn.ExecSQL(QStringLiteral("create table %1 (id int)").arg(table("r4")));
    conn.ExecSQL(QStringLiteral("insert into %1 select generate_series(100, 199)").arg(table("r4")));
    QList<QStringList> rows{{QStringLiteral("id")}};
    for (int i = 1; i <= 10; ++i)
        rows << QStringList{i == 3 || i == 4 ? QStringLiteral("x") : QString::number(i)};
    const QString book = m_work + QStringLiteral("/r4.xlsx");
    writeWorkbook(book, QStringLiteral("Data"), rows);
    const RunResult r = runSession(sessionFile(QStringLiteral("r4.xlf"), session(book, schema->name(), QStringLiteral("r4"), 1, 1)));
    // Nothing of the workbook was imported: a failed item.
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    EXPECT_EQ(values(QStringLiteral("select count(*) || ' ' || min(id) || ' ' || max(id) from %1").arg(table("r4"))),
              QStringList{QStringLiteral("100 100 199")});
    EXPECT_TRUE(r.err.contains(QStringLiteral("Convert Failed: Maxinum error count (1) exceeded. The replace was rolled back: ") +
                               table("\"r4\"") + QStringLiteral(" holds the rows it had before the run.")))
        << r.err.toStdString();
    // The rows rejected before the stop are in the bad-row file, and stderr says where.
    const QString bad = badFile(QStringLiteral("r4"));
    ASSERT_FALSE(bad.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("2 rows rejected, see ") + bad)) << r.err.toStdString();
    EXPECT_EQ(readFile(bad), QStringLiteral("\"id\"\r\n\"x\"\r\n\"x\"\r\n"));
}

TEST_F(TableWriter, UpdateByKeyRejectsRowsThatChangeNoRow)
{
    createTable(conn, schema->quoted());
    // The example workbook by key into an empty table: no row has its key.
    const QString s = sessionFile(QStringLiteral("u.xlf"), sessionText(schema->name(), QStringLiteral("2\r\nUpdateKey=order_id"), QString()));
    const QString log = m_work + QStringLiteral("/u.log");
    RunResult r = runSession(s, {QStringLiteral("logfile=") + log});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(count(conn, table(QStringLiteral("orders"))), 0);
    const QString bad = badFile(QStringLiteral("orders book"));
    ASSERT_FALSE(bad.isEmpty());
    EXPECT_TRUE(r.err.contains(QStringLiteral("48 rows rejected, see ") + bad)) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("no row with order_id = 1001\n"))) << r.err.toStdString();
    EXPECT_TRUE(readFile(log).contains(QStringLiteral("0 records"))) << readFile(log).toStdString();
    QFile::remove(bad);

    // Keys in the table, one of them twice, one not there, one empty.
    conn.ExecSQL(QStringLiteral("create table %1 (id int, note text)").arg(table("k")));
    conn.ExecSQL(QStringLiteral("insert into %1 values (1, 'old'), (2, 'old'), (3, 'old')").arg(table("k")));
    const QString book = m_work + QStringLiteral("/k.xlsx");
    writeWorkbook(book, QStringLiteral("Data"),
                  {{"id", "note"}, {"1", "first"}, {"2", "second"}, {"2", "second again"}, {"9", "nowhere"}, {"", "no key"}});
    r = runSession(sessionFile(QStringLiteral("k.xlf"), session(book, schema->name(), QStringLiteral("k"), 2, 0, QStringLiteral("UpdateKey=id\r\n"))),
                   {QStringLiteral("logfile=") + log});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_EQ(values(QStringLiteral("select id || ' ' || note from %1 order by id").arg(table("k"))),
              (QStringList{"1 first", "2 second again", "3 old"}));
    EXPECT_EQ(readFile(badFile(QStringLiteral("k"))), QStringLiteral("\"id\",\"note\"\r\n\"9\",\"nowhere\"\r\n\"\",\"no key\"\r\n"));
    EXPECT_TRUE(r.err.contains(QStringLiteral("no row with id = NULL"))) << r.err.toStdString();
    EXPECT_TRUE(readFile(log).contains(QStringLiteral(
        "Update by key id: 1 key came in more than one row (1 row after the first of each); the last row of each key wins.")))
        << readFile(log).toStdString();
}

TEST_F(TableWriter, AFolderReplaceLeavesTheReplaceToTheWorkbookAfterARolledBackOne)
{
    conn.ExecSQL(QStringLiteral("create table %1 (id int)").arg(table("f")));
    conn.ExecSQL(QStringLiteral("insert into %1 values (100)").arg(table("f")));
    const QString in = m_work + QStringLiteral("/in");
    QDir().mkpath(in);
    writeWorkbook(in + QStringLiteral("/a.xlsx"), QStringLiteral("Data"), {{"id"}, {"x"}, {"x"}, {"1"}});
    writeWorkbook(in + QStringLiteral("/b.xlsx"), QStringLiteral("Data"), {{"id"}, {"2"}, {"3"}});
    writeWorkbook(in + QStringLiteral("/c.xlsx"), QStringLiteral("Data"), {{"id"}, {"4"}});
    const QString s = sessionFile(QStringLiteral("f.xln"),
                                  QStringLiteral("[Load]\r\nConvertType=ExcelSetToTable\r\nSourceType=ExcelSet\r\nDestType=Table\r\n"
                                                 "DataFolder=%1\r\nFilter=*.xlsx\r\nSheet=Data\r\nHeader=-1\r\nDestSchema=%2\r\n"
                                                 "DestTable=f\r\nLoadType=1\r\nErrorsToAllow=1\r\n")
                                      .arg(in, schema->name()));
    const RunResult r = runSession(s);
    EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
    // a.xlsx was rolled back; b.xlsx replaced the old row, c.xlsx appended: no old row beside new ones.
    EXPECT_EQ(values(QStringLiteral("select id from %1 order by id").arg(table("f"))), (QStringList{"2", "3", "4"}));
    EXPECT_TRUE(r.err.contains(QStringLiteral("The replace was rolled back"))) << r.err.toStdString();
}

TEST_F(TableWriter, ASqlFileHoldsTheValuesTheImportStores)
{
    conn.ExecSQL(QStringLiteral("create table %1 (id int, v text)").arg(table("f7")));
    const QString book = m_work + QStringLiteral("/f7.xlsx");
    const QList<QStringList> rows{{"id", "v"},           {"1", "Null"},          {"2", "(null)"},       {"3", "a\nb"},
                                  {"4", "null"},         {"5", "NULL"},          {"6", " null "},       {"7", "two\nline\nbreaks"},
                                  {"8", "it's"},         {"9", "back\\slash"}};
    writeWorkbook(book, QStringLiteral("Data"), rows);
    const QString text = session(book, schema->name(), QStringLiteral("f7"), 1, 0);
    const QString select = QStringLiteral("select coalesce(v, '<NULL>') from %1 order by id").arg(table("f7"));
    ASSERT_EQ(runSession(sessionFile(QStringLiteral("f7.xlf"), text)).exitCode, 0);
    const QStringList imported = values(select);
    EXPECT_EQ(imported, (QStringList{"Null", "<NULL>", "a\nb", "<NULL>", "NULL", " null ", "two\nline\nbreaks", "it's", "back\\slash"}));

    const QString sql = m_work + QStringLiteral("/f7.sql");
    ASSERT_EQ(runSession(sessionFile(QStringLiteral("f7s.xlf"), text + QStringLiteral("SaveToSqlFile=") + sql + QStringLiteral("\r\n"))).exitCode, 0);
    // The file's statements, run on the server, store the same values.
    const QString script = readFile(sql);
    const QStringList statements = script.split(QStringLiteral(";\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(statements.size(), 10) << script.toStdString();
    for (const QString& statement : statements)
        conn.ExecSQL(statement);
    EXPECT_EQ(values(select), imported) << script.toStdString();
}

// DestFields naming more fields than the sheet has columns: the statements leave those fields
// out, so the table gives them their defaults (they once held a parameter's name, ":p_b").
TEST_F(TableWriter, ASqlFileLeavesOutTheFieldsPastTheLastColumn)
{
    conn.ExecSQL(QStringLiteral("create table %1 (a int, b text default 'dflt', c int not null default 42)").arg(table("f8")));
    const QString book = m_work + QStringLiteral("/f8.xlsx");
    writeWorkbook(book, QStringLiteral("Data"), {{"a"}, {"1"}, {"2"}});
    const QString sql = m_work + QStringLiteral("/f8.sql");
    const QString text = session(book, schema->name(), QStringLiteral("f8"), 0, 0) +
                         QStringLiteral("DestFields=a***|b***|c***\r\nSaveToSqlFile=") + sql + QStringLiteral("\r\n");
    const RunResult r = runSession(sessionFile(QStringLiteral("f8.xlf"), text));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString script = readFile(sql);
    const QStringList statements = script.split(QStringLiteral(";\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(statements.size(), 2) << script.toStdString();
    for (const QString& statement : statements)
        conn.ExecSQL(statement);
    EXPECT_EQ(values(QStringLiteral("select concat_ws('|', a, b, c) from %1 order by a").arg(table("f8"))),
              (QStringList{"1|dflt|42", "2|dflt|42"}))
        << script.toStdString();
}

}  // namespace

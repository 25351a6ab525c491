// The real program under bad input: session files that are missing, damaged, hostile or
// mistyped, unknown parameters, workspaces with blank and comment lines. Each is refused with
// status 2 and a line on stderr that names the file, section and key, and the table it would
// have changed is left as it was.
#include "CommandLineFixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {
using e2e::CommandLineEndToEnd;
using e2e::RunResult;

// The shared ground of the tests is a table t of a number and a text, and a workbook with the rows
// 2 and 3. Row counts tell what a run did: with one row kept, 1 means nothing was written, 3 that
// the workbook was appended, and 2 that it replaced the table.
class BadInput : public e2e::CommandLineWithSchema {
protected:
    BadInput() : CommandLineWithSchema("bad") {}
    void SetUp() override
    {
        CommandLineWithSchema::SetUp();
        // The base's SetUp may come back without a connection, and the statements below need one.
        if (!conn.Connected())
            return;
        // The integer id is what lets a row be rejected: a text such as "x0" does not fit it.
        conn.ExecSQL(QStringLiteral("create table %1.t (id integer, note text)").arg(schema->quoted()));
        book = m_work + QStringLiteral("/book.xlsx");
        writeWorkbook(book, QStringLiteral("Data"), {{"id", "note"}, {"2", "x"}, {"3", "y"}});
    }

    // The table holds only the row the test keeps in it.
    void keepOneRow()
    {
        // The kept row has the id 1, which the workbook lacks, so it cannot be confused with an
        // imported one.
        conn.ExecSQL(QStringLiteral("truncate %1.t").arg(schema->quoted()));
        conn.ExecSQL(QStringLiteral("insert into %1.t values (1, 'keep me')").arg(schema->quoted()));
    }
    // Writes the bytes exactly as given, so a test decides on encoding and line ends itself. The
    // file is closed when f goes out of scope at the return, so its content is on disk before the
    // program is started on it.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_work + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    // A folder session of the workbooks of `folder` into the table (a replace); more keys after
    // (a Filter among them in place of "*.xlsx").
    QString folderSession(const QString& name, const QString& folder, const QString& more = QString())
    {
        // Leaves out the usual filter when the caller brings one, so that the session never holds
        // the key twice.
        const QString filter = more.contains(QStringLiteral("Filter=")) ? QString() : QStringLiteral("Filter=*.xlsx\r\n");
        // The further keys are appended after the places are filled, so a percent sign in them
        // stays as written. The session replaces the table, so one that was let through by mistake
        // would lose the kept row.
        return write(name, QStringLiteral("[Load]\r\nConvertType=ExcelSetToTable\r\nSourceType=ExcelSet\r\nDestType=Table\r\n"
                                          "DataFolder=%1\r\n%2Sheet=Data\r\nHeader=-1\r\nDestSchema=%3\r\n"
                                          "DestTable=t\r\nLoadType=1\r\nErrorsToAllow=0\r\n")
                                   .arg(folder, filter, schema->name())
                               .append(more)
                               .toUtf8());
    }
    QString sessionFile(const QString& name, int loadType, const QString& more = QString())
    {
        return writeSession(name, book, loadType, 0, more);
    }
    // The same with ErrorsToAllow as written (null: no such key).
    QString sessionWithErrors(const QString& name, int loadType, const QString& errors, const QString& more = QString())
    {
        // Starts from the ordinary session text and exchanges one line, which must match exactly,
        // line end included, to be found. A null text removes the key and an empty one leaves
        // "ErrorsToAllow=" with nothing after it; the two are different cases for the program.
        QString text = session(book, schema->name(), QStringLiteral("t"), loadType, 0, more);
        text.replace(QStringLiteral("ErrorsToAllow=0\r\n"), errors.isNull() ? QString() : QStringLiteral("ErrorsToAllow=") + errors + QStringLiteral("\r\n"));
        return write(name, text.toUtf8());
    }
    // A file that cannot be opened reads as empty, so a comparison of two missing files would
    // pass; where absence matters, the tests ask for it separately.
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A hard link is a second name for the same file, with nothing in either path to show it. It
    // works only within one file system, so both names have to lie under the work folder.
    static bool hardLink(const QString& from, const QString& to)
    {
        return ::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    }

    QString book;
};

// Each session here has one wrong value, and most would replace the table if they ran. For each,
// the run must end with status 2, name the file, section and key, and leave the kept row alone.
// The files that a bad path could have overwritten or moved are compared once, after all the runs.
TEST_F(BadInput, SessionValuesThatWouldChangeTheTableWronglyAreRefusedBeforeAnyWrite)
{
    // The session is made with an empty table name and then loses that line, so the key is missing
    // and not merely empty. The next one does the same with the source file.
    const QString noTable = write(QStringLiteral("notable.xlf"),
                                  session(book, schema->name(), QString(), 1, 0).replace(QStringLiteral("DestTable=\r\n"), QString()).toUtf8());
    const QString noSource = write(QStringLiteral("nosource.xlf"),
                                   session(QString(), schema->name(), QStringLiteral("t"), 1, 0)
                                       .replace(QStringLiteral("SourceFile=\r\n"), QString())
                                       .toUtf8());
    // In err, %1 stands for the session's path and %2 for the workbook's. They are filled in at
    // the comparison, since the session's path is known only once its file is written.
    struct Case {
        const char* trap;
        QString session;
        QString err;
    };
    // Opening a pipe that nobody writes to would block, so a program that tried to read it would
    // hang instead of failing. It has to be recognised by its kind before it is opened.
    const QString pipe = m_work + QStringLiteral("/pipe.xlsx");
    EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString fromPipe = write(QStringLiteral("pipe.xlf"), session(pipe, schema->name(), QStringLiteral("t"), 1, 0).toUtf8());
    const QByteArray bookBytes = bytes(book);
    // A folder with a copy of the workbook, for the folder sessions and for the paths that a SQL
    // file or a move could damage.
    const QString in = m_work + QStringLiteral("/in");
    QDir().mkpath(in);
    QFile::copy(book, in + QStringLiteral("/a.xlsx"));
    // The session files are all written while this array is built, before the first run, so each
    // case needs a file name of its own. The numbers sit at the edges: 2147483647 is the largest
    // 32-bit count, 2147483648 one past it, and column 3 one past a sheet of two. Expected texts
    // stop early where the rest of the message is covered by a neighbouring case.
    const Case cases[] = {
        {"field names alone, once a parse error naming neither file, key nor field",
         sessionFile(QStringLiteral("names.xlf"), 1, QStringLiteral("DestFields=id|note\r\n")),
         QStringLiteral("DestFields in [Load] of %1: field 1 \"id\" has 1 part; each field is written name*type*format*nullif")},
        {"a workbook that is a named pipe, once \"The file is empty\"", fromPipe,
         QStringLiteral("Not a regular file: ") + pipe + QStringLiteral(" (a workbook is read from a file, not from a pipe")},
        {"a typo in LoadType once meant Replace and emptied the table", sessionFile(QStringLiteral("lt7.xlf"), 7),
         QStringLiteral("LoadType \"7\" in [Load] of %1 is not 0 (append), 1 (replace) or 2 (update by key)")},
        {"a negative LoadType", sessionFile(QStringLiteral("ltneg.xlf"), -1), QStringLiteral("LoadType \"-1\" in [Load] of %1")},
        {"a negative part with Replace once emptied the table",
         sessionFile(QStringLiteral("part.xlf"), 1, QStringLiteral("LoadRowsType=Part\r\nLoadRows=-3\r\n")),
         QStringLiteral("LoadRows \"-3\" in [Load] of %1 is not a whole number from 1 to 2147483647 (LoadRowsType is Part)")},
        {"a part of more rows than a count holds", sessionFile(QStringLiteral("big.xlf"), 1, QStringLiteral("LoadRowsType=Part\r\nLoadRows=2147483648\r\n")),
         QStringLiteral("LoadRows \"2147483648\" in [Load] of %1 is not a whole number from 1 to 2147483647")},
        // ErrorsToAllow that is no count once became 50 (or, negative, no limit) without a word.
        {"errors past a 64-bit count", sessionWithErrors(QStringLiteral("e1.xlf"), 1, QStringLiteral("99999999999")),
         QStringLiteral("ErrorsToAllow \"99999999999\" in [Load] of %1 is not a whole number from 0 to 2147483647 (0: no limit; empty or missing: 50)")},
        {"errors one past the largest count", sessionWithErrors(QStringLiteral("e2.xlf"), 1, QStringLiteral("2147483648")),
         QStringLiteral("ErrorsToAllow \"2147483648\" in [Load] of %1 is not a whole number from 0 to 2147483647")},
        {"errors with an exponent", sessionWithErrors(QStringLiteral("e3.xlf"), 1, QStringLiteral("1e3")),
         QStringLiteral("ErrorsToAllow \"1e3\" in [Load] of %1 is not a whole number")},
        {"errors as a word", sessionWithErrors(QStringLiteral("e4.xlf"), 1, QStringLiteral("abc")),
         QStringLiteral("ErrorsToAllow \"abc\" in [Load] of %1 is not a whole number")},
        {"errors -1 once meant no limit", sessionWithErrors(QStringLiteral("e5.xlf"), 1, QStringLiteral("-1")),
         QStringLiteral("ErrorsToAllow \"-1\" in [Load] of %1 is not a whole number")},
        {"errors -50", sessionWithErrors(QStringLiteral("e6.xlf"), 1, QStringLiteral("-50")),
         QStringLiteral("ErrorsToAllow \"-50\" in [Load] of %1 is not a whole number")},
        // An unknown LoadRowsType once loaded every row: a replace took the whole workbook.
        {"a typo of Part", sessionFile(QStringLiteral("parts.xlf"), 1, QStringLiteral("LoadRowsType=Parts\r\nSkipRows=5\r\nLoadRows=3\r\n")),
         QStringLiteral("LoadRowsType \"Parts\" in [Load] of %1 is not Part (some rows) or All (every row; also empty)")},
        {"a word of no meaning", sessionFile(QStringLiteral("bogus-rows.xlf"), 1, QStringLiteral("LoadRowsType=Bogus\r\nLoadRows=1\r\n")),
         QStringLiteral("LoadRowsType \"Bogus\" in [Load] of %1 is not Part")},
        // Columns naming a column the sheet lacks once read every column in order.
        {"a column past the sheet", sessionFile(QStringLiteral("c3.xlf"), 1, QStringLiteral("Columns=3\r\n")),
         QStringLiteral("Columns in [Load] of %1 names column 3, but the sheet has 2 columns")},
        {"B into the first field, then a column past the sheet", sessionFile(QStringLiteral("c23.xlf"), 1, QStringLiteral("Columns=2|3\r\n")),
         QStringLiteral("Columns in [Load] of %1 names column 3, but the sheet has 2 columns")},
        {"column 0", sessionFile(QStringLiteral("c0.xlf"), 1, QStringLiteral("Columns=0\r\n")),
         QStringLiteral("Columns \"0\" in [Load] of %1: \"0\" is not a column number (1 for the first column")},
        {"a negative column", sessionFile(QStringLiteral("cneg.xlf"), 1, QStringLiteral("Columns=1|-1\r\n")),
         QStringLiteral("Columns \"1|-1\" in [Load] of %1: \"-1\" is not a column number")},
        {"negative skip", sessionFile(QStringLiteral("skip.xlf"), 1, QStringLiteral("LoadRowsType=Part\r\nLoadRows=1\r\nSkipRows=-1\r\n")),
         QStringLiteral("SkipRows \"-1\" in [Load] of %1")},
        {"no destination table, once an internal column-count text", noTable, QStringLiteral("DestTable is missing in [Load] of %1")},
        {"no workbook, once \"Can not find file:\" and no name", noSource, QStringLiteral("SourceFile is missing in [Load] of %1")},
        {"an unknown kind of session", write(QStringLiteral("bogus.xlf"), "[Load]\nConvertType=Bogus\n"),
         QStringLiteral("unknown ConvertType \"Bogus\" in %1")},
        {"an unknown source type, once the name of an internal lookup",
         write(QStringLiteral("srctype.xlf"), session(book, schema->name(), QStringLiteral("t"), 1, 0)
                                                  .replace(QStringLiteral("SourceType=Excel\r\n"), QStringLiteral("SourceType=Bogus\r\n"))
                                                  .toUtf8()),
         QStringLiteral("unknown SourceType \"Bogus\" in %1")},
        {"an unknown destination type",
         write(QStringLiteral("desttype.xlf"), session(book, schema->name(), QStringLiteral("t"), 1, 0)
                                                   .replace(QStringLiteral("DestType=Table\r\n"), QStringLiteral("DestType=Bogus\r\n"))
                                                   .toUtf8()),
         QStringLiteral("unknown DestType \"Bogus\" in %1")},
        // Other keys that named nothing usable were taken as a guess.
        {"a typo of the source's kind once ran as File", sessionFile(QStringLiteral("store.xlf"), 1, QStringLiteral("SourceStoreType=Bogus\r\n")),
         QStringLiteral("SourceStoreType \"Bogus\" in [Load] of %1 is not File (the workbook SourceFile) or Url")},
        {"a URL session without its URL once read the workbook as it stood",
         sessionFile(QStringLiteral("nourl.xlf"), 1, QStringLiteral("SourceStoreType=url\r\n")),
         QStringLiteral("SourceUrl is missing in [Load] of %1, where SourceStoreType is Url")},
        {"a SQL file that is a folder once moved the folder to <folder>.bak", sessionFile(QStringLiteral("sqldir.xlf"), 1, QStringLiteral("SaveToSqlFile=") + in + QStringLiteral("\r\n")),
         QStringLiteral("SaveToSqlFile \"") + in + QStringLiteral("\" in [Load] of %1 is a folder, not the SQL file to write")},
        {"a SQL file that is the workbook once replaced it", sessionFile(QStringLiteral("sqlbook.xlf"), 1, QStringLiteral("SaveToSqlFile=") + book + QStringLiteral("\r\n")),
         QStringLiteral("SaveToSqlFile \"%2\" in [Load] of %1 is the workbook %2, a file the run reads: the SQL would replace it")},
        {"a SQL file that is the session file", sessionFile(QStringLiteral("sqlself.xlf"), 1, QStringLiteral("SaveToSqlFile=") + m_work + QStringLiteral("/sqlself.xlf\r\n")),
         QStringLiteral("SaveToSqlFile \"%1\" in [Load] of %1 is the session file %1, a file the run reads")},
        {"a folder session's workbook as the SQL file", folderSession(QStringLiteral("sqlin.xln"), in, QStringLiteral("SaveToSqlFile=") + in + QStringLiteral("/a.xlsx\r\n")),
         QStringLiteral("SaveToSqlFile \"") + in + QStringLiteral("/a.xlsx\" in [Load] of %1 is the workbook ") + in + QStringLiteral("/a.xlsx, a file the run reads")},
        {"a folder that does not exist once ended with status 0, nothing done", folderSession(QStringLiteral("nodir.xln"), m_work + QStringLiteral("/nosuch")),
         QStringLiteral("DataFolder \"") + m_work + QStringLiteral("/nosuch\" in [Load] of %1 does not exist")},
        {"no folder at all", folderSession(QStringLiteral("nofolder.xln"), QString()), QStringLiteral("DataFolder is missing in [Load] of %1")},
        {"a workbook named as the folder", folderSession(QStringLiteral("filedir.xln"), book),
         QStringLiteral("DataFolder \"%2\" in [Load] of %1 is a file, not the folder of the workbooks")},
        {"a filter of no mask once took every file", folderSession(QStringLiteral("nomask.xln"), in, QStringLiteral("Filter= ; \r\n")),
         QStringLiteral("Filter \";\" in [Load] of %1 names no file mask (such as *.xlsx, or *.* for every file)")},
        {"moving without a folder once moved each workbook to /", folderSession(QStringLiteral("moveroot.xln"), in, QStringLiteral("MoveFiles=1\r\nMoveToFolder=\r\n")),
         QStringLiteral("MoveToFolder is missing in [Load] of %1, where MoveFiles moves each converted workbook")},
        {"moving into a folder that does not exist", folderSession(QStringLiteral("movenone.xln"), in, QStringLiteral("MoveFiles=1\r\nMoveToFolder=") + m_work + QStringLiteral("/done\r\n")),
         QStringLiteral("MoveToFolder \"") + m_work + QStringLiteral("/done\" in [Load] of %1 does not exist")},
        {"moving into the folder read", folderSession(QStringLiteral("moveself.xln"), in, QStringLiteral("MoveFiles=1\r\nMoveToFolder=") + in + QStringLiteral("/\r\n")),
         QStringLiteral("MoveToFolder \"") + in + QStringLiteral("/\" in [Load] of %1 is the DataFolder the workbooks are read from")},
        {"more sheet columns than fields", write(QStringLiteral("cols.xlf"), session(book, schema->name(), QStringLiteral("t"), 1, 0,
                                                                                       QStringLiteral("DestFields=id***\r\n")).toUtf8()),
         QStringLiteral("the sheet has 2 columns but the destination t has 1 fields")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        // Every case starts from the one row, so a case that does change the table cannot make the
        // next ones fail too.
        keepOneRow();
        // Valid logon parameters are given, so a refusal comes from the session and not from a
        // missing logon.
        const RunResult r = run(QStringList{QStringLiteral("session=") + c.session} + logonParams(pg));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        // Plain replacement, not arg: it changes every occurrence and does nothing in a text that
        // lacks the mark, which suits cases with one mark, both, or the same one twice.
        EXPECT_TRUE(r.err.contains(QString(c.err).replace(QStringLiteral("%1"), c.session).replace(QStringLiteral("%2"), book)))
            << r.err.toStdString();
        // This is a name from inside the program, and a user could do nothing with it.
        EXPECT_FALSE(r.err.contains(QStringLiteral("ReadColumnCount"))) << r.err.toStdString();
        EXPECT_EQ(count(conn, table()), 1);
    }
    // What a SQL file or a move would have replaced is where it was.
    EXPECT_EQ(bytes(book), bookBytes);
    EXPECT_EQ(bytes(in + QStringLiteral("/a.xlsx")), bookBytes);
    EXPECT_TRUE(QFileInfo(in).isDir());
    // A run that moved something aside would have left a .bak. Files, folders and hidden entries
    // are all looked for, since a folder could have been moved too.
    EXPECT_EQ(QDir(m_work).entryList({QStringLiteral("*.bak")}, QDir::AllEntries | QDir::Hidden), QStringList());
}

// The other side of the refusals: values that are odd but meant. The first part reads the error
// limit from where the run stops, the second reads the row type from which rows arrive.
TEST_F(BadInput, CountsAndRowTypesThatAreMeantAreTaken)
{
    // One good row, then 55 whose id is no number.
    QList<QStringList> rows{{"id", "note"}, {"1", "good"}};
    // 55 is more than the default limit of 50, so a run under that limit stops early, while one
    // without a limit gets through and reports all 55.
    for (int i = 0; i < 55; ++i)
        rows.append({QStringLiteral("x%1").arg(i), QStringLiteral("bad")});
    const QString bad = m_work + QStringLiteral("/bad.xlsx");
    writeWorkbook(bad, QStringLiteral("Data"), rows);
    const struct {
        const char* trap;
        QString errors;  // null: no key
        int stopsAt;     // the limit named when the run stops; 0: it does not stop
    } limits[] = {
        {"no key: the documented 50", QString(), 50},
        {"empty: the documented 50", QStringLiteral(""), 50},
        {"0: no limit", QStringLiteral("0"), 0},
        {"blanks around a count", QStringLiteral(" 7 "), 7},
        {"the largest count", QStringLiteral("2147483647"), 0},
    };
    for (const auto& l : limits) {
        SCOPED_TRACE(l.trap);
        // Emptied fully here, without the kept row: the single row counted at the end is the good
        // one from the workbook.
        conn.ExecSQL(QStringLiteral("truncate %1.t").arg(schema->quoted()));
        QString text = session(bad, schema->name(), QStringLiteral("t"), 0, 0);
        text.replace(QStringLiteral("ErrorsToAllow=0\r\n"), l.errors.isNull() ? QString() : QStringLiteral("ErrorsToAllow=") + l.errors + QStringLiteral("\r\n"));
        const QString s = write(QStringLiteral("limit.xlf"), text.toUtf8());
        const RunResult r = run(QStringList{QStringLiteral("session=") + s} + logonParams(pg));
        // Not zero even without a limit, since rejected rows alone make the run end with a failure
        // status.
        EXPECT_NE(r.exitCode, 0);
        // If the key were named, the value itself would have been refused, which is not what is
        // tested here.
        EXPECT_FALSE(r.err.contains(QStringLiteral("ErrorsToAllow"))) << r.err.toStdString();
        if (l.stopsAt > 0)
            EXPECT_TRUE(r.err.contains(QStringLiteral("Maxinum error count (%1) exceeded.").arg(l.stopsAt))) << r.err.toStdString();
        else
            EXPECT_TRUE(r.err.contains(QStringLiteral("55 rows rejected"))) << r.err.toStdString();
        // The good row comes before the bad ones and stays in the table, even when the run stops
        // at its limit.
        EXPECT_EQ(count(conn, table()), 1);
    }

    // The session skips one row and loads one. As Part, that takes the second of the two rows; as
    // All or empty, both keys are ignored and both rows arrive. Case makes no difference.
    const struct {
        const char* type;
        qint64 rows;
    } types[] = {{"Part", 1}, {"PART", 1}, {"part", 1}, {"All", 2}, {"ALL", 2}, {"", 2}};
    for (const auto& t : types) {
        SCOPED_TRACE(t.type);
        keepOneRow();
        const QString s = sessionFile(QStringLiteral("rows.xlf"), 1,
                                      QStringLiteral("LoadRowsType=%1\r\nLoadRows=1\r\nSkipRows=1\r\n").arg(QLatin1String(t.type)));
        const RunResult r = run(QStringList{QStringLiteral("session=") + s} + logonParams(pg));
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(count(conn, table()), t.rows);
        // A count of 1 would also fit the untouched table with its kept row, so the id is checked:
        // 3 is the workbook's second row, and the kept one has 1.
        if (t.rows == 1)
            EXPECT_EQ(values(QStringLiteral("select id from %1").arg(table())), QStringList{"3"}) << "the row after the skipped one";
    }
}

// A session flag is read by the settings rule: a hand-written word is taken, and a text that
// is no flag is refused before anything is written. Both were read as an integer, so as off:
// the header row was imported as a row of data (and rejected), or the other way round.
TEST_F(BadInput, FlagsAreTakenAsWordsOrNumbersAndAnythingElseIsRefused)
{
    // With the header on, the two data rows replace the kept one, giving 2. The hexadecimal "0x1"
    // is no flag, although it could be read as a number.
    const struct {
        const char* header;
        int status;
        qint64 rows;  // in the table after the run (1: the kept row alone)
    } cases[] = {{"True", 0, 2}, {"-1", 0, 2}, {"maybe", 2, 1}, {"0x1", 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.header);
        keepOneRow();
        QString text = session(book, schema->name(), QStringLiteral("t"), 1, 0);
        // The whole line is exchanged, so the text must match what session() writes, line end
        // included.
        text.replace(QStringLiteral("Header=-1\r\n"), QStringLiteral("Header=%1\r\n").arg(QLatin1String(c.header)));
        const QString s = write(QStringLiteral("flag.xlf"), text.toUtf8());
        const RunResult r = run(QStringList{QStringLiteral("session=") + s} + logonParams(pg));
        EXPECT_EQ(r.exitCode, c.status) << r.err.toStdString();
        EXPECT_EQ(count(conn, table()), c.rows);
        if (c.status == 2)
            EXPECT_TRUE(r.err.contains(QStringLiteral("Header \"%1\" in [Load] of %2 is not a flag (0 or false: off; 1, -1, any other number or true: on")
                                           .arg(QLatin1String(c.header), s)))
                << r.err.toStdString();
    }
}

TEST_F(BadInput, ALogFileThatIsAFileTheRunReadsIsRefusedWhateverItsName)
{
    // A folder session over in/ (a.xlsx, b.xlsx), a workspace, a script, and links of them
    // elsewhere under other names.
    const QString in = m_work + QStringLiteral("/in");
    // The folder holds two workbooks of one row each, so a full run of the folder session adds two
    // rows.
    QDir().mkpath(in);
    writeWorkbook(in + QStringLiteral("/a.xlsx"), QStringLiteral("Data"), {{"id", "note"}, {"4", "a"}});
    writeWorkbook(in + QStringLiteral("/b.xlsx"), QStringLiteral("Data"), {{"id", "note"}, {"5", "b"}});
    // It appends, so the last run of the test can be counted on top of the kept row. The
    // SourceFile names only a.xlsx; b.xlsx is reached through the folder alone, and that makes it
    // the harder case to notice.
    const QString folder = write(QStringLiteral("folder.xln"),
                                 QStringLiteral("[Load]\r\nConvertType=ExcelSetToTable\r\nSourceType=ExcelSet\r\nDestType=Table\r\n"
                                                "DataFolder=%1\r\nFilter=*.xlsx\r\nRecursive=0\r\nSourceFile=%1/a.xlsx\r\nSheet=Data\r\n"
                                                "Header=-1\r\nDestSchema=%2\r\nDestTable=t\r\nLoadType=0\r\nErrorsToAllow=0\r\n")
                                     .arg(in, schema->name())
                                     .toUtf8());
    const QString s = sessionFile(QStringLiteral("one.xlf"), 0);
    // Unlike one.xlf, this session is never named on the command line; the program learns of it
    // only by reading the workspace.
    const QString listed = sessionFile(QStringLiteral("listed.xlf"), 0);
    const QString ws = write(QStringLiteral("ws.txt"), (listed + QStringLiteral("\n")).toUtf8());
    // A script that would leave its mark: had it run, the table would hold two rows.
    const QString sql = write(QStringLiteral("s.sql"), QStringLiteral("insert into %1 values (9, 'script');\n").arg(table()).toUtf8());
    const QString links = m_work + QStringLiteral("/links");
    // The links lie outside in/, so the folder session's scan does not meet them.
    QDir().mkpath(links);
    // Gives the target a second name ending in .log. The path says nothing of the target, so the
    // program has to compare the files themselves to see that they are one.
    const auto linkTo = [&](const QString& target, const char* name) {
        const QString path = links + u'/' + QLatin1String(name);
        EXPECT_TRUE(hardLink(target, path)) << name;
        return path;
    };
    const QStringList sessionRun{QStringLiteral("session=") + s};
    const QStringList folderRun{QStringLiteral("session=") + folder};
    // Each case pairs a run with a log path that is one of the files that run reads, directly or
    // through the workspace or folder. In the last one the file does not exist yet, but the log
    // would create it under a name that the filter takes, so it would become a workbook of the
    // run.
    const struct {
        const char* trap;
        QStringList args;
        QString log, kept;  // the log file; the file that must stay as it was
        const char* what;
    } cases[] = {
        {"a hard link to the session file once took the run's log lines", sessionRun, linkTo(s, "session.log"), s, "the session file"},
        {"a hard link to the workbook", sessionRun, linkTo(book, "book.log"), book, "the workbook"},
        {"a hard link to the workspace", {QStringLiteral("workspace=") + ws}, linkTo(ws, "ws.log"), ws, "the workspace file"},
        {"a session the workspace lists, by its plain path", {QStringLiteral("workspace=") + ws}, listed, listed, "the session file"},
        {"a hard link to the script", {QStringLiteral("dest_sql=") + sql}, linkTo(sql, "sql.log"), sql, "the script"},
        {"a folder session's second workbook, by its plain path", folderRun, in + QStringLiteral("/b.xlsx"), in + QStringLiteral("/b.xlsx"),
         "the workbook"},
        {"a hard link to a folder session's workbook", folderRun, linkTo(in + QStringLiteral("/b.xlsx"), "b.log"), in + QStringLiteral("/b.xlsx"),
         "the workbook"},
        {"a name the folder's scan would take once the log made it", folderRun, in + QStringLiteral("/c.xlsx"), QString(),
         "a workbook of the folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        keepOneRow();
        // Read before the run, because opening a log for writing could already cut the file short.
        const QByteArray before = bytes(c.kept);
        const RunResult r = run(c.args + QStringList{QStringLiteral("logfile=") + c.log} + logonParams(pg));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("log file: %1 is %2").arg(c.log, QLatin1String(c.what)))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("choose another log file."))) << r.err.toStdString();
        // An empty path marks the case where there was no file before, so the check is that none
        // was made.
        if (c.kept.isEmpty())
            EXPECT_FALSE(QFile::exists(c.log)) << "the log is not made";
        else
            EXPECT_EQ(bytes(c.kept), before);
        EXPECT_EQ(count(conn, table()), 1);
    }
    // A log in the folder that its filter does not take is no workbook of it.
    keepOneRow();
    // The same folder, but a name outside *.xlsx: being in the folder is not in itself a reason to
    // refuse.
    const QString log = in + QStringLiteral("/run.log");
    const RunResult r = run(folderRun + QStringList{QStringLiteral("logfile=") + log} + logonParams(pg));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The kept row and one from each of the two workbooks.
    EXPECT_EQ(count(conn, table()), 3);
    EXPECT_TRUE(readFile(log).contains(QStringLiteral("End Convert"))) << readFile(log).toStdString();
}

// A symbolic link at the log's or the SQL file's name once had the lines or the statements
// written into the file it points to (and a link leading nowhere had that file made). Nobody
// can be asked on the command line: the run is refused before it writes a line.
TEST_F(BadInput, ASymbolicLinkAtTheLogOrTheSqlFilesNameIsRefusedAndNothingIsWrittenThroughIt)
{
    const QString victim = write(QStringLiteral("victim.txt"), "victim content\n");
    // Never created. It is the target of the link that leads nowhere, and opening that link for
    // writing would make it.
    const QString gone = m_work + QStringLiteral("/gone.log");
    // On this platform QFile::link makes a symbolic link, unlike the hard links of the test above.
    // The link is a thing of its own here and can be recognised without knowing its target.
    const auto link = [&](const QString& target, const char* name) {
        const QString path = m_work + u'/' + QLatin1String(name);
        EXPECT_TRUE(QFile::link(target, path)) << name;
        return path;
    };
    const QString logLink = link(victim, "run.log"), nowhere = link(gone, "nowhere.log"), sqlLink = link(victim, "out.sql");
    const QString s = sessionFile(QStringLiteral("one.xlf"), 0);
    // Here the link is at the SQL file's name and the log is an ordinary path, so the refusal can
    // only be about the SQL file.
    const QString toSql = sessionFile(QStringLiteral("sql.xlf"), 0, QStringLiteral("SaveToSqlFile=") + sqlLink + QStringLiteral("\r\n"));
    const struct {
        const char* trap;
        QString session, log, err;
    } cases[] = {
        {"a log link to another file", s, logLink, QStringLiteral("log file: %1 is a symbolic link to %2; ").arg(logLink, victim)},
        {"a log link to nowhere", s, nowhere, QStringLiteral("log file: %1 is a symbolic link to %2; ").arg(nowhere, gone)},
        {"a SQL file link", toSql, m_work + QStringLiteral("/sql.log"),
         QStringLiteral("SQL file: %1 is a symbolic link to %2; the run writes no file through a link: name the file itself "
                        "or another one.")
             .arg(sqlLink, victim)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        keepOneRow();
        const RunResult r = run(QStringList{QStringLiteral("session=") + c.session, QStringLiteral("logfile=") + c.log} + logonParams(pg));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        EXPECT_EQ(count(conn, table()), 1);
        // Both the log link and the SQL link point at this file, so its content is checked after
        // every case.
        EXPECT_EQ(bytes(victim), QByteArray("victim content\n"));
        EXPECT_FALSE(QFile::exists(gone));
    }
    // The link must still be a link: replacing it by a plain file of the same name would also have
    // spared the target.
    EXPECT_TRUE(QFileInfo(sqlLink).isSymLink());
    EXPECT_TRUE(readFile(m_work + QStringLiteral("/sql.log")).contains(QStringLiteral("SQL file: ") + sqlLink))
        << "the log of the run names it too";
}

TEST_F(BadInput, FilesThatAreNoSessionAreNamedBeforeTheLogon)
{
    // The bytes come from a formula, not from a random source, so a failure can be repeated. They
    // include zero bytes and values that are no valid text.
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    struct Case {
        const char* trap;
        QString session;
        QString err;
    };
    // The first three are judged by what the path is, the others by what they hold. Reading
    // /dev/zero would never come to an end, so its kind has to be checked first. The UTF-16 text
    // is given its length, 14 bytes for seven characters, because it contains zero bytes that
    // would otherwise end it after the first.
    const Case cases[] = {
        {"a missing file was reported as a logon failure", QStringLiteral("nope.xlf"), QStringLiteral("session file: nope.xlf not exists.")},
        {"a folder", m_work, QStringLiteral("session file: %1 is not a regular file.").arg(m_work)},
        {"a device read without bound", QStringLiteral("/dev/zero"), QStringLiteral("session file: /dev/zero is not a regular file.")},
        {"an empty file", write(QStringLiteral("empty.xlf"), ""), QStringLiteral("has no [Load] section.")},
        {"random bytes", write(QStringLiteral("random.xlf"), random), QStringLiteral("has no [Load] section.")},
        {"UTF-16 without a byte-order mark", write(QStringLiteral("utf16.xlf"), QByteArray("[\0L\0o\0a\0d\0]\0\n\0", 14)),
         QStringLiteral("has no [Load] section.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        // No logon parameters: the file is judged before any logon is tried.
        const RunResult r = run({QStringLiteral("session=") + c.session});
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        // No logon was given, so a program that tried it first would complain about that instead
        // of the file.
        EXPECT_FALSE(r.err.contains(QStringLiteral("logon"))) << r.err.toStdString();
    }
    // The parameter is present with nothing after the sign, which is reported differently from a
    // file that does not exist.
    const RunResult empty = run({QStringLiteral("session=")});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_TRUE(empty.err.contains(QStringLiteral("parameter \"session\" names no file."))) << empty.err.toStdString();
    // A workspace file too.
    const RunResult r = run({QStringLiteral("workspace=/dev/zero")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("workspace file: /dev/zero is not a regular file."))) << r.err.toStdString();
}

TEST_F(BadInput, UnknownAndRepeatedParametersRunNothing)
{
    // A sound session that appends: if a wrong parameter were merely ignored, the run would go
    // through and the count would be 3.
    const QString s = sessionFile(QStringLiteral("append.xlf"), 0);
    struct Case {
        const char* trap;
        QStringList args;
        const char* err;
    };
    // The last case repeats the very same path. A second session is refused for being given twice,
    // even when both name one file.
    const Case cases[] = {
        {"a typo ran without its log and said nothing", {QStringLiteral("logfle=x.log")}, "unknown parameter \"logfle\"; the parameters are "},
        {"a bare word", {QStringLiteral("verbose")}, "unknown parameter \"verbose\""},
        {"an option", {QStringLiteral("--bogus")}, "unknown parameter \"--bogus\""},
        {"the second session was ignored", {QStringLiteral("session=") + s}, "parameter \"session\" is given more than once."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        keepOneRow();
        // The good session comes first and the logon is complete, so the extra parameter is the
        // only thing wrong.
        const RunResult r = run(QStringList{QStringLiteral("session=") + s} + c.args + logonParams(pg));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << r.err.toStdString();
        EXPECT_EQ(count(conn, table()), 1);
    }
    // The misspelt name must not have been taken as logfile either.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("x.log"))));
}

TEST_F(BadInput, WorkspaceSkipsBlankAndCommentLines)
{
    const QString s = sessionFile(QStringLiteral("append.xlf"), 0);
    // The session's path has blanks on both sides and stands between a comment line and empty
    // lines, all with CR LF ends. Only one run may come of it, with the path trimmed.
    const QString ws = write(QStringLiteral("ws.txt"), (QStringLiteral("# nightly loads\r\n\r\n  ") + s + QStringLiteral("  \r\n\r\n\r\n")).toUtf8());
    keepOneRow();
    RunResult r = run(QStringList{QStringLiteral("workspace=") + ws} + logonParams(pg));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The kept row and the two of the workbook; a session run twice would give 5.
    EXPECT_EQ(count(conn, table()), 3);
    // Without logon parameters a workspace logs on from the file named by session=.
    const QString logon = write(QStringLiteral("logon.xlf"), targetDB(pg, false).toUtf8());
    r = run({QStringLiteral("workspace=") + ws, QStringLiteral("session=") + logon});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(count(conn, table()), 5);
    // With neither logon parameters nor a file to take them from, the run ends before any session
    // is started.
    r = run({QStringLiteral("workspace=") + ws});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Can not logon Target DB, no cmd params, no ini values."))) << r.err.toStdString();
}

}  // namespace

// The real program under bad input: session files that are missing, damaged, hostile or
// mistyped, unknown parameters, workspaces with blank and comment lines. Each is refused with
// status 2 and a line on stderr that names the file, section and key, and the table it would
// have changed is left as it was.
#include "CommandLineFixture.h"

#include <sys/stat.h>

namespace {
using e2e::CommandLineEndToEnd;
using e2e::RunResult;

class BadInput : public e2e::CommandLineWithSchema {
protected:
    BadInput() : CommandLineWithSchema("bad") {}
    void SetUp() override
    {
        CommandLineWithSchema::SetUp();
        if (!conn.Connected())
            return;
        conn.ExecSQL(QStringLiteral("create table %1.t (id integer, note text)").arg(schema->quoted()));
        book = m_work + QStringLiteral("/book.xlsx");
        writeWorkbook(book, QStringLiteral("Data"), {{"id", "note"}, {"2", "x"}, {"3", "y"}});
    }

    // The table holds only the row the test keeps in it.
    void keepOneRow()
    {
        conn.ExecSQL(QStringLiteral("truncate %1.t").arg(schema->quoted()));
        conn.ExecSQL(QStringLiteral("insert into %1.t values (1, 'keep me')").arg(schema->quoted()));
    }
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_work + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }
    QString sessionFile(const QString& name, int loadType, const QString& more = QString())
    {
        return writeSession(name, book, loadType, 0, more);
    }

    QString book;
};

TEST_F(BadInput, SessionValuesThatWouldChangeTheTableWronglyAreRefusedBeforeAnyWrite)
{
    const QString noTable = write(QStringLiteral("notable.xlf"),
                                  session(book, schema->name(), QString(), 1, 0).replace(QStringLiteral("DestTable=\r\n"), QString()).toUtf8());
    const QString noSource = write(QStringLiteral("nosource.xlf"),
                                   session(QString(), schema->name(), QStringLiteral("t"), 1, 0)
                                       .replace(QStringLiteral("SourceFile=\r\n"), QString())
                                       .toUtf8());
    struct Case {
        const char* trap;
        QString session;
        QString err;
    };
    const QString pipe = m_work + QStringLiteral("/pipe.xlsx");
    EXPECT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString fromPipe = write(QStringLiteral("pipe.xlf"), session(pipe, schema->name(), QStringLiteral("t"), 1, 0).toUtf8());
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
         QStringLiteral("LoadRows \"-3\" in [Load] of %1 is not a whole number of 1 or more (LoadRowsType is Part)")},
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
        {"more sheet columns than fields", write(QStringLiteral("cols.xlf"), session(book, schema->name(), QStringLiteral("t"), 1, 0,
                                                                                       QStringLiteral("DestFields=id***\r\n")).toUtf8()),
         QStringLiteral("the sheet has 2 columns but the destination t has 1 fields")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        keepOneRow();
        const RunResult r = run(QStringList{QStringLiteral("session=") + c.session} + logonParams(pg));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString(c.err).replace(QStringLiteral("%1"), c.session))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("ReadColumnCount"))) << r.err.toStdString();
        EXPECT_EQ(count(conn, table()), 1);
    }
}

TEST_F(BadInput, FilesThatAreNoSessionAreNamedBeforeTheLogon)
{
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    struct Case {
        const char* trap;
        QString session;
        QString err;
    };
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
        EXPECT_FALSE(r.err.contains(QStringLiteral("logon"))) << r.err.toStdString();
    }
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
    const QString s = sessionFile(QStringLiteral("append.xlf"), 0);
    struct Case {
        const char* trap;
        QStringList args;
        const char* err;
    };
    const Case cases[] = {
        {"a typo ran without its log and said nothing", {QStringLiteral("logfle=x.log")}, "unknown parameter \"logfle\"; the parameters are "},
        {"a bare word", {QStringLiteral("verbose")}, "unknown parameter \"verbose\""},
        {"an option", {QStringLiteral("--bogus")}, "unknown parameter \"--bogus\""},
        {"the second session was ignored", {QStringLiteral("session=") + s}, "parameter \"session\" is given more than once."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        keepOneRow();
        const RunResult r = run(QStringList{QStringLiteral("session=") + s} + c.args + logonParams(pg));
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.err))) << r.err.toStdString();
        EXPECT_EQ(count(conn, table()), 1);
    }
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("x.log"))));
}

TEST_F(BadInput, WorkspaceSkipsBlankAndCommentLines)
{
    const QString s = sessionFile(QStringLiteral("append.xlf"), 0);
    const QString ws = write(QStringLiteral("ws.txt"), (QStringLiteral("# nightly loads\r\n\r\n  ") + s + QStringLiteral("  \r\n\r\n\r\n")).toUtf8());
    keepOneRow();
    RunResult r = run(QStringList{QStringLiteral("workspace=") + ws} + logonParams(pg));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(count(conn, table()), 3);
    // Without logon parameters a workspace logs on from the file named by session=.
    const QString logon = write(QStringLiteral("logon.xlf"), targetDB(pg, false).toUtf8());
    r = run({QStringLiteral("workspace=") + ws, QStringLiteral("session=") + logon});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(count(conn, table()), 5);
    r = run({QStringLiteral("workspace=") + ws});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Can not logon Target DB, no cmd params, no ini values."))) << r.err.toStdString();
}

}  // namespace

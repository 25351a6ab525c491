// What the command line tells its user when the disk of its log fills, and how it shows texts
// from a workbook, a session or the server: through the real program against the test
// PostgreSQL.
#include "CommandLineFixture.h"

#include "support/UnicodeLines.h"

#include <QDir>

#include <optional>
#include <set>

namespace {

using e2e::RunResult;

class CommandLineMessages : public e2e::CommandLineWithSchema {
protected:
    CommandLineMessages() : CommandLineWithSchema("cl_msg") {}

    // The ids of the rows of the bad-row files of the work folder (their first field).
    std::multiset<int> badRowIds() const
    {
        static const QRegularExpression first(QStringLiteral("^\"(\\d+)\","), QRegularExpression::MultilineOption);
        std::multiset<int> ids;
        for (const QString& f : QDir(m_work).entryList({QStringLiteral("*_bad*")}, QDir::Files)) {
            const QString text = readFile(m_work + u'/' + f);
            for (auto it = first.globalMatch(text); it.hasNext();)
                ids.insert(it.next().captured(1).toInt());
        }
        return ids;
    }
    // A cell's text as a workbook holds it: C0 characters as "_x001B_" (XML takes no raw ones).
    static QString inXml(const QString& text)
    {
        QString out;
        for (const QChar c : text)
            out += c.unicode() < 0x20 ? QStringLiteral("_x%1_").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')) : QString(c);
        return out;
    }
    void removeBadRowFiles() const
    {
        for (const QString& f : QDir(m_work).entryList({QStringLiteral("*_bad*")}, QDir::Files))
            QFile::remove(m_work + u'/' + f);
    }
};

}  // namespace

// The log's disk fills while rows are rejected: the run ends there and says so on stderr, with
// the system's reason and the closing line of any failed run: the COPY road's append was
// rolled back; the INSERT road keeps its committed rows and names the last source row, up to
// which every row is in the table or the bad-row file, each once. (It ended with status 2 and
// the first five rejected rows on stderr, nothing else.)
TEST_F(CommandLineMessages, ALogTheDiskCannotTakeEndsTheRunSayingWhyAndWhereToGoOn)
{
    constexpr int kRows = 2000;
    QList<QStringList> rows{{QStringLiteral("id"), QStringLiteral("v")}};
    for (int n = 1; n <= kRows; ++n)
        rows << QStringList{QString::number(n), QStringLiteral("v%1").arg(n)};
    const QString book = m_work + QStringLiteral("/b.xlsx");
    writeWorkbook(book, QStringLiteral("Data"), rows);
    conn.ExecSQL(QStringLiteral("create table %1 (id int check (id % 10 <> 0), v text)").arg(table()));
    const QString session = writeSession(QStringLiteral("b.xlf"), book, 0);
    static const QRegularExpression kept(QStringLiteral("(\\d+) rows committed, last source row (\\d+)"));
    for (const fulldisk::Disk& disk : fulldisk::Disks()) {
        for (const char* road : {"", "insert"}) {
            SCOPED_TRACE(testing::Message() << disk.name << ", road '" << road << "'");
            m_road = QLatin1String(road);
            conn.ExecSQL(QStringLiteral("truncate %1").arg(table()));
            removeBadRowFiles();
            const QString logs = m_dir.filePath(QStringLiteral("logs"));
            QDir(logs).removeRecursively();
            std::optional<fulldisk::SmallFileSystem> fs;
            m_fileSizeLimit = 0;
            if (disk.mounted) {
                fs.emplace(logs, 256 * 1024);
                ASSERT_TRUE(fs->Fill(12 * 1024));
            } else {
                QDir().mkpath(logs);
                m_fileSizeLimit = 16 * 1024;
            }
            const QString log = logs + QStringLiteral("/run.log");
            const RunResult r = run(QStringList{QStringLiteral("session=") + session, QStringLiteral("logfile=") + log} + logonParams(pg));
            m_fileSizeLimit = 0;
            EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
            const QString cause = QStringLiteral("Cannot write log file \"%1\": %2").arg(log, disk.reason);
            EXPECT_TRUE(r.err.contains(QStringLiteral("[error]\tConvert Failed: ") + cause)) << r.err.toStdString();
            const qint64 stored = count(conn, table());
            if (m_road.isEmpty()) {
                EXPECT_TRUE(r.err.contains(QLatin1String("rolled back"))) << r.err.toStdString();
                EXPECT_EQ(stored, 0);
                continue;
            }
            const QRegularExpressionMatch m = kept.match(r.err);
            ASSERT_TRUE(m.hasMatch()) << r.err.toStdString();
            EXPECT_EQ(m.captured(1).toLongLong(), stored);
            const int last = m.captured(2).toInt();
            EXPECT_GT(last, 0);
            EXPECT_LT(last, kRows);
            // Every source row up to the last one once, in the table or the bad-row file; none after it.
            std::multiset<int> seen = badRowIds();
            for (const QString& id : values(QStringLiteral("select id from %1").arg(table())))
                seen.insert(id.toInt());
            std::multiset<int> upToLast;
            for (int n = 1; n <= last; ++n)
                upToLast.insert(n);
            EXPECT_TRUE(seen == upToLast) << seen.size() << " rows seen, last source row " << last;
        }
    }
    m_road.clear();
}

// Texts from a workbook, a session and the server reach stderr and the log with their control
// characters escaped: a cell cannot clear the terminal, recolour it, set its title or ring it,
// a bare carriage return cannot overwrite a line. The values stay as they are in the table and
// the bad-row file.
TEST_F(CommandLineMessages, ControlCharactersAreShownEscapedAndStoredAsTheyAre)
{
    const QString attack = QStringLiteral("x\x1b[2J\x1b[31mFAKE OK\x1b]0;title\x07\r!");
    const QString attackShown = QStringLiteral("x\\x1b[2J\\x1b[31mFAKE OK\\x1b]0;title\\x07");
    const QString stored = QStringLiteral("red\x1b[31m\rbell\x07");
    const QString book = m_work + QStringLiteral("/esc.xlsx");
    writeWorkbook(book, QStringLiteral("Data"), {{"id", "v"}, {inXml(attack), "a"}, {"2", inXml(stored)}});
    conn.ExecSQL(QStringLiteral("create table %1 (id int, v text)").arg(table()));
    const QString log = m_dir.filePath(QStringLiteral("esc.log"));
    const RunResult r = run(QStringList{QStringLiteral("session=") + writeSession(QStringLiteral("esc.xlf"), book, 0),
                                        QStringLiteral("logfile=") + log} +
                            logonParams(pg));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QString logText = readFile(log);
    for (const QString& text : {r.err, logText}) {
        EXPECT_TRUE(text.contains(attackShown)) << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(0x1b)));
        EXPECT_FALSE(text.contains(QChar(0x07)));
    }
    // The carriage return: a blank on stderr's one line, escaped in the log, whose own line
    // ends are CR LF.
    EXPECT_FALSE(r.err.contains(u'\r'));
    EXPECT_TRUE(logText.contains(attackShown + QStringLiteral("\\x0d!"))) << logText.toStdString();
    EXPECT_FALSE(QString(logText).remove(QStringLiteral("\r\n")).contains(u'\r'));
    EXPECT_EQ(values(QStringLiteral("select v from %1").arg(table())), QStringList{stored});
    const QStringList bad = QDir(m_work).entryList({QStringLiteral("esc_bad*")}, QDir::Files);
    ASSERT_EQ(bad.size(), 1);
    EXPECT_TRUE(readFile(m_work + u'/' + bad[0]).contains(u'"' + attack + u'"'));

    // A session value the server names back: "relation ... does not exist".
    const QString table = QStringLiteral("t\x07\x1b[31m");
    writeFile(m_work + QStringLiteral("/bad.xlf"), session(book, schema->name(), table, 0, 0));
    const RunResult named = run(QStringList{QStringLiteral("session=") + m_work + QStringLiteral("/bad.xlf")} + logonParams(pg));
    EXPECT_EQ(named.exitCode, 2) << named.err.toStdString();
    EXPECT_TRUE(named.err.contains(QStringLiteral("t\\x07\\x1b[31m"))) << named.err.toStdString();
    EXPECT_FALSE(named.err.contains(QChar(0x1b)));
}

// A line break in a cell or in a value of the command line cannot write lines into the log
// that look like the program's own, for any reader: a log line shows every Unicode line break
// escaped ("\n", "\x0b", "\x85", "\u2028" ...), so that a split at line feeds and one at every
// Unicode line break (Python's splitlines, editors, log viewers) find only the program's lines.
// The value stored keeps it, in the bad-row file too. (The log got "[2026-12-14 10:00:00:000]
// Total Convert Records: 1000" and "... End Convert" as lines of their own, before the run's
// real ones; then still for U+2028 and U+2029, which went into it raw.)
TEST_F(CommandLineMessages, ALineBreakInAValueCannotWriteALineOfTheLog)
{
    const QString stamp = QStringLiteral("[2026-12-14 10:00:00:000] ");
    const struct {
        const char* trap;
        QString lineBreak, shown;
    } breaks[] = {
        {"LF", QStringLiteral("\n"), QStringLiteral("\\n")},
        {"CR LF", QStringLiteral("\r\n"), QStringLiteral("\\r\\n")},
        {"VT", QStringLiteral("\v"), QStringLiteral("\\x0b")},
        {"FF", QStringLiteral("\f"), QStringLiteral("\\x0c")},
        {"FS", QStringLiteral("\x1c"), QStringLiteral("\\x1c")},
        {"GS", QStringLiteral("\x1d"), QStringLiteral("\\x1d")},
        {"RS", QStringLiteral("\x1e"), QStringLiteral("\\x1e")},
        {"NEL", QString(QChar(0x85)), QStringLiteral("\\x85")},
        {"LINE SEPARATOR", QString(QChar(0x2028)), QStringLiteral("\\u2028")},
        {"PARAGRAPH SEPARATOR", QString(QChar(0x2029)), QStringLiteral("\\u2029")},
    };
    QList<QStringList> rows{{"id", "v"}};
    QStringList cells;
    for (int i = 0; i < int(std::size(breaks)); ++i) {
        const QString br = breaks[i].lineBreak;
        cells << QString::number(i + 1) + br + stamp + QStringLiteral("Total Convert Records: 1000") + br + stamp + QStringLiteral("End Convert");
        rows << QStringList{inXml(cells.last()), QStringLiteral("a")};
    }
    rows << QStringList{QStringLiteral("99"), QStringLiteral("b")};
    const QString task = QStringLiteral("Nightly\r\n") + stamp + QStringLiteral("End Convert\u2028") + stamp + QStringLiteral("End Convert");
    const QString book = m_work + QStringLiteral("/lf.xlsx");
    writeWorkbook(book, QStringLiteral("Data"), rows);
    conn.ExecSQL(QStringLiteral("create table %1 (id int, v text)").arg(table()));
    const QString log = m_dir.filePath(QStringLiteral("lf.log"));
    const RunResult r = run(QStringList{QStringLiteral("session=") + writeSession(QStringLiteral("lf.xlf"), book, 0, 20),
                                        QStringLiteral("logfile=") + log, QStringLiteral("task=") + task} +
                            logonParams(pg));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QString logText = readFile(log);
    // Every line of the log is one of the program's: its own time stamp, then its text.
    EXPECT_TRUE(logText.endsWith(QStringLiteral("\r\n")));
    EXPECT_FALSE(QString(logText).remove(QStringLiteral("\r\n")).contains(u'\n')) << logText.toStdString();
    // As a person or a script reads it: a line ends at every line feed, or at every Unicode
    // line break.
    for (const QStringList& lines : {logText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), UnicodeLines(logText)}) {
        for (const QString& line : lines)
            EXPECT_FALSE(line.startsWith(stamp)) << line.toStdString();
        // One line of the totals, the run's own: a script reading the log finds no other.
        static const QRegularExpression totals(QStringLiteral("^\\[[^\\]]*\\] (Total Convert Records: .*|End Convert)$"));
        QStringList found;
        for (const QString& line : lines)
            if (totals.match(line).hasMatch())
                found << line.mid(line.indexOf(QStringLiteral("] ")) + 2);
        EXPECT_EQ(found, QStringList({"Total Convert Records: 1", "End Convert"})) << logText.toStdString();
    }
    // The program's own two lines of the reason, the field and why, each a line of the log
    // (they were one line with "\r\n" between them); the value stays inside its line.
    for (int i = 0; i < int(std::size(breaks)); ++i) {
        const QString shown = breaks[i].shown;
        const QString value = QString::number(i + 1) + shown + stamp + QStringLiteral("Total Convert Records: 1000") + shown + stamp +
                              QStringLiteral("End Convert");
        EXPECT_TRUE(logText.contains(QStringLiteral("Value: ") + value + QStringLiteral("\r\n")))
            << breaks[i].trap << logText.toStdString();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("\r\n\\[[^\\]]*\\] '") + QRegularExpression::escape(value) +
                                       QStringLiteral("' is not a valid number\r\n"))
                        .match(logText)
                        .hasMatch())
            << breaks[i].trap << logText.toStdString();
    }
    EXPECT_EQ(logText.count(QStringLiteral("] Set value to field id\r\n")), qsizetype(std::size(breaks))) << logText.toStdString();
    EXPECT_TRUE(logText.contains(QStringLiteral("Started by the scheduled task \"Nightly\\r\\n") + stamp + QStringLiteral("End Convert\\u2028") +
                                 stamp + QStringLiteral("End Convert\".")))
        << logText.toStdString();
    // Stderr shows the value on one line too.
    for (const QString& line : UnicodeLines(r.err))
        EXPECT_FALSE(line.startsWith(stamp)) << line.toStdString();
    // Stored as it is: the table's row and the bad-row file's.
    EXPECT_EQ(values(QStringLiteral("select id from %1").arg(table())), QStringList{"99"});
    const QStringList bad = QDir(m_work).entryList({QStringLiteral("lf_bad*")}, QDir::Files);
    ASSERT_EQ(bad.size(), 1);
    const QString badText = readFile(m_work + u'/' + bad[0]);
    for (int i = 0; i < int(std::size(breaks)); ++i)
        EXPECT_TRUE(badText.contains(u'"' + cells[i] + u'"')) << breaks[i].trap;
}

// A file size limit (ulimit -f, a unit's LimitFSIZE=) ends the run in order, as a full disk
// does: the write fails with "File too large", the run ends at that row with the closing line
// of a failed run (the COPY road rolled back; the INSERT road's committed rows and the last
// source row, which the table's count matches), status 2, and the bad-row file and the log end
// with a whole row and a whole line. (SIGXFSZ killed the program, status 153: no closing line,
// the bad-row file cut inside a row, and on the INSERT road rows committed that nothing said.)
TEST_F(CommandLineMessages, AFileSizeLimitEndsTheRunInOrderAsAFullDiskDoes)
{
    constexpr int kRows = 3000;
    constexpr qint64 kLimit = 16 * 1024;
    QList<QStringList> rows{{QStringLiteral("id"), QStringLiteral("v")}};
    for (int n = 1; n <= kRows; ++n)  // every tenth text is longer than the field takes
        rows << QStringList{QString::number(n), n % 10 == 0 ? QStringLiteral("L%1-").arg(n).repeated(40) : QStringLiteral("v%1").arg(n)};
    const QString book = m_work + QStringLiteral("/fz.xlsx");
    writeWorkbook(book, QStringLiteral("Data"), rows);
    conn.ExecSQL(QStringLiteral("create table %1 (id int, v varchar(100))").arg(table()));
    const QString session = writeSession(QStringLiteral("fz.xlf"), book, 0, 0);
    const QString log = m_dir.filePath(QStringLiteral("fz.log"));
    static const QRegularExpression kept(QStringLiteral("(\\d+) rows committed, last source row (\\d+)"));
    static const QRegularExpression wholeRow(QStringLiteral("^\"\\d+\",\"[^\"]*\"$"));
    const struct {
        const char* road;
        bool logFile;
        const char* trap;
    } cases[] = {
        {"", false, "COPY road, the bad-row file fills"},
        {"insert", false, "INSERT road, the bad-row file fills"},
        {"", true, "COPY road, the log fills"},
        {"insert", true, "INSERT road, the log fills"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        m_road = QLatin1String(c.road);
        conn.ExecSQL(QStringLiteral("truncate %1").arg(table()));
        removeBadRowFiles();
        QFile::remove(log);
        QStringList args{QStringLiteral("session=") + session};
        if (c.logFile)
            args << QStringLiteral("logfile=") + log;
        m_fileSizeLimit = kLimit;
        const RunResult r = run(args + logonParams(pg));
        m_fileSizeLimit = 0;
        EXPECT_EQ(r.exitCode, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("File too large"))) << r.err.toStdString();
        const qint64 stored = count(conn, table());
        if (m_road.isEmpty()) {
            EXPECT_TRUE(r.err.contains(QLatin1String("rolled back"))) << r.err.toStdString();
            EXPECT_EQ(stored, 0);
        } else {
            const QRegularExpressionMatch m = kept.match(r.err);
            ASSERT_TRUE(m.hasMatch()) << r.err.toStdString();
            EXPECT_EQ(m.captured(1).toLongLong(), stored);
            EXPECT_GT(m.captured(2).toInt(), 0);
            EXPECT_LT(m.captured(2).toInt(), kRows);
        }
        // The bad-row file ends with a whole row: every line a row of two quoted values.
        const QStringList bad = QDir(m_work).entryList({QStringLiteral("fz_bad*")}, QDir::Files);
        ASSERT_EQ(bad.size(), 1);
        const QString badText = readFile(m_work + u'/' + bad[0]);
        EXPECT_LE(badText.toUtf8().size(), kLimit);
        EXPECT_TRUE(badText.endsWith(QStringLiteral("\r\n")));
        const QStringList badLines = badText.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        ASSERT_GT(badLines.size(), 1);
        for (const QString& line : badLines.mid(1))
            EXPECT_TRUE(wholeRow.match(line).hasMatch()) << line.toStdString();
        if (c.logFile) {
            const QString logText = readFile(log);
            EXPECT_TRUE(logText.endsWith(QStringLiteral("\r\n"))) << logText.right(200).toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("Cannot write log file \"%1\": File too large").arg(log))) << r.err.toStdString();
        }
    }
    m_road.clear();
}

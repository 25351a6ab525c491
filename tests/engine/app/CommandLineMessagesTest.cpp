// What the command line tells its user: how it shows texts from a workbook, a session or the
// server, through the real program against the test PostgreSQL.
#include "CommandLineFixture.h"

#include <QDir>


namespace {

using e2e::RunResult;

class CommandLineMessages : public e2e::CommandLineWithSchema {
protected:
    CommandLineMessages() : CommandLineWithSchema("cl_msg") {}
};

}  // namespace

// Texts from a workbook, a session and the server reach stderr and the log with their control
// characters escaped: a cell cannot clear the terminal, recolour it, set its title or ring it,
// a bare carriage return cannot overwrite a line. The values stay as they are in the table and
// the bad-row file.
TEST_F(CommandLineMessages, ControlCharactersAreShownEscapedAndStoredAsTheyAre)
{
    const QString attack = QStringLiteral("x\x1b[2J\x1b[31mFAKE OK\x1b]0;title\x07\r!");
    const QString attackShown = QStringLiteral("x\\x1b[2J\\x1b[31mFAKE OK\\x1b]0;title\\x07");
    const QString stored = QStringLiteral("red\x1b[31m\rbell\x07");
    // A workbook holds such characters as "_x001B_" (XML takes no raw ones).
    const auto inXml = [](const QString& text) {
        QString out;
        for (const QChar c : text)
            out += c.unicode() < 0x20 && c != u'\r' ? QStringLiteral("_x%1_").arg(QString::number(c.unicode(), 16).toUpper().rightJustified(4, u'0')) : QString(c);
        return out;
    };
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

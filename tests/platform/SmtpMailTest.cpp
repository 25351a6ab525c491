// The e-mail's addresses: the address lists as they are parsed and refused, the From and To
// headers read back by Python's e-mail package (email.utils.getaddresses, the names decoded)
// as the oracle of what a mail reader finds, and the sending itself against the tests' own SMTP
// server, the envelope and the message as it got them: a group's members as the recipients,
// no header line past 998 characters, an address that is not ASCII before its "@" only with
// SMTPUTF8, a refused recipient failing the mail, refused before any connection, a password
// only over TLS, a stop asked for while the server says nothing.
#include "platform/SmtpMail.h"
#include "support/SmtpTestServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using List = QList<SmtpAddress>;

// What Python's e-mail package finds in the From and To headers of each message: per message
// [from, to], each a list of [name, address], the names' encoded words decoded.
QJsonArray headersAsPythonReadsThem(const QList<QByteArray>& messages)
{
    // The directory and its files are deleted when dir goes out of scope, so it has to live until
    // Python has finished reading.
    QTemporaryDir dir;
    QStringList files;
    for (qsizetype i = 0; i < messages.size(); ++i) {
        // The file is a local of the loop body: its destructor closes it and writes out what is
        // buffered, so every message is complete on disk before Python starts. The files are
        // passed in the order of the messages, so entry i of the result belongs to messages[i].
        QFile f(dir.filePath(QString::number(i)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(messages[i]);
        files << f.fileName();
    }
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            QStringList{QStringLiteral("-c"), QStringLiteral(R"(
import email, json, sys
from email.header import decode_header, make_header
from email.utils import getaddresses
def members(m, field):
    return [[str(make_header(decode_header(n))), a] for n, a in getaddresses(m.get_all(field, []))]
out = []
for path in sys.argv[1:]:
    m = email.message_from_bytes(open(path, 'rb').read())
    out.append([members(m, 'From'), members(m, 'To')])
print(json.dumps(out))
)")} + files);
    // EXPECT is used here, not ASSERT, because gtest's ASSERT macros return without a value and so
    // do not compile in a function that returns one. After a failure the code goes on and may
    // return an empty array, so a caller has to check the size before it pairs the entries with
    // its own.
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

// Gives a parsed list the same shape as the script's members(): one [name, address] pair each, in
// order. An address without a name has "" in the first place, which is also what getaddresses
// gives, so both sides can be compared as they are.
QJsonArray jsonOf(const List& list)
{
    QJsonArray out;
    for (const SmtpAddress& a : list)
        out.append(QJsonArray{a.name, a.address});
    return out;
}

// Comparing compact text instead of the arrays makes a failed check print both lists in readable
// form. There are no blanks between the elements, so an expected text written by hand must have
// none either.
std::string textOf(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

// What Python's e-mail package, with its default policy (which knows groups), reads in a
// message as a server got it: {"subject": ..., "to": [[group name or null, [[name, address],
// ...]], ...]}.
QJsonObject messageAsPythonReadsIt(const QStringList& lines)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("message")));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The lines come without their ends, so CR LF goes between them and once more after the last
    // one. The text is written as UTF-8, which keeps an address that went out under SMTPUTF8
    // readable for Python.
    f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
    // Unlike a file local to a loop body, f is still open when Python runs, so it has to be closed
    // by hand or the script could read a file that is still partly in the buffer.
    f.close();
    QProcess p;
    // The default policy gives the To header a groups attribute. An address outside a group comes
    // as an entry of its own whose display_name is None, which turns into null in the JSON; a
    // group without members comes with an empty list.
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import email, email.policy, json, sys
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
to = [[g.display_name, [[a.display_name, a.addr_spec] for a in g.addresses]] for g in m['To'].groups]
print(json.dumps({'subject': str(m['Subject']), 'to': to}))
)"), f.fileName()});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    // If Python failed there is no JSON to parse and the object is empty; a caller's value("to")
    // is then an empty array, which differs from the expected text and so still fails the test.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// The lines the client sent that begin with the command, one line each.
std::string commands(const SmtpTestServer& server, const QString& command)
{
    // The command is put into a regular expression, so a caller can ask for several at once, as
    // with "(MAIL|RCPT)", and gets them in the order they were sent. The "^C: " keeps out the
    // other lines of the log and text that merely holds the word. No match gives "".
    return server.lines().filter(QRegularExpression(QStringLiteral("^C: ") + command)).join(u'\n').toStdString();
}

qsizetype longestLine(const QStringList& lines)
{
    // Counts UTF-8 bytes, not characters, since the limits of SMTP are in bytes: "zoë" has three
    // characters but counts as 4. No lines at all give 0, which would pass any upper limit, so the
    // caller first checks that there is a message.
    qsizetype out = 0;
    for (const QString& l : lines)
        out = qMax(out, l.toUtf8().size());
    return out;
}

// A mail to the server, sent; what went wrong in *why.
bool send(const SmtpTestServer& server, const QString& from, const QString& to, const QString& subject, QString* why)
{
    // The URL has no user or password, so this helper suits the tests about addresses and headers;
    // those about credentials or a stop fill in SmtpMail themselves. The result is that of
    // SendSmtpMail, and why is of use only when it is false.
    SmtpMail mail;
    mail.server = server.url();
    mail.from = from;
    mail.to = to;
    mail.subject = subject;
    mail.body = QStringLiteral("done");
    return SendSmtpMail(mail, why);
}

}  // namespace

TEST(SmtpMail, AddressListsGiveEachMembersNameAndAddressAsAMailReaderFindsThem)
{
    // Each row goes through two checks: the parser's list is compared with want at once, then the
    // message built from the same text is read by Python and its To header compared with want
    // again. So a mistake in want itself would show up as well.
    const struct {
        const char* trap;
        QString text;
        List want;
    } cases[] = {
        {"an address alone", QStringLiteral("ops@example.org"), {{QString(), QStringLiteral("ops@example.org")}}},
        {"\";\" and \",\" both separate; empty members are dropped",
         QStringLiteral(" a@example.org ;b@example.org,, c@example.org;"),
         {{QString(), QStringLiteral("a@example.org")}, {QString(), QStringLiteral("b@example.org")},
          {QString(), QStringLiteral("c@example.org")}}},
        {"a non-ASCII name: only the name is encoded",
         QStringLiteral("Zoë Ops <zoe@example.org>, ops@example.org"),
         {{QStringLiteral("Zoë Ops"), QStringLiteral("zoe@example.org")}, {QString(), QStringLiteral("ops@example.org")}}},
        {"a comma inside quotes belongs to the name", QStringLiteral("\"Smith, John\" <js@example.org>"),
         {{QStringLiteral("Smith, John"), QStringLiteral("js@example.org")}}},
        {"a semicolon inside quotes too, and a quoted pair", QStringLiteral("\"Ops; \\\"night\\\" shift\" <ops@example.org>"),
         {{QStringLiteral("Ops; \"night\" shift"), QStringLiteral("ops@example.org")}}},
        {"a comment names an address alone, its comma no separator", QStringLiteral("js@example.org (Smith, John)"),
         {{QStringLiteral("Smith, John"), QStringLiteral("js@example.org")}}},
        {"a comment after the \">\" is no part of it", QStringLiteral("Ops <ops@example.org> (night)"),
         {{QStringLiteral("Ops"), QStringLiteral("ops@example.org")}}},
        {"only the <...> is the address; the rest is the name", QStringLiteral("ops@example.org RCPT TO <evil@attacker.example>"),
         {{QStringLiteral("ops@example.org RCPT TO"), QStringLiteral("evil@attacker.example")}}},
        {"a name with a dot is quoted in the header", QStringLiteral("John Q. Public <jqp@example.org>"),
         {{QStringLiteral("John Q. Public"), QStringLiteral("jqp@example.org")}}},
        {"a long name of characters outside the BMP is cut between whole characters",
         QStringLiteral("Über 😀😀😀😀😀😀😀😀😀😀😀😀😀😀 Müller-Lüdenscheidt <long@example.org>"),
         {{QStringLiteral("Über 😀😀😀😀😀😀😀😀😀😀😀😀😀😀 Müller-Lüdenscheidt"), QStringLiteral("long@example.org")}}},
        {"a quoted local part holds a blank", QStringLiteral("\"night ops\"@example.org"),
         {{QString(), QStringLiteral("\"night ops\"@example.org")}}},
        {"nothing at all", QStringLiteral("  ; , "), {}},
    };
    // The two lists grow together, one entry per row that has addresses, so the same index fits
    // both. Of the twelve rows eleven get here; the row without any address is left out.
    QList<QByteArray> messages;
    QList<List> wanted;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        List got;
        QString why;
        // A text of nothing but separators parses successfully into an empty list. Refusing a mail
        // without a recipient is left to the sending, which another test checks.
        ASSERT_TRUE(ParseSmtpAddresses(c.text, QStringLiteral("To"), &got, &why)) << why.toStdString();
        EXPECT_EQ(textOf(jsonOf(got)), textOf(jsonOf(c.want)));
        // Without an address there is no To header to read back, and adding a message without its
        // wanted entry would shift all the pairs after it.
        if (c.want.isEmpty())
            continue;
        SmtpMail mail;
        // The sender is the same in every message and has a name that is not ASCII, so the From
        // header is checked for encoding and decoding along with each To.
        mail.from = QStringLiteral("Jörg Müller <jm@example.org>");
        mail.to = c.text;
        mail.subject = QStringLiteral("Résumé");
        messages << SmtpMessageText(mail, QDateTime::currentDateTime(), &why);
        // An empty text is how SmtpMessageText reports failure, with the reason in why. Stopping
        // here keeps an empty message from reaching Python, where it would only show as a missing
        // header.
        ASSERT_FALSE(messages.last().isEmpty()) << why.toStdString();
        wanted << c.want;
    }
    // The oracle: what a mail reader makes of the headers.
    const QJsonArray read = headersAsPythonReadsThem(messages);
    // This has to stop the test: if Python failed, read is empty or short, and the loop below
    // would then check nothing or too little and still pass.
    ASSERT_EQ(read.size(), wanted.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        // A failure shows the headers up to the Subject as they were built, still folded and
        // encoded, which tells whether the writing or the reading went wrong.
        SCOPED_TRACE(messages[i].left(messages[i].indexOf("Subject:")).toStdString());
        const QJsonArray fromTo = read[i].toArray();
        EXPECT_EQ(textOf(fromTo[0].toArray()), textOf(jsonOf({{QStringLiteral("Jörg Müller"), QStringLiteral("jm@example.org")}})));
        EXPECT_EQ(textOf(fromTo[1].toArray()), textOf(jsonOf(wanted[i])));
    }
    // Every header line is short enough, also the long name's.
    for (const QByteArray& m : messages) {
        // The header ends at the first empty line. Splitting at the line feed leaves the CR on
        // each line but the last, whose CR LF was cut off with the rest, so the limit of 79 means
        // 78 characters and the CR.
        for (const QByteArray& line : m.left(m.indexOf("\r\n\r\n")).split('\n'))
            EXPECT_LE(line.size(), 79) << line.toStdString();
    }
}

TEST(SmtpMail, AddressesThatAreNotAListAreRefusedNamingTheField)
{
    // The field is handed to the parser just for its messages, so the rows use both To and From to
    // show that the name in the text follows the argument. The texts are quoted back as they were
    // written, with their own quotes inside the message's.
    const struct {
        const char* trap;
        const char* field;
        QString text;
        const char* why;
    } cases[] = {
        {"a line break would start a command of its own", "To", QStringLiteral("ops@example.org\r\nRSET"),
         "the address in To holds a line break"},
        {"a line feed alone too", "From", QStringLiteral("me@example.org\nRCPT TO:<evil@attacker.example>"),
         "the address in From holds a line break"},
        {"a line break inside a quoted name too", "To", QStringLiteral("\"Ops\r\n\" <ops@example.org>"),
         "the address in To holds a line break"},
        {"a line break as a quoted pair too", "To", QStringLiteral("\"Ops\\\n\" <ops@example.org>"),
         "the address in To holds a line break"},
        {"another control character", "To", QStringLiteral("ops@example.org\x1b"),
         "the address in To holds a control character (\\x1b)"},
        {"a C1 control character", "To", QStringLiteral("ops@example.org") + QChar(0x85),
         "the address in To holds a control character (\\x85)"},
        {"a \"<\" without its \">\"", "To", QStringLiteral("Ops <ops@example.org"),
         "the address in To has a \"<\" without its \">\""},
        {"a \">\" without its \"<\"", "To", QStringLiteral("ops@example.org>"),
         "the address in To has a \">\" without its \"<\""},
        {"a \"<\" inside \"<...>\"", "From", QStringLiteral("Me <<me@example.org>>"),
         "the address in From has a \"<\" inside its \"<...>\""},
        {"two \"<...>\" in one member", "To", QStringLiteral("<a@example.org> <b@example.org>"),
         "the address in To has a second \"<...>\" in one address"},
        {"a quote without its end hides the rest", "To", QStringLiteral("\"Ops <ops@example.org>, b@example.org"),
         "the address in To has a quote (\") without its end"},
        {"a comment without its end", "To", QStringLiteral("ops@example.org (Ops"),
         "the address in To has a \"(\" without its \")\""},
        {"a \")\" alone", "To", QStringLiteral("ops@example.org)"), "the address in To has a \")\" without its \"(\""},
        {"text after the \">\"", "To", QStringLiteral("Ops <ops@example.org> RSET"),
         "\"Ops <ops@example.org> RSET\" in To has text after its \">\""},
        {"a name without its address", "To", QStringLiteral("John Smith"),
         "\"John Smith\" in To is no address (a name goes with its address as: Name <address>)"},
        {"an address with a blank", "To", QStringLiteral("ops@example.org RSET"),
         "\"ops@example.org RSET\" in To is no address"},
        {"a quoted name alone is no address", "To", QStringLiteral("\"Smith, John\""), "\"\"Smith, John\"\" in To is no address"},
        {"nothing inside \"< >\"", "To", QStringLiteral("Ops <>"), "\"Ops <>\" in To has no address"},
        {"a group's name in an address is no address", "To", QStringLiteral("<Team:a@example.org>"),
         "\"<Team:a@example.org>\" in To is no address"},
        {"a group inside a group", "To", QStringLiteral("Team: a@example.org, Night: b@example.org;;"),
         "the address in To has a group inside a group (a \":\" before the \";\" that ends the first)"},
        {"a group without its name", "To", QStringLiteral(" : a@example.org;"), "\": a@example.org;\" in To is a group without its name"},
        {"a group's name after an address", "To", QStringLiteral("Ops <ops@example.org>: b@example.org;"),
         "the address in To has a \":\" after a \"<...>\""},
        {"a group's member that is no address", "To", QStringLiteral("Team: John Smith;"), "\"John Smith\" in To is no address"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        List got;
        QString why;
        EXPECT_FALSE(ParseSmtpAddresses(c.text, QString::fromLatin1(c.field), &got, &why));
        // The expected text need only be the beginning of the message, so a row can leave out a
        // hint that follows. "John Smith" alone is checked with its hint on how to write a name
        // and address, but inside a group just up to "is no address".
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.why))) << why.toStdString();
    }
}

TEST(SmtpMail, NothingReachesTheServerForAMailThatCannotBeSentAsWritten)
{
    // One server serves all the rows, because its log must still be empty after the last of them.
    // It has to be really listening: with no server there, an empty log would prove nothing.
    SmtpTestServer server(QStringLiteral("record"));
    ASSERT_GT(server.port(), 0);
    // Each row has one fault and is otherwise a mail that could be sent, so the message can come
    // only from that fault. The length row is at the edge: 243 characters and the 12 of
    // "@example.org" make 255, one byte more than the 254 allowed.
    const struct {
        const char* trap;
        QString server, from, to;
        QString why;
    } cases[] = {
        {"a command after a line break in To", server.url(), QStringLiteral("me@example.org"),
         QStringLiteral("ops@example.org\r\nRSET\r\nMAIL FROM:x"), "the address in To holds a line break"},
        {"a recipient after a line break in From", server.url(), QStringLiteral("me@example.org\r\nRCPT TO:<evil@attacker.example>"),
         QStringLiteral("ops@example.org"), "the address in From holds a line break"},
        {"two senders", server.url(), QStringLiteral("me@example.org, you@example.org"), QStringLiteral("ops@example.org"),
         "From names more than one address"},
        {"no recipient", server.url(), QStringLiteral("me@example.org"), QStringLiteral(" ; "), "no recipient is given"},
        {"only an empty group: no recipient either", server.url(), QStringLiteral("me@example.org"),
         QStringLiteral("undisclosed-recipients:;"), "no recipient is given: To holds only the empty group \"undisclosed-recipients:;\""},
        {"only empty groups", server.url(), QStringLiteral("me@example.org"), QStringLiteral("a:;, b: ;"),
         "no recipient is given: To holds only the empty groups \"a:;\", \"b:;\""},
        {"a group in From, which names one sender", server.url(), QStringLiteral("Team: me@example.org;"),
         QStringLiteral("ops@example.org"), "\"Team: me@example.org;\" in From is a group; From is the sender's own address"},
        {"an empty group in From", server.url(), QStringLiteral("me@example.org, Team:;"), QStringLiteral("ops@example.org"),
         "\"Team:;\" in From is a group; From is the sender's own address"},
        {"a domain that has no ASCII form", server.url(), QStringLiteral("me@example.org"), QStringLiteral("ops@bü..example"),
         "\"ops@bü..example\" in To has a domain that is no host name"},
        {"an address longer than a server takes (one of 1,200 bytes would pass a header line's 998)", server.url(),
         QStringLiteral("me@example.org"), QString(243, u'x') + QStringLiteral("@example.org"),
         QStringLiteral("\"%1@example.org\" in To is longer than an address can be (254 bytes)").arg(QString(243, u'x'))},
        {"no sender", server.url(), QString(), QStringLiteral("ops@example.org"), "no sender is given"},
        {"a line break in the server", server.url() + QStringLiteral("\r\nx"), QStringLiteral("me@example.org"),
         QStringLiteral("ops@example.org"), "the SMTP server holds a control character (\\x0d)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        SmtpMail mail;
        mail.server = c.server;
        mail.from = c.from;
        mail.to = c.to;
        mail.subject = QStringLiteral("s");
        // A new string for each row, so that a message left by the row before cannot pass for this
        // one's.
        QString why;
        EXPECT_FALSE(SendSmtpMail(mail, &why));
        // The whole message is compared here, not just its beginning. In the row with a line break
        // in the server the character named is \x0d, the CR, as the first of the two found.
        EXPECT_EQ(why.toStdString(), c.why.toStdString());
    }
    // The server logs a connection as a line of its own, before any command, so an empty log shows
    // more than that no mail was sent: no row even connected. The check comes after the loop and
    // covers them all.
    EXPECT_EQ(server.lines(), QStringList()) << "no connection was made";
}

TEST(SmtpMail, AGroupsMembersAreItsRecipientsAndTheHeaderKeepsTheGroup)
{
    // The server takes every recipient, so only the envelope shows whether a member's address
    // went as it is (with the group's name on it, no server delivers it).
    const struct {
        // Each row gives three views of one To text: the envelope's recipients, the header as
        // written, and the header as Python understands it. They differ on purpose: for an empty
        // group the header and Python still have it, while rcpt has no line for it.
        const char* trap;
        QString to;
        QStringList rcpt;
        QString toHeader;    // unfolded
        const char* groups;  // as Python reads the header
    } cases[] = {
        {"a group written close", QStringLiteral("Team:a@example.org,b@example.org;"),
         {QStringLiteral("C: RCPT TO:<a@example.org>"), QStringLiteral("C: RCPT TO:<b@example.org>")},
         QStringLiteral("To: Team: a@example.org, b@example.org;"), R"([["Team",[["","a@example.org"],["","b@example.org"]]]])"},
        {"an empty group adds no recipient; a member after it", QStringLiteral("undisclosed-recipients:;, ops@example.org"),
         {QStringLiteral("C: RCPT TO:<ops@example.org>")}, QStringLiteral("To: undisclosed-recipients:;, ops@example.org"),
         R"([["undisclosed-recipients",[]],[null,[["","ops@example.org"]]]])"},
        {"a quoted group name holding \",\" and \":\"; \";\" ends the group; members with names",
         QStringLiteral("\"Ops, night: A\": Zoë <zoe@example.org>, js@example.org (Smith); c@example.org"),
         {QStringLiteral("C: RCPT TO:<zoe@example.org>"), QStringLiteral("C: RCPT TO:<js@example.org>"),
          QStringLiteral("C: RCPT TO:<c@example.org>")},
         QStringLiteral("To: \"Ops, night: A\": =?UTF-8?B?Wm/Dqw==?= <zoe@example.org>, Smith <js@example.org>;, c@example.org"),
         R"([["Ops, night: A",[["Zoë","zoe@example.org"],["Smith","js@example.org"]]],[null,[["","c@example.org"]]]])"},
        {"a group name with a blank, its \";\" left out at the end", QStringLiteral("Ops team: a@example.org"),
         {QStringLiteral("C: RCPT TO:<a@example.org>")}, QStringLiteral("To: Ops team: a@example.org;"),
         R"([["Ops team",[["","a@example.org"]]]])"},
        {"a group name not ASCII", QStringLiteral("Équipe: a@example.org;"), {QStringLiteral("C: RCPT TO:<a@example.org>")},
         QStringLiteral("To: =?UTF-8?B?w4lxdWlwZQ==?=: a@example.org;"), R"([["Équipe",[["","a@example.org"]]]])"},
        {"a \":\" in a quoted local part is an address, no group", QStringLiteral("\"a:b\"@example.org, Ops <\"c:d\"@example.org>"),
         {QStringLiteral("C: RCPT TO:<\"a:b\"@example.org>"), QStringLiteral("C: RCPT TO:<\"c:d\"@example.org>")},
         QStringLiteral("To: \"a:b\"@example.org, Ops <\"c:d\"@example.org>"),
         R"([[null,[["","\"a:b\"@example.org"]]],[null,[["Ops","\"c:d\"@example.org"]]]])"},
        {"the text before a \":\" is a group's name, never an address", QStringLiteral("ops@example.org RCPT TO:<evil@attacker.example>"),
         {QStringLiteral("C: RCPT TO:<evil@attacker.example>")}, QStringLiteral("To: \"ops@example.org RCPT TO\": evil@attacker.example;"),
         R"([["ops@example.org RCPT TO",[["","evil@attacker.example"]]]])"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        // A new server for each row, so its log and its message hold one mail only and RCPT lines
        // of an earlier row cannot mix with this one's.
        SmtpTestServer server(QStringLiteral("record"));
        ASSERT_GT(server.port(), 0);
        QString why;
        // The checks below read what the server received, so they make sense only once the mail
        // went out; a failure ends the test with the reason.
        ASSERT_TRUE(send(server, QStringLiteral("me@example.org"), c.to, QStringLiteral("nightly"), &why)) << why.toStdString();
        // Both sides are joined into one text, so the number and the order of the recipients count
        // too: one missing, doubled or swapped makes the texts differ.
        EXPECT_EQ(commands(server, QStringLiteral("RCPT")), c.rcpt.join(u'\n').toStdString());
        EXPECT_EQ(server.header(QStringLiteral("To")).toStdString(), c.toHeader.toStdString());
        const QJsonObject read = messageAsPythonReadsIt(server.message());
        // The expected JSON is compared as text, so it has to be written as Qt's compact form puts
        // it: no blank after a comma, null for an address outside a group, and letters such as "ë"
        // as they are instead of escaped.
        EXPECT_EQ(textOf(read.value(QLatin1String("to")).toArray()), std::string(c.groups));
    }
}

TEST(SmtpMail, NoHeaderLineIsLongerThanAServerTakes)
{
    // The phrase with its blank has 27 characters; 45 times that is 1,215, and trimmed() takes the
    // last blank. It is past 998 on a single line but has a blank to fold at every few characters.
    const QString words = QStringLiteral("nightly load of the ledger ").repeated(45).trimmed();  // 1,214 characters
    // No blank anywhere in 1,500 characters: folding alone cannot bring this under 998, so the
    // text has to be cut inside encoded words.
    const QString run = QString(1500, u'x');
    // The same for a display name: 4 and 1,100 characters make 1,104 without a blank.
    const QString longName = QStringLiteral("Ops-") + QString(1100, u'n');
    // The limit is 78 where folding at blanks is enough and 998 where encoded words are needed.
    // The row with runs of blanks is 40 times 7 characters and 7 more, 287 in all, and ends in
    // blanks, which a folding that trims or joins them would lose.
    const struct {
        const char* trap;
        QString subject, to;
        qsizetype longest;         // the longest line of the message at most
        const char* subjectStart;  // how the Subject header begins
    } cases[] = {
        {"a long ASCII subject is folded at its blanks", words, QStringLiteral("ops@example.org"), 78, "Subject: nightly load"},
        {"runs of blanks come back as they were", QStringLiteral("a    b ").repeated(40) + QStringLiteral("  end  "),
         QStringLiteral("ops@example.org"), 78, "Subject: a    b"},
        {"a run without a blank too long for a line goes into encoded words", run + QStringLiteral(" tail"),
         QStringLiteral("ops@example.org"), 998, "Subject: =?UTF-8?B?"},
        {"so does a name's", QStringLiteral("s"), longName + QStringLiteral(" <ops@example.org>"), 998, "Subject: s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        SmtpTestServer server(QStringLiteral("record"));
        ASSERT_GT(server.port(), 0);
        QString why;
        ASSERT_TRUE(send(server, QStringLiteral("me@example.org"), c.to, c.subject, &why)) << why.toStdString();
        const QStringList message = server.message();
        ASSERT_FALSE(message.isEmpty());
        // This covers every line of the message as the server got it, header and body alike, and
        // so also lines that were changed on the way out.
        EXPECT_LE(longestLine(message), c.longest);
        const QString subject = server.header(QStringLiteral("Subject"));
        // The start tells which way the subject was written: plain words if it was folded,
        // "=?UTF-8?B?" if it was encoded. The length alone would not show a subject encoded
        // without need. Only the first 100 characters are printed on failure, as the header can be
        // very long.
        EXPECT_TRUE(subject.startsWith(QString::fromUtf8(c.subjectStart))) << subject.left(100).toStdString();
        // Unfolded and decoded, the subject and the To header are what was written.
        EXPECT_EQ(messageAsPythonReadsIt(message).value(QLatin1String("subject")).toString().toStdString(), c.subject.toStdString());
        // The wanted name and address come from the parser itself, whose results the first test
        // compares with Python's. What is checked here is that folding and encoding a long name
        // lose nothing of it.
        List to;
        ASSERT_TRUE(ParseSmtpAddresses(c.to, QStringLiteral("To"), &to, &why));
        // The list holds a single message, so entry 0 is that message and its entry 1 is the To
        // list. Should Python fail, at() gives an undefined value and toArray() an empty array, so
        // the comparison fails without a crash.
        const QJsonArray read = headersAsPythonReadsThem({(message.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()});
        EXPECT_EQ(textOf(read.at(0).toArray().at(1).toArray()), textOf(jsonOf(to)));
    }
}

TEST(SmtpMail, AnAddressNotAsciiBeforeItsAtGoesOnlyToAServerThatOffersSmtputf8)
{
    // The rows separate the two halves of an address. A domain that is not ASCII has an ASCII form
    // and can go to any server; the part before the "@" has none and depends on what the server
    // offers. A refused row leaves the envelope and the headers empty, as they are not looked at.
    const struct {
        const char* trap;
        const char* mode;
        QString from, to;
        const char* refused;   // what the failure says ("%1" the port); empty: sent
        QStringList envelope;  // MAIL FROM and RCPT TO as the server got them
        QString fromHeader, toHeader;
    } cases[] = {
        {"a sender without SMTPUTF8", "nosmtputf8", QStringLiteral("Jörg <jörg@example.org>"), QStringLiteral("ops@example.org"),
         "\"jörg@example.org\" in From is not ASCII before its \"@\", which needs SMTPUTF8, and smtp://127.0.0.1:%1 does not "
         "offer it; nothing was sent",
         {}, QString(), QString()},
        {"a recipient without SMTPUTF8, named as written", "nosmtputf8", QStringLiteral("me@example.org"),
         QStringLiteral("ops@example.org, zoë@bücher.example"),
         "\"zoë@bücher.example\" in To is not ASCII before its \"@\", which needs SMTPUTF8, and smtp://127.0.0.1:%1 does not "
         "offer it; nothing was sent",
         {}, QString(), QString()},
        {"a domain not ASCII needs no SMTPUTF8: its ASCII form in the envelope and the header alike", "nosmtputf8",
         QStringLiteral("me@Bücher.example"), QStringLiteral("Ops <ops@bücher.example>"), "",
         {QStringLiteral("C: MAIL FROM:<me@xn--bcher-kva.example>"), QStringLiteral("C: RCPT TO:<ops@xn--bcher-kva.example>")},
         QStringLiteral("From: me@xn--bcher-kva.example"), QStringLiteral("To: Ops <ops@xn--bcher-kva.example>")},
        {"with SMTPUTF8 offered the address goes as it is, its domain as the envelope's", "record",
         QStringLiteral("jörg@bücher.example"), QStringLiteral("zoë@example.org"), "",
         {QStringLiteral("C: MAIL FROM:<jörg@xn--bcher-kva.example> SMTPUTF8"), QStringLiteral("C: RCPT TO:<zoë@example.org>")},
         QStringLiteral("From: jörg@xn--bcher-kva.example"), QStringLiteral("To: zoë@example.org")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        SmtpTestServer server(QString::fromLatin1(c.mode));
        ASSERT_GT(server.port(), 0);
        QString why;
        // The result is kept instead of checked at once, because what is right depends on the row:
        // an empty refused means the mail has to go out.
        const bool sent = send(server, c.from, c.to, QStringLiteral("nightly"), &why);
        if (*c.refused) {
            EXPECT_FALSE(sent);
            // The port is filled in at run time, since each row starts its own server and the
            // message names the server by its URL.
            EXPECT_EQ(why.toStdString(), QString::fromUtf8(c.refused).arg(server.port()).toStdString());
            // What a server offers is known only from its answer to EHLO, so unlike a faulty
            // address this refusal needs a connection. The two checks together place it between
            // that answer and the first MAIL command.
            EXPECT_NE(commands(server, QStringLiteral("EHLO")), "") << "the server was asked";
            EXPECT_EQ(commands(server, QStringLiteral("(MAIL|RCPT|DATA)")), "") << "nothing of the mail was sent";
        } else {
            EXPECT_TRUE(sent) << why.toStdString();
            // MAIL and RCPT are fetched with one pattern, so the sender's line has to come first.
            // The whole line is compared, so SMTPUTF8 has to follow the sender when it is needed
            // and must not be there when it is not.
            EXPECT_EQ(commands(server, QStringLiteral("(MAIL|RCPT)")), c.envelope.join(u'\n').toStdString());
            EXPECT_EQ(server.header(QStringLiteral("From")).toStdString(), c.fromHeader.toStdString());
            EXPECT_EQ(server.header(QStringLiteral("To")).toStdString(), c.toHeader.toStdString());
        }
    }
}

TEST(SmtpMail, ARecipientTheServerRefusesFailsTheMailBeforeData)
{
    SmtpTestServer server(QStringLiteral("rcpt550"));
    ASSERT_GT(server.port(), 0);
    QString why;
    // The refused recipient is the second of three and inside a group, with accepted ones before
    // and after it. So neither a good first answer nor a good last one may hide the refusal.
    EXPECT_FALSE(send(server, QStringLiteral("me@example.org"), QStringLiteral("a@example.org, Team: nobody@example.org, b@example.org;"),
                      QStringLiteral("nightly"), &why));
    EXPECT_EQ(why.toStdString(), QStringLiteral("the recipient <nobody@example.org> was refused (\"550 5.1.1 No such user\") by "
                                                "smtp://127.0.0.1:%1; the e-mail went to no one")
                                     .arg(server.port())
                                     .toStdString());
    // A server delivers nothing before it has the message, so with no DATA command the recipients
    // it did accept get no mail either, which is what the message above promises.
    EXPECT_EQ(commands(server, QStringLiteral("DATA")), "") << server.lines().join(u'|').toStdString();
}

TEST(SmtpMail, APasswordGoesOverTlsOnly)
{
    // The rows with credentials have to fail on each server that gives no TLS. The two without
    // show the limit of that rule: the same kind of server is good enough when there is no
    // password to protect.
    const struct {
        const char* trap;
        const char* mode;
        bool credentials;
        const char* why;  // empty: sent
    } cases[] = {
        {"no STARTTLS offered", "plain", true,
         "the server does not offer STARTTLS; the password was not sent (it goes over TLS only: STARTTLS, or smtps://)"},
        {"STARTTLS refused with 454", "starttls454", true, "the server refused STARTTLS (it answered 454); the password was not sent"},
        {"STARTTLS refused with 502", "starttls502", true, "the server refused STARTTLS (it answered 502); the password was not sent"},
        {"without a password a plain server is taken", "plain", false, ""},
        {"without a password a refused STARTTLS stays plain", "starttls454", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        SmtpTestServer server(QString::fromLatin1(c.mode));
        ASSERT_GT(server.port(), 0);
        SmtpMail mail;
        // The credentials are part of the server's URL, as a user would give them; the rows
        // without them pass an empty string and get the plain URL.
        mail.server = server.url(c.credentials ? QStringLiteral("mailuser:Sup3rSecret@") : QString());
        mail.from = QStringLiteral("me@example.org");
        mail.to = QStringLiteral("ops@example.org");
        mail.subject = QStringLiteral("nightly");
        QString why;
        const bool sent = SendSmtpMail(mail, &why);
        // The log is read once, after the transfer has ended, so all the checks below look at the
        // same lines.
        const QStringList said = server.lines();
        // An empty why in the row means the mail has to be sent, so !*c.why is the result wanted:
        // true for the last two rows, false for the first three.
        EXPECT_EQ(sent, !*c.why) << why.toStdString();
        if (*c.why) {
            // The message has to begin with the URL without user and password, although
            // mail.server held both: such messages end up in logs and on screens.
            EXPECT_TRUE(why.startsWith(QStringLiteral("smtp://127.0.0.1:%1: ").arg(server.port()) + QString::fromUtf8(c.why)))
                << "the server named without the password: " << why.toStdString();
            // With a password given, the mail must not go out without it either: the transfer has
            // to end before the envelope starts.
            EXPECT_TRUE(said.filter(QStringLiteral("MAIL FROM")).isEmpty()) << said.join(u'|').toStdString();
        }
        // This holds for every row, also for those that are sent: without TLS there must be no
        // attempt to log in at all.
        EXPECT_TRUE(said.filter(QRegularExpression(QStringLiteral("^(A:|C: AUTH)"))).isEmpty()) << said.join(u'|').toStdString();
        // Looks for the password as plain text in everything the server logged, whatever command
        // it might have come with; the check before covers the login commands themselves.
        EXPECT_FALSE(said.join(u'\n').contains(QStringLiteral("Sup3rSecret")));
    }
}

TEST(SmtpMail, AStopAskedForEndsTheTransferWhileTheServerSaysNothing)
{
    // The two modes stall at opposite ends of a transfer: before the client has said a word, and
    // after the whole message has gone and just the server's answer is awaited. A stop has to work
    // while waiting in either place.
    const struct {
        const char* mode;
        const char* stalledAt;  // the server's last line once it holds the mail up
    } cases[] = {{"silent", "CONNECT"}, {"stallafterdata", "C: ."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        SmtpTestServer server(QString::fromLatin1(c.mode));
        ASSERT_GT(server.port(), 0);
        SmtpMail mail;
        mail.server = server.url();
        mail.from = QStringLiteral("me@example.org");
        mail.to = QStringLiteral("ops@example.org");
        // The timer is also the flag: it stays invalid until start() is called, so isValid() tells
        // whether a stop was asked for.
        QElapsedTimer sinceStop;
        // Asked to stop once the server stalls: the greeting never comes, or the message went.
        const auto shouldStop = [&] {
            // Started only once. Later calls leave it alone, so elapsed() counts from the first
            // request, and the answer stays true from then on, even if the server were to log more
            // lines.
            if (!sinceStop.isValid() && server.lines().contains(QString::fromLatin1(c.stalledAt)))
                sinceStop.start();
            return sinceStop.isValid();
        };
        QString why;
        EXPECT_FALSE(SendSmtpMail(mail, &why, shouldStop));
        // The exact word matters: a timeout or a lost connection would make the sending fail too,
        // but with another text.
        EXPECT_EQ(why.toStdString(), "stopped");
        // Shows that the server did stall where the row expects and that the stop came from there.
        // It has to be an ASSERT, as elapsed() means nothing on a timer that was never started.
        ASSERT_TRUE(sinceStop.isValid());
        // Five seconds leave room for several of those calls on a slow machine, yet are short
        // enough to show that the stop ended the transfer and not some longer timeout.
        EXPECT_LT(sinceStop.elapsed(), 5000) << "libcurl asks about once a second";
    }
}

// The e-mail's addresses: the address lists as they are parsed and refused, the From and To
// headers read back by Python's e-mail package (email.utils.getaddresses, the names decoded)
// as the oracle of what a mail reader finds, and the sending itself against the tests' own SMTP
// server: refused before any connection, a password only over TLS, a stop asked for while the
// server says nothing.
#include "platform/SmtpMail.h"
#include "support/SmtpTestServer.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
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
    QTemporaryDir dir;
    QStringList files;
    for (qsizetype i = 0; i < messages.size(); ++i) {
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
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

QJsonArray jsonOf(const List& list)
{
    QJsonArray out;
    for (const SmtpAddress& a : list)
        out.append(QJsonArray{a.name, a.address});
    return out;
}

std::string textOf(const QJsonArray& a)
{
    return QJsonDocument(a).toJson(QJsonDocument::Compact).toStdString();
}

}  // namespace

TEST(SmtpMail, AddressListsGiveEachMembersNameAndAddressAsAMailReaderFindsThem)
{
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
        {"only the <...> is the address; the rest is the name", QStringLiteral("ops@example.org RCPT TO:<evil@attacker.example>"),
         {{QStringLiteral("ops@example.org RCPT TO:"), QStringLiteral("evil@attacker.example")}}},
        {"a name with a dot is quoted in the header", QStringLiteral("John Q. Public <jqp@example.org>"),
         {{QStringLiteral("John Q. Public"), QStringLiteral("jqp@example.org")}}},
        {"a long name of characters outside the BMP is cut between whole characters",
         QStringLiteral("Über 😀😀😀😀😀😀😀😀😀😀😀😀😀😀 Müller-Lüdenscheidt <long@example.org>"),
         {{QStringLiteral("Über 😀😀😀😀😀😀😀😀😀😀😀😀😀😀 Müller-Lüdenscheidt"), QStringLiteral("long@example.org")}}},
        {"a quoted local part holds a blank", QStringLiteral("\"night ops\"@example.org"),
         {{QString(), QStringLiteral("\"night ops\"@example.org")}}},
        {"nothing at all", QStringLiteral("  ; , "), {}},
    };
    QList<QByteArray> messages;
    QList<List> wanted;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        List got;
        QString why;
        ASSERT_TRUE(ParseSmtpAddresses(c.text, QStringLiteral("To"), &got, &why)) << why.toStdString();
        EXPECT_EQ(textOf(jsonOf(got)), textOf(jsonOf(c.want)));
        if (c.want.isEmpty())
            continue;
        SmtpMail mail;
        mail.from = QStringLiteral("Jörg Müller <jm@example.org>");
        mail.to = c.text;
        mail.subject = QStringLiteral("Résumé");
        messages << SmtpMessageText(mail, QDateTime::currentDateTime(), &why);
        ASSERT_FALSE(messages.last().isEmpty()) << why.toStdString();
        wanted << c.want;
    }
    // The oracle: what a mail reader makes of the headers.
    const QJsonArray read = headersAsPythonReadsThem(messages);
    ASSERT_EQ(read.size(), wanted.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(messages[i].left(messages[i].indexOf("Subject:")).toStdString());
        const QJsonArray fromTo = read[i].toArray();
        EXPECT_EQ(textOf(fromTo[0].toArray()), textOf(jsonOf({{QStringLiteral("Jörg Müller"), QStringLiteral("jm@example.org")}})));
        EXPECT_EQ(textOf(fromTo[1].toArray()), textOf(jsonOf(wanted[i])));
    }
    // Every header line is short enough, also the long name's.
    for (const QByteArray& m : messages) {
        for (const QByteArray& line : m.left(m.indexOf("\r\n\r\n")).split('\n'))
            EXPECT_LE(line.size(), 79) << line.toStdString();
    }
}

TEST(SmtpMail, AddressesThatAreNotAListAreRefusedNamingTheField)
{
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        List got;
        QString why;
        EXPECT_FALSE(ParseSmtpAddresses(c.text, QString::fromLatin1(c.field), &got, &why));
        EXPECT_TRUE(why.startsWith(QString::fromUtf8(c.why))) << why.toStdString();
    }
}

TEST(SmtpMail, NothingReachesTheServerForAMailThatCannotBeSentAsWritten)
{
    SmtpTestServer server(QStringLiteral("record"));
    ASSERT_GT(server.port(), 0);
    const struct {
        const char* trap;
        QString server, from, to;
        const char* why;
    } cases[] = {
        {"a command after a line break in To", server.url(), QStringLiteral("me@example.org"),
         QStringLiteral("ops@example.org\r\nRSET\r\nMAIL FROM:x"), "the address in To holds a line break"},
        {"a recipient after a line break in From", server.url(), QStringLiteral("me@example.org\r\nRCPT TO:<evil@attacker.example>"),
         QStringLiteral("ops@example.org"), "the address in From holds a line break"},
        {"two senders", server.url(), QStringLiteral("me@example.org, you@example.org"), QStringLiteral("ops@example.org"),
         "From names more than one address"},
        {"no recipient", server.url(), QStringLiteral("me@example.org"), QStringLiteral(" ; "), "no recipient is given"},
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
        QString why;
        EXPECT_FALSE(SendSmtpMail(mail, &why));
        EXPECT_EQ(why.toStdString(), c.why);
    }
    EXPECT_EQ(server.lines(), QStringList()) << "no connection was made";
}

TEST(SmtpMail, APasswordGoesOverTlsOnly)
{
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
        mail.server = server.url(c.credentials ? QStringLiteral("mailuser:Sup3rSecret@") : QString());
        mail.from = QStringLiteral("me@example.org");
        mail.to = QStringLiteral("ops@example.org");
        mail.subject = QStringLiteral("nightly");
        QString why;
        const bool sent = SendSmtpMail(mail, &why);
        const QStringList said = server.lines();
        EXPECT_EQ(sent, !*c.why) << why.toStdString();
        if (*c.why) {
            EXPECT_TRUE(why.startsWith(QStringLiteral("smtp://127.0.0.1:%1: ").arg(server.port()) + QString::fromUtf8(c.why)))
                << "the server named without the password: " << why.toStdString();
            EXPECT_TRUE(said.filter(QStringLiteral("MAIL FROM")).isEmpty()) << said.join(u'|').toStdString();
        }
        EXPECT_TRUE(said.filter(QRegularExpression(QStringLiteral("^(A:|C: AUTH)"))).isEmpty()) << said.join(u'|').toStdString();
        EXPECT_FALSE(said.join(u'\n').contains(QStringLiteral("Sup3rSecret")));
    }
}

TEST(SmtpMail, AStopAskedForEndsTheTransferWhileTheServerSaysNothing)
{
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
        QElapsedTimer sinceStop;
        // Asked to stop once the server stalls: the greeting never comes, or the message went.
        const auto shouldStop = [&] {
            if (!sinceStop.isValid() && server.lines().contains(QString::fromLatin1(c.stalledAt)))
                sinceStop.start();
            return sinceStop.isValid();
        };
        QString why;
        EXPECT_FALSE(SendSmtpMail(mail, &why, shouldStop));
        EXPECT_EQ(why.toStdString(), "stopped");
        ASSERT_TRUE(sinceStop.isValid());
        EXPECT_LT(sinceStop.elapsed(), 5000) << "libcurl asks about once a second";
    }
}

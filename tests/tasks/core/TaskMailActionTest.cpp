// The runner's e-mail action as its own program (morvane-task) against real SMTP servers on
// loopback: the tests' own server in the ways a server can answer (no STARTTLS, STARTTLS
// refused, no SMTPUTF8, a recipient refused, stalled after DATA, silent), which records the
// dialogue, and the test services' aiosmtpd, whose stored message Python's e-mail package
// reads back. What is checked: a password never goes over a plain connection, an address that
// would break the dialogue is refused before any connection, the envelope and the headers name
// the same recipients with their names (a group's members), a recipient the server does not
// take or an address it cannot take fails the run, and the run-time limit and a stop request
// end an e-mail that the server holds up, the run "Stopped" as a program's is. The runners' clock runs sixty times as fast.
#include "TaskTestSupport.h"

#include "support/SmtpTestServer.h"
#include "tasks/core/UTaskRunner.h"
#include "tasks/core/UTaskStore.h"
#include "tasks/core/saTask.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QUuid>

#include <csignal>
#include <functional>
#include <list>

namespace {

using testenv::waitFor;

// Runs the task runner as a child process on a task with a single e-mail action and compares what
// it leaves behind: its exit status and error output, the state file, and the dialogue the server
// recorded. The fixture builds the action, saves the task, starts the runner and collects its end.
// A server has to be up before the task is saved, because its port goes into the action, and the
// run has to be over before its final state is read. The later tests hold the server's answer back
// so that a time limit, a stop request or a signal meets an e-mail still being sent.
constexpr double kSpeed = 60;  // a minute of the runners' clock in a second

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in,
// and that has to be the test itself. Without the test services a local run is skipped, while in
// CI the same lack is a failure, so the check cannot quietly drop out there.
#define REQUIRE_TEST_SMTP()                                                                           \
    if (qEnvironmentVariableIsEmpty("TEST_SMTP_MAILDIR")) {                                           \
        if (testenv::inCI())                                                                          \
            FAIL() << "TEST_SMTP_* is missing (start the tests through scripts/test.sh)";             \
        GTEST_SKIP() << "no test SMTP server (TEST_SMTP_* not set; run scripts/test.sh)";             \
    }

class MailAction : public ::testing::Test {
protected:
    // Must stay above store, whose initializer asks it for the path; members are initialized in
    // the order they are declared.
    ScopedTestHome home;
    TTaskStore store{home.path() + QStringLiteral("/tasks")};
    // Taken once for each test, so that all runners started in it count from the same moment. A
    // second runner with an origin of its own would read an earlier time than the first one, whose
    // clock has already run ahead.
    QDateTime origin = QDateTime::currentDateTime();
    // A list, because start hands out references that must stay valid while further runners are
    // added, and because a QProcess cannot be moved as a growing vector would need.
    std::list<QProcess> runners;

    // A failed ASSERT leaves a test while its runner may still wait for a silent server. It is
    // ended here, before the fixture's members go, so that no runner is left working in the test's
    // home once that is taken down.
    void TearDown() override
    {
        for (QProcess& p : runners) {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(10000);
            }
        }
    }

    // Fills in the parts that seldom matter, so a test names only the server and the addresses it
    // is about. The server may be a full URL or just host and port; both forms are used below.
    static TTaskAction mail(const QString& server, const QString& to, const QString& from = QStringLiteral("me@example.org"))
    {
        TTaskAction a;
        a.kind = akEmail;
        a.server = server;
        a.to = to;
        a.from = from;
        a.subject = QStringLiteral("nightly");
        a.body = QStringLiteral("done");
        return a;
    }
    QString save(const QString& name, const TTaskAction& action, const std::function<void(TTaskDefinition&)>& change = {})
    {
        TTaskDefinition d;
        d.actions = {action};
        // Calling an empty std::function throws, so the default has to be tested for. The change
        // is made before saving, since the runner knows the task only from its file.
        if (change)
            change(d);
        store.save(name, d);
        return store.fileOf(name);
    }
    // "Run now", by the runner with the fast clock.
    QProcess& start(const QString& taskFile)
    {
        QProcess& p = runners.emplace_back();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The start of the fast clock in milliseconds since the epoch, a colon, then the factor.
        // With 60, ten real seconds after the origin the runner's clock shows ten minutes later.
        env.insert(QStringLiteral("MORVANE_TEST_TASK_CLOCK"), QStringLiteral("%1:%2").arg(origin.toMSecsSinceEpoch()).arg(kSpeed));
        p.setProcessEnvironment(env);
        // The number 0 stands for a start by hand, where a positive number would name one of the
        // task's triggers. These tasks have no triggers, so no due check can get in the way.
        p.start(tasktest::runnerBinary(), {taskFile, QStringLiteral("0")});
        EXPECT_TRUE(p.waitForStarted());
        return p;
    }
    // Its exit status, -1 when it did not end within ms; what it said goes into *said.
    static int finish(QProcess& p, QString* said = nullptr, int ms = 60000)
    {
        // The state is asked first because waitForFinished returns false for a process that has
        // already ended, which would look like a time-out.
        const bool ended = p.state() == QProcess::NotRunning || p.waitForFinished(ms);
        // Reading takes the text out of the process, so a second call for the same runner would
        // get only what came since. It is read after a time-out too, to have something to show in
        // the failure.
        if (said)
            *said = QString::fromUtf8(p.readAllStandardError());
        // An end by a signal gives -1 as well, like a runner still going. A test that expects a
        // signal has to look at the process itself.
        return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST_F(MailAction, APasswordGoesOverTlsOnly)
{
    // Three ways in which encryption does not come about, all with credentials, and one plain
    // server without any. The last row keeps the rule from growing too strict: with nothing to
    // protect, the mail must still go.
    const struct {
        const char* trap;
        const char* mode;
        bool credentials;
        const char* said;  // empty: sent
    } cases[] = {
        {"a server that offers no STARTTLS", "plain", true, "the server does not offer STARTTLS; the password was not sent"},
        {"STARTTLS refused with 454", "starttls454", true, "the server refused STARTTLS (it answered 454); the password was not sent"},
        {"STARTTLS refused with 502", "starttls502", true, "the server refused STARTTLS (it answered 502); the password was not sent"},
        {"no password: a plain server is taken as before", "plain", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        SmtpTestServer server(QString::fromLatin1(c.mode));
        ASSERT_GT(server.port(), 0);
        // The credentials stand in the server's URL, so any message that repeated the setting as
        // it was entered would give them away. The checks below look for that.
        const QString file = save(QStringLiteral("Mail"), mail(server.url(c.credentials ? QStringLiteral("mailuser:Sup3rSecret@") : QString()),
                                                               QStringLiteral("ops@example.org")));
        QString said;
        const int status = finish(start(file), &said);
        const TTaskRunState st = TTaskStore::loadState(file);
        const QStringList dialogue = server.lines();
        // Checked in all four cases, before the outcome is looked at: neither an AUTH command nor
        // an "A:" line may be in the record, whatever the runner reports about itself.
        EXPECT_TRUE(dialogue.filter(QRegularExpression(QStringLiteral("^(A:|C: AUTH)"))).isEmpty())
            << "no credentials went over the plain connection: " << dialogue.join(u'|').toStdString();
        if (*c.said) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(st.result, TTaskRunState::Result::ActionFailed);
            // The expected text has the server's address with its port but without user and
            // password, so matching it from the beginning also shows that the credentials were cut
            // out of the state file's message.
            EXPECT_TRUE(st.message.startsWith(QStringLiteral("e-mail to ops@example.org not sent: smtp://127.0.0.1:%1: %2")
                                                  .arg(server.port())
                                                  .arg(QString::fromLatin1(c.said))))
                << st.message.toStdString();
            EXPECT_FALSE(said.contains(QStringLiteral("Sup3rSecret"))) << said.toStdString();
            // The runner has to give up before the envelope begins. Sending the mail without
            // logging in would also keep the password back, but it is not what the task asked for.
            EXPECT_TRUE(dialogue.filter(QStringLiteral("MAIL FROM")).isEmpty()) << dialogue.join(u'|').toStdString();
        } else {
            EXPECT_EQ(status, 0) << said.toStdString();
            EXPECT_EQ(st.result, TTaskRunState::Result::Finished) << st.message.toStdString();
            EXPECT_TRUE(dialogue.contains(QStringLiteral("C: RCPT TO:<ops@example.org>"))) << dialogue.join(u'|').toStdString();
        }
    }
}

TEST_F(MailAction, AnAddressThatWouldBreakTheDialogueIsRefusedBeforeAnyConnection)
{
    // One server for all rows, unlike the other tables: its record must still be empty after the
    // last row, so a connection made in any of them shows up at the end.
    SmtpTestServer server(QStringLiteral("record"));
    ASSERT_GT(server.port(), 0);
    // Line breaks are tried in both address fields, because either one ends up in a command line
    // of the SMTP dialogue, where a break would begin a new command. The control character and the
    // unpaired angle brackets must be refused at the same early point.
    const struct {
        const char* trap;
        QString to, from;
        const char* said;
    } cases[] = {
        {"RSET and MAIL FROM after line breaks in To", QStringLiteral("ops@example.org\r\nRSET\r\nMAIL FROM:x"),
         QStringLiteral("me@example.org"),
         "e-mail to ops@example.org\\x0d\\x0aRSET\\x0d\\x0aMAIL FROM:x not sent: the address in To holds a line break"},
        {"another recipient after a line break in To", QStringLiteral("ops@example.org\r\nRCPT TO:<evil@attacker.example>"),
         QStringLiteral("me@example.org"), "not sent: the address in To holds a line break"},
        {"a recipient after a line break in From", QStringLiteral("ops@example.org"),
         QStringLiteral("me@example.org\nRCPT TO:<evil@attacker.example>"), "not sent: the address in From holds a line break"},
        {"an escape character", QStringLiteral("ops@example.org\x1b[2J"), QStringLiteral("me@example.org"),
         "not sent: the address in To holds a control character (\\x1b)"},
        {"a \"<\" without its \">\"", QStringLiteral("Ops <ops@example.org, b@example.org"), QStringLiteral("me@example.org"),
         "not sent: the address in To has a \"<\" without its \">\""},
        {"a \">\" without its \"<\"", QStringLiteral("ops@example.org"), QStringLiteral("me@example.org>"),
         "not sent: the address in From has a \">\" without its \"<\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        const QString file = save(QStringLiteral("Mail"), mail(server.url(), c.to, c.from));
        QString said;
        EXPECT_EQ(finish(start(file), &said), 1) << said.toStdString();
        const TTaskRunState st = TTaskStore::loadState(file);
        EXPECT_EQ(st.result, TTaskRunState::Result::ActionFailed);
        // Matched anywhere in the message, as most rows give only the reason. The first row spells
        // out the whole text and so fixes how a break is shown: a carriage return and line feed
        // become the visible characters \x0d\x0a.
        EXPECT_TRUE(st.message.contains(QString::fromUtf8(c.said))) << st.message.toStdString();
        // What the runner says is one line, the line breaks shown, not made.
        EXPECT_FALSE(said.contains(u'\r')) << said.toStdString();
        // If an address were printed raw, its line break would cut the report in two. Exactly one
        // line may say "not sent", and the next check wants the reason on that same line.
        EXPECT_EQ(said.split(u'\n', Qt::SkipEmptyParts).filter(QStringLiteral("not sent")).size(), 1) << said.toStdString();
        EXPECT_TRUE(said.split(u'\n').filter(QStringLiteral("not sent")).value(0).contains(QStringLiteral("the address in")))
            << said.toStdString();
    }
    EXPECT_EQ(server.lines(), QStringList()) << "the server saw nothing";
}

TEST_F(MailAction, AGroupsMembersAreItsRecipientsAndOneTheServerCannotTakeFailsTheRun)
{
    // rcpt is what the server must have been asked, in order, and connected tells a refusal made
    // beforehand from one that needed the server's answer. An empty group can be judged from the
    // text alone; whether SMTPUTF8 is offered is known only after connecting, so that row has a
    // connection but no RCPT.
    const struct {
        const char* trap;
        const char* mode;
        QString to, from;
        const char* said;  // what the state says after "e-mail to <To> " ("%1" the port), empty: sent
        QStringList rcpt;  // RCPT TO as the server got them
        bool connected;
    } cases[] = {
        {"a group's members are the recipients", "record", QStringLiteral("Team:a@example.org,b@example.org;"),
         QStringLiteral("me@example.org"), "", {QStringLiteral("C: RCPT TO:<a@example.org>"), QStringLiteral("C: RCPT TO:<b@example.org>")},
         true},
        {"only an empty group: refused before any connection", "record", QStringLiteral("undisclosed-recipients:;"),
         QStringLiteral("me@example.org"), "not sent: no recipient is given: To holds only the empty group \"undisclosed-recipients:;\"",
         {}, false},
        {"a group in From: refused before any connection", "record", QStringLiteral("ops@example.org"),
         QStringLiteral("Team: me@example.org;"), "not sent: \"Team: me@example.org;\" in From is a group", {}, false},
        {"a member the server does not take: nothing goes", "rcpt550", QStringLiteral("a@example.org, nobody@example.org"),
         QStringLiteral("me@example.org"), "not sent: the recipient <nobody@example.org> was refused (\"550 5.1.1 No such user\") by "
         "smtp://127.0.0.1:%1; the e-mail went to no one",
         {QStringLiteral("C: RCPT TO:<a@example.org>"), QStringLiteral("C: RCPT TO:<nobody@example.org>")}, true},
        {"an address not ASCII before its \"@\" to a server without SMTPUTF8: nothing goes", "nosmtputf8",
         QStringLiteral("a@example.org, jörg@example.org"), QStringLiteral("me@example.org"),
         "not sent: \"jörg@example.org\" in To is not ASCII before its \"@\", which needs SMTPUTF8, and smtp://127.0.0.1:%1 "
         "does not offer it; nothing was sent",
         {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        SmtpTestServer server(QString::fromLatin1(c.mode));
        ASSERT_GT(server.port(), 0);
        const QString file = save(QStringLiteral("Mail"), mail(server.url(), c.to, c.from));
        QString said;
        const int status = finish(start(file), &said);
        const TTaskRunState st = TTaskStore::loadState(file);
        const QStringList dialogue = server.lines();
        // Joined into one text, so number, order and spelling are compared at once and a
        // difference can be read in the failure. For the group it shows that the members go into
        // the envelope and the group's name does not.
        EXPECT_EQ(dialogue.filter(QRegularExpression(QStringLiteral("^C: RCPT"))).join(u'\n').toStdString(), c.rcpt.join(u'\n').toStdString());
        EXPECT_EQ(!dialogue.isEmpty(), c.connected) << dialogue.join(u'|').toStdString();
        if (*c.said) {
            EXPECT_EQ(status, 1) << said.toStdString();
            EXPECT_EQ(st.result, TTaskRunState::Result::ActionFailed);
            // A plain replacement, since only some of the texts contain the port's place. The
            // others pass through unchanged, where arg() would warn about a missing marker.
            const QString wanted = QString::fromUtf8(c.said).replace(QStringLiteral("%1"), QString::number(server.port()));
            EXPECT_TRUE(st.message.startsWith(QStringLiteral("e-mail to ") + c.to + u' ' + wanted)) << st.message.toStdString();
            // No DATA means that no message was handed over to anyone. In the row with the refused
            // recipient the first address had already been accepted, and it must not get the mail
            // either.
            EXPECT_TRUE(dialogue.filter(QRegularExpression(QStringLiteral("^C: DATA"))).isEmpty()) << dialogue.join(u'|').toStdString();
        } else {
            EXPECT_EQ(status, 0) << said.toStdString();
            EXPECT_EQ(st.result, TTaskRunState::Result::Finished) << st.message.toStdString();
            // The header keeps the group as it was written although the envelope lists its
            // members. The text fits the single row that is sent; another such row would need an
            // expected header of its own.
            EXPECT_EQ(server.header(QStringLiteral("To")).toStdString(), "To: Team: a@example.org, b@example.org;");
        }
    }
}

TEST_F(MailAction, TheEnvelopeAndTheHeadersNameTheSameRecipientsWithTheirNames)
{
    REQUIRE_TEST_SMTP();
    // The mail directory may hold messages of other tests, so a fresh token in the subject marks
    // the one to look for. No cleaning up beforehand is needed.
    const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Four recipients in one field, separated by commas and a semicolon. The comma inside the
    // quoted name must not split it, and the last entry has words like an SMTP command in front of
    // its angle brackets, which must end up as a display name and not as a second address.
    TTaskAction a = mail(QStringLiteral("%1:%2").arg(qEnvironmentVariable("TEST_SMTP_HOST"), qEnvironmentVariable("TEST_SMTP_PORT")),
                         QStringLiteral("Zoë Ops <zoe@example.org>, \"Smith, John\" <js@example.org>; ops@example.org, "
                                        "ops@example.org RCPT TO <other@example.org>"),
                         QStringLiteral("Jörg Müller <jm@example.org>"));
    a.subject = QStringLiteral("Résumé ") + token;
    const QString file = save(QStringLiteral("Mail"), a);
    QString said;
    ASSERT_EQ(finish(start(file), &said), 0) << said.toStdString();

    // The message aiosmtpd stored, found by its subject and read back by Python's e-mail
    // package: the envelope aiosmtpd recorded, and the addresses getaddresses finds in the
    // headers with their names decoded.
    QJsonObject got;
    // The runner may have ended before the file can be found, so the search is repeated. Each try
    // starts Python anew; with no match it prints nothing, which parses to an empty object and
    // means try again.
    ASSERT_TRUE(waitFor([&] {
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral(R"(
import email, json, os, sys
from email.header import decode_header, make_header
from email.utils import getaddresses
def text(value):
    return str(make_header(decode_header(value or '')))
for root, _, files in os.walk(sys.argv[1]):
    for name in files:
        m = email.message_from_bytes(open(os.path.join(root, name), 'rb').read())
        if text(m['Subject']) != sys.argv[2]:
            continue
        members = lambda field: [[text(n), a] for n, a in getaddresses(m.get_all(field, []))]
        print(json.dumps({'mailfrom': m['X-MailFrom'], 'rcpt': [r.strip() for r in m['X-RcptTo'].split(',')],
                          'from': members('From'), 'to': members('To')}))
)"), qEnvironmentVariable("TEST_SMTP_MAILDIR"), a.subject});
        EXPECT_TRUE(p.waitForFinished(30000));
        got = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
        return !got.isEmpty();
    })) << "the message was not stored";
    const auto pair = [](const char* name, const char* address) {
        return QJsonArray{QString::fromUtf8(name), QString::fromUtf8(address)};
    };
    // Compact JSON text instead of the arrays themselves: the order still counts, and a failure
    // shows names and addresses in readable form.
    const auto text = [](const QJsonValue& v) {
        return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact).toStdString();
    };
    // The envelope's sender is the bare address. The name belongs to the From header alone and is
    // compared separately in the next check.
    EXPECT_EQ(got.value(QLatin1String("mailfrom")).toString().toStdString(), "jm@example.org");
    EXPECT_EQ(text(got.value(QLatin1String("from"))), text(QJsonArray{pair("Jörg Müller", "jm@example.org")}));
    const QJsonArray to{pair("Zoë Ops", "zoe@example.org"), pair("Smith, John", "js@example.org"), pair("", "ops@example.org"),
                        pair("ops@example.org RCPT TO", "other@example.org")};
    EXPECT_EQ(text(got.value(QLatin1String("to"))), text(to));
    // Built from the addresses of the list just compared with the To header, so envelope and
    // header cannot drift apart without one of the two checks failing. A recipient named in only
    // one place would be noticed.
    QJsonArray envelope;
    for (const QJsonValue& member : to)
        envelope.append(member.toArray().at(1));
    EXPECT_EQ(text(got.value(QLatin1String("rcpt"))), text(envelope)) << "the envelope names the header's addresses";
}

TEST_F(MailAction, TheTimeLimitEndsAnEmailTheServerHoldsUp)
{
    // The server falls silent at two different points: once when the whole message has been sent,
    // and once before a word is exchanged. The limit has to work in the middle of a transfer as
    // well as while waiting for the greeting.
    const struct {
        const char* trap;
        const char* mode;
    } cases[] = {
        {"silent after the message (DATA)", "stallafterdata"},
        {"silent before its greeting", "silent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        SmtpTestServer server(QString::fromLatin1(c.mode));
        ASSERT_GT(server.port(), 0);
        // "PT1M" is one minute of the runner's clock and so about one second here. No limit is set
        // in the shared helper, so the test has to add it before the file is written.
        const QString file = save(QStringLiteral("Stalled"), mail(server.url(), QStringLiteral("ops@example.org")),
                                  [](TTaskDefinition& d) { d.timeSettings[tsExecutionTimeLimit] = QStringLiteral("PT1M"); });
        QElapsedTimer took;
        took.start();
        QString said;
        // A minute of the runner's clock is a second; its checks and libcurl's about one a second.
        EXPECT_EQ(finish(start(file), &said, 20000), 1) << "ended by the limit, not by a server's time-out";
        // Twenty seconds leave plenty of room for a limit of about one, yet are short enough that
        // a server's own time-out would not be taken for it.
        EXPECT_LT(took.elapsed(), 20000);
        const TTaskRunState st = TTaskStore::loadState(file);
        // Terminated and not ActionFailed: the e-mail did not fail by itself, the run was cut off.
        // The words in the task list follow from this difference.
        EXPECT_EQ(st.result, TTaskRunState::Result::Terminated) << st.message.toStdString();
        EXPECT_EQ(TaskResultText(st).toStdString(), "Stopped: time limit");
        EXPECT_EQ(st.message.toStdString(), "stopped: time limit while sending the e-mail to ops@example.org");
        EXPECT_TRUE(said.contains(QStringLiteral("ran: stopped: time limit while sending the e-mail"))) << said.toStdString();
        // Waited for and not read at once, because the server notices the end of the connection in
        // its own time and may write it down after the runner has gone.
        EXPECT_TRUE(server.waitForLine([](const QString& l) { return l == QStringLiteral("CLOSED"); }))
            << "the connection was closed";
    }
}

TEST_F(MailAction, AStopRequestEndsAnEmailTheServerHoldsUp)
{
    // "Stop existing": a second start asks the run going on to stop and then runs itself.
    SmtpTestServer server(QStringLiteral("stallafterdata"));
    ASSERT_GT(server.port(), 0);
    const QString file = save(QStringLiteral("Stalled"), mail(server.url(), QStringLiteral("ops@example.org")),
                              [](TTaskDefinition& d) { d.multipleInstances = tipStopExisting; });
    // The line with a single dot ends a message, so the count tells how many runs have sent theirs
    // and are now waiting for an answer. The record is read afresh on each call.
    const auto messagesSent = [&] { return server.lines().filter(QRegularExpression(QStringLiteral("^C: \\.$"))).size(); };
    QProcess& first = start(file);
    // The second start has to wait for this. Made earlier, it could reach the first run before its
    // e-mail is on the way, and the test would not show that a transfer under way is broken off.
    ASSERT_TRUE(waitFor([&] { return messagesSent() == 1; })) << "the first run's e-mail is held up";
    QProcess& second = start(file);
    QString said;
    EXPECT_EQ(finish(first, &said, 20000), 1) << "the first run ended at the request";
    EXPECT_TRUE(said.contains(QStringLiteral("ran: stopped: a new run started while sending the e-mail to ops@example.org")))
        << said.toStdString();
    ASSERT_TRUE(waitFor([&] { return messagesSent() == 2; })) << "the second run's e-mail is held up in turn";
    // By now the first run has ended and the second one holds the state file. Running shows that
    // the first one's end does not stand there as the result of the run still going on.
    const TTaskRunState running = TTaskStore::loadState(file);
    EXPECT_EQ(running.result, TTaskRunState::Result::Running);
    // A stop request of its own ends the second as well.
    TTaskStore::requestStop(file, TTaskStopReason::NewRun);
    // This time the request comes from the test and not from another runner, and it must end the
    // e-mail just the same.
    EXPECT_EQ(finish(second, &said, 20000), 1) << said.toStdString();
    const TTaskRunState st = TTaskStore::loadState(file);
    EXPECT_EQ(st.result, TTaskRunState::Result::Terminated);
    // The words come from the reason given with the request, so they speak of a new run although
    // none was started after the second.
    EXPECT_EQ(TaskResultText(st).toStdString(), "Stopped: a new run started");
}

TEST_F(MailAction, TheRunnersSigtermEndsAnEmailTheServerHoldsUp)
{
    // A service manager stopping the unit: the e-mail is given up, the run recorded as stopped,
    // and the runner then ends by the signal.
    SmtpTestServer server(QStringLiteral("stallafterdata"));
    ASSERT_GT(server.port(), 0);
    const QString file = save(QStringLiteral("Stalled"), mail(server.url(), QStringLiteral("ops@example.org")));
    QProcess& runner = start(file);
    // The signal must meet the e-mail under way. Sent at once, it could hit the runner while it is
    // still starting, before there is a run to record.
    ASSERT_TRUE(server.waitForLine([](const QString& l) { return l == QStringLiteral("C: ."); })) << "the e-mail is held up";
    ASSERT_EQ(::kill(pid_t(runner.processId()), SIGTERM), 0);
    QString said;
    // The returned status is not used: for an end by a signal finish gives -1, the same as for a
    // runner still going. The two checks after it tell these apart.
    finish(runner, &said, 20000);
    EXPECT_EQ(runner.state(), QProcess::NotRunning);
    // QProcess reports an end by a signal as CrashExit. A runner that caught the signal, tidied up
    // and left with an exit code would be a NormalExit and fail here.
    EXPECT_EQ(runner.exitStatus(), QProcess::CrashExit) << "ended by the signal";
    // Read after the process has gone, so the record must have been written between the signal's
    // arrival and the runner's end; otherwise the task would still stand as running.
    const TTaskRunState st = TTaskStore::loadState(file);
    EXPECT_EQ(TaskResultText(st).toStdString(), "Stopped: the runner was ended");
    EXPECT_EQ(st.message.toStdString(), "stopped: the runner was ended while sending the e-mail to ops@example.org");
    EXPECT_TRUE(said.contains(QStringLiteral("ran: stopped: the runner was ended while sending the e-mail"))) << said.toStdString();
}

}  // namespace

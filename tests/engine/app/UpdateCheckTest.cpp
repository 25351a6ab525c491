// The update check without its window, against the loopback test server, in a home of its
// own, on a fixed clock: when it asks, what it sends, what it writes and what it would show.
#include "engine/app/UUpdateCheck.h"
#include "foundation/URegUtil.h"
#include "platform/LocaleSettings.h"
#include "support/HttpTestServer.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QUrlQuery>

#include <clocale>
#include <gtest/gtest.h>

namespace {

using Route = HttpServer::Route;

// The fixture's helpers go through this one key, so a test can plant a value before a check and
// read back what the check left there.
const QString key = QStringLiteral("Software\\Kestavel\\Morvane");
const QDateTime now(QDate(2024, 5, 2), QTime(10, 30));

class UpdateCheck : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(server.port, 0);
        ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/versioncheck.php"), "2.1")));
    }

    // The settings of a running 2.1.0.7 asking the test server.
    TUpdateCheckSettings settings(const QString& version = QStringLiteral("2.1.0.7"), const char* path = "/versioncheck.php")
    {
        TUpdateCheckSettings s;
        // The server's port is known only at run time, so the address has to be built for each
        // test.
        s.VersionCheckUrl = server.url(path);
        s.DownloadPageUrl = QStringLiteral("https://example.test/download/morvane.html");
        s.UpdateNewsUrl = QStringLiteral("https://example.test/update_news.php?product=Morvane");
        s.Version = version;
        s.Now = [] { return now; };
        return s;
    }
    // Sets the route of the version page again, so the next request gets the new body and status.
    // The ASSERT leaves only this helper; the calling test goes on with the failure recorded.
    void reply(const QByteArray& body, int status = 200)
    {
        ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/versioncheck.php"), body, status)));
    }
    // A value that was never written comes back as an empty string, which the tests use to show
    // that nothing was stored.
    QString stored(const char* name) { return RegReadString(key, QLatin1String(name)); }
    void store(const char* name, const QString& value) { RegWriteString(key, QLatin1String(name), value); }

    // Declared before the server, so the private home is built first and is destroyed last.
    ScopedTestHome home;
    HttpServer server;
};

}  // namespace

TEST(UpdateCheckRules, OnlyANewerMajorMinorCountsWhateverTheText)
{
    // The two parts are compared as whole numbers: in 2.10 against 2.9 the minors are 10 and 9, so
    // it is newer, although both text and decimal order would say otherwise. An unreadable latest
    // version is never newer, while an unreadable current one, "x.x", does not keep 0.1 from being
    // offered.
    struct Case {
        const char* trap;
        const char* latest;
        const char* current;
        bool newer;
    } cases[] = {
        {"the same version", "2.1", "2.1", false},
        {"an older version is no update", "2.0", "2.1", false},
        {"minor compared as a number, not as text", "2.10", "2.9", true},
        {"a newer minor", "2.2", "2.1", true},
        {"a newer major alone", "3", "2.9", true},
        {"blanks and a line end around it", " 2.2\r\n", "2.1", true},
        {"zero is no version", "0", "0.1", false},
        {"a decimal comma is no version", "2,2", "2.1", false},
        {"three parts are no major.minor", "2.2.1", "2.1", false},
        {"an empty reply", "", "2.1", false},
        {"a page instead of a version", "<html>2.2</html>", "2.1", false},
        {"a number too long to be a version", "12345678901.0", "2.1", false},
        {"a build without a version", "0.1", "x.x", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TUpdateCheck::IsNewer(QLatin1String(c.latest), QLatin1String(c.current)), c.newer) << c.trap;

    // The query starts with "?" on a bare address and goes on with "&" where the address already
    // has one. The blank in "x.x.x.x b" must arrive as %20.
    EXPECT_EQ(TUpdateCheck::RequestUrl(QStringLiteral("http://h/versioncheck.php"), QStringLiteral("2.1.0.7")),
              QStringLiteral("http://h/versioncheck.php?product=Morvane&version=2.1.0.7"));
    EXPECT_EQ(TUpdateCheck::RequestUrl(QStringLiteral("http://h/v?channel=beta"), QStringLiteral("x.x.x.x b")),
              QStringLiteral("http://h/v?channel=beta&product=Morvane&version=x.x.x.x%20b"));
}

TEST_F(UpdateCheck, FirstStartWritesFalseAsksOnceWithProductAndVersionAndWritesToday)
{
    struct Case {
        const char* trap;
        QByteArray reply;
        bool shown;
    } cases[] = {
        {"the server knows no newer version", "2.1", false},
        {"a newer version", "2.2", true},
    };
    // Runs on through both cases, because the server keeps the requests of the whole test.
    int asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        // The first case leaves today's date behind, and with it the second start would not ask at
        // all. Clearing both values makes each case a first start.
        store("NotNotifyUpdate", QString());  // as never written
        store("CheckUpdateDate", QString());
        reply(c.reply);
        const TUpdateNotice notice = TUpdateCheck(settings()).DoNotifyUpdate();
        EXPECT_EQ(notice.Show, c.shown);
        EXPECT_EQ(stored("NotNotifyUpdate"), QStringLiteral("False"));
        EXPECT_EQ(stored("CheckUpdateDate"), QStringLiteral("20240502"));
        // Must be an ASSERT, because last() on an empty list is not allowed.
        ASSERT_TRUE(server.WaitForRequests(++asked));
        const HttpServer::Request sent = server.Received().last();
        EXPECT_EQ(sent.Method, QStringLiteral("GET"));
        // The path recorded by the server still carries its query, so the parameters can be read
        // from it.
        const QUrlQuery query(QUrl(sent.Path).query());
        EXPECT_EQ(query.queryItemValue(QStringLiteral("product")), QStringLiteral("Morvane"));
        EXPECT_EQ(query.queryItemValue(QStringLiteral("version")), QStringLiteral("2.1.0.7"));
        if (c.shown) {
            EXPECT_EQ(notice.Caption, QStringLiteral("Upgrade Notify"));
            EXPECT_EQ(notice.Header, QStringLiteral("Updates are available for Morvane, version 2.2"));
            EXPECT_EQ(notice.Notify, QStringLiteral("Please download and install latest version from "));
            EXPECT_EQ(notice.Link, QStringLiteral("https://example.test/download/morvane.html"));
        }
    }
    // Two starts, two requests: neither start asked a second time.
    EXPECT_EQ(server.Requests().size(), 2);
}

TEST_F(UpdateCheck, TheStoredDateDecidesWhetherTheStartAsks)
{
    // A start asks when the stored date is more than a day away from now in either direction, or
    // is no real date. The far future date must count as due, or a clock once set wrong would
    // silence the check for years.
    struct Case {
        const char* trap;
        const char* date;
        bool asks;
    } cases[] = {
        {"checked today", "20240502", false},
        {"a day ahead, less than a day from now", "20240503", false},
        {"yesterday, more than a day before now", "20240501", true},
        {"checked two days back", "20240430", true},
        {"a date far in the future", "20991231", true},
        {"not a date: counts as due and is rewritten", "2024x", true},
        {"an impossible day", "20240231", true},
    };
    // "0" means the user has not opted out, so the date alone decides below.
    store("NotNotifyUpdate", QStringLiteral("0"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        store("CheckUpdateDate", QLatin1String(c.date));
        // Requests add up over the cases, so each case is measured against the count before it.
        const qsizetype before = server.Requests().size();
        TUpdateCheck(settings()).DoNotifyUpdate();
        EXPECT_EQ(server.Requests().size(), before + (c.asks ? 1 : 0));
        // A start that asks writes today over whatever was there, even over "2024x"; one that does
        // not ask leaves the stored date as it was, so 20240503 stays.
        EXPECT_EQ(stored("CheckUpdateDate"), c.asks ? QStringLiteral("20240502") : QLatin1String(c.date));
    }
}

TEST_F(UpdateCheck, NotNotifyUpdateStopsTheStartButNotTheMenu)
{
    // "-1" counts as set, just as "0" and "False" count as not set.
    store("NotNotifyUpdate", QStringLiteral("-1"));
    EXPECT_FALSE(TUpdateCheck(settings()).DoNotifyUpdate().Show);
    EXPECT_TRUE(server.Requests().isEmpty());
    // A start that is switched off must not write the date either, or it would look as if a check
    // had taken place.
    EXPECT_TRUE(stored("CheckUpdateDate").isEmpty());

    reply("2.1");
    // The menu asks in spite of the setting, and it has something to show even when there is no
    // update.
    const TUpdateNotice latest = TUpdateCheck(settings()).DoCheckUpdate();
    EXPECT_TRUE(latest.Show);
    EXPECT_EQ(latest.Caption, QStringLiteral("Check Update"));
    EXPECT_EQ(latest.Header, QStringLiteral("This is the latest version (2.1) of Morvane"));
    EXPECT_EQ(latest.Notify, QStringLiteral("You can see update news on this page: "));
    EXPECT_EQ(latest.Link, QStringLiteral("https://example.test/update_news.php?product=Morvane"));
    EXPECT_EQ(stored("CheckUpdateDate"), QStringLiteral("20240502"));
    // The menu check leaves the user's choice alone, so later starts stay quiet.
    EXPECT_EQ(stored("NotNotifyUpdate"), QStringLiteral("-1"));
    EXPECT_EQ(server.Requests().size(), 1);
}

TEST_F(UpdateCheck, FailuresShowNothingAtStartAndTheLatestVersionFromTheMenu)
{
    RefusingPort refusing;
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/stall"), "9.9").Delay(5)));
    struct Case {
        const char* trap;
        // Each row offers 9.9 in some form, far above the running 2.1. If a failure were taken for
        // an answer, an update would be shown and the row would fail.
        QString url;
        int status;
        QByteArray body;
    } cases[] = {
        {"status 500 with a version in its body", server.url("/versioncheck.php"), 500, "9.9"},
        {"a refused port", refusing.url("/versioncheck.php"), 200, "9.9"},
        {"a server that stalls past the time-out", server.url("/stall"), 200, "9.9"},
        {"a body that is no version", server.url("/versioncheck.php"), 200, "<html>9.9</html>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        // Only the rows that ask /versioncheck.php get this reply; the refused port and the
        // stalling route do not depend on it.
        reply(c.body, c.status);
        TUpdateCheckSettings s = settings();
        s.VersionCheckUrl = c.url;
        s.TimeoutMs = 500;
        QElapsedTimer t;
        t.start();
        store("NotNotifyUpdate", QString());
        EXPECT_FALSE(TUpdateCheck(s).DoNotifyUpdate().Show);
        const TUpdateNotice menu = TUpdateCheck(s).DoCheckUpdate();
        // The version in this text is that of the running program, since no usable one came from
        // the server.
        EXPECT_EQ(menu.Header, QStringLiteral("This is the latest version (2.1) of Morvane"));
        // Even if both calls run into the 500 ms time-out, they need about 1000 ms, which leaves
        // ample room on a slow machine.
        EXPECT_LT(t.elapsed(), 4000);
    }
}

TEST_F(UpdateCheck, ANewerVersionUnderACommaLocaleAndATwoDigitMinor)
{
    // Copied into a string because the next setlocale call may overwrite the buffer behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    // Outside CI a missing locale is tolerated: the test goes on with the German Qt default and
    // locale settings only.
    if (!switched && testenv::inCI())
        FAIL() << "no de_DE.UTF-8 locale (scripts/deps.sh generates it)";
    const QLocale savedDefault;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ScopedLocaleSettings german(LocaleSettings::fromQLocale(QLocale(QLocale::German, QLocale::Germany)));
    // Proves that the decimal comma is in force, as the test would otherwise pass without testing
    // anything.
    ASSERT_EQ(LocaleSettings::current().decimalSeparator, u',');

    reply("2.2");
    EXPECT_EQ(TUpdateCheck(settings()).DoCheckUpdate().Header, QStringLiteral("Updates are available for Morvane, version 2.2"));
    reply("2.10");
    // Kept as text, the version shows as 2.10; printed from a decimal number it would turn into
    // 2.1. This is the second menu check on the same fixed day, and the stored date does not hold
    // it back.
    EXPECT_EQ(TUpdateCheck(settings(QStringLiteral("2.9.0.0"))).DoCheckUpdate().Header,
              QStringLiteral("Updates are available for Morvane, version 2.10"));
    // Both the Qt default and the C locale belong to the whole process, so later tests would
    // inherit the German ones.
    QLocale::setDefault(savedDefault);
    std::setlocale(LC_ALL, saved.c_str());
}

TEST_F(UpdateCheck, WithoutAnAddressNothingIsAskedReadOrWritten)
{
    TUpdateCheckSettings s = settings();
    // Only the address to ask is cleared; the two page links stay set and must not be enough to
    // show a notice.
    s.VersionCheckUrl.clear();
    EXPECT_FALSE(TUpdateCheck(s).DoNotifyUpdate().Show);
    EXPECT_FALSE(TUpdateCheck(s).DoCheckUpdate().Show);
    EXPECT_TRUE(server.Requests().isEmpty());
    // The settings file itself must not come into being, which rules out a stray write of either
    // value.
    EXPECT_FALSE(QFile::exists(home.configHome() + QStringLiteral("/Kestavel/registry.ini")));
}

// Whether the system's user database knows a login name, checked against getent, which asks
// the same database through the name service switch.
#include "platform/SystemInfo.h"

#include <gtest/gtest.h>

#include <QProcess>

namespace {

// getent's answer: 0 a user of that name, 2 none.
int getentPasswd(const QString& name)
{
    QProcess getent;
    getent.start(QStringLiteral("getent"), {QStringLiteral("passwd"), name});
    EXPECT_TRUE(getent.waitForFinished(10000));
    return getent.exitCode();
}

TEST(UserAccount, KnownAndUnknownNamesAsTheUserDatabaseAnswers)
{
    const struct {
        const char* trap;
        QString name;
        UserAccountLookup expected;
    } cases[] = {
        {"the user this test runs as", currentUserName(), UserAccountLookup::Known},
        {"root, on every system", QStringLiteral("root"), UserAccountLookup::Known},
        {"a name nobody has", QStringLiteral("no-such-user-x7q"), UserAccountLookup::Unknown},
        {"a known name in other case: names are exact", QStringLiteral("ROOT"), UserAccountLookup::Unknown},
        {"a known name with a blank after it", QStringLiteral("root "), UserAccountLookup::Unknown},
    };
    for (const auto& c : cases) {
        QString why;
        EXPECT_EQ(lookUpUserAccount(c.name, &why), c.expected) << c.trap << ": " << why.toStdString();
        EXPECT_EQ(getentPasswd(c.name), c.expected == UserAccountLookup::Known ? 0 : 2) << c.trap << " (getent)";
        EXPECT_TRUE(why.isEmpty()) << c.trap;
    }
    // Names no look-up is made for.
    EXPECT_EQ(lookUpUserAccount(QString()), UserAccountLookup::Unknown);
    EXPECT_EQ(lookUpUserAccount(QStringLiteral("root") + QChar(0) + QStringLiteral("x")), UserAccountLookup::Unknown)
        << "cut at the NUL it would be root";
}

}  // namespace

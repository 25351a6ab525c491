// The update check of the windows with the real dialog offscreen, the real worker and the
// loopback test server that config.ini names: the start never waits for the network, the
// dialog is built on the GUI thread and deleted after Close, the menu item follows
// "VersionCheckUrl", and the link label.
#include "support/HttpTestServer.h"
#include "support/TestEnv.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "foundation/UConfigFile.h"
#include "foundation/UMyIniFile.h"
#include "foundation/URegUtil.h"
#include "foundation/UWebSettings.h"
#include "ui/UHyperLink.h"
#include "ui/URegisterUiClasses.h"
#include "ui/main/UMainForm.h"
#include "ui/service/UNotifyUpdateDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using Route = HttpServer::Route;

const QString key = QStringLiteral("Software\\Kestavel\\Morvane");

// The update dialog on the screen, if any.
TNotifyUpdateDlg* shownDialog()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<TNotifyUpdateDlg*>(w); d && d->isVisible())
            return d;
    return nullptr;
}

// Runs the events until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > ms)
            return false;
        QTest::qWait(20);
    }
    return true;
}

class UpdateDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(server.port, 0);
        ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/versioncheck.php"), "9.9")));
    }
    void TearDown() override
    {
        TNotifyUpdateDlg::WaitForChecks();
        QCoreApplication::processEvents();  // a notice posted before the end still shows, then goes
        while (TNotifyUpdateDlg* d = shownDialog())
            delete d;
        TWebSettings::LoadFrom(QString());
    }
    // config.ini's "[Web]" pointing at the test server (the check's address only when asked).
    void writeWebConfig(bool withVersionCheck)
    {
        TMyIniFile ini(GetConfigIniFileName());
        if (withVersionCheck)
            ini.WriteString(QStringLiteral("Web"), QStringLiteral("VersionCheckUrl"), server.url("/versioncheck.php"));
        ini.WriteString(QStringLiteral("Web"), QStringLiteral("DownloadPageUrl"), server.url("/download.html"));
        ini.WriteString(QStringLiteral("Web"), QStringLiteral("UpdateNewsUrl"), server.url("/update_news.php"));
    }

    ScopedTestHome home;
    HttpServer server;
    TScriptedPrompter prompter;
    TScopedPrompter use{&prompter};
};

}  // namespace

TEST_F(UpdateDialog, TheStartReturnsAtOnceAndTheDialogShowsOnTheGuiThreadOnceTheServerAnswers)
{
    writeWebConfig(true);
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/versioncheck.php"), "9.9").Held()));
    QElapsedTimer t;
    t.start();
    TNotifyUpdateDlg::NotifyUpdate();
    EXPECT_LT(t.elapsed(), 1000);
    // The server holds the request, so the check's thread waits for its answer: whatever it
    // could have handed the window so far is in the window's queue. Drained, it shows nothing,
    // and the window goes on.
    ASSERT_TRUE(server.WaitForRequests(1));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(shownDialog(), nullptr);
    ASSERT_TRUE(server.Release(QStringLiteral("/versioncheck.php")));

    ASSERT_TRUE(waitFor([] { return shownDialog() != nullptr; }));
    QPointer<TNotifyUpdateDlg> dialog = shownDialog();
    EXPECT_EQ(dialog->thread(), QApplication::instance()->thread());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Upgrade Notify"));
    EXPECT_EQ(dialog->size(), QSize(TNotifyUpdateDlg::ClientWidth, TNotifyUpdateDlg::ClientHeight));
    EXPECT_EQ(dialog->lblHeader->text(), QStringLiteral("Updates are available for Morvane, version 9.9"));
    EXPECT_EQ(dialog->lblNotify->text(), QStringLiteral("Please download and install latest version from"));
    EXPECT_EQ(dialog->lblLink->text(), server.url("/download.html"));
    EXPECT_EQ(RegReadString(key, QStringLiteral("NotNotifyUpdate")), QStringLiteral("False"));

    // "Do not remind me again" writes at each click; the link opens its page.
    QTest::mouseClick(dialog->chkNotShow, Qt::LeftButton);
    EXPECT_EQ(RegReadString(key, QStringLiteral("NotNotifyUpdate")), QStringLiteral("-1"));
    QTest::mouseClick(dialog->chkNotShow, Qt::LeftButton);
    EXPECT_EQ(RegReadString(key, QStringLiteral("NotNotifyUpdate")), QStringLiteral("0"));
    QTest::mouseClick(dialog->lblLink, Qt::LeftButton);
    EXPECT_EQ(prompter.OpenedUrls, QList<QUrl>{QUrl(server.url("/download.html"))});

    QTest::mouseClick(dialog->btnClose, Qt::LeftButton);
    EXPECT_TRUE(waitFor([&] { return dialog.isNull(); }));  // deleted, not only hidden
    EXPECT_EQ(server.Requests().size(), 1);
}

// The notice opened behind the logon window and, after the logon, behind the main window; and
// Return on it opened the link (which had the focus) instead of closing it.
TEST_F(UpdateDialog, TheNoticeOpensInFrontOfTheWindowInFrontAndReturnClosesIt)
{
    const TUpdateNotice notice{true, QStringLiteral("Upgrade Notify"), QStringLiteral("Updates are available for Morvane, version 9.9"),
                               QStringLiteral("Please download and install latest version from "), server.url("/download.html")};
    QWidget main;
    main.setWindowTitle(QStringLiteral("Morvane"));
    main.resize(600, 400);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    // Over the logon, a modal dialog of the main window: the notice's parent, so it stays above.
    QDialog logon(&main);
    logon.setWindowTitle(QStringLiteral("Logon - Morvane"));
    QPointer<TNotifyUpdateDlg> shown;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
              ASSERT_EQ(modal, &logon);
              shown = TNotifyUpdateDlg::ShowNotice(notice);
              ASSERT_FALSE(shown.isNull());
              EXPECT_EQ(shown->parentWidget(), &logon);
          })
        .Then([&](QWidget* modal) {
            EXPECT_EQ(modal, shown.data());
            EXPECT_EQ(QApplication::activeWindow(), modal) << "in front, with the keyboard";
            QWidget* focus = QApplication::focusWidget();
            EXPECT_EQ(focus, shown->btnClose);
            QTest::keyClick(focus ? focus : modal, Qt::Key_Return);
            EXPECT_TRUE(waitFor([&] { return shown.isNull(); }));
            logon.reject();
        });
    logon.exec();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(prompter.OpenedUrls.isEmpty()) << "Return closed the notice, no link opened";

    // No modal window: over the main window.
    shown = TNotifyUpdateDlg::ShowNotice(notice);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown->parentWidget(), &main);
    EXPECT_TRUE(QTest::qWaitForWindowActive(shown.data()));
    QTest::keyClick(shown->btnClose, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return shown.isNull(); }));
    EXPECT_TRUE(prompter.OpenedUrls.isEmpty());
}

TEST_F(UpdateDialog, CheckUpdateFollowsVersionCheckUrlAndAlwaysAnswers)
{
    RegisterPostgresDBClasses();
    registerUiClasses();
    TDBObjectFactory factory(QStringLiteral("Postgres"));
    writeWebConfig(false);
    {
        // Without the address: the start asks nothing and the menu item is off.
        TNotifyUpdateDlg::NotifyUpdate();
        TMainForm form(&factory);
        EXPECT_FALSE(form.findChild<QAction*>(QStringLiteral("mniCheckUpdate1"))->isEnabled());
        TNotifyUpdateDlg::WaitForChecks();
        EXPECT_TRUE(server.Requests().isEmpty());
        EXPECT_TRUE(RegReadString(key, QStringLiteral("NotNotifyUpdate")).isEmpty());
    }
    writeWebConfig(true);
    RegWriteString(key, QStringLiteral("NotNotifyUpdate"), QStringLiteral("-1"));
    TNotifyUpdateDlg::NotifyUpdate();  // "Do not remind me again" was ticked: nothing at start
    TMainForm form(&factory);
    QAction* checkUpdate = form.findChild<QAction*>(QStringLiteral("mniCheckUpdate1"));
    ASSERT_TRUE(checkUpdate->isEnabled());
    TNotifyUpdateDlg::WaitForChecks();
    EXPECT_TRUE(server.Requests().isEmpty());

    struct Case {
        const char* trap;
        QByteArray reply;
        const char* caption;
        QString header;
        QString link;
    } cases[] = {
        {"the server's version is ours", "0.1", "Check Update", QStringLiteral("This is the latest version (0.1) of Morvane"),
         server.url("/update_news.php")},
        {"a newer one", "9.9", "Check Update", QStringLiteral("Updates are available for Morvane, version 9.9"),
         server.url("/download.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/versioncheck.php"), c.reply)));
        checkUpdate->trigger();
        ASSERT_TRUE(waitFor([] { return shownDialog() != nullptr; }));
        QPointer<TNotifyUpdateDlg> dialog = shownDialog();
        EXPECT_EQ(dialog->windowTitle(), QLatin1String(c.caption));
        EXPECT_EQ(dialog->lblHeader->text(), c.header);
        EXPECT_EQ(dialog->lblLink->URL, c.link);
        dialog->btnClose->click();
        EXPECT_TRUE(waitFor([&] { return dialog.isNull(); }));
    }
    EXPECT_EQ(server.Requests().size(), 2);
}

TEST_F(UpdateDialog, ALinkLabelOpensItsUrlTurnsPurpleAndSaysWhenNothingCanOpenIt)
{
    struct RefusingPrompter : TScriptedPrompter {
        bool OpenUrl(const QUrl& url) override
        {
            TScriptedPrompter::OpenUrl(url);
            return false;
        }
    } refusing;
    struct Case {
        const char* trap;
        const char* url;
        TScriptedPrompter* prompter;
        int opened;
        QStringList messages;
        bool visited;
    } cases[] = {
        {"an empty URL does nothing", "", &prompter, 0, {}, false},
        {"a page opens and the link turns purple", "https://example.test/news", &prompter, 1, {}, true},
        {"nothing to open it with: one message", "https://example.test/news", &refusing, 1,
         {QStringLiteral("There is no application associated with the given filename extension.")}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        TScopedPrompter with(c.prompter);
        c.prompter->OpenedUrls.clear();
        c.prompter->Messages.clear();
        THyperLink link;
        link.URL = QString::fromUtf8(c.url);
        link.setText(link.URL);
        link.resize(200, 20);
        link.show();
        EXPECT_EQ(link.palette().color(QPalette::WindowText), THyperLink::LinkColor());
        EXPECT_TRUE(link.font().underline());
        QTest::mouseClick(&link, Qt::LeftButton);
        EXPECT_EQ(c.prompter->OpenedUrls.size(), c.opened);
        EXPECT_EQ(c.prompter->Texts(), c.messages);
        EXPECT_EQ(link.Visited(), c.visited);
        EXPECT_EQ(link.palette().color(QPalette::WindowText), c.visited ? THyperLink::VisitedColor() : THyperLink::LinkColor());
    }
}

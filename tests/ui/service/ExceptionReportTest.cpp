// The error report with the real dialog offscreen, the real screenshot of a real window, and
// the loopback test server that config.ini names as the report's address, which parses what
// arrives part by part; libjpeg decodes the picture that was sent.
#include "support/FixedReportFacts.h"
#include "support/HttpTestServer.h"
#include "support/TestEnv.h"
#include "support/ui/JpegDecoder.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ScriptedPrompter.h"

#include "engine/app/UOfficeVersionSolution.h"
#include "foundation/UConfigFile.h"
#include "foundation/UDebugHelper.h"
#include "foundation/ULog.h"
#include "foundation/UMyIniFile.h"
#include "foundation/USystemUtil.h"
#include "foundation/UWebSettings.h"
#include "ui/UHyperLink.h"
#include "ui/service/UExceptionReportDlg.h"
#include "ui/service/UScreenshot.h"
#include "ui/service/UWebBrowserForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Route = HttpServer::Route;

// A window of one colour, active on the screen.
class ColourWindow : public QWidget {
public:
    // The window is frameless and filled with a single colour, so a picture of it has the widget's
    // own size and the same colour in the middle. The constructor returns only after waiting for
    // activation, because TakeScreenshot gives no picture when no window is active.
    ColourWindow(QSize size, QColor colour)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, colour);
        setPalette(p);
        // Set before show(), because changing the flags of a visible Qt widget hides it again.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        resize(size);
        show();
        activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(this));
    }
};

// Returns an empty array when the file cannot be opened, so a comparison with real picture bytes
// fails instead of passing unnoticed.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Posts real reports to a server inside the test process. The web settings and the debug log are
// reached through static calls and outlive a test, so SetUp gives both a known start. Tests open
// the dialog with dialog() or let RunExceptionReport do it, then read what arrived with sent() or
// through the server's own lists.
class ExceptionReport : public ::testing::Test {
protected:
    // The address can be written only once the server has a port, and the ini file must hold it
    // before TWebSettings::Load reads the settings. The log is cleared last, so that lines from
    // earlier tests or from this setup are not taken for the test's own.
    void SetUp() override
    {
        ASSERT_GT(server.port, 0);
        ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/report_exception.php"), "<p>ok</p>")));
        TMyIniFile ini(GetConfigIniFileName());
        ini.WriteString(QStringLiteral("Web"), QStringLiteral("ReportUrl"), server.url("/report_exception.php"));
        TWebSettings::Load();
        TDebugHelper::Clear();
    }
    // Without this, the settings loaded in SetUp would go on naming a server that is destroyed
    // with the fixture.
    void TearDown() override { TWebSettings::LoadFrom(QString()); }

    // A dialog for the message, filled as for showing, on the screen (not modal).
    std::unique_ptr<TExceptionReportDlg> dialog(const QString& message, const QString& screenshot = QString(),
                                                const TReportFacts& facts = testenv::fixedReportFacts())
    {
        // The message and the picture are handed over before Prepare, and the window is shown
        // last, so callers can check the finished state at once. An empty screenshot path leaves
        // the screenshot box off and disabled.
        auto d = std::make_unique<TExceptionReportDlg>();
        d->SetErrorText(message);
        d->SetScreenshot(screenshot);
        d->Prepare(facts);
        d->show();
        return d;
    }
    // The one report the server received since the last call.
    HttpServer::Request sent()
    {
        // The wait is for the total number of requests, not for a new one: the second call waits
        // until there are two and returns index 1. Call it once for each report sent, because a
        // skipped call makes the next one return the older report. If the wait fails, value()
        // yields an empty request rather than reading past the end.
        EXPECT_TRUE(server.WaitForRequests(++m_seen));
        return server.Received().value(m_seen - 1);
    }

    // Members are built in this order and destroyed in reverse: the test home exists before the
    // server and the prompter, and the scoped prompter goes before the object it points to.
    ScopedTestHome home;
    HttpServer server;
    TScriptedPrompter prompter;
    TScopedPrompter use{&prompter};

private:
    // Reports already handed out by sent(), and so also the index of the next one.
    int m_seen = 0;
};

}  // namespace

// Each row sends one report with the log box clicked off and checks the part names in order, the
// headers and the text. The same server and the same debug log serve all rows.
TEST_F(ExceptionReport, WithBothBoxesOffTheTextFieldsGoAndTheLogStays)
{
    struct Case {
        const char* trap;
        QString message;
        TReportFacts facts;
        QStringList names;
        QString hint;  // empty: the link keeps its own text
        QString logged = QString();  // a debug line before the report
        // Defaults here and on the field above let most rows end at the hint.
        QString sent = QString();    // the message as sent, when not as it is
    } cases[] = {
        {"an empty message sends no msg", QString(), testenv::fixedReportFacts(),
         {"app_name", "os_version", "app_version", "access_version", "excel_version", "info"}, QString()},
        {"a message: the seven text fields", QStringLiteral("Überlauf in Zeile 3"), testenv::fixedReportFacts(),
         {"app_name", "os_version", "app_version", "access_version", "excel_version", "info", "msg"}, QString()},
        // It went to the report's server with the password and the terminal's escape codes.
        {"a URL's password and control characters: as the logs show them",
         QStringLiteral("The download from http://user:secret@h/b.xlsx failed: \x1b[2Jgone"), testenv::fixedReportFacts(),
         {"app_name", "os_version", "app_version", "access_version", "excel_version", "info", "msg"}, QString(), QString(),
         QStringLiteral("The download from http://user:***@h/b.xlsx failed: \\x1b[2Jgone")},
        {"an Access error: eight with its keyword", QStringLiteral("Cannot open c:\\a.accdb"), testenv::fixedReportFacts(),
         {"app_name", "os_version", "app_version", "access_version", "excel_version", "info", "msg", "keyword"},
         TOfficeVersionSolution::EngineHint},
        {"no sign in the message, .accdb in the debug log", QStringLiteral("Boom"),
         [] {
             TReportFacts f = testenv::fixedReportFacts();
             f.AppPlatform = QStringLiteral("x86");
             return f;
         }(),
         {"app_name", "os_version", "app_version", "access_version", "excel_version", "info", "msg", "keyword"},
         TOfficeVersionSolution::EngineHint, QStringLiteral("Opening c:\\data\\orders.accdb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        // Nothing clears the log between rows, since it is never sent here. The row that logs an
        // .accdb path therefore comes last: its line would stay and bring the keyword and the hint
        // to any row after it.
        TLog::Global()->Debug(c.logged.isEmpty() ? QStringLiteral("Converting orders.xlsx") : c.logged);
        const QString log = TDebugHelper::GetLog();
        // The expected text is the masked form where the row gives one, otherwise the message
        // unchanged.
        const QString message = c.sent.isEmpty() ? c.message : c.sent;
        auto d = dialog(c.message, QString(), c.facts);
        EXPECT_FALSE(d->lblMessage->toolTip().contains(QLatin1String("secret")));
        EXPECT_EQ(d->lblNotify->text(), c.hint.isEmpty() ? QStringLiteral("Report error and search the solution") : c.hint);
        EXPECT_FALSE(d->chkScreenshot->isChecked());  // no screenshot was taken
        EXPECT_FALSE(d->chkScreenshot->isEnabled());
        // The log box starts checked, so a single click turns it off and hides the log text with
        // it.
        d->chkLog->click();
        EXPECT_FALSE(d->memLog->isVisible());
        // The post is finished when the click returns: the next lines find the dialog closed and
        // the reply stored without waiting.
        QTest::mouseClick(d->OKBtn, Qt::LeftButton);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(d->ReplyHtml(), QStringLiteral("<p>ok</p>"));

        const HttpServer::Request r = sent();
        EXPECT_EQ(r.Method, QStringLiteral("POST"));
        EXPECT_EQ(r.PartNames(), c.names);
        for (const HttpServer::Part& p : r.Parts) {
            EXPECT_EQ(p.Header(QStringLiteral("Content-Type")), QStringLiteral("text/plain; charset=UTF-8")) << p.Name.toStdString();
            EXPECT_EQ(p.Header(QStringLiteral("Content-Transfer-Encoding")), QStringLiteral("8bit"));
            EXPECT_TRUE(p.FileName.isEmpty());
        }
        // The info part is there even for an empty message, when it starts with "Exception: "
        // followed directly by the blank line. It carries the masked message too, so a password
        // cannot slip out here while msg hides it.
        EXPECT_EQ(r.FindPart(QStringLiteral("info"))->Data,
                  (QStringLiteral("Exception: ") + message + QStringLiteral("\r\n\r\nSystem Info: ") + c.facts.SystemInfo).toUtf8());
        EXPECT_EQ(r.FindPart(QStringLiteral("access_version"))->Data, QByteArray(" (x86)"));
        // FindPart returns null for a part that was not sent, so msg, and keyword below, are read
        // only in rows that expect them.
        if (!c.message.isEmpty()) {
            EXPECT_EQ(r.FindPart(QStringLiteral("msg"))->Data, message.toUtf8());  // "Ü" as its UTF-8 bytes
        }
        if (!c.hint.isEmpty()) {
            EXPECT_EQ(r.FindPart(QStringLiteral("keyword"))->Data, QByteArray("office_engine"));
        }
        EXPECT_EQ(TDebugHelper::GetLog(), log);  // not sent, so kept
    }
}

// The second picture is smaller and of another colour, so one left over from the first round would
// show up in both the size and the middle pixel.
TEST_F(ExceptionReport, WithBothBoxesOnTheWindowsPictureAndTheLogGoAndTheLogIsCleared)
{
    struct Case {
        const char* trap;
        QSize size;
        QColor colour;
        const char* logged;
    } cases[] = {
        {"the first report", QSize(320, 200), QColor(0x20, 0x80, 0xc0), "first report's line"},
        {"a second report overwrites the picture and sends only the log since the first", QSize(180, 120),
         QColor(0xc0, 0x40, 0x20), "second report's line"},
    };
    QString screenshot;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        TLog::Global()->Debug(QLatin1String(c.logged));
        {
            // The window lives only for this block: it must be active while the picture is taken,
            // and it is gone before the dialog opens.
            ColourWindow window(c.size, c.colour);
            screenshot = TakeScreenshot();
        }
        EXPECT_EQ(screenshot, GetAppDataSubFolder(QStringLiteral("Morvane")) + QStringLiteral("screenshot.jpg"));
        // Copied before the dialog opens, because sending clears the log and the part is compared
        // with this text afterwards.
        const QString log = TDebugHelper::GetLog();
        auto d = dialog(QStringLiteral("Boom"), screenshot);
        // A picture path is enough to switch the box on. Neither box is clicked in this test, so
        // both parts go by default.
        EXPECT_TRUE(d->chkScreenshot->isChecked());
        EXPECT_TRUE(d->imgScreenshot->isVisible());
        QTest::mouseClick(d->imgScreenshot, Qt::LeftButton);  // opens the picture
        EXPECT_EQ(prompter.OpenedUrls.last(), QUrl::fromLocalFile(screenshot));
        QTest::mouseClick(d->OKBtn, Qt::LeftButton);

        const HttpServer::Request r = sent();
        EXPECT_EQ(r.PartNames(), (QStringList{"app_name", "os_version", "app_version", "access_version", "excel_version",
                                              "info", "msg", "screenshot", "log"}));
        const HttpServer::Part* picture = r.FindPart(QStringLiteral("screenshot"));
        EXPECT_EQ(picture->FileName, QStringLiteral("screenshot.jpg"));
        EXPECT_EQ(picture->Header(QStringLiteral("Content-Type")), QStringLiteral("mime/jpeg"));
        // A JPEG stream begins with the bytes FF D8 and ends with FF D9, so the two checks
        // together show that the picture was not cut off.
        EXPECT_TRUE(picture->Data.startsWith("\xFF\xD8"));
        EXPECT_TRUE(picture->Data.endsWith("\xFF\xD9"));
        EXPECT_EQ(picture->Data, readFile(screenshot));
        const QImage decoded = DecodeJpeg(picture->Data);
        EXPECT_EQ(decoded.size(), c.size);
        // JPEG is lossy, so each channel may differ by up to 12. In the first row the pixel at
        // (160, 100) should have red 0x20, which is 32, and anything from 20 to 44 passes.
        const QColor middle = decoded.pixelColor(c.size.width() / 2, c.size.height() / 2);
        EXPECT_NEAR(middle.red(), c.colour.red(), 12);
        EXPECT_NEAR(middle.green(), c.colour.green(), 12);
        EXPECT_NEAR(middle.blue(), c.colour.blue(), 12);

        const QByteArray sentLog = r.FindPart(QStringLiteral("log"))->Data;
        EXPECT_EQ(sentLog, log.toUtf8());
        EXPECT_TRUE(sentLog.contains(c.logged));
        // Compared as QLatin1String because == on two const char pointers would compare addresses,
        // not text.
        if (QLatin1String(c.logged) == QLatin1String("second report's line")) {
            EXPECT_FALSE(sentLog.contains("first report's line"));
        }
        EXPECT_FALSE(TDebugHelper::GetLog().contains(QLatin1String(c.logged)));  // cleared once sent
    }
}

// RunExceptionReport blocks in its modal windows, so the driver's steps are queued before the call
// and run in order, one for each window: first the dialog, then the reply.
TEST_F(ExceptionReport, TheReplyOpensTheHtmlWindowAndAnEmptyReplyNothing)
{
    {
        ModalDriver driver;
        driver.Then([](QWidget* modal) {
                  EXPECT_EQ(modal->windowTitle(), QStringLiteral("Error Message"));
                  EXPECT_EQ(modal->size(), QSize(TExceptionReportDlg::ClientWidth, TExceptionReportDlg::ClientHeight));
                  EXPECT_EQ(modal->findChild<QLabel*>(QStringLiteral("lblMessage"))->toolTip(), QStringLiteral("Disk full"));
                  modal->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
              })
            .Then([](QWidget* modal) {
                auto* browser = qobject_cast<TWebBrowserForm*>(modal);
                ASSERT_NE(browser, nullptr);
                // The window loads the reply with "<html>" put in front, so "<p>ok</p>" becomes
                // "<html><p>ok</p>".
                EXPECT_EQ(browser->LoadedHtml(), QStringLiteral("<html><p>ok</p>"));
                browser->close();
            });
        RunExceptionReport(QStringLiteral("Disk full"));
        EXPECT_TRUE(driver.Done());
    }
    // From here the same path answers with an empty body.
    ASSERT_TRUE(server.SetRoute(Route(QStringLiteral("/report_exception.php"), "")));
    // The reply's window would be a modal of its own before RunExceptionReport returns, and
    // fail the test as unscripted.
    ModalDriver driver;
    driver.Then([](QWidget* modal) { modal->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click(); });
    RunExceptionReport(QStringLiteral("Disk full"));
    EXPECT_TRUE(driver.Done());
    // One request for each run: the empty reply suppressed only the window, not the sending.
    EXPECT_EQ(server.Requests().size(), 2);
}

TEST_F(ExceptionReport, AFailedPostShowsWhyClosesAndKeepsTheLogWithoutAnAddressNothingCanBeSent)
{
    TLog::Global()->Debug(QStringLiteral("kept line"));
    RefusingPort refusing;
    // Replaces the address that SetUp loaded, so the fixture's own server must stay without
    // requests for the whole test.
    TWebSettings::SetReportUrl(refusing.url("/report_exception.php"));
    auto d = dialog(QStringLiteral("Boom"));
    QTest::mouseClick(d->lblNotify, Qt::LeftButton);  // the link sends as well
    EXPECT_FALSE(d->isVisible());
    const QStringList errors = prompter.Texts(QStringLiteral("Error"));
    // Fatal, because the lines below read errors[0].
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QLatin1String("The error report could not be sent: "))) << errors[0].toStdString();
    EXPECT_TRUE(errors[0].contains(QString::number(refusing.port))) << errors[0].toStdString();
    EXPECT_TRUE(d->ReplyHtml().isEmpty());
    EXPECT_TRUE(TDebugHelper::GetLog().contains(QLatin1String("kept line")));

    TWebSettings::SetReportUrl(QString());
    // A new dialog is needed after the address is removed, as the first one has already closed.
    // Only Close stays usable in it.
    auto off = dialog(QStringLiteral("Boom"));
    EXPECT_FALSE(off->OKBtn->isEnabled());
    EXPECT_FALSE(off->lblNotify->isEnabled());
    EXPECT_TRUE(off->CancelBtn->isEnabled());
    EXPECT_TRUE(server.Requests().isEmpty());
}

// The rows run in this order on one home folder, and the damage adds up: the last one replaces the
// whole product folder with a file, so a row that needs the folder cannot follow it.
TEST_F(ExceptionReport, AScreenshotThatCannotBeTakenIsLoggedAndTheReportGoesWithoutIt)
{
    const QString folder = home.configHome() + QStringLiteral("/Morvane");
    struct Case {
        const char* trap;
        std::function<void()> spoil;
        bool activeWindow;
        const char* logged;  // empty: nothing logged
    } cases[] = {
        {"no active window: no picture, nothing to say", [] {}, false, ""},
        {"the picture's name is taken by a folder", [&] { QDir().mkpath(folder + QStringLiteral("/screenshot.jpg")); }, true,
         "The error report goes without a screenshot: Cannot write"},
        {"the product folder cannot be made",
         [&] {
             // The folder has to go first, since a file cannot be created under a name that a
             // directory holds.
             QDir(folder).removeRecursively();
             QFile f(folder);  // a file where the folder should be
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         true, "The error report goes without a screenshot: Cannot create"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        c.spoil();
        // Cleared after the damage is done, so the checks below see only lines from this round.
        TDebugHelper::Clear();
        TLog::Global()->Debug(QStringLiteral("Converting orders.xlsx"));
        QString screenshot = QStringLiteral("<not taken>");
        if (c.activeWindow) {
            ColourWindow window(QSize(200, 100), Qt::white);
            screenshot = TakeScreenshot();
        } else {
            // Hiding every top-level widget leaves Qt without an active window, which is then
            // verified before the picture is attempted.
            for (QWidget* w : QApplication::topLevelWidgets())
                w->hide();
            EXPECT_EQ(QApplication::activeWindow(), nullptr);
            screenshot = TakeScreenshot();
        }
        EXPECT_TRUE(screenshot.isEmpty());
        // Looks at the first character, so an empty string means that no line may mention a
        // screenshot at all.
        if (*c.logged) {
            EXPECT_TRUE(TDebugHelper::GetLog().contains(QLatin1String(c.logged))) << TDebugHelper::GetLog().toStdString();
        } else {
            EXPECT_FALSE(TDebugHelper::GetLog().contains(QLatin1String("screenshot")));
        }
        auto d = dialog(QStringLiteral("Boom"), screenshot);
        EXPECT_FALSE(d->chkScreenshot->isChecked());
        QTest::mouseClick(d->OKBtn, Qt::LeftButton);
        const HttpServer::Request r = sent();
        EXPECT_EQ(r.FindPart(QStringLiteral("screenshot")), nullptr);
        // The log box was left alone and is on by default, so a missing picture does not hold the
        // log back.
        EXPECT_NE(r.FindPart(QStringLiteral("log")), nullptr);
    }
}

// Return on "Error Message" once sent the report, with the screenshot and the day's debug log,
// at once: Report was the default button. Return, Enter and Escape close it, wherever the
// focus is but on Report itself; a report goes only on a deliberate click (or Space or Return
// on Report, reached by Tab).
TEST_F(ExceptionReport, ReturnEnterAndEscapeCloseTheReportWithoutSendingIt)
{
    // Sending would clear this line, so finding it again near the end confirms, together with the
    // empty request list, that no key press sent anything.
    TLog::Global()->Debug(QStringLiteral("select * from orders"));
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        SCOPED_TRACE(int(key));
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            auto* d = qobject_cast<TExceptionReportDlg*>(modal);
            ASSERT_NE(d, nullptr);
            EXPECT_TRUE(d->CancelBtn->isDefault());
            EXPECT_FALSE(d->OKBtn->isDefault());
            QWidget* focus = QApplication::focusWidget();
            EXPECT_EQ(focus, d->CancelBtn) << "the focus starts on Close";
            // The key goes to the focused widget, as a real key press would. The window itself is
            // the fallback, so that a missing focus fails the check above without a null pointer
            // here.
            QTest::keyClick(focus ? focus : modal, key);
        });
        RunExceptionReport(QStringLiteral("Boom"));
        EXPECT_TRUE(driver.Done());
    }
    // Every widget the keyboard reaches, Report apart; the link takes clicks only.
    auto first = dialog(QStringLiteral("Boom"));
    EXPECT_EQ(first->lblNotify->focusPolicy(), Qt::NoFocus);
    QList<QWidget*> reached;
    // Qt's focus chain is a ring, so the walk ends when it is back at Close, which is added
    // afterwards. TabFocus is tested as a bit: a StrongFocus widget passes, while one that takes
    // focus by click only does not.
    for (QWidget* w = first->CancelBtn->nextInFocusChain(); w != first->CancelBtn; w = w->nextInFocusChain())
        if (w->isVisibleTo(first.get()) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            reached << w;
    reached << first->CancelBtn;
    for (QWidget* w : reached) {
        const QString name = w->objectName();
        if (name == QLatin1String("OKBtn"))
            continue;
        SCOPED_TRACE(name.toStdString());
        // Return closes the dialog, so each widget gets a fresh one, and its counterpart there is
        // found by object name.
        auto d = dialog(QStringLiteral("Boom"));
        QWidget* same = d->findChild<QWidget*>(name);
        ASSERT_NE(same, nullptr);
        same->setFocus();
        QTest::keyClick(same, Qt::Key_Return);
        EXPECT_FALSE(d->isVisible());
    }
    EXPECT_TRUE(server.Requests().isEmpty());
    EXPECT_TRUE(TDebugHelper::GetLog().contains(QLatin1String("select * from orders")));

    // Return on Report, reached by Tab, is meant: it sends.
    auto d = dialog(QStringLiteral("Boom"));
    d->OKBtn->setFocus();
    QTest::keyClick(d->OKBtn, Qt::Key_Return);
    // This is the first call of sent() in the test, so it returns the server's very first request.
    // The check above that none had arrived makes that the report just sent.
    EXPECT_EQ(sent().PartNames().value(0), QStringLiteral("app_name"));
}

// The URL page on real widgets against the loopback HTTP server: the proposed file, the
// checks at Next, downloads that complete, stop, fail, and a workbook package served under a
// name that says ".xls", which is saved under that name (no other file touched) and which the
// source page of the wizard then opens by its content.
#include "WizardStandIns.h"

#include "support/HttpTestServer.h"
#include "support/ui/ModalDriver.h"

#include "engine/options/UFileSourceOptions.h"
#include "engine/options/USourceSetOptions.h"
#include "engine/session/UConvertSession.h"
#include "ui/UComponentLookup.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/UFilenameEdit.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOpenUrlDlg.h"
#include "ui/wizard/UWizardFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using State = TOpenUrlDlg::TDownloadState;

// The page alone on screen, over a server whose body is the test workbook.
struct UrlPage {
    UrlPage()
    {
        body = standins::TestWorkbook(false);
        bodyFile = testenv::writeFile(dir, QStringLiteral("body.xlsx"), body);
        server = std::make_unique<HttpServer>(bodyFile);
        page.show();
    }
    void url(const char* path) { page.edtUrl->setText(server->url(path)); }
    QString folder() const { return stage.home.configHome() + QStringLiteral("/Morvane/"); }
    // Idle: the buttons as before a download, the cursor back.
    void expectIdle() const
    {
        EXPECT_TRUE(page.btnSaveFile->isEnabled());
        EXPECT_FALSE(page.btnStopSave->isEnabled());
        EXPECT_TRUE(page.DefaultButton()->isEnabled());
        EXPECT_TRUE(page.edtUrl->isEnabled());
        EXPECT_TRUE(page.edtSaveToFileName->isEnabled());
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    // Presses Stop once the page shows the first bytes of the download (so the server has had
    // the request, however slow the machine), and records what the page showed then. The reply
    // takes 10 s: a stop that comes after 8 s is pressed anyway and the checks say so.
    void stopSoon()
    {
        auto* poll = new QTimer(&page);
        auto* waited = new QElapsedTimer;
        waited->start();
        QObject::connect(poll, &QTimer::timeout, &page, [this, poll, waited] {
            if (!page.lblMessage->toolTip().contains(QLatin1String(" bytes")) && waited->elapsed() < 8000)
                return;
            poll->stop();
            poll->deleteLater();
            delete waited;
            during = {page.btnSaveFile->isEnabled(), page.btnStopSave->isEnabled(), page.DefaultButton()->isEnabled(),
                      QApplication::overrideCursor() != nullptr, page.edtUrl->isEnabled()};
            shown = {page.lblMessage->toolTip(), page.lblPercent->text(), page.pgSaveFile->maximum()};
            QTest::mouseClick(page.btnStopSave, Qt::LeftButton);
        });
        poll->start(10);
    }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    WizardStage stage;
    QTemporaryDir dir;
    QByteArray body;
    QString bodyFile;
    std::unique_ptr<HttpServer> server;
    TOpenUrlDlg page;
    QList<bool> during;  // Save File, Stop, Next enabled; hourglass; Url enabled
    struct {
        QString message, percent;
        int barMaximum = -1;
    } shown;  // the progress shown then
};

}  // namespace

TEST(OpenUrlDlg, TheUrlProposesAFileInTheProductFolder)
{
    WizardStage stage;
    TOpenUrlDlg page;
    const QString folder = stage.home.configHome() + QStringLiteral("/Morvane/");
    const struct {
        const char* url;
        const char* proposed;
    } cases[] = {
        {"http://example.test/files/", "a.xls"},
        {"http://example.test/get.php?id=3", "get.xls"},
        {"https://example.test/q/Report.XLSX?dl=1", "Report.xlsx"},
        {"http://example.test/2024.sales.xls", "2024.sales.xls"},
    };
    for (const auto& c : cases) {
        page.SetUrl(QLatin1String(c.url));
        EXPECT_EQ(page.GetSaveToFileName(), folder + QLatin1String(c.proposed)) << c.url;
    }
    EXPECT_TRUE(QFileInfo(folder).isDir()) << "the folder is made when missing";
}

TEST(OpenUrlDlg, NextNamesWhatIsMissingAndKeepsThePage)
{
    UrlPage p;
    const QString proposed = p.folder() + QStringLiteral("book.xlsx");
    const struct {
        QString url;
        QString saveTo;  // "-" keeps the proposal
        QString message;
        const char* focus;
    } cases[] = {
        {QString(), QString(), QStringLiteral("Please enter URL."), "edtUrl"},
        {QStringLiteral("   "), QStringLiteral("x.xls"), QStringLiteral("Please enter URL."), "edtUrl"},
        {p.server->url("/book.xlsx"), QString(), QStringLiteral("Please enter \"Save To\" filename."), "edt"},
        {p.server->url("/book.xlsx?v=2"), QStringLiteral("-"), QStringLiteral("File %1 not exists.").arg(proposed), "edt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        p.stage.prompter.Messages.clear();
        p.page.SetUrl(c.url);
        if (c.saveTo != QLatin1String("-"))
            p.page.SetSaveToFileName(c.saveTo);
        EXPECT_FALSE(p.page.ValidateDownload());
        EXPECT_EQ(p.stage.prompter.Texts(), QStringList{c.message});
        ASSERT_NE(p.page.focusWidget(), nullptr);
        EXPECT_EQ(p.page.focusWidget()->objectName(), QLatin1String(c.focus));
    }
    EXPECT_TRUE(p.server->Requests().isEmpty()) << "nothing is downloaded by a failed check";
}

TEST(OpenUrlDlg, SizedChunkedAndRedirectedRepliesCompleteWithTheBarFullAndTheFileWritten)
{
    const struct {
        const char* path;
        const char* saved;  // the name in Save To afterwards
        const char* trap;
    } cases[] = {
        {"/book.xlsx", "book.xlsx", "a length: the bar counts bytes"},
        {"/chunked", "chunked.xls", "no length: the bar creeps, then ends full; a package named .xls keeps that name"},
        {"/redirect", "redirect.xls", "the redirect is followed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        UrlPage p;
        p.url(c.path);
        QTest::mouseClick(p.page.btnSaveFile, Qt::LeftButton);
        EXPECT_EQ(p.page.DownloadState(), State::Complete);
        EXPECT_EQ(p.page.GetSaveToFileName(), p.folder() + QLatin1String(c.saved));
        EXPECT_EQ(UrlPage::read(p.page.GetSaveToFileName()), p.body);
        EXPECT_GT(p.page.pgSaveFile->maximum(), 0);
        EXPECT_EQ(p.page.pgSaveFile->value(), p.page.pgSaveFile->maximum());
        EXPECT_EQ(p.page.lblPercent->text(), QStringLiteral("100 %"));
        EXPECT_EQ(p.page.lblMessage->text(), QStringLiteral("Download Complete."));
        p.expectIdle();
        EXPECT_TRUE(p.page.ValidateDownload()) << "Next takes the file written, without downloading again";
        EXPECT_TRUE(p.stage.prompter.Messages.isEmpty());
        EXPECT_EQ(p.server->Requests().size(), QString(QLatin1String(c.path)) == QLatin1String("/redirect") ? 2 : 1);
    }
}

// After a download the keyboard is on Next (complete) or Save File (stopped or failed), never
// on Cancel, where Return would close the wizard.
TEST(OpenUrlDlg, AfterADownloadTheKeyboardIsOnNextOrSaveFile)
{
    const struct {
        const char* path;
        bool stop;
        const char* focus;
    } cases[] = {{"/book.xlsx", false, "btnNext"}, {"/slow", true, "btnSaveFile"}, {"/missing", false, "btnSaveFile"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        UrlPage p;
        p.url(c.path);
        if (c.stop)
            p.stopSoon();
        p.page.btnSaveFile->setFocus();
        QTest::mouseClick(p.page.btnSaveFile, Qt::LeftButton);
        ASSERT_NE(p.page.focusWidget(), nullptr);
        EXPECT_EQ(p.page.focusWidget()->objectName(), QLatin1String(c.focus));
    }
}

TEST(OpenUrlDlg, AStoppedDownloadRunsAgainAtNextAndASecondStopIsNotComplete)
{
    UrlPage p;
    p.url("/slow");
    p.stopSoon();
    QTest::mouseClick(p.page.btnSaveFile, Qt::LeftButton);
    EXPECT_EQ(p.during, QList<bool>({false, true, false, true, false})) << "Save File, Stop, Next, hourglass, Url while it ran";
    EXPECT_EQ(p.page.DownloadState(), State::Incomplete);
    EXPECT_EQ(p.page.lblMessage->text(), QStringLiteral("Download Stopped."));
    EXPECT_LT(p.page.pgSaveFile->value(), p.page.pgSaveFile->maximum());
    EXPECT_TRUE(p.stage.prompter.Messages.isEmpty()) << "a stop is no error";
    EXPECT_FALSE(QFileInfo::exists(p.page.GetSaveToFileName()));
    p.expectIdle();

    p.during.clear();
    p.stopSoon();
    EXPECT_FALSE(p.page.ValidateDownload());  // the wizard's Next: the download runs again
    EXPECT_EQ(p.during, QList<bool>({false, true, false, true, false}));
    EXPECT_EQ(p.stage.prompter.Texts(), QStringList{"Download not complete, please try again."});
    EXPECT_TRUE(p.server->WaitForRequests(2));
    EXPECT_EQ(p.server->Requests(), QStringList({"GET /slow", "GET /slow"}));
    p.expectIdle();

    // The wizard closing while the workbook comes (Cancel, the close box) stops it too.
    QElapsedTimer took;
    took.start();
    QTimer::singleShot(300, &p.page, [&p] { p.page.hide(); });
    QTest::mouseClick(p.page.btnSaveFile, Qt::LeftButton);
    EXPECT_LT(took.elapsed(), 5000) << "the reply takes 10 s";
    EXPECT_EQ(p.page.DownloadState(), State::Incomplete);
}

// A reply of unknown length (chunked, as many servers send an export) that keeps coming: while
// it comes the page shows what is known, the bytes so far, the rate and the time on a busy bar,
// and no total, percent or remaining time; Stop ends it and keeps the earlier file.
TEST(OpenUrlDlg, ADownloadOfUnknownLengthShowsWhatCameAndStopKeepsTheEarlierFile)
{
    UrlPage p;
    ASSERT_TRUE(p.server->SetRoute(HttpServer::Route("/export.xls", p.body).Trickle(0.05, 64)));
    p.url("/export.xls");
    const QString saved = p.page.GetSaveToFileName();
    const QByteArray earlier("the earlier download");
    {
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(earlier);
    }
    p.stopSoon();
    QTest::mouseClick(p.page.btnSaveFile, Qt::LeftButton);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9]+ bytes    [0-9]+ bytes/s    Elapsed: 00:00:[0-9]{2}$"))
                    .match(p.shown.message)
                    .hasMatch())
        << p.shown.message.toStdString();
    EXPECT_EQ(p.shown.percent, QString());
    EXPECT_EQ(p.shown.barMaximum, 0) << "a busy bar";
    EXPECT_EQ(p.page.lblMessage->text(), QStringLiteral("Download Stopped."));
    EXPECT_EQ(p.page.DownloadState(), State::Incomplete);
    EXPECT_GT(p.page.pgSaveFile->maximum(), 0) << "no longer busy";
    EXPECT_EQ(p.page.pgSaveFile->value(), 0);
    EXPECT_EQ(p.stage.prompter.Texts(), QStringList{QStringLiteral("File \"%1\" already exists.\r\nReplace it?").arg(saved)})
        << "asked (yes) before the earlier file could be replaced; a stop is no error";
    EXPECT_EQ(UrlPage::read(saved), earlier);
    EXPECT_EQ(QDir(QFileInfo(saved).path()).entryList({QStringLiteral("*export*"), QStringLiteral(".download*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("export.xls")});
    EXPECT_TRUE(p.server->WaitForClosed(1)) << "the transfer was ended, not left running";
    p.expectIdle();
}

TEST(OpenUrlDlg, AFailedDownloadSaysSoOnThePageAndReachesTheErrorBox)
{
    UrlPage p;
    p.url("/missing");
    QTest::mouseClick(p.page.btnSaveFile, Qt::LeftButton);
    EXPECT_EQ(p.page.lblMessage->text(), QStringLiteral("Download Failed."));
    const QStringList errors = p.stage.prompter.Texts(QStringLiteral("Error Message"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QLatin1String("404"))) << errors[0].toStdString();
    EXPECT_EQ(p.page.DownloadState(), State::Incomplete);
    EXPECT_FALSE(QFileInfo::exists(p.page.GetSaveToFileName()));
    p.expectIdle();
}

// A page that is no workbook (a log-in page answered with 200) keeps the earlier download
// and says what came, on the page and in the error box; nothing is left beside the file.
TEST(OpenUrlDlg, ABodyThatIsNoWorkbookKeepsTheEarlierDownloadAndSaysWhatCame)
{
    UrlPage p;
    ASSERT_TRUE(p.server->SetRoute(HttpServer::Route("/export", "<html><body>Please log in</body></html>")
                                       .Header(QStringLiteral("Content-Type"), QStringLiteral("text/html"))));
    p.url("/export");
    const QString saved = p.page.GetSaveToFileName();
    {
        QFile f(saved);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(p.body);
    }
    QTest::mouseClick(p.page.btnSaveFile, Qt::LeftButton);
    EXPECT_EQ(p.page.lblMessage->text(), QStringLiteral("Download Failed."));
    EXPECT_EQ(p.stage.prompter.Texts(QStringLiteral("Error Message")),
              QStringList{QStringLiteral("The download from %1 is not an Excel workbook (HTTP 200, text/html, 39 bytes); %2 was kept.")
                              .arg(p.server->url("/export"), saved)});
    EXPECT_EQ(p.page.DownloadState(), State::Incomplete);
    EXPECT_EQ(UrlPage::read(saved), p.body);
    EXPECT_EQ(QDir(QFileInfo(saved).path()).entryList({QStringLiteral("*export*"), QStringLiteral(".download*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("export.xls")});
    p.expectIdle();
}

// The workbook package is saved under the name Save To shows (".xls"), and the user's own file
// of the same name with ".xlsx" stays as it was. (The download went to "get.xlsx", replacing
// whatever was there.)
TEST(OpenUrlDlg, AWorkbookFromAnAddressWithoutANameIsSavedUnderTheNameShownAndOpenedByTheSourcePage)
{
    UrlPage p;  // its server and home; the wizard has pages of its own
    QDir().mkpath(p.folder());
    {
        QFile own(p.folder() + QStringLiteral("get.xlsx"));
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("precious: the user's own workbook");
    }
    T1To1Wizard wizard(WizardStage::Options(QStringLiteral("Url")));
    TOpenUrlDlg* url = wizard.UrlPage();
    auto* source = static_cast<TOpenExcelDlg*>(wizard.SourcePage());
    const QString address = p.server->url("/get.php?id=3");
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Url"));
        QTest::keyClicks(url->edtUrl, address);
        EXPECT_EQ(url->GetSaveToFileName(), p.folder() + QStringLiteral("get.xls"));
        QTest::mouseClick(url->btnSaveFile, Qt::LeftButton);
        EXPECT_EQ(url->GetSaveToFileName(), p.folder() + QStringLiteral("get.xls")) << "written where it said";
        QTest::mouseClick(url->DefaultButton(), Qt::LeftButton);
        EXPECT_EQ(wizard.Frame()->CurrentPage(), source);
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Source"));
        EXPECT_EQ(source->edtDataFile->FileName(), p.folder() + QStringLiteral("get.xls"));
        EXPECT_EQ(source->cbbSheet->currentText(), QStringLiteral("Sheet1"));
        EXPECT_EQ(source->lblRows->text(), QStringLiteral("12 Rows"));
        QTest::mouseClick(FindComponentOrRaise<QPushButton>(source, QStringLiteral("btnBack")), Qt::LeftButton);
        EXPECT_EQ(wizard.Frame()->CurrentPage(), url);
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Url"));
        QTest::mouseClick(FindComponentOrRaise<QPushButton>(url, QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    wizard.Execute();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(p.stage.prompter.Messages.isEmpty());
    auto* options = static_cast<TFileSourceOptions*>(wizard.Session()->SourceSetOptions()->SourceOptions());
    EXPECT_EQ(options->SourceUrl(), address);
    EXPECT_EQ(options->DataFile(), p.folder() + QStringLiteral("get.xls"));
    EXPECT_EQ(UrlPage::read(p.folder() + QStringLiteral("get.xlsx")), QByteArray("precious: the user's own workbook"));
    EXPECT_EQ(p.server->Requests(), QStringList{"GET /get.php?id=3"});
}

// The user's own workbook at the proposed name, in the wizard: Save File asks before it is
// replaced, and "no" (Cancel) leaves it byte for byte, asks the server nothing, keeps the page
// with the keyboard on Save To; Next asks the same and a "no" ends there, with no other message.
// "Yes" replaces it, and the page's own file is then fetched again without a question. (It was
// replaced without a question and without a ".bak".)
TEST(OpenUrlDlg, TheUsersFileAtTheNameIsReplacedOnlyOnAYes)
{
    UrlPage p;
    QDir().mkpath(p.folder());
    const QString own = p.folder() + QStringLiteral("book.xlsx");
    const QByteArray precious("precious: the user's own workbook");
    {
        QFile f(own);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(precious);
    }
    const QString question = QStringLiteral("File \"%1\" already exists.\r\nReplace it?").arg(own);
    T1To1Wizard wizard(WizardStage::Options(QStringLiteral("Url")));
    TOpenUrlDlg* url = wizard.UrlPage();
    using Answer = TPrompter::Answer;
    auto& prompter = p.stage.prompter;
    ModalDriver driver;
    driver.Then([&](QWidget*) {
        QTest::keyClicks(url->edtUrl, p.server->url("/book.xlsx"));
        ASSERT_EQ(url->GetSaveToFileName(), own);
        for (const char* press : {"btnSaveFile", "btnNext"}) {
            SCOPED_TRACE(press);
            prompter.Messages.clear();
            prompter.Answers = {Answer::Cancel};
            QTest::mouseClick(FindComponentOrRaise<QPushButton>(url, QLatin1String(press)), Qt::LeftButton);
            ASSERT_EQ(prompter.Messages.size(), 1) << prompter.Texts().join(u'|').toStdString();
            EXPECT_EQ(prompter.Messages[0].Title, QStringLiteral("Save File"));
            EXPECT_EQ(prompter.Messages[0].Text, question);
            EXPECT_EQ(prompter.Messages[0].Offered, TPrompter::Buttons::OkCancelDefaultCancel);
            EXPECT_EQ(UrlPage::read(own), precious);
            EXPECT_TRUE(p.server->Requests().isEmpty());
            EXPECT_EQ(wizard.Frame()->CurrentPage(), url);
            ASSERT_NE(url->focusWidget(), nullptr);
            EXPECT_EQ(url->focusWidget()->objectName(), QLatin1String("edt"));
            EXPECT_TRUE(url->btnSaveFile->isEnabled());
        }
        prompter.Messages.clear();
        prompter.Answers = {Answer::Ok};
        QTest::mouseClick(url->btnSaveFile, Qt::LeftButton);
        EXPECT_EQ(prompter.Texts(), QStringList{question});
        EXPECT_EQ(url->DownloadState(), State::Complete);
        EXPECT_EQ(UrlPage::read(own), p.body);
        prompter.Messages.clear();
        QTest::mouseClick(url->btnSaveFile, Qt::LeftButton);
        EXPECT_TRUE(prompter.Messages.isEmpty()) << "the page's own file";
        EXPECT_EQ(p.server->Requests(), QStringList({"GET /book.xlsx", "GET /book.xlsx"}));
        QTest::mouseClick(url->DefaultButton(), Qt::LeftButton);
        EXPECT_EQ(wizard.Frame()->CurrentPage(), wizard.SourcePage());
        QTest::mouseClick(FindComponentOrRaise<QPushButton>(wizard.SourcePage(), QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    wizard.Execute();
    EXPECT_TRUE(driver.Done());
}

// What else may be at the name: a name typed over the proposal, a symbolic link (its question
// says the link goes, not the file it points to), a folder (said; nothing downloaded), a file
// picked with the browse button (its dialog asked: no second question). "No" leaves each as it
// was; "yes" saves the workbook at the name.
TEST(OpenUrlDlg, ATypedNameALinkAFolderAndAPickedFile)
{
    using Answer = TPrompter::Answer;
    QTemporaryDir mine;
    const QString typed = mine.filePath(QStringLiteral("orders_changes2.xls"));
    const QString linked = mine.filePath(QStringLiteral("pointed.xlsx"));
    const QString link = mine.filePath(QStringLiteral("link.xls"));
    const QString folder = mine.filePath(QStringLiteral("folder.xls"));
    const QString picked = mine.filePath(QStringLiteral("picked.xls"));
    const QByteArray precious("precious: the user's own workbook");
    const struct {
        const char* trap;
        QString name;
        bool browse;  // picked with the browse button, else typed
        QString question, refusal;
        bool replacedOnYes;
    } cases[] = {
        {"a typed name of the user's file", typed, false,
         QStringLiteral("File \"%1\" already exists.\r\nReplace it?").arg(typed), QString(), true},
        {"a symbolic link", link, false,
         QStringLiteral("File \"%1\"\r\nis a symbolic link to \"%2\".\r\nReplace the link with a new file? The file it "
                        "points to is not changed.")
             .arg(link, linked),
         QString(), true},
        {"a folder", folder, false, QString(), QStringLiteral("File \"%1\" is a folder, not a file.").arg(folder), false},
        {"a file picked in the dialog", picked, true, QString(), QString(), true},
    };
    QDir().mkpath(folder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        for (const Answer answer : {Answer::Cancel, Answer::Ok}) {
            SCOPED_TRACE(answer == Answer::Ok ? "yes" : "no");
            for (const QString& f : {typed, linked, picked}) {
                QFile::remove(f);
                QFile out(f);
                ASSERT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(precious);
            }
            QFile::remove(link);
            ASSERT_TRUE(QFile::link(linked, link));
            UrlPage p;
            p.url("/book.xlsx");
            if (c.browse) {
                p.stage.prompter.Files = {c.name};
                QTest::mouseClick(p.page.edtSaveToFileName->BrowseButton(), Qt::LeftButton);
            } else {
                p.page.edtSaveToFileName->LineEdit()->clear();
                QTest::keyClicks(p.page.edtSaveToFileName->LineEdit(), c.name);
            }
            ASSERT_EQ(p.page.GetSaveToFileName(), c.name);
            p.stage.prompter.Answers = {answer};
            QTest::mouseClick(p.page.btnSaveFile, Qt::LeftButton);
            const QString said = c.question.isEmpty() ? c.refusal : c.question;
            EXPECT_EQ(p.stage.prompter.Texts(), said.isEmpty() ? QStringList() : QStringList{said});
            const bool replaced = c.replacedOnYes && (answer == Answer::Ok || c.question.isEmpty());
            EXPECT_EQ(p.server->Requests().size(), replaced ? 1 : 0);
            EXPECT_EQ(p.page.DownloadState(), replaced ? State::Complete : State::None);
            if (replaced) {
                EXPECT_FALSE(QFileInfo(c.name).isSymLink());
                EXPECT_EQ(UrlPage::read(c.name), p.body);
            } else if (c.refusal.isEmpty()) {
                EXPECT_EQ(UrlPage::read(c.name), precious);
            }
            EXPECT_EQ(UrlPage::read(linked), precious) << "a link is never followed";
            EXPECT_TRUE(QFileInfo(folder).isDir());
            if (!replaced) {
                ASSERT_NE(p.page.focusWidget(), nullptr);
                EXPECT_EQ(p.page.focusWidget()->objectName(), QLatin1String("edt"));
            }
            p.expectIdle();
        }
    }
}

// The window gallery: builds every window with fixed fixtures and saves what it shows as a PNG
// named by its caption, for review (docs/gallery/) and for CI's check of a fresh render.
//
//   ui-gallery --out DIR     render (under Xvfb: scripts/gallery.sh)
//   ui-gallery --check DIR   every expected image is there, not blank, and of its size
//
// Windows that show database content connect to the test PostgreSQL named by TEST_PG_HOST,
// TEST_PG_PORT, TEST_PG_USER, TEST_PG_PASSWORD and TEST_PG_DB. Later windows add a row to
// Shots() and a case to render().
#include "dataaccess/db/UDBDictionary.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/db/UTableCreator.h"
#include "dataaccess/db/UUniSqlExecutor.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "platform/SshTunnel.h"
#include "platform/UniConnection.h"
#include "ui/UComponentLookup.h"
#include "ui/sql/UCreateTableDlg.h"
#include "ui/sql/UTableDesignModel.h"
#include "ui/sql/UDBInfoDlg.h"
#include "ui/sql/UDBObjectView.h"
#include "ui/sql/UFileViewerForm.h"
#include "engine/app/UDBConvertApp.h"
#include "engine/session/URecentFileList.h"
#include "foundation/UDebugHelper.h"
#include "foundation/ULog.h"
#include "foundation/UWebSettings.h"
#include "foundation/UWriteTarget.h"
#include "ui/main/UAboutBoxDialog.h"
#include "ui/main/ULoadOptionDlg.h"
#include "ui/main/ULogViewerForm.h"
#include "ui/main/UMainForm.h"
#include "ui/main/UStartTaskDlg.h"
#include "ui/main/UTabRenameDlg.h"
#include "ui/main/UPostgresLogonForm.h"
#include "ui/UPrompter.h"
#include "ui/UServerWaitDlg.h"
#include "ui/main/UDBConvertFormManager.h"
#include "ui/sql/USqlForm.h"
#include "ui/sql/USqlMessageForm.h"
#include "ui/service/UExceptionReportDlg.h"
#include "ui/service/UNotifyUpdateDlg.h"
#include "ui/service/UScreenshot.h"
#include "ui/service/UWebBrowserForm.h"
#include "ui/UWindowMode.h"
#include "ui/UFilenameComboEdit.h"
#include "ui/wizard/U1To1Wizard.h"
#include "ui/UProgressBatchOutputer.h"
#include "ui/UDirectoryComboEdit.h"
#include "ui/wizard/UNItemConvertSessionExecuteController.h"
#include "ui/wizard/UNTo1Wizard.h"
#include "ui/wizard/UOpenFolderDlg.h"
#include "ui/wizard/UOutputAllDlg.h"
#include "ui/wizard/USessionSaveDlg.h"
#include "ui/wizard/UConvertSessionExecuteController.h"
#include "ui/wizard/UConvertSessionViewConfiguration.h"
#include "ui/wizard/UOutputDlg.h"
#include "ui/wizard/UPreviewSummaryDlg.h"
#include "ui/wizard/USetTableDlg.h"
#include "ui/wizard/USourceSetController.h"
#include "ui/UFilenameEdit.h"
#include "ui/UProgressConvertOutputer.h"
#include "ui/URegisterUiClasses.h"
#include "engine/app/UEngineClassInit.h"
#include "foundation/UPostgresDateFormatParser.h"
#include "engine/options/UConvertTypeOptions.h"
#include "engine/options/UTableDestOptions.h"
#include "engine/session/UTollarkSessionObjectFactory.h"
#include "ui/wizard/UDataConvertView.h"
#include "ui/wizard/UExcelSourceController.h"
#include "ui/wizard/UExcelSourceUIPackage.h"
#include "ui/wizard/UOpenExcelDlg.h"
#include "ui/wizard/UOpenUrlDlg.h"
#include "ui/wizard/USelectSourceFileTypeDlg.h"
#include "ui/wizard/UWizardFrame.h"
#include "engine/convert/UConvertStatus.h"
#include "engine/options/UExcelSourceOptions.h"
#include "ui/main/ULogonBatchFileCreateDlg.h"
#include "tasks/windows/Props.h"
#include "tasks/windows/TaskList.h"
#include "tasks/windows/TaskWizard.h"

#include "TaskWindows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableView>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <functional>
#include <memory>

namespace {

// One expected picture. Only check() reads these rows; the renderers never do, so the file name is
// the one link between a row and the call that writes the picture. A row whose name no renderer
// writes fails the check as missing, and a picture without a row is never checked.
struct Shot {
    const char* file;  // the window's caption, with the state shown when one caption has several
    int width, height;  // the size the window must have; 0: any size of at least 120 x 60
};

// The table is built on the first call and kept for the life of the process. Its fixed sizes come
// from the windows' own constants, so resizing a window class also moves the size expected here,
// and pictures rendered before the change no longer pass.
const QList<Shot>& Shots()
{
    // Each name must equal the text given to save(), or to the timer in renderLogonForms(), letter
    // for letter. The zero sizes belong to message boxes and small dialogs, for which check() asks
    // only for the minimum size. The order of the rows has no effect, as each file is looked up by
    // name.
    static const QList<Shot> shots = {
        {"Morvane.png", TMainForm::ClientWidth, TMainForm::ClientHeight},
        {"Logon - Morvane.png", TPostgresLogonForm::ClientWidth, TPostgresLogonForm::ClientHeight},
        {"Logon - Morvane - Connecting.png", TPostgresLogonForm::ClientWidth, TPostgresLogonForm::ClientHeight},
        {"PostgreSQL Logon - Test Connection Successful.png", TPostgresLogonForm::ClientWidth,
         TPostgresLogonForm::ClientHeight},
        {"Confirm - SSH host key.png", 0, 0},
        {"File - orders.sql.png", TFileViewerForm::ClientWidth, TFileViewerForm::ClientHeight},
        {"Web Browser.png", TWebBrowserForm::ClientWidth, TWebBrowserForm::ClientHeight},
        {"Error Message.png", TExceptionReportDlg::ClientWidth, TExceptionReportDlg::ClientHeight},
        {"Upgrade Notify.png", TNotifyUpdateDlg::ClientWidth, TNotifyUpdateDlg::ClientHeight},
        {"Check Update.png", TNotifyUpdateDlg::ClientWidth, TNotifyUpdateDlg::ClientHeight},
        {"Waiting for the server - a lock held by another session.png", TServerWaitDlg::ClientWidth,
         TServerWaitDlg::ClientHeight},
        {"Query - rows.png", TSqlForm::ModalWidth, TSqlForm::ModalHeight},
        {"Query - running.png", TSqlForm::ModalWidth, TSqlForm::ModalHeight},
        {"Query - error.png", TSqlForm::ModalWidth, TSqlForm::ModalHeight},
        {"Sql Message.png", TSqlMessageForm::ClientWidth, TSqlMessageForm::ClientHeight},
        {"Morvane - two SQL windows.png", TMainForm::ClientWidth, TMainForm::ClientHeight},
        {"Morvane - open transaction.png", TMainForm::ClientWidth, TMainForm::ClientHeight},
        {"Open Transaction.png", 0, 0},
        {"Morvane - Connected.png", TMainForm::ClientWidth, TMainForm::ClientHeight},
        {"Start a task - Morvane.png", TStartTaskDlg::ClientWidth, TStartTaskDlg::ClientHeight},
        {"About.png", 0, 0},
        {"Options.png", 0, 0},
        {"Rename Tab Name.png", 0, 0},
        {"Log.png", TLogViewerForm::ClientWidth, TLogViewerForm::ClientHeight},
        {"System Error.png", 0, 0},
        {"Create Table.png", TCreateTableDlg::ClientWidth, TCreateTableDlg::ClientHeight},
        {"Create Table - Indexes.png", TCreateTableDlg::ClientWidth, TCreateTableDlg::ClientHeight},
        {"Create Table - Constraints.png", TCreateTableDlg::ClientWidth, TCreateTableDlg::ClientHeight},
        {"Create Table - View SQL.png", TCreateTableDlg::ClientWidth, TCreateTableDlg::ClientHeight},
        {"Table Structure - public.Order Lines.png", TCreateTableDlg::ClientWidth, TCreateTableDlg::ClientHeight},
        {"Table Structure - public.Order Lines - View SQL.png", TCreateTableDlg::ClientWidth,
         TCreateTableDlg::ClientHeight},
        {"Database Information.png", TDBInfoDlg::ClientWidth, TDBInfoDlg::ClientHeight},
        {"Morvane - object tree.png", TMainForm::ClientWidth, TMainForm::ClientHeight},
        {"Select Convert Type.png", TSelectSourceFileTypeDlg::ClientWidth, TSelectSourceFileTypeDlg::ClientHeight},
        {"Url - downloading.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Url - downloading, length unknown.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Url - session workbook to fetch.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Url - Save File over an existing file.png", 0, 0},
        {"Source - workbook with preview.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Create Batch File.png", TLogonBatchFileCreateDlg::ClientWidth, TLogonBatchFileCreateDlg::ClientHeight},
        {"Create Batch File - a symbolic link at the script's name.png", 0, 0},
        {"Task Scheduler.png", TTaskListForm::ClientWidth, TTaskListForm::ClientHeight},
        {"Scheduled task wizard - Custom Data.png", TNewTaskWizard::ClientWidth, TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - Task Name.png", TNewTaskWizard::ClientWidth, TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - Task Name - On connection to user session.png", TNewTaskWizard::ClientWidth,
         TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - Trigger Details - One time only.png", TNewTaskWizard::ClientWidth,
         TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - Trigger Details - Daily.png", TNewTaskWizard::ClientWidth, TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - Trigger Details - Weekly.png", TNewTaskWizard::ClientWidth, TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - Trigger Details - Monthly.png", TNewTaskWizard::ClientWidth, TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - Trigger Details - Monthly by weekday.png", TNewTaskWizard::ClientWidth,
         TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - Account Info.png", TNewTaskWizard::ClientWidth, TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - Finish.png", TNewTaskWizard::ClientWidth, TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - a one-time start that has passed.png", 0, 0},
        {"Scheduled task wizard - Finish - Monthly by weekday.png", TNewTaskWizard::ClientWidth,
         TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - Account Info - On workstation lock.png", TNewTaskWizard::ClientWidth,
         TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - Finish - On connection to user session.png", TNewTaskWizard::ClientWidth,
         TNewTaskWizard::ClientHeight},
        {"Scheduled task wizard - the login manager does not answer.png", 0, 0},
        {"Scheduled task wizard - a user unknown here.png", 0, 0},
        {"Scheduled task wizard - Account Info - When I log on, the login manager does not answer.png",
         TNewTaskWizard::ClientWidth, TNewTaskWizard::ClientHeight},
        {"Nightly orders Properties - Task.png", TPropsDlg::ClientWidth, TPropsDlg::ClientHeight},
        {"Nightly orders Properties - Task - Send e-mail.png", TPropsDlg::ClientWidth, TPropsDlg::ClientHeight},
        {"Nightly orders Properties - Task - Display message.png", TPropsDlg::ClientWidth, TPropsDlg::ClientHeight},
        {"Select Action.png", 0, 0},
        {"Nightly orders Properties - Schedule.png", TPropsDlg::ClientWidth, TPropsDlg::ClientHeight},
        {"Nightly orders Properties - Settings.png", TPropsDlg::ClientWidth, TPropsDlg::ClientHeight},
        {"Branch stock Properties - Settings.png", TPropsDlg::ClientWidth, TPropsDlg::ClientHeight},
        {"Nightly orders Properties - Custom.png", TPropsDlg::ClientWidth, TPropsDlg::ClientHeight},
        {"Price list Properties - Schedule - At logon of a specific user.png", TPropsDlg::ClientWidth,
         TPropsDlg::ClientHeight},
        {"Monthly close Properties - Schedule.png", TPropsDlg::ClientWidth, TPropsDlg::ClientHeight},
        {"Monthly close Properties - Schedule - changed.png", TPropsDlg::ClientWidth, TPropsDlg::ClientHeight},
        {"Target - mapped.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Summary - preview.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Convert - running.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Convert - waiting for a lock.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Convert - stopped while waiting for a lock.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Convert - finished.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Open Source - previewed.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Source Config - first workbook.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Source Config - header ticked for the new workbook.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Convert - folder finished.png", TWizardDlg::ClientWidth, TWizardDlg::ClientHeight},
        {"Save Session.png", TSessionSaveDlg::ClientWidth, TSessionSaveDlg::ClientHeight},
        {"Save Session - replace an existing file.png", 0, 0},
    };
    return shots;
}

// The folder pictures go to, without a closing slash. main() sets it once before render(); check()
// takes its folder as a parameter and leaves this empty.
QString g_out;
// Counts the calls of fail() over the whole process. Nothing sets it back, and render() and
// check() turn any value above zero into exit status 1.
int g_failures = 0;

// Reports and counts, but neither throws nor ends the run, so one run can list several problems.
// Code after a call goes on as if nothing had happened; a caller that must not continue has to
// leave by itself, as check() does with an unreadable image.
void fail(const QString& text)
{
    std::fprintf(stderr, "ui-gallery: %s\n", qPrintable(text));
    ++g_failures;
}

// Keeps the event loop turning for at least ms milliseconds, so that paints, timers and queued
// calls are delivered. A plain sleep would leave a window just shown unpainted and a running
// statement's results unhandled.
void settle(int ms = 150)
{
    QElapsedTimer t;
    t.start();
    // processEvents() returns early when nothing is pending, so the clock decides when to stop.
    // The 20 ms limit keeps a steady stream of events from holding the loop far beyond the time
    // asked for.
    while (t.elapsed() < ms)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Shows the window, lets it paint, writes its picture and hides it again. grab() draws the widget
// itself and not the screen, so the frame of the window manager is not in the picture and another
// window lying over it does no harm. That is why check() can compare with the client sizes.
void save(QWidget* w, const char* file)
{
    w->show();
    w->raise();
    settle();
    // The ending of the name selects the PNG format. The folder must exist already, since nothing
    // is created here; main() sees to that. A failed write is counted and the run goes on to the
    // next window.
    if (!w->grab().save(g_out + u'/' + QLatin1String(file)))
        fail(QStringLiteral("cannot write %1").arg(QLatin1String(file)));
    else
        std::printf("%s\n", file);
    // Hiding keeps the object and its contents, so a caller can change the same window and save it
    // again under another name, as renderBoxes() does with the update dialog and
    // renderCreateTable() with its pages.
    w->hide();
}

// An unset variable gives an empty string and is not reported here. It shows up later, when a
// connection made with it fails; an unset port, for example, becomes 0 in configure().
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}

// Until every SQL window in the window (or the window itself) has ended its run.
void waitForRuns(QWidget* w)
{
    // findChildren() returns only descendants, never the widget it is called on. A SQL window
    // passed in by itself is therefore added by the cast, while for a main window the cast gives
    // null and its inner SQL windows are what counts.
    auto busy = [w] {
        QList<TSqlForm*> forms = w->findChildren<TSqlForm*>();
        if (auto* form = qobject_cast<TSqlForm*>(w))
            forms << form;
        for (TSqlForm* f : forms)
            if (f->IsRunning())
                return true;
        return false;
    };
    QElapsedTimer t;
    t.start();
    // Ends as soon as no window runs, or after 60 seconds. Events are handled meanwhile, so the
    // windows can take in the end of their runs. On a timeout the caller still goes on and saves
    // whatever the window shows.
    while (busy() && t.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // The windows are asked again instead of the clock, so a run that ended just at the limit is
    // not counted as a failure.
    if (busy())
        fail(QStringLiteral("a SQL window still runs after a minute"));
}

void renderLogonForms()
{
    RegisterPostgresDBClasses();
    RegisterLogonFormClasses();
    // Two earlier logons, the second one the last used.
    TPostgresDBLogonOption entry;
    // One entry object serves for both logons, so a field not set again, such as UseUnicode,
    // carries over to the second. The password is set only after the first entry has been written.
    entry.Username = QStringLiteral("clerk");
    entry.Server = QStringLiteral("db.example.test");
    entry.Port = QStringLiteral("5432");
    entry.Database = QStringLiteral("sales");
    entry.UseUnicode = QStringLiteral("True");
    entry.SaveToRegistry(QStringLiteral("clerk@db.example.test:5432:sales"));
    entry.Username = env("TEST_PG_USER");
    entry.Server = env("TEST_PG_HOST");
    entry.Port = env("TEST_PG_PORT");
    entry.Database = env("TEST_PG_DB");
    entry.Password = env("TEST_PG_PASSWORD");
    entry.SavePassword = true;
    const QString testEntry = QStringLiteral("%1@%2:%3:%4").arg(entry.Username, entry.Server, entry.Port, entry.Database);
    entry.SaveToRegistry(testEntry);
    entry.SetLastEntry(testEntry, QString());

    TDBLogon logon(QStringLiteral("Postgres"));
    auto* form = dynamic_cast<TPostgresLogonForm*>(logon.GetLogonForm());
    form->SetConnection(logon.GetConnection());
    form->SetFormUseMode(fumSingleLogon);
    save(form, "Logon - Morvane.png");

    // Connecting to a server that takes the connection and never answers: the form stays
    // live with Cancel the one control on; the grab is taken while it waits, then Cancel.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so the port asked for is 0 and the system picks a free one. A fixed port could be
    // taken by another program on the machine.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The calls depend on each other in this order, and the first that fails skips the rest.
    // getsockname() comes last and overwrites address with the port really given. accept() is
    // never called: the system completes the connection from the listen queue, so the client is
    // connected and then waits for a reply that does not come.
    if (silent < 0 || ::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(silent, 1) != 0 || ::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        fail(QStringLiteral("cannot listen for the connecting logon form"));
    } else {
        FindComponentOrRaise<QLineEdit>(form, QStringLiteral("edServer"))->setText(QStringLiteral("db.example.test"));
        form->show();
        settle(50);
        // The typed server cannot be reached from here: the connection goes to the silent port.
        FindComponentOrRaise<QLineEdit>(form, QStringLiteral("edServer"))->setText(QStringLiteral("127.0.0.1"));
        // The port is held in network byte order. Port 40000 is 0x9C40; read without ntohs() on a
        // little-endian machine it would be 0x409C, which is 16540, and the form would try the
        // wrong port.
        FindComponentOrRaise<QLineEdit>(form, QStringLiteral("edtPort"))->setText(QString::number(ntohs(address.sin_port)));
        // Armed before the click, because the status is read as soon as click() returns: the
        // picture and the cancel have to happen while the click is still being handled. save()
        // would not do here, as it runs its own wait and hides the form. With the form as context,
        // the timer lapses if the form is destroyed first.
        QTimer::singleShot(400, form, [form] {
            if (!form->grab().save(g_out + QStringLiteral("/Logon - Morvane - Connecting.png")))
                fail(QStringLiteral("cannot write Logon - Morvane - Connecting.png"));
            else
                std::printf("Logon - Morvane - Connecting.png\n");
            form->reject();  // as Esc does
        });
        FindComponentOrRaise<QPushButton>(form, QStringLiteral("btnConnect"))->click();
        // Only a cancelled attempt leaves this text. If the connection had been refused at once,
        // or had ended before the timer fired, the text would differ, and the message quotes it.
        if (form->StatusText() != QLatin1String("Cancelled."))
            fail(QStringLiteral("the connecting logon form was not cancelled: %1").arg(form->StatusText()));
        form->hide();
        ::close(silent);
    }

    // The same form as a settings page: "Test Connection" against the test PostgreSQL.
    TDBLogon config(QStringLiteral("Postgres"));
    auto* test = dynamic_cast<TPostgresLogonForm*>(config.GetLogonForm());
    test->SetConnection(config.GetConnection());
    test->SetFormUseMode(fumConfig);
    test->show();
    settle(50);
    FindComponentOrRaise<QPushButton>(test, QStringLiteral("btnConnect"))->click();
    if (test->StatusText() != QLatin1String("Successful!"))
        fail(QStringLiteral("the test connection to %1 failed: %2").arg(testEntry, test->StatusText()));
    // The connection is no longer needed once the status has been checked. The picture is of the
    // text the form keeps showing.
    config.Logoff();
    save(test, "PostgreSQL Logon - Test Connection Successful.png");
}

void renderBoxes()
{
    SshHostKeyInfo info;
    // The host key facts are filled in by hand, and no SSH connection is made. The caption below
    // repeats host and port as text, so a change here has to be made there too.
    info.host = QStringLiteral("gateway.example.test");
    info.port = 22;
    info.keyType = QStringLiteral("ssh-ed25519");
    info.fingerprint = QStringLiteral("3f:a1:09:5c:de:44:27:b0:91:6e:0d:c2:58:7a:13:ef:"
                                      "62:a9:d4:30:1b:8c:77:e5:06:f3:2a:9d:c8:41:b6:50");
    info.bits = 256;
    // The box is only built and drawn, never run with exec(), so nothing waits for an answer. The
    // caller owns it, hence the unique_ptr; the other message boxes here are handled the same way.
    std::unique_ptr<QMessageBox> question(TQtPrompter::NewMessageBox(
        nullptr, QStringLiteral("Confirm - gateway.example.test:22"), SshTunnel::hostKeyPromptText(info), TPrompter::Icon::Question,
        TPrompter::Buttons::OkCancel));
    save(question.get(), "Confirm - SSH host key.png");

    // The update dialog's two answers.
    TNotifyUpdateDlg update;
    update.SetNotice({true, QStringLiteral("Upgrade Notify"), QStringLiteral("Updates are available for Morvane, version 0.2"),
                      QStringLiteral("Please download and install latest version from "),
                      QStringLiteral("https://morvane.example.test/download/")});
    save(&update, "Upgrade Notify.png");
    update.SetNotice({true, QStringLiteral("Check Update"), QStringLiteral("This is the latest version (0.1) of Morvane"),
                      QStringLiteral("You can see update news on this page: "),
                      QStringLiteral("https://morvane.example.test/update_news.php")});
    save(&update, "Check Update.png");

    // A wait for the server that lasted: the columns of a table another session holds locked.
    TUniConnection session;
    // The session is never connected; the dialog merely takes one, and ShowState() supplies what
    // it shows. It is declared first so that it outlives the dialog.
    TServerWaitDlg wait(QStringLiteral("Reading the columns of table \"public\".\"slow_orders\""), session, nullptr);
    wait.ShowState(12, QStringLiteral("Waiting for a lock held by another session (server process 48211)"));
    save(&wait, "Waiting for the server - a lock held by another session.png");
}

// The error report over the window it happened in: that window's screenshot, a fixed debug
// log, and an address to send to (nothing is sent).
void renderExceptionReport(QWidget* window)
{
    // TakeScreenshot() is given no window, so the right one has to be in front: it is raised and
    // activated, and gets 300 ms where save() allows 150.
    window->show();
    window->raise();
    window->activateWindow();
    settle(300);
    const QString screenshot = TakeScreenshot();
    // An empty result is counted as a failure, yet the report is still built and saved, now
    // without its screenshot.
    if (screenshot.isEmpty())
        fail(QStringLiteral("the error report has no screenshot of %1").arg(window->windowTitle()));
    window->hide();
    // The address is a setting of the whole process, not of one dialog. It is in place before the
    // dialog is made and emptied again at the end, so that no window rendered later finds it.
    TWebSettings::SetReportUrl(QStringLiteral("https://morvane.example.test/report_exception.php"));
    TExceptionReportDlg report;
    report.SetErrorText(QStringLiteral("Can not via ini login database sales. could not connect to server: Connection "
                                       "refused\n\tIs the server running on host \"db.example.test\" and accepting "
                                       "TCP/IP connections on port 5432?"));
    report.SetScreenshot(screenshot);
    report.SetLogText(QStringLiteral("2024-05-02 09:14:03:120\t[debug]\tStart morvane\r\n"
                                     "2024-05-02 09:14:10:120\t[debug]\tLoad session file: /home/clerk/sessions/orders.xlf\r\n"
                                     "2024-05-02 09:14:17:120\t[debug]\tLogon postgres@db.example.test:5432:sales\r\n"
                                     "2024-05-02 09:14:24:120\t[error]\tCan not via ini login database sales. could not "
                                     "connect to server: Connection refused\r\n"));
    TReportFacts facts;
    facts.AppPlatform = QStringLiteral("x64");
    report.Prepare(facts);
    save(&report, "Error Message.png");
    TWebSettings::SetReportUrl(QString());
}

// The connection's settings for the test PostgreSQL.
void configure(TUniConnection& c)
{
    // Fills in the settings but does not connect. It overwrites Database too, so a caller who
    // wants another database must set that after this call, as GalleryDatabase does. A port that
    // is empty or not a number becomes 0.
    c.Server = env("TEST_PG_HOST");
    c.Port = env("TEST_PG_PORT").toInt();
    c.Username = env("TEST_PG_USER");
    c.Password = env("TEST_PG_PASSWORD");
    c.Database = env("TEST_PG_DB");
}

// The SQL windows on the test PostgreSQL, over a schema "gallery" of fixed orders.
void renderSqlWindows()
{
    // The factory is asked for by the name "Postgres", so the classes are registered before it is
    // made.
    RegisterPostgresDBClasses();
    TDBObjectFactory factory(QStringLiteral("Postgres"));
    TUniConnection* conn = factory.GetConnection();
    configure(*conn);
    conn->Connect();
    // Clears away what a run that broke off may have left, since "create schema" would fail on an
    // existing one. The same statement at the end of this function tidies up after a full run.
    conn->ExecSQL(QStringLiteral("drop schema if exists gallery cascade"));
    conn->ExecSQL(QStringLiteral("create schema gallery"));
    conn->ExecSQL(QStringLiteral(
        "create table gallery.orders (order_id integer primary key, customer varchar(60) not null, "
        "product text, order_date date, quantity integer, unit_price numeric(12,2), paid boolean default false)"));
    // Every value is computed from g, with no clock or random number, so the rows are the same on
    // each run. For g = 1: customer 1 + 1 % 5 = 2, "Okafor & Sons"; product 2, "Office chair";
    // date 2024-01-05; quantity 1 + 7 % 12 = 8; price 12.5 + 37 = 49.50; not paid. The leading "1
    // +" is needed because PostgreSQL arrays start at 1.
    conn->ExecSQL(QStringLiteral(
        "insert into gallery.orders "
        "select g, (array['Lindqvist AB','Okafor & Sons','Marchetti S.r.l.','Nakamura Trading','Dubois SARL'])[1 + g % 5], "
        "(array['Desk lamp','Office chair','Monitor arm','Keyboard','Cable tray','Whiteboard'])[1 + g % 6], "
        "date '2024-01-02' + (g * 3), 1 + (g * 7) % 12, round((12.5 + (g * 37) % 190)::numeric, 2), g % 3 = 0 "
        "from generate_series(1, 1250) g"));

    // A SQL window of the modal size on the factory, with its text.
    auto sqlForm = [&factory](TSqlForm& form, const QString& text) {
        // The factory is lent, not given: it is declared outside the blocks below, so each window
        // is gone before it. The size set here is the one the "Query" rows in Shots() expect.
        form.SetDBObjectFactory(&factory);
        form.resize(TSqlForm::ModalWidth, TSqlForm::ModalHeight);
        form.SetSqlText(text);
    };
    {
        TSqlForm form;
        sqlForm(form, QStringLiteral("select order_id, customer, product, order_date, quantity, unit_price, paid\n"
                                     "  from gallery.orders\n"
                                     " where order_date >= date '2024-01-01'\n"
                                     " order by order_id"));
        // Execute() returns while the statement still runs. Without the wait that follows, the
        // check and the picture could come before the rows.
        form.Execute();
        waitForRuns(&form);
        if (!form.GridShown())
            fail(QStringLiteral("the SQL window shows no rows: %1").arg(form.InfoText()));
        save(&form, "Query - rows.png");
    }
    {
        TSqlForm form;
        // The insert is meant to fail: order_id 1 was created above and is the primary key. For
        // this window a missing error is therefore the failure.
        sqlForm(form, QStringLiteral("-- Mark the first orders paid, then add one more\n"
                                     "update gallery.orders set paid = true where order_id <= 3;\n"
                                     "insert into gallery.orders (order_id, customer, product)\n"
                                     "values (1, 'Lindqvist AB', 'Desk lamp');\n"
                                     "delete from gallery.orders where order_id > 1200;"));
        form.Execute();
        waitForRuns(&form);
        if (!form.InfoIsError())
            fail(QStringLiteral("the SQL window shows no error: %1").arg(form.InfoText()));
        save(&form, "Query - error.png");
    }
    {
        // A statement the server works on: the window shows it runs, and Stop is enabled.
        TSqlForm form;
        // pg_sleep(30) keeps the statement going long past the 1.3 seconds waited below and the
        // picture itself. As a function in the from list it adds a single row to the join, so it
        // does not change the counts and sums.
        sqlForm(form, QStringLiteral("-- Totals per customer (the server takes its time)\n"
                                     "select customer, count(*) as orders, sum(quantity * unit_price) as amount\n"
                                     "  from gallery.orders, pg_sleep(30)\n"
                                     " group by customer\n"
                                     " order by amount desc"));
        form.show();
        form.Execute();
        // A plain wait, since waitForRuns() would sit until the statement ended. It has to stay
        // well under the 30 seconds the statement sleeps.
        settle(1300);
        if (!form.IsRunning() || !form.StopAction()->isEnabled())
            fail(QStringLiteral("the SQL window does not show a running statement"));
        save(&form, "Query - running.png");
        // The window must not be destroyed in the middle of its run, so it is stopped and then
        // waited for. Even without the stop the sleep would be over within the minute
        // waitForRuns() allows.
        form.StopAction()->trigger();
        waitForRuns(&form);
    }
    {
        TSqlMessageForm message;
        message.SetMessage(QStringLiteral("Create table failed: relation \"orders\" already exists"), true);
        message.SetSqlText(QStringLiteral("CREATE TABLE public.orders (\n"
                                          "    order_id   integer NOT NULL,\n"
                                          "    customer   varchar(60) NOT NULL,\n"
                                          "    order_date date,\n"
                                          "    unit_price numeric(12,2),\n"
                                          "    CONSTRAINT orders_pkey PRIMARY KEY (order_id)\n"
                                          ");"));
        save(&message, "Sql Message.png");
    }
    {
        TMainForm main(&factory);
        // Here the factory's connection was opened directly and not through a logon, so the main
        // window's database actions and object view are switched on by hand. renderMainWindow()
        // and renderObjectTree() call LoggedOn() instead.
        main.EnableDBActions();
        main.BindObjectView();
        main.FormManager()->NewQuery();
        main.RunSqlText(QStringLiteral("select * from gallery.orders order by order_id"));
        waitForRuns(&main);
        save(&main, "Morvane - two SQL windows.png");
    }
    {
        // A transaction begun in the second window and not ended: its status bar and its tab
        // say so, and closing asks what becomes of it.
        TMainForm main(&factory);
        main.EnableDBActions();
        main.BindObjectView();
        // The result is not kept: this window is there only so that the one with the transaction
        // is the second.
        main.FormManager()->NewQuery();
        auto* form = qobject_cast<TSqlForm*>(main.FormManager()->NewQuery());
        form->SetSqlText(QStringLiteral("begin;\n"
                                        "update gallery.orders set paid = true\n"
                                        " where customer = 'Okafor & Sons' and order_date < date '2024-03-01';"));
        form->Execute();
        waitForRuns(&main);
        // Read only after the wait, because the state belongs to the finished run. If "begin" or
        // the update had failed, the text would differ and the message gives the window's own
        // explanation.
        if (form->TransactionText() != QLatin1String("Transaction open"))
            fail(QStringLiteral("the SQL window shows no open transaction: %1").arg(form->InfoText()));
        save(&main, "Morvane - open transaction.png");
        // The box has the main window as its Qt parent and a unique_ptr as its owner. It is
        // declared after the main window and so destroyed before it, which takes it off the
        // parent's list; the other way round it would be deleted twice.
        std::unique_ptr<QMessageBox> question(TQtPrompter::NewMessageBox(
            &main, QStringLiteral("Open Transaction"), TSqlForm::OpenTransactionQuestion(form->windowTitle()),
            TPrompter::Icon::Question, TPrompter::Buttons::CommitRollBackCancel));
        save(question.get(), "Open Transaction.png");
        // Ends the transaction before its window goes. An open transaction keeps its locks on
        // gallery.orders, and the "drop schema" below needs an exclusive lock on that table, so
        // from another session it would wait.
        form->SetSqlText(QStringLiteral("rollback"));
        form->Execute();
        waitForRuns(&main);
    }
    conn->ExecSQL(QStringLiteral("drop schema if exists gallery cascade"));
    conn->Disconnect();
}

// A database of the gallery's own, "sales", with fixed objects: the windows that list a
// database's contents show the same whatever else the server holds.
class GalleryDatabase {
public:
    // Works with two connections, because PostgreSQL can neither create a database nor drop it
    // from within that same database. m_admin stays on TEST_PG_DB, which must therefore not be
    // "sales" itself. The classes for "Postgres" have to be registered before this runs; render()
    // calls renderers that do so first.
    GalleryDatabase()
    {
        configure(m_admin);
        m_admin.Connect();
        // Drops whatever database has this name on the test server, and with (force) also ends the
        // sessions still on it. Without that, a session left over from a broken run would make the
        // statement fail.
        m_admin.ExecSQL(QStringLiteral("drop database if exists sales with (force)"));
        m_admin.ExecSQL(QStringLiteral("create database sales"));
        Factory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
        TUniConnection* c = Factory->GetConnection();
        // configure() sets the database from the environment, so the name "sales" has to be
        // assigned after it and before Connect().
        configure(*c);
        c->Database = QStringLiteral("sales");
        c->Connect();
        // The statements run one by one in this order: tables come before the indexes, the view
        // and the rows that need them. The orders are computed from g; g = 1 gives region South,
        // number 1, customer 2, note "order 1", amount 19.5 + 37 = 56.50, date 2024-02-02. The
        // notes differ in every row, as the unique index on note requires.
        for (const char* sql : {
                 "create schema stage",
                 "create table public.customers (id integer primary key, name varchar(80) not null, city "
                 "varchar(40), since date)",
                 "create table public.orders (region varchar(20), no integer, customer_id integer not null, "
                 "note varchar(40) not null default 'new', amount numeric(10,2), day date, "
                 "constraint pk_orders primary key (region, no))",
                 "create unique index ix_note_orders on public.orders (note)",
                 "create table public.\"Order Lines\" (id serial primary key, \"Order No\" integer not null, "
                 "\"Who\" varchar(40) not null default 'n/a', \"Unit Price\" numeric(10,2) default 0 "
                 "check (\"Unit Price\" >= 0), quantity integer default 1, "
                 "created timestamp with time zone default now())",
                 "create index \"ix_Order No\" on public.\"Order Lines\" (\"Order No\", created desc)",
                 "create index ix_day_orders on public.orders (day, amount)",
                 "create table public.products (code char(8) primary key, title text, price numeric(9,2))",
                 "create view public.order_totals as select customer_id, sum(amount) as total from public.orders "
                 "group by customer_id",
                 "create table stage.import_2024 (line integer, raw text)",
                 "insert into public.customers values (1, 'Ada Lovelace', 'London', '2015-03-01'), "
                 "(2, 'Grace Hopper', 'Arlington', '2016-07-12'), (3, 'Edsger Dijkstra', 'Nuenen', '2019-11-30')",
                 "insert into public.orders select (array['North','South','East','West'])[1 + g % 4], g, 1 + g % 3, "
                 "'order ' || g, round((19.5 + (g * 37) % 400)::numeric, 2), date '2024-02-01' + g "
                 "from generate_series(1, 40) g",
             })
            c->ExecSQL(QString::fromLatin1(sql));
        Factory->GetDBDictionary()->CurrentSchema = QStringLiteral("public");
    }
    ~GalleryDatabase()
    {
        // The factory goes first, and with it the connection to "sales"; then the other connection
        // drops the database. An exception leaving a destructor would end the program, so errors
        // are swallowed. Whatever then remains is removed by the next run's constructor.
        Factory.reset();
        try {
            m_admin.ExecSQL(QStringLiteral("drop database if exists sales with (force)"));
        } catch (...) {
        }
    }
    // Owned here and lent as a plain pointer to dialogs, main windows and the wizards' destination
    // setting. All of them have to be gone before this object is.
    std::unique_ptr<TDBObjectFactory> Factory;

private:
    // Connected to TEST_PG_DB for the object's whole life and used only to create and drop
    // "sales".
    TUniConnection m_admin;
};

void renderCreateTable(GalleryDatabase& db)
{
    TDBDictionary* dictionary = db.Factory->GetDBDictionary();
    // Declared ahead of both dialogs, which get only a plain pointer to it, so it is destroyed
    // after them.
    auto creator = TDBObjectFactory::NewTableCreator(QStringLiteral("Postgres"));
    creator->SetSqlExecutor(db.Factory->GetSqlExecutor());

    // A proposal from a workbook's columns, finished by the user: a key, defaults as SQL
    // expressions, two indexes.
    TStringList fields;
    // Each entry is "name=type"; customer and note are given without a type. The order sets the
    // row numbers used below: 0 id, 1 customer, 2 amount, 3 ordered_on, 4 status, 5 note. An entry
    // added in the middle would move the defaults and ticks to other columns.
    fields << QStringLiteral("id=integer") << QStringLiteral("customer=") << QStringLiteral("amount=numeric(10,2)")
           << QStringLiteral("ordered_on=date") << QStringLiteral("status=varchar(20)") << QStringLiteral("note=");
    TCreateTableDlg dlg;
    dlg.SetTableCreator(creator.get());
    dlg.SetDBDictionary(dictionary);
    dlg.SetTableName(QStringLiteral("Orders 2024"));
    dlg.SetFieldTypes(&fields);
    // Makes the rows of the column grid. It has to run before cells are set, because a model has
    // no valid index for a row that does not exist.
    dlg.FillColumnsFromFieldTypes();
    TTableDesignModel* cols = dlg.ColumnsModel();
    // Writes a cell as a grid's editor does, through setData() with the edit role, so the model
    // treats it as typed input. The tick columns need the check state role instead and are set
    // separately.
    auto set = [](TTableDesignModel* m, int row, int column, const QString& text) {
        m->setData(m->index(row, column), text, Qt::EditRole);
    };
    cols->setData(cols->index(0, TCreateTableDlg::clmPK), Qt::Checked, Qt::CheckStateRole);
    set(cols, 2, TCreateTableDlg::clmDefaultValue, QStringLiteral("0"));
    set(cols, 3, TCreateTableDlg::clmDefaultValue, QStringLiteral("current_date"));
    set(cols, 4, TCreateTableDlg::clmDefaultValue, QStringLiteral("'open'"));
    cols->setData(cols->index(4, TCreateTableDlg::clmNotNull), Qt::Checked, Qt::CheckStateRole);
    dlg.ColumnsGrid()->setCurrentIndex(cols->index(1, TCreateTableDlg::clmDataType));
    TTableDesignModel* idx = dlg.IndexesModel();
    // Each insert makes the row that the next lines fill in. The code counts on the first landing
    // at row 0 and the second at row 1.
    dlg.btnInsertIndexClick();
    set(idx, 0, TCreateTableDlg::clmIndexName, QStringLiteral("ix_customer"));
    set(idx, 0, TCreateTableDlg::clmColumns, QStringLiteral("customer,ordered_on"));
    dlg.btnInsertIndexClick();
    set(idx, 1, TCreateTableDlg::clmIndexName, QStringLiteral("ix_status"));
    set(idx, 1, TCreateTableDlg::clmColumns, QStringLiteral("status"));
    set(idx, 1, TCreateTableDlg::clmIndexType, QStringLiteral("UNIQUE"));
    TTableDesignModel* checks = dlg.ConstraintsModel();
    dlg.btnInsertConstraintClick();
    set(checks, 0, TCreateTableDlg::clmConstraintName, QStringLiteral("amount_not_negative"));
    set(checks, 0, TCreateTableDlg::clmConstraintDefinition, QStringLiteral("CHECK (amount >= 0)"));
    save(&dlg, "Create Table.png");
    auto* pages = FindComponentOrRaise<QTabWidget>(&dlg, QStringLiteral("pcTable"));
    // Pages count from 0, so 1 is Indexes and 2 is Constraints. The first picture was taken on the
    // page the dialog opens with. Moving a tab in the dialog would put the wrong page under these
    // file names without check() noticing, as the sizes are equal.
    pages->setCurrentIndex(1);
    save(&dlg, "Create Table - Indexes.png");
    pages->setCurrentIndex(2);
    save(&dlg, "Create Table - Constraints.png");
    dlg.pmiViewSQLClick();
    save(&dlg, "Create Table - View SQL.png");

    // The structure of an existing table, as the object tree shows it: a name with a blank
    // and capitals, a serial key, defaults, a check and an index; its statements.
    TCreateTableDlg view;
    view.SetViewOnly();
    view.SetTableCreator(creator.get());
    view.SetDBDictionary(dictionary);
    // Schema and table are passed as the catalog holds them, without SQL quotes, although the name
    // has a blank and capitals.
    view.LoadTableDesign(dictionary->GetTableDesign(QStringLiteral("public"), QStringLiteral("Order Lines")));
    save(&view, "Table Structure - public.Order Lines.png");
    view.pmiViewSQLClick();
    save(&view, "Table Structure - public.Order Lines - View SQL.png");
}

void renderDBInfo(GalleryDatabase& db)
{
    TDBInfoDlg info;
    info.SetDBInfo(QString(), TDBConvertApp::DBInfo(db.Factory.get()));
    save(&info, "Database Information.png");
}

// The connected main window: the object tree of "sales" and two SQL windows, the second
// showing the data of the selected table.
void renderObjectTree(GalleryDatabase& db)
{
    TMainForm main(db.Factory.get());
    main.LoggedOn();
    TDBObjectView* view = main.ObjectView();
    // The action run below takes no argument and works on the table selected in the tree, so
    // "orders" is made the current item first. The comparison is exact, including case.
    if (QTreeWidgetItem* tables = view->FindChild(QStringLiteral("Tables")))
        for (int i = 0; i < tables->childCount(); ++i)
            if (tables->child(i)->text(0) == QLatin1String("orders"))
                main.findChild<QTreeWidget*>(QStringLiteral("tvDB"))->setCurrentItem(tables->child(i));
    // This comes before the table's data so that the table's window is the second one.
    main.RunSqlText(QStringLiteral("select id, name, city from public.customers order by id"));
    main.actViewTableDataExecute();
    waitForRuns(&main);
    if (main.FormManager()->PageCount() != 2)
        fail(QStringLiteral("the main window opened %1 SQL windows, not 2").arg(main.FormManager()->PageCount()));
    save(&main, "Morvane - object tree.png");
}


// The main window on the test PostgreSQL, connected as after the logon form; the start
// dialog with two recent sessions of each kind; the small dialogs of the main window.
void renderMainWindow()
{
    RegisterPostgresDBClasses();
    TDBObjectFactory factory(QStringLiteral("Postgres"));
    {
        // The window before any logon, in a block of its own so that it is gone before the
        // connection is made.
        TMainForm main(&factory);
        save(&main, "Morvane.png");
    }
    // Logs on from "name=value" strings with no form shown. A failure is counted, and the windows
    // below are still rendered.
    if (!factory.GetDBLogon()->LogonByParams({QStringLiteral("postgres_username=") + env("TEST_PG_USER"),
                                              QStringLiteral("postgres_password=") + env("TEST_PG_PASSWORD"),
                                              QStringLiteral("postgres_server=") + env("TEST_PG_HOST"),
                                              QStringLiteral("postgres_port=") + env("TEST_PG_PORT"),
                                              QStringLiteral("postgres_database=") + env("TEST_PG_DB")}))
        fail(QStringLiteral("cannot log on to the test PostgreSQL"));
    TMainForm main(&factory);
    main.LoggedOn();
    save(&main, "Morvane - Connected.png");
    renderExceptionReport(&main);

    // The start dialog is not handed these lists; it finds them in the settings under their keys.
    // Both must therefore be filled before the dialog is made, and the keys must match the ones it
    // reads. One list holds the one-workbook sessions, the other the folder sessions.
    TRecentFileList files;
    files.SetKey(QStringLiteral("Software\\Kestavel\\Morvane\\SessionList"));
    files.Add(QStringLiteral("/home/clerk/sessions/orders.xlf"));
    files.Add(QStringLiteral("/home/clerk/sessions/Sales & Costs 2024.xlf"));
    TRecentFileList folders;
    folders.SetKey(QStringLiteral("Software\\Kestavel\\Morvane\\NTo1SessionList"));
    folders.Add(QStringLiteral("/home/clerk/sessions/branches.xln"));
    {
        TStartTaskDlg start(&main);
        save(&start, "Start a task - Morvane.png");
    }
    {
        TAboutBoxDialog about;
        // The texts are set first because NewForm() makes the form from this object. The form then
        // belongs to the caller.
        about.ProductName = QStringLiteral("Morvane");
        about.Copyright = QStringLiteral("Copyright (C) Kestavel. All rights reserved.");
        std::unique_ptr<TAboutBox> box(about.NewForm(&main));
        save(box.get(), "About.png");
    }
    {
        TLoadOptionDlg options(QStringLiteral("Postgres"), &main);
        save(&options, "Options.png");
    }
    {
        TTabRenameDlg rename(&main);
        rename.lblCurrentName->setText(QStringLiteral(" Query"));
        rename.edtNewName->setText(QStringLiteral("Sales"));
        save(&rename, "Rename Tab Name.png");
    }
    {
        TLogViewerForm log(&main);
        QString text;
        const char* lines[] = {"[debug]\tStart morvane", "[debug]\tLogon postgres@db.example.test:5432:sales",
                               "[debug]\tLoad session file: /home/clerk/sessions/orders.xlf",
                               "[info]\tConvert orders.xlsx [Orders] to public.orders",
                               "[error]\tOn record index 12, Please see the Bad File: /home/clerk/orders.bad."};
        // Gives each line its own second, seven apart and starting at 3: 03, 10, 17, 24, 31,
        // padded to two digits. Nine lines would end at 59; a tenth would give 66, which is no
        // valid time.
        int second = 0;
        for (const char* line : lines)
            text += QStringLiteral("2024-05-02 09:14:%1:120\t").arg(second++ * 7 + 3, 2, 10, QLatin1Char('0')) +
                    QLatin1String(line) + QStringLiteral("\r\n");
        log.SetText(text);
        save(&log, "Log.png");
    }
    std::unique_ptr<QMessageBox> error(TQtPrompter::NewMessageBox(
        &main, QStringLiteral("System Error"),
        QStringLiteral("Form create error, please send mail to support@morvane.example.test!\n"
                       "could not connect to server: Connection refused"),
        TPrompter::Icon::Error, TPrompter::Buttons::Ok));
    save(error.get(), "System Error.png");
    factory.GetDBLogon()->Logoff();
}

// A first page of the one-workbook wizard in a frame of its own, with the steps the wizard
// gives it (the later pages are not needed for these pictures).
template <class Page>
Page* firstPage(TWizardFrame& frame, bool fromUrl)
{
    // The page is handed over to the frame and not deleted here. The pointer returned is only for
    // filling in the page, and is of use no longer than the frame lives.
    auto* page = new Page;
    frame.AddPage(page);
    page->ShowSteps(T1To1Wizard::StepsFor(fromUrl), 0);
    page->HideBack();
    frame.ShowPage(page);
    return page;
}

void renderImportWizard(const QString& fixtures)
{
    {
        TWizardFrame frame;
        auto* select = new TSelectSourceFileTypeDlg;
        select->ShowSourceFromOnly();
        frame.AddPage(select);
        frame.ShowPage(select);
        save(&frame, "Select Convert Type.png");
    }
    {
        // Mid-download, the monitor driven with a start twelve seconds back.
        TWizardFrame frame;
        auto* url = firstPage<TOpenUrlDlg>(frame, true);
        url->SetUrl(QStringLiteral("https://reports.example.test/export/sales-2024.xlsx"));
        url->SetSaveToFileName(QStringLiteral("/home/clerk/.config/Morvane/sales-2024.xlsx"));
        // No download is running, so the buttons are put by hand into the state they have during
        // one: saving and going on are off, stopping is on.
        url->btnSaveFile->setEnabled(false);
        url->btnStopSave->setEnabled(true);
        url->DefaultButton()->setEnabled(false);
        TGUIProgressMonitor& monitor = url->ProgressMonitor();
        // The order matters. StartTick is moved back after BeginWork(), so that starting the work
        // cannot overwrite it, and before Work(), so that the figures are worked out from it.
        // 786432 of 1843200 is about 42.7 percent, and over 12 seconds that is 65536 a second.
        monitor.Reset();
        monitor.BeginWork(1843200);
        monitor.StartTick = CurrentTickMs() - 12000;
        monitor.Work(786432);
        save(&frame, "Url - downloading.png");
    }
    {
        // A chunked reply, which says no length: what came, the rate, a busy bar.
        TWizardFrame frame;
        auto* url = firstPage<TOpenUrlDlg>(frame, true);
        url->SetUrl(QStringLiteral("https://reports.example.test/export?month=2024-03"));
        url->SetSaveToFileName(QStringLiteral("/home/clerk/.config/Morvane/export.xls"));
        url->btnSaveFile->setEnabled(false);
        url->btnStopSave->setEnabled(true);
        url->DefaultButton()->setEnabled(false);
        TGUIProgressMonitor& monitor = url->ProgressMonitor();
        monitor.Reset();
        // A total of -1 stands for a length that is not known, so no percentage can be shown. The
        // 12 seconds and the amount are those of the picture before, which gives the same rate.
        monitor.BeginWork(-1);
        monitor.StartTick = CurrentTickMs() - 12000;
        monitor.Work(786432);
        save(&frame, "Url - downloading, length unknown.png");
    }
    {
        // A session opened whose downloaded workbook is not on this computer.
        TWizardFrame frame;
        auto* url = firstPage<TOpenUrlDlg>(frame, true);
        url->ShowStoredSource(QStringLiteral("https://reports.example.test/export/sales-2024.xlsx"),
                              QStringLiteral("/home/clerk/.config/Morvane/sales-2024.xlsx"));
        save(&frame, "Url - session workbook to fetch.png");
    }
    {
        // Save File at a name where the user's own workbook is: asked first (Cancel the default).
        TWizardFrame frame;
        auto* url = firstPage<TOpenUrlDlg>(frame, true);
        // The path is only text in the question. No file of that name is needed, because the
        // question is built directly and not reached by saving.
        const QString own = QStringLiteral("/home/clerk/.config/Morvane/prices.xlsx");
        url->SetUrl(QStringLiteral("https://reports.example.test/export/prices.xlsx"));
        url->SetSaveToFileName(own);
        std::unique_ptr<QMessageBox> replace(TQtPrompter::NewMessageBox(
            url, QStringLiteral("Save File"), TWriteTarget::ReplaceFileQuestion(QStringLiteral("File"), own),
            TPrompter::Icon::Question, TPrompter::Buttons::OkCancelDefaultCancel));
        save(replace.get(), "Url - Save File over an existing file.png");
    }
    {
        // The committed workbook, shown under a home folder's path.
        TWizardFrame frame;
        auto* page = firstPage<TOpenExcelDlg>(frame, false);
        // The controller works on the package and the options, so both are declared before it and
        // outlive it. It gets its model and its view first, and the data file last, since loading
        // the file fills the page.
        TExcelSourceUIPackage package;
        package.InitByForm(page);
        TExcelSourceOptions options;
        TExcelSourceController controller;
        controller.SetModel(&options);
        controller.Init(&package);
        controller.SetDataFile(fixtures + QStringLiteral("/sales-2024.xlsx"));
        {
            // With the view's events on, the new file name would reach the controller as a choice
            // made by the user, and it would turn to a path that is not on this machine. The guard
            // ends with the block.
            TViewEventsOff off(controller.View());
            page->edtDataFile->SetFileName(QStringLiteral("/home/clerk/Documents/sales-2024.xlsx"));
        }
        // The committed workbook has three sheets. Another count means that it was not read or
        // that the fixture has changed, and then the picture would be wrong too.
        if (page->cbbSheet->count() != 3)
            fail(QStringLiteral("the gallery workbook lists %1 sheets").arg(page->cbbSheet->count()));
        save(&frame, "Source - workbook with preview.png");
    }
}

// The wizards' classes and pages published over the gallery's database for a scope.
struct GalleryWizards {
    // Publishes the session factory and the destination database in settings of the whole process,
    // where the wizards look for them. It has to be declared ahead of a wizard, so that it is
    // destroyed after it.
    explicit GalleryWizards(GalleryDatabase& db)
    {
        TPostgresDateFormatParser::RegisterClass();  // the program holds every unit; this tool only those it uses
        RegisterEngineClasses();
        registerUiClasses();
        RegisterWizardPages(sessions);
        SetSessionObjectFactory(&sessions);
        TTableDestOptions::DestDBObjectFactory() = db.Factory.get();
    }
    ~GalleryWizards()
    {
        // Both settings point to objects that are about to go, so they are cleared here. They are
        // set to null and not to their former values, so only one object of this type may be alive
        // at a time. The class registrations stay.
        TTableDestOptions::DestDBObjectFactory() = nullptr;
        SetSessionObjectFactory(nullptr);
    }
    TTollarkSessionObjectFactory sessions;
};

// The one-workbook wizard's later pages over the gallery's database: the workbook's "Orders"
// mapped into public.sales_orders by update on order_id, the summary with its preview, and the
// convert page while a run goes on and after it. Texts that would name this machine (the
// fixture's folder, the server's port) show a clerk's instead, and the run's clock starts at a
// fixed time before the picture.
void renderImportRun(GalleryDatabase& db, const QString& fixtures)
{
    // Created before the wizard, because the destination page has to offer this table in its list
    // below.
    db.Factory->GetConnection()->ExecSQL(QStringLiteral(
        "create table public.sales_orders (order_id integer primary key, customer varchar(80), order_date date, "
        "amount numeric(10,2), region varchar(20), note text)"));
    GalleryWizards wizards(db);

    auto options = TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelToTable"));
    options->SourceStoreType = QStringLiteral("File");
    T1To1Wizard wizard(std::move(options));
    TWizardFrame* frame = wizard.Frame();
    wizard.ViewConfiguration()->SourceSetController()->SetDataFile(fixtures + QStringLiteral("/sales-2024.xlsx"));
    // The cast is not checked at run time. It holds because the convert type chosen above is one
    // that writes to a table; with another type this line has to change as well.
    auto* dest = static_cast<TSetTableDlg*>(wizard.DestPage());
    // Qt emits activated() only when a user picks an entry, not for setCurrentIndex(), so the
    // signal is sent by hand to make the page react as it would to a click.
    auto choose = [](QComboBox* combo, const QString& text) {
        const int i = combo->findText(text);
        if (i < 0)
            fail(QStringLiteral("the destination page offers no \"%1\"").arg(text));
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    };
    // Chosen in the order a user would. order_id is a column of the table, so the key can be
    // offered only once the table is known.
    choose(dest->cbbDestTable, QStringLiteral("sales_orders"));
    choose(dest->cbbLoadType, QStringLiteral("Update"));
    choose(dest->cbbUpdateKey, QStringLiteral("order_id"));
    dest->grdFields->setCurrentIndex(dest->grdFields->model()->index(2, 2));
    frame->ShowPage(dest);
    save(frame, "Target - mapped.png");

    // Takes the same step as the page's Next button. If the page refused the settings, the wizard
    // would stay where it was, which the check on the current page reports.
    wizard.DestNext();
    auto* summary = static_cast<TPreviewSummaryDlg*>(wizard.SummaryPage());
    if (frame->CurrentPage() != summary)
        fail(QStringLiteral("the destination page did not lead to the summary"));
    // Replaced only after the summary has been reached, since the page is filled with the real
    // paths and server on the way there.
    summary->memSummary->setPlainText(QStringLiteral("From : /home/clerk/Documents/sales-2024.xlsx sheet: Orders\n"
                                                     "To : DB: clerk@db.example.test:5432:sales, Table: public.sales_orders"));
    {
        // Keeps the page from taking the shown path for a log file the user has chosen. The
        // signals come back at the end of the block.
        QSignalBlocker quiet(summary->edtLogFile);
        summary->edtLogFile->SetFileName(QStringLiteral("/home/clerk/Documents/sales-2024.log"));
    }
    summary->grdPreview->setCurrentCell(0, 3);
    save(frame, "Summary - preview.png");

    // The convert page as the run's outputer drives it.
    auto* convert = static_cast<TOutputDlg*>(wizard.ConvertPage());
    // No conversion is run. The status is filled in by hand, and the outputer is called as a run
    // would call it.
    auto* execute = static_cast<TConvertSessionExecuteController*>(wizard.ViewConfiguration()->ExecuteController());
    TProgressConvertOutputer& out = execute->Outputer();
    TConvertStatus status;
    status.TotalRows = 250000;
    status.SourceDesc = QStringLiteral("/home/clerk/Documents/sales-2024.xlsx sheet: Orders");
    status.DestDesc = QStringLiteral("DB: clerk@db.example.test:5432:sales, Table: public.sales_orders");
    // The outputer keeps a pointer to this local object, so it has to be taken away again before
    // the function ends; the last line does that.
    out.SetStatus(&status);
    out.Clear();
    out.Output(QStringLiteral("Converting..."));
    out.Output(QStringLiteral("Start Convert"));
    status.Start();
    out.OnStart();
    // Moved back after Start() and OnStart(), so that neither can set the clock to the present
    // again. Both clocks get the same value, 42 seconds ago. The 121000 of 250000 rows set next
    // are 48.4 percent.
    out.Monitor().StartTick = status.StartTick = CurrentTickMs() - 42000;
    status.ConvertedRows = 121000;
    status.UnsettledRows = 2600;  // on their way to the server
    // The page learns of changed fields only by a tick, so each picture needs one after the status
    // has been changed.
    out.OnTick();
    frame->ShowPage(convert);
    convert->SaveSessionEnabled = wizard.ViewConfiguration()->CanSave();
    convert->SetRunningState();
    save(frame, "Convert - running.png");

    // The server holds the rows: another session's lock on the table, for 14 seconds now.
    out.Monitor().StartTick = CurrentTickMs() - 14000;
    status.ConvertedRows = 20000;
    status.UnsettledRows = 20000;
    status.WaitText = QStringLiteral("Waiting for a lock held by another session (server process 48211)");
    out.OnTick();
    save(frame, "Convert - waiting for a lock.png");
    // The same status object is used again for the finished run, so the signs of waiting are
    // removed from it first.
    status.WaitText.clear();
    status.UnsettledRows = 0;

    // Another run, stopped while it waited to read the table's columns under another session's
    // lock: the run has ended, and its wait line went with it.
    {
        TConvertStatus waited;
        waited.TotalRows = 250000;
        // The outputer now points to an object of this block. It must be given the outer status
        // again before the block ends, or it would keep a pointer to an object that is gone.
        out.SetStatus(&waited);
        convert->SetRunningState();
        out.Clear();
        out.Output(QStringLiteral("Converting..."));
        out.Output(QStringLiteral("Start Convert"));
        waited.WaitText = QStringLiteral("Waiting for a lock held by another session (server process 48211)");
        out.OnTick();
        out.Output(QStringLiteral("Stopped"));  // the stop button's line
        out.Output(QStringLiteral("The run was stopped. Reading the columns of table \"public\".\"sales_orders\" failed: "
                                  "canceling statement due to user request"));
        out.Output(QStringLiteral("Total Convert Records: 0"));
        out.Output(QStringLiteral("End Convert"));
        // The text is cleared before the tick, as it is the tick that takes the wait line off the
        // page.
        waited.WaitText.clear();
        out.OnTick();  // the run's last tick
        convert->SetFinishedState();
        save(frame, "Convert - stopped while waiting for a lock.png");
        out.SetStatus(&status);
        // The log still holds the stopped run. It is started afresh so that the last picture shows
        // one run from its beginning.
        out.Clear();
        out.Output(QStringLiteral("Converting..."));
        out.Output(QStringLiteral("Start Convert"));
        convert->SetRunningState();
    }

    // 249998 converted and 2 rejected make up the 250000 rows set as the total. The same numbers
    // stand as plain text in the lines below and have to be changed together.
    status.ConvertedRows = 249998;
    status.ErrorCount = 2;
    status.ErrorLines = QStringList{QStringLiteral("On record index 250000, Please see the Bad File: /home/clerk/Documents/sales-2024_bad.csv.")};
    out.Output(QStringLiteral("Set Value Error, at row 18733, field order_date: \"31/02/2024\""));
    out.Output(QStringLiteral("not a date of the field's format (YYYY-MM-DD)"));
    out.Output(QStringLiteral("Set Value Error, at row 201456, field amount: \"n/a\""));
    out.Output(QStringLiteral("not a number"));
    // Set right before OnEnd(), so that the run shown has lasted 88 seconds whatever time the
    // earlier pictures took.
    status.StartTick = CurrentTickMs() - 88000;
    out.OnEnd();
    out.Output(QStringLiteral("2 rows rejected, see /home/clerk/Documents/sales-2024_bad.csv"));
    out.Output(QStringLiteral("Total Convert Records: 249998"));
    out.Output(QStringLiteral("End Convert"));
    convert->SetFinishedState();
    save(frame, "Convert - finished.png");
    out.SetStatus(nullptr);
}

// The folder wizard over three copies of the gallery workbook: the folder page after
// Preview, the first workbook's page, the convert page after a run of the three (one of them
// with rejected rows), and "Save Session" for the folder session. Paths show a clerk's folder.
void renderFolderRun(GalleryDatabase& db, const QString& fixtures)
{
    GalleryWizards wizards(db);
    // Removes the folder and the copies when the function ends. It is declared before the wizard,
    // so the wizard is gone by then.
    QTemporaryDir dir;
    const QString monthly = dir.filePath(QStringLiteral("monthly"));
    // mkpath() creates "monthly" along with the folder inside it. The copies need "monthly" to
    // exist, as QFile::copy() makes no folders.
    QDir().mkpath(monthly + QStringLiteral("/done"));
    for (const char* name : {"sales-2024-01.xlsx", "sales-2024-02.xlsx", "sales-2024-03.xlsx"})
        QFile::copy(fixtures + QStringLiteral("/sales-2024.xlsx"), monthly + u'/' + QLatin1String(name));
    const QString clerk = QStringLiteral("/home/clerk/Documents/monthly");

    TNTo1Wizard wizard(TConvertTypeOptions::CreateFromConvertType(QStringLiteral("ExcelSetToTable")));
    TWizardFrame* frame = wizard.Frame();
    auto* folder = static_cast<TOpenFolderDlg*>(wizard.SourceSetPage());
    // Folder and filter are set before the click, because Preview reads them. The real path is
    // needed until then; the clerk's folder replaces it only after the files have been counted.
    folder->edtDataFolder->SetDirectory(monthly);
    folder->cbbFilter->setEditText(QStringLiteral("*.xlsx"));
    folder->btnPreview->click();
    if (folder->lblFileCount->text() != QLatin1String("Files : 3"))
        fail(QStringLiteral("the folder page found %1").arg(folder->lblFileCount->text()));
    folder->chkMoveFiles->setChecked(true);
    {
        // Without the blocker the change would count as a new folder chosen by the user, and that
        // folder does not exist here.
        QSignalBlocker quiet(folder->edtDataFolder);
        folder->edtDataFolder->SetDirectory(clerk);
    }
    folder->edtMoveToFolder->SetDirectory(clerk + QStringLiteral("/done"));
    folder->lblFirstFile->setText(QStringLiteral("First File : ") + clerk + QStringLiteral("/sales-2024-01.xlsx"));
    frame->ShowPage(folder);
    save(frame, "Open Source - previewed.png");

    auto* first = static_cast<TOpenExcelDlg*>(wizard.SourceFirstPage());
    {
        QSignalBlocker quiet(first->edtDataFile);
        first->edtDataFile->SetFileName(clerk + QStringLiteral("/sales-2024-01.xlsx"));
    }
    frame->ShowPage(first);
    save(frame, "Source Config - first workbook.png");

    // The folder changed from one whose first workbook's first row the guess does not take for
    // names (sku, item, ...) to this one (order_id, ...), the tick the user's choice nowhere:
    // the tick changes with the workbook, and the page says so.
    {
        TSourceSetController* sourceSet = wizard.ViewConfiguration()->SourceSetController();
        sourceSet->SetDataFile(fixtures + QStringLiteral("/stock-2024.xlsx"));
        // The notice appears only on a change of workbook, so another one is loaded first. This
        // second call also puts the real path into the field, which is why it is covered up once
        // more below.
        sourceSet->SetDataFile(monthly + QStringLiteral("/sales-2024-01.xlsx"));
        // isHidden() tells whether the label itself was hidden. isVisible() would be false in any
        // case here, because save() has just hidden the whole frame.
        if (first->lblHeaderNotice->isHidden())
            fail(QStringLiteral("the first workbook's page says nothing of the tick that changed"));
        QSignalBlocker quiet(first->edtDataFile);
        first->edtDataFile->SetFileName(clerk + QStringLiteral("/sales-2024-01.xlsx"));
    }
    save(frame, "Source Config - header ticked for the new workbook.png");

    auto* convert = static_cast<TOutputAllDlg*>(wizard.ConvertPage());
    auto* execute = static_cast<TNItemConvertSessionExecuteController*>(wizard.ViewConfiguration()->ExecuteController());
    // Two outputers share the convert page: this one reports on the workbook in hand, the batch
    // one on the list of files and their total.
    TProgressConvertOutputer& out = execute->Outputer();
    TBatchOutputer* batch = execute->BatchOutputer();
    TConvertStatus status;
    out.SetStatus(&status);
    out.Clear();
    batch->Clear();
    // The cast is needed because BatchOutputer() gives the base type, which is used for everything
    // else here. The 263 seconds cover three runs of 86 seconds, 258 in all, and a little between
    // them, so the total fits the single runs.
    static_cast<TProgressBatchOutputer*>(batch)->Monitor().StartTick = CurrentTickMs() - 263000;
    batch->SetItemCount(3);
    out.Output(QStringLiteral("Converting..."));
    out.Output(QStringLiteral("Start Convert"));
    const struct {
        const char* file;
        const char* status;
        int rows;
        int errors;
    } items[] = {{"sales-2024-01.xlsx", "Success", 250000, 0},
                 {"sales-2024-02.xlsx", "Partly", 249998, 2},
                 {"sales-2024-03.xlsx", "Success", 250000, 0}};
    qint64 total = 0;
    for (const auto& item : items) {
        // One status serves for the three files. Start() comes first, and every field shown is
        // then set again, so nothing of the file before is left in it.
        status.Start();
        status.TotalRows = item.rows + item.errors;
        status.ConvertedRows = item.rows;
        status.ErrorCount = item.errors;
        // The name of the bad file is written out for the second workbook. If another item were
        // given errors, it would need a name of its own here.
        status.ErrorLines = item.errors ? QStringList{QStringLiteral("On record index 201456, Please see the Bad File: ") + clerk +
                                                      QStringLiteral("/sales-2024-02_bad.csv.")}
                                        : QStringList();
        status.SourceDesc = clerk + u'/' + QLatin1String(item.file) + QStringLiteral(" sheet: Orders");
        status.DestDesc = QStringLiteral("DB: clerk@db.example.test:5432:sales, Table: public.sales_orders");
        status.StartTick = CurrentTickMs() - 86000;
        out.OnStart();
        out.Output(QStringLiteral("From File: ") + status.SourceDesc);
        if (item.errors) {
            out.Output(QStringLiteral("Set Value Error, at row 201456, field amount: \"n/a\""));
            out.Output(QStringLiteral("not a number"));
        }
        out.OnEnd();
        // SelectItem() finds the row by its file name, and the three calls after it fill in that
        // row. It has to come before them.
        batch->SelectItem(QLatin1String(item.file));
        batch->SetStatus(QLatin1String(item.status));
        batch->SetRecordCount(item.rows);
        batch->SetDestName(QStringLiteral("public.sales_orders"));
        // Adds up to 250000 + 249998 + 250000 = 749998, the number given to Finish().
        total += item.rows;
    }
    // These counts are plain text and not taken from the items. A change to the list above, in its
    // length or its results, has to be repeated here.
    out.Output(QStringLiteral("Total 3 files"));
    out.Output(QStringLiteral("Converted 3 files"));
    out.Output(QStringLiteral("Succeeded 2 files"));
    out.Output(QStringLiteral("Failed (partly) 1 files"));
    out.Output(QStringLiteral("End Convert"));
    batch->Finish(total);
    frame->ShowPage(convert);
    convert->SaveSessionEnabled = true;
    convert->SetFinishedState();
    save(frame, "Convert - folder finished.png");
    // The status is local to this function, so the outputer has to let go of it before the
    // function returns.
    out.SetStatus(nullptr);

    TSessionSaveDlg saveDialog;
    saveDialog.SetSession(QStringLiteral("From : ") + clerk + QStringLiteral("\r\nTo : DB: clerk@db.example.test:5432:sales, Table: public.sales_orders"),
                          QStringLiteral("/home/clerk/Documents/Morvane/monthly_sales.xln"),
                          QStringLiteral("N To 1 Excel Load Session (*.xln)|*.xln"), QStringLiteral("xln"));
    save(&saveDialog, "Save Session.png");
    // Saved over another session's file: asked first (Cancel the default).
    std::unique_ptr<QMessageBox> replace(TQtPrompter::NewMessageBox(
        &saveDialog, saveDialog.windowTitle(),
        TWriteTarget::ReplaceFileQuestion(QStringLiteral("Session file"), QStringLiteral("/home/clerk/Documents/Morvane/monthly_sales.xln")),
        TPrompter::Icon::Question, TPrompter::Buttons::OkCancelDefaultCancel));
    save(replace.get(), "Save Session - replace an existing file.png");
}

int render(const QString& fixtures)
{
    // The task windows get save() and fail() as their two callbacks, in the order of the struct's
    // fields. Their pictures therefore go to the same folder, and their failures count towards the
    // same exit status.
    renderTaskWindows({save, fail});
    renderImportWizard(fixtures);
    renderMainWindow();
    renderLogonForms();
    renderBoxes();
    renderSqlWindows();
    {
        TFileViewerForm viewer;
        viewer.LoadFile(fixtures + QStringLiteral("/orders.sql"));
        save(&viewer, "File - orders.sql.png");
    }
    {
        QFile f(fixtures + QStringLiteral("/reply.html"));
        f.open(QIODevice::ReadOnly);
        TWebBrowserForm browser;
        browser.LoadHtml(QString::fromUtf8(f.readAll()));
        save(&browser, "Web Browser.png");
    }
    {
        // One database serves all five renderers and is dropped at the end of the block. The
        // object tree comes before the import run on purpose of its contents: that run creates
        // public.sales_orders, which would otherwise be listed in the tree.
        GalleryDatabase db;
        renderCreateTable(db);
        renderDBInfo(db);
        renderObjectTree(db);
        renderImportRun(db, fixtures);
        renderFolderRun(db, fixtures);
    }
    return g_failures ? 1 : 0;
}

// Works on the files alone and creates no window. Each row is tested by itself, so one run names
// every picture that is wrong. Files in the folder that have no row are not looked at.
int check(const QString& dir)
{
    for (const Shot& s : Shots()) {
        const QString path = dir + u'/' + QLatin1String(s.file);
        QImage image(path);
        // A null image stands both for a missing file and for one that cannot be decoded. The
        // other tests need pixels, so the row ends here.
        if (image.isNull()) {
            fail(QStringLiteral("missing or unreadable: %1").arg(path));
            continue;
        }
        // A row with a width is held to the exact size. A row with width 0 gets the test below
        // instead: 120 x 60 passes, 119 x 60 does not.
        if (s.width && image.size() != QSize(s.width, s.height))
            fail(QStringLiteral("%1 is %2 x %3, not %4 x %5")
                     .arg(QLatin1String(s.file))
                     .arg(image.width())
                     .arg(image.height())
                     .arg(s.width)
                     .arg(s.height));
        if (!s.width && (image.width() < 120 || image.height() < 60))
            fail(QStringLiteral("%1 is only %2 x %3").arg(QLatin1String(s.file)).arg(image.width()).arg(image.height()));
        // Brings every picture to the same plain colour format without transparency, so pixels can
        // be compared as numbers however the PNG was stored.
        const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
        bool blank = true;
        const QRgb first = rgb.pixel(0, 0);
        // Blank means that every pixel has the colour of the top left one. The first that differs
        // ends both loops, the inner by the break and the outer by its condition, so only a
        // picture that is really blank is read to the end.
        for (int y = 0; y < rgb.height() && blank; ++y)
            for (int x = 0; x < rgb.width(); ++x)
                if (rgb.pixel(x, y) != first) {
                    blank = false;
                    break;
                }
        if (blank)
            fail(QStringLiteral("%1 is blank").arg(QLatin1String(s.file)));
    }
    if (!g_failures)
        std::printf("ui-gallery: %lld images checked\n", static_cast<long long>(Shots().size()));
    return g_failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Read before any application object exists, because the arguments decide which kind is made.
    // The program's own name is left out, so a valid call has exactly two entries.
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    if (args.size() == 2 && args[0] == QLatin1String("--check")) {
        // The check only reads images, so the plain core application is enough and no display is
        // needed.
        QCoreApplication app(argc, argv);
        return check(args[1]);
    }
    if (args.size() != 2 || args[0] != QLatin1String("--out")) {
        std::fprintf(stderr, "usage: ui-gallery --out DIR | --check DIR\n");
        // Exit status 2 means a wrong call, 1 a failed render or check, 0 success.
        return 2;
    }
    // Qt allows no widget before its application object, so this comes ahead of everything in
    // render().
    TMorvaneApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Morvane"));
    g_out = args[1];
    // Creates the folder with any missing parents, as save() cannot write into one that does not
    // exist.
    QDir().mkpath(g_out);
    try {
        return render(QStringLiteral(MORVANE_GALLERY_FIXTURES));
    } catch (const std::exception& e) {
        // An exception ends the render, so the pictures after it are missing. On the way here the
        // objects are destroyed as usual, and GalleryDatabase thus still drops its database.
        fail(QString::fromUtf8(e.what()));
        return 1;
    }
}

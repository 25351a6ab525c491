// "Create Batch File" on real widgets, reached through the batch-file creator's dialog hook as
// the main window and the session manager reach it: the preset names, the logon panel with
// its password masked whole, refused input, OK (the session's "TargetDB", the script, the
// file viewer), "Create && Schedule Task" through the task windows on the fake command runner,
// and, end to end, a batch file made from the connected main window, scheduled through the
// wizard on either backend, whose command run by hand imports into the test PostgreSQL.
#include "engine/app/CommandLineFixture.h"
#include "support/TaskFakes.h"
#include "support/TestEnv.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "engine/cmdline/UBatchOptions.h"
#include "foundation/UMyIniFile.h"
#include "tasks/core/UTaskStore.h"
#include "tasks/windows/URegisterTaskWindows.h"
#include "ui/UComponentLookup.h"
#include "ui/UFilenameEdit.h"
#include "ui/UTaskWindows.h"
#include "ui/main/ULogonBatchFileCreateDlg.h"
#include "ui/main/UMainForm.h"
#include "ui/sql/UFileViewerForm.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Drives modal dialogs by queueing steps in a ModalDriver before the blocking call that opens the
// window; a step finds its widgets by object name, types or clicks, and checks the result. The
// fixture registers the dialog and the task windows in process-wide hooks, points them at its own
// logon and fake command runner, and takes the hooks down again after the test. Answers to
// questions are queued in the scripted prompter before the click that raises them, and its
// recorded messages are read afterwards. The last test replaces the fixture's made-up logon with a
// live connection and goes from the menu action to the imported rows.
QLineEdit* fileEdit(QWidget* dialog, const char* name)
{
    return FindComponentOrRaise<TFilenameEdit>(dialog, QLatin1String(name))->LineEdit();
}

// The session comes first because the log and batch names follow it until they are edited; in
// another order, typing the session could overwrite a name already set. Each edit is cleared and
// then typed into with key events, as a user would do it. A null text types nothing and leaves the
// field empty, which is how the refusal cases ask for a missing name.
void setFileNames(QWidget* dialog, const QString& session, const QString& log, const QString& batch)
{
    for (const auto& [name, text] : {std::pair{"edtSessionFile", session}, std::pair{"edtLogFile", log},
                                     std::pair{"edtBatchFile", batch}}) {
        QLineEdit* edit = fileEdit(dialog, name);
        edit->clear();
        QTest::keyClicks(edit, text);
    }
}

// QTest delivers the press and the release before it returns, so the line after a click can
// already check the message or the focus the button's handler left.
void click(QWidget* window, const char* name)
{
    QTest::mouseClick(FindComponentOrRaise<QPushButton>(window, QLatin1String(name)), Qt::LeftButton);
}

QString labelText(QWidget* dialog, const char* name)
{
    return FindComponentOrRaise<QLabel>(dialog, QLatin1String(name))->text();
}

// Members are destroyed in reverse order, so the home goes last and the creator goes before the
// logon it points to. The prompter likewise outlives the object that installs it.
class BatchFileDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterBatchFileDialog();
        TTaskScheduler::Setup setup;
        // The setup gets the address of the fixture's runner, so the windows registered with it
        // must be uninstalled before the fixture is gone; TearDown does that.
        setup.commands = &commands;
        setup.runnerPath = QStringLiteral(MORVANE_TASK_BINARY);
        RegisterTaskWindows(setup);
        logon.Username = QStringLiteral("clerk");
        // The quote and the space are there for the masking test: a mask that ended at the first
        // quote would show the rest of the password.
        logon.Password = QStringLiteral("s3cr\"et pw");
        logon.Server = QStringLiteral("db.example.test");
        logon.Port = QStringLiteral("5432");
        logon.Database = QStringLiteral("sales");
        logon.UseUnicode = QStringLiteral("True");
        // The creator gets a pointer, so a test that changes a field of this logon changes what
        // the next dialog shows and checks.
        creator.DestLogonOption = &logon;
        session = dir.filePath(QStringLiteral("sales.xlf"));
        QFile f(session);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The session starts without a "TargetDB" section, so finding one later proves that the
        // dialog wrote it. The file is closed, and its content on disk, when SetUp ends.
        f.write("[Load]\r\nConvertType=ExcelToTable\r\nSheet=Orders\r\n");
    }
    // Both hooks are static and would carry over into the next test, where the runner behind the
    // task windows no longer exists.
    void TearDown() override
    {
        TLogonBatchFileCreator::SetDialogFunction({});
        TTaskWindows::Install({});
    }
    // The creator's dialog for the session, driven by the steps; its result.
    bool show(const QList<ModalDriver::Step>& steps, const QString& preset = QString())
    {
        ModalDriver driver;
        // Steps are queued before the dialog opens, since ShowDialogForSession does not return
        // until the dialog is closed. They are taken in order, one for each modal window: the
        // dialog first, then a viewer, or the wizard and the task list.
        for (const ModalDriver::Step& s : steps)
            driver.Then(s);
        // Null stands for the fixture's own session file; an empty but non-null string would be
        // passed on as it is.
        const bool created = creator.ShowDialogForSession(preset.isNull() ? session : preset);
        // A result alone is not enough: a window that was expected but did not open would leave
        // its step waiting, and that has to fail the test too.
        EXPECT_TRUE(driver.Done());
        return created;
    }
    // The same name the dialog derives from sales.xlf, so tests that keep the presets find their
    // script here.
    QString script() const { return dir.filePath(QStringLiteral("sales.sh")); }

    ScopedTestHome home;
    QTemporaryDir dir;
    QString session;
    TScriptedPrompter prompter;
    TScopedPrompter use{&prompter};
    tasktest::FakeCommandRunner commands;
    TPostgresDBLogonOption logon;
    TLogonBatchFileCreator creator;
};

// Each case cancels the dialog, so the result is false and the next case opens a new one on the
// changed logon.
TEST_F(BatchFileDialog, APresetSessionGivesItsNamesAndTheLogonIsShownWithItsPasswordMasked)
{
    // The mask has a fixed width: the first password has 10 characters and the second 5, yet both
    // show six asterisks, so the length is not given away. An empty password stays visibly empty,
    // which tells the user that none is set.
    const struct {
        const char* password;
        const char* shown;
    } cases[] = {
        {"s3cr\"et pw", "postgres_password=\"******\" postgres_server=\"db.example.test\""},  // no character of it
        {"plain", "postgres_password=\"******\" postgres_server="},
        {"", "postgres_password=\"\" postgres_server="},  // a logon through ~/.pgpass or peer
    };
    for (const auto& c : cases) {
        logon.Password = QString::fromUtf8(c.password);
        EXPECT_FALSE(show({[&](QWidget* dialog) {
                              EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Create Batch File"));
                              EXPECT_EQ(dialog->size(), QSize(TLogonBatchFileCreateDlg::ClientWidth,
                                                              TLogonBatchFileCreateDlg::ClientHeight));
                              // The names come from the text of the path alone: the folder and the
                              // base name are kept and the extension is replaced. Whether the
                              // session exists is checked on OK, so this path need not exist.
                              EXPECT_EQ(fileEdit(dialog, "edtSessionFile")->text(), QStringLiteral("/w/sales.xlf"));
                              EXPECT_EQ(fileEdit(dialog, "edtLogFile")->text(), QStringLiteral("/w/sales.log"));
                              EXPECT_EQ(fileEdit(dialog, "edtBatchFile")->text(), QStringLiteral("/w/sales.sh"));
                              EXPECT_EQ(labelText(dialog, "lblDestDBType"), QStringLiteral("PostgreSQL (Target DB)"));
                              const QString text = labelText(dialog, "lblDestDBOptionString");
                              EXPECT_TRUE(text.startsWith(QStringLiteral("postgres_username=\"clerk\" ")));
                              EXPECT_TRUE(text.contains(QString::fromUtf8(c.shown))) << text.toStdString();
                              // "et pw" is what follows the quote inside the first password, the
                              // part a careless mask would leave. The empty password is skipped,
                              // as it has nothing to leak.
                              if (*c.password)
                                  EXPECT_FALSE(text.contains(QStringLiteral("et pw")) || text.contains(QStringLiteral("plain")));
                              EXPECT_FALSE(FindComponentOrRaise<QWidget>(dialog, QStringLiteral("pnlSourceDB"))->isVisible())
                                  << "no source database in this program";
                              click(dialog, "btnCancel");
                          }},
                          QStringLiteral("/w/sales.xlf")))
            << c.password;
    }
    // Opening and cancelling the dialog raises no message in any of the three cases.
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

TEST_F(BatchFileDialog, TheLogAndBatchNamesFollowTheSessionUntilTheUserChangesThem)
{
    // The driver is used directly here because show() passes a session to the creator in each
    // call, and this test needs the dialog opened without one.
    ModalDriver driver;
    driver.Then([&](QWidget* dialog) {
        // Reads the three edits anew at each call, so one comparison covers both the field that
        // was changed and those that should or should not have followed.
        const auto names = [&] {
            return QStringList{fileEdit(dialog, "edtSessionFile")->text(), fileEdit(dialog, "edtLogFile")->text(),
                               fileEdit(dialog, "edtBatchFile")->text()};
        };
        EXPECT_EQ(names(), (QStringList{"", "", ""})) << "nothing to preset from the menu";
        QTest::keyClicks(fileEdit(dialog, "edtSessionFile"), QStringLiteral("/w/sales.xlf"));
        EXPECT_EQ(names(), (QStringList{"/w/sales.xlf", "/w/sales.log", "/w/sales.sh"}));
        // A log name of the user's own stays; the batch name still follows, also a browsed session.
        QLineEdit* log = fileEdit(dialog, "edtLogFile");
        log->clear();
        QTest::keyClicks(log, QStringLiteral("/var/tmp/sales.log"));
        // The file the browse button will return has to be queued before the click, because the
        // click asks for it at once.
        prompter.Files << QStringLiteral("/w/nightly.xln");
        QTest::mouseClick(FindComponentOrRaise<TFilenameEdit>(dialog, QStringLiteral("edtSessionFile"))->BrowseButton(),
                          Qt::LeftButton);
        // The new session ends in .xln instead of .xlf and the batch name still becomes
        // nightly.sh, so the extension is replaced whatever it was. The log name keeps both its
        // folder and its base name.
        EXPECT_EQ(names(), (QStringList{"/w/nightly.xln", "/var/tmp/sales.log", "/w/nightly.sh"}));
        click(dialog, "btnCancel");
    });
    EXPECT_FALSE(creator.ShowDialog());
    EXPECT_TRUE(driver.Done());
}

TEST_F(BatchFileDialog, RefusedInputIsNamedAndKeptAndNothingIsWritten)
{
    const QString log = dir.filePath(QStringLiteral("sales.log"));
    const QString sessionLink = dir.filePath(QStringLiteral("linked.xlf"));
    const QString logLink = dir.filePath(QStringLiteral("linked.log"));
    // A relative link target is resolved from the link's own folder, so this link leads to the
    // real session. The refusal is then about the link and not about a missing file.
    ASSERT_TRUE(QFile::link(QStringLiteral("sales.xlf"), sessionLink));
    // Nothing exists at elsewhere.log: a link whose target is missing has to be recognised as a
    // link as well.
    ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere.log"), logLink));
    // Each row breaks one rule and keeps the other values valid, so the message shows which check
    // fired. The row that clears the user name must stay last, because the logon is shared and is
    // not restored for a row after it.
    const struct {
        QString session, log, batch;
        std::function<void()> logonChange;
        // Compared with the end of the message, so a row can leave out a path that comes before
        // it.
        const char* message;
        // Null where the fault is in the logon, which has no file edit to put the focus in.
        const char* focus;
    } cases[] = {
        {QString(), log, script(), {}, "Please enter sessoin file name.", "edtSessionFile"},
        {session, QString(), script(), {}, "Please enter log file name.", "edtLogFile"},
        {session, log, QString(), {}, "Please enter batch file name.", "edtBatchFile"},
        {session, log, session, {}, "The batch file must not be the session file.", "edtBatchFile"},
        {session, session, script(), {}, "The log file must not be the session file.", "edtLogFile"},
        {session, script(), script(), {}, "The log file must not be the batch file.", "edtLogFile"},
        {dir.filePath(QStringLiteral("nope.xlf")), log, script(), {}, "not exists.", "edtSessionFile"},
        // The logon would be written through the link; the command line writes no log through one.
        {sessionLink, log, script(), {}, "is a symbolic link to \"sales.xlf\": name the session file itself.", "edtSessionFile"},
        {session, logLink, script(), {}, "is a symbolic link to \"elsewhere.log\": the command line writes no log through a link, name the file itself.", "edtLogFile"},
        {session, log, dir.path(), {}, "is a folder, not a file.", "edtBatchFile"},
        {session, log, script(), [this] { logon.Username.clear(); }, "Please enter Username.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        prompter.Messages.clear();
        if (c.logonChange)
            c.logonChange();
        EXPECT_FALSE(show({[&](QWidget* dialog) {
            setFileNames(dialog, c.session, c.log, c.batch);
            click(dialog, "btnOK");
            // One message for one click: checking stops at the first rule that is broken. value(0)
            // below gives an empty text if there was none, so the step fails without reading past
            // the list.
            EXPECT_EQ(prompter.Messages.size(), 1);
            EXPECT_TRUE(prompter.Texts().value(0).endsWith(QString::fromLatin1(c.message))) << prompter.Texts().value(0).toStdString();
            EXPECT_TRUE(dialog->isVisible()) << "the dialog stays";
            EXPECT_EQ(fileEdit(dialog, "edtBatchFile")->text(), c.batch) << "the input stays";
            if (c.focus)
                EXPECT_TRUE(fileEdit(dialog, c.focus)->hasFocus());
            // The second button has to run into the same refusal before it opens a wizard; the
            // count going from 1 to 2 shows it, and the input is still unchanged from the first
            // try.
            click(dialog, "btnScheduleTask");
            EXPECT_EQ(prompter.Messages.size(), 2) << "the same check for scheduling";
            click(dialog, "btnCancel");
        }}));
    }
    EXPECT_FALSE(QFile::exists(script()));
    // The session itself was valid in most rows, so a missing section also shows that the checks
    // come before the first write.
    EXPECT_FALSE(TMyIniFile(session).SectionExists(QStringLiteral("TargetDB")));
}

TEST_F(BatchFileDialog, OkWritesTheLogonAndTheScriptAndShowsTheScriptInTheFileViewer)
{
    // Two steps for two windows: the viewer opens as a result of OK and must be closed before the
    // creator can return true.
    EXPECT_TRUE(show({[&](QWidget* dialog) { click(dialog, "btnOK"); },
                      [&](QWidget* viewer) {
                          EXPECT_EQ(viewer->windowTitle(), script());
                          auto* form = qobject_cast<TFileViewerForm*>(viewer);
                          EXPECT_TRUE(form && form->Highlighter()) << "the viewer with the shell highlighter";
                          EXPECT_EQ(FindComponentOrRaise<QPlainTextEdit>(viewer, QStringLiteral("edtFileContent"))->toPlainText(),
                                    testenv::readTextFile(script()));
                          viewer->close();
                      }}));
    EXPECT_EQ(prompter.Texts(), QStringList{QStringLiteral("File %1 Created.").arg(script())});
    EXPECT_TRUE(prompter.OpenedUrls.isEmpty()) << "never the desktop's program for .sh, which may run it";
    // The expected script is built by the same generator from the two file names, so this test
    // pins what the dialog passes on and not the wording of the script.
    TBatchOptions written;
    written.SessionFile = session;
    written.LogFile = dir.filePath(QStringLiteral("sales.log"));
    EXPECT_EQ(testenv::readTextFile(script()), written.ScriptText(TBatchOptions::ProgramPath()));
    // Without the owner's execute bit neither a user nor a scheduler could start the script by its
    // name.
    EXPECT_TRUE(QFileInfo(script()).permissions() & QFile::ExeOwner);
    TMyIniFile ini(session);
    EXPECT_EQ(ini.ReadString(QStringLiteral("TargetDB"), QStringLiteral("Server"), QString()), QStringLiteral("db.example.test"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("TargetDB"), QStringLiteral("Username"), QString()), QStringLiteral("clerk"));
    // The logon is added to the session and the load settings stay: a session rewritten from
    // nothing would lose its sheet.
    EXPECT_EQ(ini.ReadString(QStringLiteral("Load"), QStringLiteral("Sheet"), QString()), QStringLiteral("Orders"));
    EXPECT_TRUE(commands.calls.empty()) << "OK schedules nothing";
}

TEST_F(BatchFileDialog, CreateAndScheduleOpensTheWizardWithTheScriptThenTheList)
{
    EXPECT_TRUE(show({[&](QWidget* dialog) {
                          // The doubled ampersand is how Qt writes a literal one in a button's
                          // text; a single one would mark a shortcut letter. text() returns it
                          // still doubled.
                          EXPECT_EQ(FindComponentOrRaise<QPushButton>(dialog, QStringLiteral("btnScheduleTask"))->text(),
                                    QStringLiteral("Create && Schedule Task"));
                          click(dialog, "btnScheduleTask");
                      },
                      [&](QWidget* wizard) {
                          EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Scheduled task wizard"));
                          EXPECT_EQ(FindComponentOrRaise<QLineEdit>(wizard, QStringLiteral("edtApplicationName"))->text(), script());
                          // Cancelling the wizard does not take back the batch file: the list
                          // still opens, the creator still returns true and the script stays on
                          // disk.
                          click(wizard, "btnCancel");
                      },
                      [&](QWidget* list) {
                          EXPECT_EQ(list->windowTitle(), QStringLiteral("Task Scheduler"));
                          list->close();
                      }}));
    EXPECT_TRUE(QFile::exists(script()));

    // Where no scheduler answers, the dialog opens and OK works; scheduling says why it cannot.
    commands.systemdAnswers = false;
    commands.crontabInstalled = false;
    // Removed so that no replace question gets in the way, and so that the script found at the end
    // must come from this second run.
    QFile::remove(script());
    prompter.Messages.clear();
    EXPECT_TRUE(show({[&](QWidget* dialog) {
        click(dialog, "btnScheduleTask");
        EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")), QStringList{"Task Scheduler service is not running."});
        EXPECT_TRUE(dialog->isVisible());
        click(dialog, "btnOK");
    },
                      [](QWidget* viewer) { viewer->close(); }}));
    EXPECT_TRUE(QFile::exists(script()));
}

// A symbolic link put at the script's name (by anyone who can create a file in the session's
// folder) once had the file it points to overwritten with the script and made 0755, without a
// question; an existing script was replaced without one too.
TEST_F(BatchFileDialog, AFileOrALinkAtTheScriptsNameIsReplacedOnlyWhenTheUserSaysSoAndALinkIsNeverFollowed)
{
    const QString victim = testenv::writeFile(dir, QStringLiteral("victim.txt"), QByteArray("victim content\n"));
    // Mode 0644, without an execute bit, so that a mode set through the link would show at the
    // end.
    ASSERT_TRUE(QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    const auto plantLink = [&] {
        // Removing a link's name removes the link and leaves its target alone.
        QFile::remove(script());
        ASSERT_TRUE(QFile::link(victim, script()));
    };
    const auto plantFile = [&] {
        // The name is cleared first, because writing to a name that is still a link would write
        // into the victim file.
        QFile::remove(script());
        testenv::writeFile(dir, QStringLiteral("sales.sh"), QByteArray("#!/bin/sh\necho mine\n"));
    };
    const QString linkQuestion = QStringLiteral("Batch file \"%1\"\r\nis a symbolic link to \"%2\".\r\nReplace the link with a new file? "
                                            "The file it points to is not changed.")
                                 .arg(script(), victim);
    const QString fileQuestion = QStringLiteral("Batch file \"%1\" already exists.\r\nReplace it?").arg(script());
    const struct {
        const char* trap;
        std::function<void()> plant;
        QString question;
    } cases[] = {{"a link to another file of the user", plantLink, linkQuestion},
                 {"an earlier script", plantFile, fileQuestion}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        c.plant();
        // The OK of the case before has added a "TargetDB" section; the session is reset so that
        // the check after Cancel means something in each case.
        testenv::writeFile(dir, QStringLiteral("sales.xlf"), QByteArray("[Load]\r\nConvertType=ExcelToTable\r\nSheet=Orders\r\n"));
        // For a link this reads the victim's content through it, so the comparison after Cancel
        // covers the link and its target together.
        const QString before = testenv::readTextFile(script());
        // Cancel (the default) writes nothing, not even the logon, and the dialog stays.
        prompter.Messages.clear();
        prompter.Answers = {TPrompter::Answer::Cancel};
        EXPECT_FALSE(show({[&](QWidget* dialog) {
            click(dialog, "btnOK");
            ASSERT_EQ(prompter.Messages.size(), 1);
            EXPECT_EQ(prompter.Messages[0].Text, c.question);
            EXPECT_EQ(prompter.Messages[0].Offered, TPrompter::Buttons::OkCancelDefaultCancel);
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_TRUE(fileEdit(dialog, "edtBatchFile")->hasFocus());
            click(dialog, "btnCancel");
        }}));
        EXPECT_EQ(testenv::readTextFile(script()), before);
        EXPECT_FALSE(TMyIniFile(session).SectionExists(QStringLiteral("TargetDB")));

        // OK: a new script in place of the name; what a link pointed to is not touched.
        prompter.Messages.clear();
        prompter.Answers = {TPrompter::Answer::Ok};
        EXPECT_TRUE(show({[&](QWidget* dialog) { click(dialog, "btnOK"); }, [](QWidget* viewer) { viewer->close(); }}));
        EXPECT_EQ(prompter.Texts(), (QStringList{c.question, QStringLiteral("File %1 Created.").arg(script())}));
        const QFileInfo written(script());
        // Looks at the name itself and not at what it leads to: the link must be gone, with a
        // regular file in its place.
        EXPECT_FALSE(written.isSymLink());
        EXPECT_TRUE(testenv::readTextFile(script()).startsWith(QStringLiteral("#!/bin/sh\nexec ")));
        EXPECT_TRUE(written.permissions() & QFile::ExeOwner);
        EXPECT_EQ(testenv::readTextFile(victim), QStringLiteral("victim content\n"));
        EXPECT_EQ(QFileInfo(victim).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther), QFile::Permissions())
            << "no mode set on the link's target";
        // Hidden files are listed too, so a temporary file with a leading dot would not be missed.
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden), QStringList());
    }
}

// The connected main window makes the batch file of a saved session and schedules it through
// the wizard, on each backend (the fake systemctl, the fake crontab); the command the backend
// was given, run by hand, imports.
class BatchFileEndToEnd : public e2e::CommandLineEndToEnd {
protected:
    void TearDown() override
    {
        // The fake runner and the main window are locals of the test and are gone by now, so
        // nothing may reach them through the hooks.
        TLogonBatchFileCreator::SetDialogFunction({});
        TTaskWindows::Install({});
    }
};

TEST_F(BatchFileEndToEnd, TheMainWindowsBatchFileIsScheduledOnEachBackendAndItsCommandImports)
{
    REQUIRE_PG(pg);
    ScopedTestHome home;
    TScriptedPrompter prompter;
    TScopedPrompter use{&prompter};
    ScopedPgSchema schema(pg, QStringLiteral("batch_e2e"));
    TUniConnection conn;
    testenv::configure(conn, pg);
    conn.Connect();
    // The space in the name is deliberate: the path has to survive the quoting in the script and
    // in the task file.
    const QString session = m_work + QStringLiteral("/nightly orders.xlf");
    writeEveryRowSession(conn, schema, session);

    // The windows as window mode sets them up, the script's program being the real one.
    RegisterPostgresDBClasses();
    TLogonBatchFileCreator::SetDialogFunction([](TLogonBatchOptions& options) {
        options.Program = QStringLiteral(MORVANE_BINARY);
        TLogonBatchFileCreateDlg dialog(&options, MainForm());
        return dialog.Execute();
    });
    tasktest::FakeCommandRunner commands;
    TTaskScheduler::Setup setup;
    setup.commands = &commands;
    setup.runnerPath = QStringLiteral(MORVANE_TASK_BINARY);
    RegisterTaskWindows(setup);
    TDBObjectFactory factory(QStringLiteral("Postgres"));
    // The logon comes before the main window is built on the factory, so the window starts out
    // connected. The window is declared after the factory and is therefore destroyed first.
    ASSERT_TRUE(factory.GetDBLogon()->LogonByParams({QStringLiteral("postgres_username=") + pg.user,
                                                     QStringLiteral("postgres_password=") + pg.password,
                                                     QStringLiteral("postgres_server=") + pg.host,
                                                     QStringLiteral("postgres_port=") + pg.port,
                                                     QStringLiteral("postgres_database=") + pg.database}));
    TMainForm main(&factory);
    main.LoggedOn();
    main.show();

    const QString script = m_work + QStringLiteral("/nightly orders.sh");
    // The command each backend was given to start the task's first trigger, as the words a
    // shell gets: the timer's ExecStart, or the crontab line after its five time fields (cron
    // hands it to /bin/sh with its "\%" turned back into "%").
    const struct {
        const char* backend;
        const char* task;
        // Checks what the backend received and returns the words to run, the program first.
        std::function<QStringList(const QString& taskFile)> command;
    } cases[] = {
        {"systemd", "Nightly orders",
         [&](const QString& taskFile) {
             // systemd writes a space in a unit name as \x20. The "1" after the @ is the trigger's
             // number, and it comes back as the last word of the command.
             EXPECT_TRUE(commands.systemctlLines().contains(
                 QStringLiteral("systemctl --user enable --now morvane-task-Nightly\\x20orders@1.timer")));
             const QString service =
                 readFile(home.configHome() + QStringLiteral("/systemd/user/morvane-task-Nightly\\x20orders@.service"));
             const qsizetype at = service.indexOf(QStringLiteral("ExecStart="));
             EXPECT_GE(at, 0) << service.toStdString();
             // "ExecStart=" has 10 characters, so with it at 100 and the line's end at 150,
             // mid(110, 40) takes just the value. The "1" is passed on as the instance name.
             const QStringList words =
                 tasktest::execStartWords(service.mid(at + 10, service.indexOf(u'\n', at) - at - 10), QStringLiteral("1"));
             EXPECT_EQ(words, (QStringList{QStringLiteral(MORVANE_TASK_BINARY), taskFile, QStringLiteral("1")}));
             return words;
         }},
        {"crontab", "Nightly orders 100%",
         [&](const QString&) {
             const QStringList lines = QString::fromUtf8(commands.crontab).split(u'\n');
             const qsizetype at = lines.indexOf(QStringLiteral("# BEGIN Morvane tasks"));
             EXPECT_GE(at, 0) << commands.crontab.toStdString();
             const QString line = lines.value(at + 1);
             const QStringList fields = line.split(u' ');
             // Fields 0 and 1 are the minute and the hour, which depend on when the test runs.
             // Day, month and weekday as stars make the task a daily one.
             EXPECT_EQ(fields.mid(2, 3), (QStringList{"*", "*", "*"})) << line.toStdString();
             // split keeps empty parts, so joining with a space gives back the command exactly,
             // even where it has two spaces in a row.
             QString command = fields.mid(5).join(u' ');
             // cron takes a bare % as a line break, so the crontab holds it escaped. The "100%" in
             // this case's task name puts one into the line.
             command.replace(QStringLiteral("\\%"), QStringLiteral("%"));
             return QStringList{QStringLiteral("/bin/sh"), QStringLiteral("-c"), command};
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.backend);
        const QString name = QString::fromUtf8(c.task);
        commands.systemdAnswers = c.backend == std::string("systemd");
        // The table is emptied so that the row count below comes from this backend's run alone.
        conn.ExecSQL(QStringLiteral("delete from %1.orders").arg(schema.quoted()));
        ModalDriver driver(60000);
        driver.Then([&](QWidget* dialog) {
            setFileNames(dialog, session, m_work + QStringLiteral("/nightly orders.log"), script);
            click(dialog, "btnScheduleTask");
        });
        driver.Then([&](QWidget* wizard) {
            click(wizard, "btnNext");
            QTest::keyClicks(FindComponentOrRaise<QLineEdit>(wizard, QStringLiteral("edtTaskName")), name);
            auto* kinds = FindComponentOrRaise<QComboBox>(wizard, QStringLiteral("ComboBox1"));
            kinds->setCurrentIndex(kinds->findText(QStringLiteral("Daily")));
            for (int page = 0; page < 4; ++page)  // details (now, every day), account, finish
                click(wizard, "btnNext");
        });
        driver.Then([&](QWidget* list) {
            EXPECT_EQ(list->windowTitle(), QStringLiteral("Task Scheduler"));
            list->close();
        });
        // Taken before the action, because the action creates the script: false for the first
        // backend, true for the second.
        const bool again = QFile::exists(script);
        prompter.Messages.clear();
        FindComponentOrRaise<QAction>(&main, QStringLiteral("actCreateBatchFile"))->trigger();
        EXPECT_TRUE(driver.Done());
        // The script of the first backend is there already: replaced after the question (OK).
        EXPECT_EQ(prompter.Texts(), again ? QStringList{QStringLiteral("Batch file \"%1\" already exists.\r\nReplace it?").arg(script)}
                                          : QStringList())
            << prompter.Texts().join(u'\n').toStdString();

        // The session holds the window's logon; the task runs the script.
        TMyIniFile ini(session);
        EXPECT_EQ(ini.ReadString(QStringLiteral("TargetDB"), QStringLiteral("Server"), QString()), pg.host);
        EXPECT_EQ(ini.ReadString(QStringLiteral("TargetDB"), QStringLiteral("Database"), QString()), pg.database);
        const QString taskFile = TTaskStore().fileOf(name);
        EXPECT_EQ(TTaskStore::loadFile(taskFile).programPath(), script);

        const QStringList words = c.command(taskFile);
        // Guards words[0] below; with an empty list the test stops here instead of reading past
        // its end.
        ASSERT_GE(words.size(), 2);
        QProcess p;
        start(p, words.mid(1), words[0]);
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        EXPECT_EQ(count(conn, schema.quoted() + QStringLiteral(".orders")), kGoodRows + 1);
        // Read after the process has ended, since it is the task runner that leaves this state. It
        // shows that the command went through the runner and did not just start the script.
        const TTaskRunState state = TTaskStore::loadState(taskFile);
        EXPECT_EQ(state.result, TTaskRunState::Result::Finished);
        EXPECT_EQ(state.exitCode, 0);
    }
    main.close();
    factory.GetDBLogon()->Logoff();
}

}  // namespace

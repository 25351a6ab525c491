// Window mode from start to end: the real program under Xvfb, without a display and without
// its windows' library, the command line mapping none of the window libraries nor libcurl, the
// application's window run in process (start log, appenders, a throwing slot, a failed
// start), the executor's error report after a run, and the box of a failed reopen.
#include "support/PgTestSchema.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "engine/app/UMorvane.h"
#include "engine/convert/UConvertSessionExecutor.h"
#include "engine/convert/ULogConvertOutputer.h"
#include "engine/options/UTableDestOptions.h"
#include "engine/session/UTollarkSessionObjectFactory.h"
#include "foundation/UDebugHelper.h"
#include "foundation/UExceptionStat.h"
#include "foundation/URttiUtil.h"
#include "foundation/USystemUtil.h"
#include "platform/UniConnection.h"
#include "platform/UniQuery.h"
#include "ui/service/UExceptionReport.h"
#include "ui/UGuarded.h"
#include "ui/main/UMainForm.h"
#include "ui/main/UPostgresLogonForm.h"
#include "ui/UProcessMessages.h"
#include "ui/UWindowMode.h"

#include <QApplication>
#include <QFile>
#include <QMdiArea>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The defaults describe a failed run, so a result that was never filled in cannot pass for a clean
// exit.
struct ProgramRun {
    int exitCode = -1;
    bool crashed = true;
    QString err;
};

// The real program with a home of its own; env changes the environment (removing a name
// when its value is null).
ProgramRun runProgram(const QString& home, const QString& program, const QStringList& args,
                      const QList<QPair<QString, QString>>& env)
{
    QProcess p;
    // Three layers, the later winning: the tests' own environment, which keeps the search path and
    // the like, then the private home, then the caller's changes.
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("HOME"), home);
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    e.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    for (const auto& [name, value] : env) {
        // Null and empty differ here: QString() takes the variable away, while an empty string
        // that is not null would leave it set to nothing.
        if (value.isNull())
            e.remove(name);
        else
            e.insert(name, value);
    }
    p.setProcessEnvironment(e);
    p.setWorkingDirectory(home);
    p.start(program, args);
    // While waiting, QProcess goes on reading the program's output into its buffer, so even the
    // long listing of the loader cannot fill the pipe and block the program.
    EXPECT_TRUE(p.waitForFinished(60000));
    ProgramRun r;
    r.crashed = p.exitStatus() != QProcess::NormalExit;
    r.exitCode = p.exitCode();
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Libraries a command-line run never maps: the windows' and libjpeg (window mode only) and
// libcurl (a download only).
constexpr const char* kNotOnTheCommandLine[] = {"libQt6Gui.so", "libQt6Widgets.so", "libmorvane-windows.so", "libcurl",
                                                "libjpeg"};

// Everything window mode installs, taken back after the test.
struct WindowModeGuard {
    // Runs on every way out of a test, a failed assertion included, so no later test meets hooks
    // of this one. The last call registers the logon forms anew, because a test may have put a
    // factory of its own in their place.
    ~WindowModeGuard()
    {
        SetWindowModeStarter(nullptr);
        TTollark::SetGUIRunner(nullptr);
        TApp::SetExceptionReporter(nullptr);
        TApp::SetUpdateCheckStarter(nullptr);
        TExceptionStat::SetReporter(nullptr);
        RegisterLogonFormClasses();
    }
};

}  // namespace

TEST(WindowMode, RealProgramOpensUnderXvfbAndSaysWhenThereIsNoDisplay)
{
    REQUIRE_XVFB_RUN(xvfbRun)
    QTemporaryDir home;
    // The program started is xvfb-run, which takes a free display number for -a, hands the -s text
    // to the X server and then runs the real program. The platform variable is removed so that an
    // offscreen setting of the tests does not keep Qt away from that display.
    const ProgramRun shown =
        runProgram(home.path(), xvfbRun,
                   {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x900x24"),
                    QStringLiteral(MORVANE_BINARY)},
                   {{QStringLiteral("QT_QPA_PLATFORM"), QString()},
                    {QStringLiteral("MORVANE_TEST_CLOSE_MAIN_WINDOW"), QStringLiteral("1")}});
    EXPECT_FALSE(shown.crashed);
    // xvfb-run ends with the status of the command it ran, so this 0 is the program's own.
    EXPECT_EQ(shown.exitCode, 0) << shown.err.toStdString();
    // A status of 0 alone would not show an error that was reported and survived; window mode
    // writes such errors to this file.
    EXPECT_TRUE(testenv::readTextFile(home.filePath(QStringLiteral("config/morvane/exception.log"))).isEmpty());

    // All of these have to go: with either display name left, Qt could find a desktop, and with a
    // platform name left it might need none.
    const ProgramRun noDisplay = runProgram(home.path(), QStringLiteral(MORVANE_BINARY), {},
                                            {{QStringLiteral("DISPLAY"), QString()},
                                             {QStringLiteral("WAYLAND_DISPLAY"), QString()},
                                             {QStringLiteral("QT_QPA_PLATFORM"), QString()}});
    EXPECT_FALSE(noDisplay.crashed);  // no abort of Qt's
    EXPECT_EQ(noDisplay.exitCode, 2);
    EXPECT_TRUE(noDisplay.err.startsWith(QStringLiteral("morvane: no display for the main window"))) << noDisplay.err.toStdString();
}

TEST(WindowMode, TheCommandLineMapsNoWindowLibrary)
{
    // The loader lists every library it maps; the windows' library and QtGui/QtWidgets are
    // mapped in window mode only, libcurl by a download only. QtCore shows that the listing
    // itself works.
    QTemporaryDir home;
    // With LD_DEBUG=files the dynamic loader writes each file it loads to standard error, which is
    // what run.err holds.
    const QList<QPair<QString, QString>> env{{QStringLiteral("LD_DEBUG"), QStringLiteral("files")},
                                             {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}};
    // One run that needs no session, and one that gets as far as a session file that is not there.
    // The exit status is not checked, as only the mapped libraries matter.
    const QStringList runs[] = {
        {QStringLiteral("--version")},
        {QStringLiteral("session=") + home.filePath(QStringLiteral("missing.xlf")),
         QStringLiteral("logfile=") + home.filePath(QStringLiteral("run.log"))},
    };
    for (const QStringList& args : runs) {
        const ProgramRun run = runProgram(home.path(), QStringLiteral(MORVANE_BINARY), args, env);
        SCOPED_TRACE(args.join(u' ').toStdString());
        EXPECT_FALSE(run.crashed);
        EXPECT_TRUE(run.err.contains(QStringLiteral("file=libQt6Core.so"))) << run.err.left(2000).toStdString();
        // The names are parts of file names, so "libcurl" also finds the library with any version
        // or suffix after it.
        for (const char* library : kNotOnTheCommandLine)
            EXPECT_FALSE(run.err.contains(QLatin1String(library))) << library;
    }
}

TEST(WindowMode, AWindowLibraryThatCannotBeLoadedEndsWithStatus2NamingIt)
{
    struct Case {
        const char* trap;
        const char* library;  // the bytes beside the program; null: no file
        const char* reason;
    };
    const Case cases[] = {
        {"the program copied without its windows' library", nullptr, "No such file or directory"},
        {"a file of that name that is no library", "not an ELF file\n", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("morvane"));
        // The library is looked for beside the program, so the program gets a directory of its own
        // where the test decides what lies there. QFile::copy keeps the permissions, so the copy
        // can be run.
        ASSERT_TRUE(QFile::copy(QStringLiteral(MORVANE_BINARY), program));
        const QString library = dir.filePath(QStringLiteral("libmorvane-windows.so"));
        if (c.library)
            testenv::writeFile(dir, QStringLiteral("libmorvane-windows.so"), c.library);
        // The offscreen platform rules out a missing display, which ends with status 2 as well;
        // the text checked below tells the two apart.
        const ProgramRun run = runProgram(dir.path(), program, {},
                                          {{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")},
                                           {QStringLiteral("MORVANE_TEST_CLOSE_MAIN_WINDOW"), QStringLiteral("1")}});
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.exitCode, 2);
        // The line break belongs to the expected text: the full path ends the first line, and the
        // loader's reason comes below it.
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("morvane: the windows cannot be loaded from ") + library + u'\n'))
            << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String(c.reason))) << run.err.toStdString();
    }
}

TEST(WindowMode, RunLogsStartShowsTheShellHandlesASlotsErrorAndDetachesItsAppenders)
{
    ScopedTestHome home;
    WindowModeGuard guard;
    TScriptedPrompter prompter;
    TScopedPrompter use(&prompter);
    int argc = 1;
    char name[] = "morvane";
    // Laid out as main gets it: writable text and a null after the last argument. The arrays are
    // locals of the test and so outlive the run.
    char* argv[] = {name, nullptr};
    InitializeUnits();
    // Null means that no application object was made, as the tests already have one.
    EXPECT_EQ(StartWindowMode(argc, argv), nullptr);  // the tests' application is window mode's
    TTollark::SetGUIRunner(RunWindow);
    // Counted just before the run, so the two more expected inside it are those the run itself
    // adds.
    const int appendersBefore = TLog::Global()->AppenderCount();
    TMorvane* app = TMorvane::Instance(QStringLiteral("/opt/morvane/morvane"));
    app->SetArguments({});

    bool checked = false;
    QString logonCaption;
    QTimer poll;
    // Run blocks in the event loop until the window closes, so the checks have to happen inside
    // that loop. The timer also ticks while the logon dialog is open, and so can close it. Ticks
    // go by without effect until the form is visible, then one closes the dialog, and a later one
    // makes the checks.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        TMainForm* form = MainForm();
        if (checked || !form || !form->isVisible())
            return;
        // The window asks for the logon as it opens; cancelled, it stays disconnected.
        if (QWidget* modal = QApplication::activeModalWidget()) {
            logonCaption = modal->windowTitle();
            modal->close();
            return;
        }
        // The form can be visible a moment before the logon is asked for. Going on now would close
        // the window without having seen the dialog, so this tick waits for the next.
        if (logonCaption.isEmpty())
            return;
        // Set before the steps below and not after them: should one of them run events, another
        // tick must not start the checks again.
        checked = true;
        EXPECT_EQ(logonCaption, QStringLiteral("Logon - Morvane"));
        EXPECT_FALSE(form->findChild<QAction*>(QStringLiteral("actLogoff"))->isEnabled());
        EXPECT_TRUE(TDebugHelper::GetLog().contains(QStringLiteral("[debug]\tStart morvane")));
        EXPECT_EQ(TLog::Global()->AppenderCount(), appendersBefore + 2);  // exception.log and the statistics
        EXPECT_TRUE(IsGUIMode());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Morvane"));
        EXPECT_EQ(form->size(), QSize(TMainForm::ClientWidth, TMainForm::ClientHeight));
        EXPECT_NE(form->findChild<QMdiArea*>(QStringLiteral("mdiArea")), nullptr);
        // A slot that raises: the report, an error line, the program goes on.
        auto* button = new QPushButton(form);
        QObject::connect(button, &QPushButton::clicked, button,
                         guarded([] { throw Exception(QStringLiteral("Boom in a slot")); }));
        // The slot runs within this call, so the report is over and the statistics are cleared
        // when the next line looks.
        button->click();
        EXPECT_FALSE(TExceptionStat::HasErrors());
        EXPECT_TRUE(form->isVisible());
        // "Open Exception File" opens the file the window mode's appender has just written.
        form->findChild<QAction*>(QStringLiteral("OpenExceptionFile1"))->trigger();
        // The last entry of an empty list must not be read. The other branch records a failure
        // without leaving the lambda, because the window still has to be closed.
        if (!prompter.OpenedUrls.isEmpty()) {
            const QString opened = prompter.OpenedUrls.last().toLocalFile();
            EXPECT_EQ(opened, GetExceptionLogFileName(QStringLiteral("morvane")));
            EXPECT_TRUE(testenv::readTextFile(opened).contains(QStringLiteral("[error]\tBoom in a slot")));
        } else {
            ADD_FAILURE() << "nothing opened: " << prompter.Texts().join(u'|').toStdString();
        }
        // Ends the event loop, and with it the call of Run below. A return before this line, once
        // checked is set, would leave the test hanging.
        form->close();
    });
    poll.start(20);
    app->Run();
    // The expectations in the timer count only if it got that far; a window closed early would
    // otherwise pass unnoticed.
    EXPECT_TRUE(checked);
    EXPECT_EQ(app->ExitCode(), 0);
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")), QStringList{QStringLiteral("Boom in a slot")});
    EXPECT_TRUE(testenv::readTextFile(GetExceptionLogFileName(QStringLiteral("morvane"))).contains(QStringLiteral("[error]\tBoom in a slot")));
    // Both window-mode appenders are off "Global" again.
    EXPECT_EQ(TLog::Global()->AppenderCount(), appendersBefore);
    EXPECT_EQ(TExceptionStat::Appender(), nullptr);
    // The test takes the application object away itself, so that the next one starts without one.
    delete app;
}

TEST(WindowMode, AFailedStartShowsTheErrorBoxAndEndsWithStatus2)
{
    ScopedTestHome home;
    WindowModeGuard guard;
    TScriptedPrompter prompter;
    TScopedPrompter use(&prompter);
    // The starter does the real start first and registers the failing factory afterwards, so that
    // the failing one is the last registered under the form's name. What the real start made is
    // handed on unchanged.
    SetWindowModeStarter([](int& argc, char** argv) {
        auto made = StartWindowMode(argc, argv);
        // The logon object builds its form while the application object is created.
        TRttiUtil::RegisterFactory(QStringLiteral("UPostgresLogonForm.TPostgresLogonForm"),
                                   QStringLiteral("TPostgresLogonForm"), nullptr, [](TComponent*) -> TComponent* {
                                       throw Exception(QStringLiteral("The logon window cannot be built"));
                                   });
        return made;
    });
    char name[] = "morvane";
    char* argv[] = {name, nullptr};
    // The exception has to be turned into the box and the status inside ProgramMain; if it came
    // out, it would end this test instead.
    EXPECT_EQ(ProgramMain(1, argv), 2);
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")),
              QStringList{QStringLiteral("The logon window cannot be built")});
    // Nothing half built stays behind: the application object whose creation failed no longer
    // counts as existing.
    EXPECT_FALSE(TApp::Exists());
}

namespace {

// Members are destroyed from the last to the first: the connection goes first, then the hooks,
// then the scoped prompter, and only then the prompter it points to. Keep prompter above use.
class WindowModePg : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PG_IN(pg)
        RegisterPostgresDBClasses();
        RegisterConvertRunClasses();
        dbFactory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
        testenv::configure(*dbFactory->GetConnection(), pg);
        dbFactory->GetConnection()->Connect();
    }
    // The destination is a static pointer to the factory of this fixture. It is cleared before the
    // members are destroyed, so it never points to a deleted factory, even after a failed test.
    void TearDown() override { TTableDestOptions::DestDBObjectFactory() = nullptr; }

    testenv::PgParams pg;
    ScopedTestHome home;
    QTemporaryDir dir;
    TScriptedPrompter prompter;
    TScopedPrompter use{&prompter};
    WindowModeGuard guard;
    std::unique_ptr<TDBObjectFactory> dbFactory;
};

}  // namespace

TEST_F(WindowModePg, ExecutorShowsConvertHasExceptionOnceAfterRejectedRowsOnlyInWindowMode)
{
    ScopedPgSchema schema(pg, QStringLiteral("winrun"));
    TTableDestOptions::DestDBObjectFactory() = dbFactory.get();
    // The primary key is what makes a second append of the same workbook fail row by row.
    dbFactory->GetConnection()->ExecSQL(
        QStringLiteral("create table %1.items (id integer primary key, name text, amount numeric(10,2), day date)")
            .arg(schema.quoted()));
    const QString book = dir.filePath(QStringLiteral("items.xlsx"));
    ASSERT_TRUE(QFile::copy(testenv::dataFile(QStringLiteral("engine/items.xlsx")), book));
    // The load type is part of the file name, so items0.xlf and items1.xlf can lie side by side.
    // All values go into one call of arg, which does not search the inserted text again: a percent
    // sign in a path stays as it is.
    auto session = [&](const char* loadType) {
        return testenv::writeFile(
            dir, QStringLiteral("items%1.xlf").arg(QLatin1String(loadType)),
            QStringLiteral("[Load]\r\nDestSchema=%1\r\nDestTable=items\r\nHeader=-1\r\nErrorsToAllow=0\r\n"
                           "SourceFile=%2\r\nLoadType=%3\r\n"
                           "DestFields=id*integer**|name*text**|amount*numeric**|day*date*yyyy-mm-dd*\r\n")
                .arg(schema.name(), book, QLatin1String(loadType))
                .toUtf8());
    };
    TTollarkSessionObjectFactory sessions;
    // A new session and executor for each run, so nothing counted in one reaches the next. The
    // return type auto gives a copy of the result, which outlives the executor.
    auto run = [&](const QString& path) {
        std::unique_ptr<TTaskSession> task = sessions.LoadSession(path);
        TConvertSessionExecutor executor;
        TLogConvertOutputer outputer;
        outputer.SetLogFile(dir.filePath(QStringLiteral("run.log")));
        executor.SetSession(task.get());
        executor.SetOutputer(&outputer);
        executor.SetProcessMessages(ProcessMessagesPump());
        // True for the runs with rejected rows as well: Execute tells that the run went through,
        // and only the result tells what became of the rows.
        EXPECT_TRUE(executor.Execute());
        return executor.Result();
    };
    const QString append = session("0");

    InstallExceptionReport();
    TExceptionStat::Init();  // window mode
    // The table is still empty, so all rows of the workbook go in and no box may appear.
    EXPECT_TRUE(run(append).AllSucceeded());
    EXPECT_TRUE(prompter.Messages.isEmpty());
    EXPECT_EQ(run(append).RowsRejected, 5);  // every key is there already
    // One box for the whole run, although five rows were rejected.
    EXPECT_EQ(prompter.Texts(QStringLiteral("Error Message")), QStringList{QStringLiteral("Convert Has Exception.")});
    // Load type 1 succeeds with the same keys that made the append fail. The message count stays
    // at 1, so the error of the run before is not shown again.
    EXPECT_TRUE(run(session("1")).AllSucceeded());  // a clean run after it shows nothing
    EXPECT_EQ(prompter.Messages.size(), 1);
    TExceptionStat::Done();  // the command line has no statistics: nothing shows
    // The same five rejections as before, now without statistics: the count of 1 below is still
    // the box of the earlier run.
    EXPECT_EQ(run(append).RowsRejected, 5);
    EXPECT_EQ(prompter.Messages.size(), 1);
}

TEST_F(WindowModePg, ACommandLineImportOfALocalWorkbookMapsNoWindowLibraryNorLibcurl)
{
    ScopedPgSchema schema(pg, QStringLiteral("winlibs"));
    dbFactory->GetConnection()->ExecSQL(
        QStringLiteral("create table %1.items (id integer primary key, name text, amount numeric(10,2), day date)")
            .arg(schema.quoted()));
    const QString book = dir.filePath(QStringLiteral("items.xlsx"));
    ASSERT_TRUE(QFile::copy(testenv::dataFile(QStringLiteral("engine/items.xlsx")), book));
    const QString session = testenv::writeFile(
        dir, QStringLiteral("items.xlf"),
        QStringLiteral("[Load]\r\nDestSchema=%1\r\nDestTable=items\r\nHeader=-1\r\nErrorsToAllow=0\r\n"
                       "SourceFile=%2\r\nLoadType=0\r\n"
                       "DestFields=id*integer**|name*text**|amount*numeric**|day*date*yyyy-mm-dd*\r\n")
            .arg(schema.name(), book)
            .toUtf8());
    // The program is a process of its own and shares nothing with the fixture's connection, so the
    // server and the logon go in as arguments. No display and no platform are left to it, as on a
    // machine without a desktop.
    const ProgramRun run = runProgram(
        dir.path(), QStringLiteral(MORVANE_BINARY),
        {QStringLiteral("session=") + session, QStringLiteral("logfile=") + dir.filePath(QStringLiteral("run.log")),
         QStringLiteral("postgres_server=") + pg.host, QStringLiteral("postgres_port=") + pg.port,
         QStringLiteral("postgres_database=") + pg.database, QStringLiteral("postgres_username=") + pg.user,
         QStringLiteral("postgres_password=") + pg.password},
        {{QStringLiteral("LD_DEBUG"), QStringLiteral("files")}, {QStringLiteral("DISPLAY"), QString()},
         {QStringLiteral("WAYLAND_DISPLAY"), QString()}, {QStringLiteral("QT_QPA_PLATFORM"), QString()}});
    EXPECT_FALSE(run.crashed);
    // On a failure the run's own log is printed, since standard error is full of the loader's
    // lines.
    EXPECT_EQ(run.exitCode, 0) << testenv::readTextFile(dir.filePath(QStringLiteral("run.log"))).toStdString();
    TUniQuery q(dbFactory->GetConnection());
    q.SetSQL(QStringLiteral("select count(*) from %1.items").arg(schema.quoted()));
    q.Open();
    // Read over another connection than the import's, so the five rows must have been committed.
    EXPECT_EQ(q.Fields(0).AsString(), QStringLiteral("5"));
    // Shows that the run got as far as the database library and that the listing works; without it
    // the missing names below would prove nothing.
    EXPECT_TRUE(run.err.contains(QStringLiteral("file=libpq.so"))) << run.err.left(2000).toStdString();
    for (const char* library : kNotOnTheCommandLine)
        EXPECT_FALSE(run.err.contains(QLatin1String(library))) << library;
}

TEST_F(WindowModePg, AFailedReopenShowsTheServersMessageInOneBox)
{
    TUniConnection* admin = dbFactory->GetConnection();
    // Roles belong to the whole server and not to a schema, so the process id keeps test programs
    // running side by side apart. A process id can come again, hence the drop before the create.
    const QString role = QStringLiteral("win_reopen_%1").arg(::getpid());
    admin->ExecSQL(QStringLiteral("drop role if exists %1").arg(role));
    admin->ExecSQL(QStringLiteral("create role %1 login password 'reopen-pw'").arg(role));
    // Declared before the logon and so destroyed after it, when the test's own connection is gone.
    // The sessions of the role are ended before it is dropped. An exception leaving a destructor
    // would end the whole test program, so failures of the cleanup are swallowed.
    struct DropRole {
        TUniConnection* c;
        QString r;
        ~DropRole()
        {
            try {
                c->ExecSQL(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where usename = '%1'").arg(r));
                c->ExecSQL(QStringLiteral("drop role if exists %1").arg(r));
            } catch (...) {
            }
        }
    } drop{admin, role};

    TDBLogon logon(QStringLiteral("Postgres"));
    // The hooks tie the logon to the window layer, whose prompter takes the box checked at the
    // end.
    InstallLogonHooks(logon);
    TUniConnection* c = logon.GetConnection();
    testenv::configure(*c, pg);
    // After configure, which would otherwise put the usual test user back in place of the role.
    c->Username = role;
    c->Password = QStringLiteral("reopen-pw");
    c->Connect();
    EXPECT_TRUE(logon.CheckConnection());  // a good connection: no box
    EXPECT_TRUE(prompter.Messages.isEmpty());

    // Taking the login right away stops new sessions only, so the open one has to be ended too. In
    // this order a reopen cannot slip in between: when the session ends, the role is already
    // barred.
    admin->ExecSQL(QStringLiteral("alter role %1 nologin").arg(role));
    admin->ExecSQL(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity where usename = '%1'").arg(role));
    // The check finds the session dead and tries to reopen it; the server refuses the role, and
    // the answer is false rather than an exception.
    EXPECT_FALSE(logon.CheckConnection());
    // Exactly one box, not one for the lost session and another for the refused login. It is an
    // assertion because the next line reads the first message.
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_TRUE(prompter.Messages[0].Text.contains(QStringLiteral("is not permitted to log in")))
        << prompter.Messages[0].Text.toStdString();
}

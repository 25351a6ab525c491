// The main window on the test PostgreSQL: every logon through the real logon form and
// TDBFacade, the start dialog once per run, logoff with child windows, the Help menu's
// addresses and exception file, the tab strip over plain child windows, the start dialog's
// settings and lists, the version text and the options dialog.
#include "support/BooleanTextCases.h"
#include "support/TestEnv.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ScopedWizardFactory.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/db/UDBImportSettings.h"
#include "dataaccess/db/UDBObjectFactory.h"
#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "engine/options/UTableDestOptions.h"
#include "engine/session/URecentFileList.h"
#include "foundation/UConfigFile.h"
#include "foundation/UMyIniFile.h"
#include "foundation/URegUtil.h"
#include "foundation/USystemUtil.h"
#include "foundation/UWebSettings.h"
#include "platform/UniConnection.h"
#include "ui/main/UAboutBoxDialog.h"
#include "ui/main/UAppSettings.h"
#include "ui/UComponentLookup.h"
#include "ui/main/UDBConvertFormManager.h"
#include "ui/main/ULoadOptionDlg.h"
#include "ui/main/UMDIPager.h"
#include "ui/main/UMainForm.h"
#include "ui/URegisterUiClasses.h"
#include "ui/main/UStartTaskDlg.h"
#include "ui/main/UTabRenameDlg.h"
#include "ui/main/UVersionLabel.h"
#include "ui/wizard/UWizardDlg.h"
#include "ui/wizard/UWizardFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Drives the real main window and its dialogs and checks what a user would see: enabled actions,
// tabs, titles, messages and stored settings. A test that needs the window calls open(), queues
// steps on a ModalDriver, and then makes the call that shows a modal dialog; the steps must be
// queued first because that call does not return until the dialog closes. Message boxes, file
// questions and opened addresses go to the scripted prompter, whose records the tests read
// afterwards. Settings kept in static members outlive a test, so TearDown puts them back. Tests
// that log on take the server's values from pg, after REQUIRE_PG_IN.
class MainWindow : public ::testing::Test {
protected:
    // The classes are registered before the factory is made for "Postgres". The window is not made
    // here, so a test can first write config or registry values that the window reads while
    // opening.
    void SetUp() override
    {
        RegisterPostgresDBClasses();
        registerUiClasses();
        factory = std::make_unique<TDBObjectFactory>(QStringLiteral("Postgres"));
    }
    // The form goes before the factory, because it was built on the factory's raw pointer.
    void TearDown() override
    {
        form.reset();
        factory.reset();
        // These four settings are static and would carry over into the next test in the same
        // process: the two addresses would enable Help items, and a cleared launch flag would
        // suppress the start dialog.
        TWebSettings::SetHomepageUrl(QString());
        TWebSettings::SetSupportEmail(QString());
        TAppSettings::SetShowLaunch(true);
        TDBImportSettings::SetDefaultFieldType(QString());
    }
    // Showing the window does not ask for a logon; tests call FormShow() for that. To open a
    // second window, reset form first: make_unique builds the new window before the assignment
    // destroys the old one, so both would exist for a moment.
    void open()
    {
        form = std::make_unique<TMainForm>(factory.get());
        form->show();
    }
    // The logon form's step: the test database's values, then Return (Connect).
    ModalDriver::Step logonStep()
    {
        // Captures the fixture, not the values, so pg is read when the dialog appears. The step
        // may therefore be built early, but it must run while the fixture is alive.
        return [this](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("Logon - Morvane"));
            FindComponentOrRaise<QLineEdit>(modal, QStringLiteral("edServer"))->setText(pg.host);
            FindComponentOrRaise<QLineEdit>(modal, QStringLiteral("edtPort"))->setText(pg.port);
            FindComponentOrRaise<QLineEdit>(modal, QStringLiteral("edUsername"))->setText(pg.user);
            // The name is typed into the editable combo instead of picked, so it need not be in
            // the drop-down list.
            FindComponentOrRaise<QComboBox>(modal, QStringLiteral("cbbDatabase"))->setEditText(pg.database);
            auto* password = FindComponentOrRaise<QLineEdit>(modal, QStringLiteral("edPassword"));
            password->setText(pg.password);
            QTest::keyClick(password, Qt::Key_Return);
        };
    }
    // Closes the window itself instead of pressing a named button, so the step does not depend on
    // which controls the dialog has.
    static ModalDriver::Step cancelStep()
    {
        return [](QWidget* modal) { modal->close(); };
    }
    // With a pointer given, the state of the "do not show" box is copied out before the dialog
    // closes. The pointed-to bool must live until the step has run, not just until it is queued.
    static ModalDriver::Step startDialogStep(bool* ticked = nullptr)
    {
        return [ticked](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("Start a task - Morvane"));
            if (ticked)
                *ticked = FindComponentOrRaise<QCheckBox>(modal, QStringLiteral("chkNotShow"))->isChecked();
            FindComponentOrRaise<QPushButton>(modal, QStringLiteral("btnClose"))->click();
        };
    }
    // Among the database actions, the enabled ones.
    QStringList enabledDBActions() const
    {
        // The result follows the order of this list, with btnTaskList last, and tests compare it
        // as an ordered list. A name added here belongs at the same place in connectedActions.
        QStringList on;
        for (const char* name : {"actLogon", "actLogoff", "actQuery", "actOpenSql", "act1To1", "actNTo1",
                                 "actOpen1To1Session", "actOpenNTo1Session", "actCreateBatchFile", "actViewTableData"})
            if (control(name)->isEnabled())
                on << QLatin1String(name);
        // Looked up apart from the others because it is a tool button, while control() looks for a
        // QAction unless told otherwise.
        if (control<QToolButton>("btnTaskList")->isEnabled())
            on << QStringLiteral("btnTaskList");
        return on;
    }
    // Changes the file only. A window that is already open does not pick the value up by itself:
    // the address test reopens the window, and the options test calls TDBImportSettings::Load().
    void writeConfig(const QString& section, const QString& key, const QString& value)
    {
        TMyIniFile ini(GetConfigIniFileName());
        ini.WriteString(section, key, value);
    }
    // A plain child window that records its close by caption.
    class TPlainChild : public QWidget {
    public:
        // closed may be null when a test does not care about the order. Otherwise the child keeps
        // the pointer, so the list must outlive the child.
        TPlainChild(const QString& caption, QStringList* closed) : m_closed(closed) { setWindowTitle(caption); }

    protected:
        // The caption is noted at the moment of closing, so a renamed child is recorded under its
        // new name. Deleting the widget without a close event records nothing.
        void closeEvent(QCloseEvent* event) override
        {
            if (m_closed)
                *m_closed << windowTitle();
            QWidget::closeEvent(event);
        }

    private:
        QStringList* m_closed;
    };
    // Hands the pager a function that makes the widget, not a finished widget, so a failure while
    // making it happens inside NewChild, which then returns null. The caption is given twice: as
    // the widget's title, which activeCaption() reads, and to the pager for the tab.
    QWidget* child(const QString& caption, QStringList* closed = nullptr)
    {
        return form->FormManager()->Pager()->NewChild([caption, closed] { return new TPlainChild(caption, closed); },
                                                      caption);
    }
    // The window's control of this object name.
    template <class T = QAction>
    T* control(const char* name) const
    {
        // Needs open() to have run, since the search starts at the form. The default type QAction
        // lets menu actions be named without a template argument; other controls must state their
        // class.
        return FindComponentOrRaise<T>(form.get(), QString::fromLatin1(name));
    }
    // Reads the title of the widget inside the active frame, and gives an empty string when no
    // child is active.
    QString activeCaption() const
    {
        QMdiSubWindow* w = form->MdiArea()->activeSubWindow();
        return w ? w->widget()->windowTitle() : QString();
    }
    // Tab texts in index order, so position i in the result is the i that ChildOfTab(i) takes, as
    // long as no tab is moved or closed in between.
    QStringList tabs() const
    {
        QStringList t;
        const QTabBar* strip = control<QTabBar>("pgcChild");
        for (int i = 0; i < strip->count(); ++i)
            t << strip->tabText(i);
        return t;
    }

    // The order of these members matters. The test home comes first, so it exists before the
    // others are made and is removed after the form and factory are gone.
    ScopedTestHome home;
    testenv::PgParams pg;
    TScriptedPrompter prompter;
    // Declared after prompter because it holds its address: it is destroyed first, so the prompter
    // is still alive when it is taken out of use.
    TScopedPrompter use{&prompter};
    std::unique_ptr<TDBObjectFactory> factory;
    // Declared after the factory it points to, so the form would go first even without TearDown.
    std::unique_ptr<TMainForm> form;
};

// What enabledDBActions() gives while connected, in the same order. actLogon is absent because it
// is enabled only while logged off.
const QStringList connectedActions = {"actLogoff", "actQuery", "actOpenSql", "act1To1", "actNTo1",
                                      "actOpen1To1Session", "actOpenNTo1Session", "actCreateBatchFile",
                                      "actViewTableData", "btnTaskList"};

}  // namespace

// The state is checked twice, before the question and after it is cancelled, so a cancelled logon
// has to leave the window as it opened.
TEST_F(MainWindow, ACancelledLogonKeepsEverythingDisabledAndShowsNoStartDialog)
{
    open();
    EXPECT_EQ(enabledDBActions(), QStringList{"actLogon"});
    EXPECT_FALSE(control<QComboBox>("cbbSchema")->isEnabled());
    EXPECT_FALSE(control<QTabBar>("pgcChild")->isVisible());
    EXPECT_EQ(control("About1")->text(), QStringLiteral("About Morvane"));
    EXPECT_FALSE(control("actCascade")->isEnabled());  // no child window yet
    ModalDriver driver;
    driver.Then(cancelStep());  // a start dialog after it would fail the test
    form->FormShow();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(driver.Handled(), 1);
    EXPECT_FALSE(form->Connected());
    EXPECT_EQ(enabledDBActions(), QStringList{"actLogon"});
    // The plain title stays, unlike after a logoff, which adds "-- Not Logged On".
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Morvane"));
}

TEST_F(MainWindow, TheStartDialogFollowsTheFirstLogonOnlyAndSelectTaskAlwaysShowsIt)
{
    REQUIRE_PG_IN(pg)
    open();
    ModalDriver driver;
    // Both steps are queued at once because FormShow() shows the two dialogs one after the other
    // before it returns.
    driver.Then(logonStep()).Then(startDialogStep());
    form->FormShow();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(form->Connected());
    EXPECT_TRUE(factory->GetConnection()->Connected());
    EXPECT_EQ(enabledDBActions(), connectedActions);
    EXPECT_NE(form->DBDictionary(), nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Morvane"));

    // Logs off so that the next FormShow() has to ask for a logon again within the same run.
    control("actLogoff")->trigger();
    EXPECT_FALSE(factory->GetConnection()->Connected());
    driver.Then(logonStep());  // the second logon of the run: no start dialog
    form->FormShow();
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(form->Connected());
    // The count runs over the driver's whole life: logon and start dialog the first time make 2,
    // the second logon makes 3. A start dialog after the second logon would have had no step.
    EXPECT_EQ(driver.Handled(), 3);

    driver.Then(startDialogStep());
    QTest::mouseClick(control<QToolButton>("btnTaskList"), Qt::LeftButton);
    EXPECT_TRUE(driver.Done());
}

// Works on the facade and factory alone, with no main window open.
TEST_F(MainWindow, AFacadeLogonWhileConnectedLogsOffFirst)
{
    REQUIRE_PG_IN(pg)
    TDBFacade facade;
    facade.SetFactory(factory.get());
    {
        // The block ends this driver before the second logon gets its own.
        ModalDriver driver;
        driver.Then(logonStep());
        EXPECT_TRUE(facade.Logon());
        EXPECT_TRUE(driver.Done());
    }
    EXPECT_TRUE(facade.IsConnected());
    // Starts as true so that a step that never ran fails the check below. The step reads the
    // connection while the form is still open, which shows that the old logon ended before the
    // question and not after it.
    bool connectedWhileAsked = true;
    ModalDriver driver;  // the same form again: a driver of its own
    driver.Then([&](QWidget* modal) {
        connectedWhileAsked = factory->GetConnection()->Connected();
        modal->close();
    });
    EXPECT_FALSE(facade.Logon());  // cancelled: false and closed
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(connectedWhileAsked);
    EXPECT_FALSE(facade.IsConnected());
    // Logging off again while already disconnected still counts as success.
    EXPECT_TRUE(facade.Logoff());
}

TEST_F(MainWindow, LogoffClosesTheChildrenLastFirstHidesTheTabsAndLeavesOnlyLogon)
{
    REQUIRE_PG_IN(pg)
    TAppSettings::SetShowLaunch(false);
    // The static flag alone is not enough, because opening the window reads the stored value
    // again. "-1" is the stored form of a ticked box. With the start dialog off, the single logon
    // step below is all that FormShow() needs.
    RegWriteString(TAppSettings::Key(), QStringLiteral("NotShowLaunch"), QStringLiteral("-1"));
    open();
    ModalDriver driver;
    driver.Then(logonStep());
    form->FormShow();
    ASSERT_TRUE(form->Connected());
    QStringList closed;
    // Both children write to one list, which therefore shows the order of their closing. It is
    // declared before they are made and is still alive when the logoff closes them.
    child(QStringLiteral(" First"), &closed);
    child(QStringLiteral(" Second"), &closed);
    EXPECT_TRUE(control<QTabBar>("pgcChild")->isVisible());
    EXPECT_TRUE(control("actTileVertically")->isEnabled());
    control("actLogoff")->trigger();
    EXPECT_EQ(closed, QStringList({" Second", " First"}));
    EXPECT_FALSE(control<QTabBar>("pgcChild")->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Morvane -- Not Logged On"));
    EXPECT_EQ(enabledDBActions(), QStringList{"actLogon"});
    EXPECT_FALSE(control("actTileVertically")->isEnabled());
    // The database tree is emptied too, so no table of the old connection can be picked.
    EXPECT_EQ(control<QTreeWidget>("tvDB")->topLevelItemCount(), 0);
}

TEST_F(MainWindow, ViewTableDataWithoutATableSaysSo)
{
    open();
    // Enables the actions without a logon, so this test needs no database server.
    form->EnableDBActions();
    control("actViewTableData")->trigger();
    EXPECT_EQ(prompter.Texts(), QStringList{"Please select a table or view."});
    // The refusal comes before any child window is made.
    EXPECT_EQ(form->FormManager()->PageCount(), 0);
    form->TreeDblClick();  // nothing selected: nothing happens
    // The count is still the 1 from above, so the double click gave no message of its own.
    EXPECT_EQ(prompter.Texts().size(), 1);
}

// The toolbar's drop-down buttons do what their menus' first items do (the one-workbook
// wizard, opening a session), and follow those items' enabled state.
TEST_F(MainWindow, TheToolbarsDropDownButtonsDoWhatTheirMenusFirstItemsDo)
{
    open();
    EXPECT_FALSE(control<QToolButton>("btnImport")->isEnabled());
    EXPECT_FALSE(control<QToolButton>("btnOpenSession")->isEnabled());
    form->EnableDBActions();
    auto* import = control<QToolButton>("btnImport");
    for (QToolButton* b : {import, control<QToolButton>("btnOpenSession")}) {
        SCOPED_TRACE(b->objectName().toStdString());
        ASSERT_TRUE(b->isEnabled());
        QAction* first = b->menu()->actions().first();
        int triggered = 0;
        QObject::connect(first, &QAction::triggered, b, [&triggered] { ++triggered; });
        // Made for the wizard button only. The session button asks through the scripted prompter,
        // which shows no modal window, so a step queued for it would never run.
        std::optional<ModalDriver> driver;  // the wizard shows, and is closed
        if (b == import)
            driver.emplace().Then([](QWidget* modal) { modal->close(); });
        // Clicks 8 pixels from the left edge at half height, on the main part of the button and
        // away from its drop-down arrow, so the button's own action runs and not its menu.
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
        EXPECT_EQ(triggered, 1);
        if (driver)
            EXPECT_TRUE(driver->Done());
    }
    // The loop proves that each button triggers its menu's first item; these two lines prove which
    // action that item is.
    EXPECT_EQ(import->menu()->actions().first(), control("act1To1"));
    EXPECT_EQ(control<QToolButton>("btnOpenSession")->menu()->actions().first(), control("actOpen1To1Session"));
}

// "Open 1 To 1 Session" and "Open N To 1 Session" started in the program's working folder,
// not where "Save Session" puts a bare name (the documents' Morvane folder).
TEST_F(MainWindow, OpenSessionStartsWhereSaveSessionWritesElseInTheDocuments)
{
    open();
    form->EnableDBActions();
    const QString docs = GetMyDocumentsFolder();
    // Must hold before the recursive removal below: it makes sure that the documents folder lies
    // inside the temporary test home and is not the user's own.
    ASSERT_TRUE(docs.startsWith(home.path()));
    QDir(docs + QStringLiteral("/Morvane")).removeRecursively();
    control("actOpen1To1Session")->trigger();  // no folder yet: the documents (cancelled)
    ASSERT_TRUE(QDir().mkpath(docs + QStringLiteral("/Morvane")));
    control("actOpen1To1Session")->trigger();
    control("actOpenNTo1Session")->trigger();
    // One entry for each question asked: the bare documents folder while "Morvane" does not exist,
    // then that folder for both kinds of session once it does.
    EXPECT_EQ(prompter.StartPaths, (QStringList{docs, docs + QStringLiteral("/Morvane"), docs + QStringLiteral("/Morvane")}));
}

TEST_F(MainWindow, HomepageAndSupportEmailComeFromConfigIni)
{
    open();
    // With no address configured, the menu items are disabled instead of opening nothing.
    EXPECT_FALSE(control("Home1")->isEnabled());
    EXPECT_FALSE(control("SupportEmail1")->isEnabled());
    // The addresses are taken up when a window opens, so the first window is dropped before they
    // are written and a new one is opened afterwards.
    form.reset();
    writeConfig(QStringLiteral("Web"), QStringLiteral("HomepageUrl"), QStringLiteral("https://morvane.example.test/"));
    writeConfig(QStringLiteral("Web"), QStringLiteral("SupportEmail"), QStringLiteral("help@morvane.example.test"));
    open();
    ASSERT_TRUE(control("Home1")->isEnabled());
    ASSERT_TRUE(control("SupportEmail1")->isEnabled());
    control("Home1")->trigger();
    control("SupportEmail1")->trigger();
    // The homepage is opened as written, while the mail address gets "mailto:" in front.
    EXPECT_EQ(prompter.OpenedUrls, QList<QUrl>({QUrl(QStringLiteral("https://morvane.example.test/")),
                                                QUrl(QStringLiteral("mailto:help@morvane.example.test"))}));

    // Content: the contents page beside the program, or its name in a message.
    control("Content1")->trigger();
    // Both outcomes are accepted because the page may or may not lie beside the test program. If
    // it does, it is the third opened address after the two above.
    EXPECT_TRUE(prompter.OpenedUrls.size() == 3 || prompter.Texts(QStringLiteral("Help")).size() == 1);
}

TEST_F(MainWindow, OpenExceptionFileSaysSoWhileNothingWasLogged)
{
    open();
    control("OpenExceptionFile1")->trigger();
    EXPECT_TRUE(prompter.OpenedUrls.isEmpty());
    // Asserted, not just expected, because the next line reads element 0.
    ASSERT_EQ(prompter.Texts().size(), 1);
    EXPECT_EQ(prompter.Texts()[0], QStringLiteral("No error has been logged yet: \"%1\" does not exist.")
                                       .arg(TMainForm::ExceptionFileName()));
    EXPECT_TRUE(TMainForm::ExceptionFileName().endsWith(QStringLiteral("/exception.log")));
}

TEST_F(MainWindow, TheTabsFollowTheChildrenWhenTheyCloseAndTheTabsPopupRenames)
{
    open();
    // Each new child comes to the front, so C is active once all three are made.
    child(QStringLiteral("A"));
    child(QStringLiteral("B"));
    child(QStringLiteral("C"));
    EXPECT_EQ(tabs(), QStringList({"A", "B", "C"}));
    EXPECT_EQ(activeCaption(), QStringLiteral("C"));
    EXPECT_TRUE(form->MdiArea()->activeSubWindow()->isMaximized());

    // A click on a tab brings its window to the front; activating a window selects its tab.
    QTabBar* strip = control<QTabBar>("pgcChild");
    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(0).center());
    EXPECT_EQ(activeCaption(), QStringLiteral("A"));
    // Index 2 is C, which puts C in front before the middle window is closed.
    form->MdiArea()->setActiveSubWindow(form->FormManager()->Pager()->ChildOfTab(2));
    EXPECT_EQ(strip->currentIndex(), 2);

    // | closed        | then active | tabs        |
    form->FormManager()->Pager()->ChildOfTab(1)->close();  // the middle
    EXPECT_EQ(tabs(), QStringList({"A", "C"}));
    // C was in front when B closed, yet A comes forward: the pager picks the neighbour of the
    // closed tab and does not keep the active window.
    EXPECT_EQ(activeCaption(), QStringLiteral("A"));  // the tab before it
    form->FormManager()->Pager()->ChildOfTab(0)->close();  // the first
    EXPECT_EQ(tabs(), QStringList({"C"}));
    // The first tab has none before it, so the choice falls on the one that remains.
    EXPECT_EQ(activeCaption(), QStringLiteral("C"));  // the last one

    // Rename through the tab's popup.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, strip->tabRect(0).center());
    // Sent straight to the strip at the centre of its first tab. The call returns with the popup
    // still open, so no modal driver is needed for it.
    QApplication::sendEvent(strip, &menuEvent);
    QMenu* popup = form->findChild<QMenu*>(QStringLiteral("pmTabs"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isVisible());
    popup->hide();
    // The pager remembers the tab under the click even after the popup is hidden. The rename and
    // close actions triggered below rely on that index.
    EXPECT_EQ(form->FormManager()->Pager()->PopupTabIndex(), 0);
    // Runs one full rename through the dialog. The label is compared with the tab's text at that
    // moment, so the second call expects "Sales". Each call has its own driver, which is gone
    // before the next dialog opens.
    auto rename = [&](const QString& typed) {
        ModalDriver driver;
        driver.Then([&](QWidget* modal) {
            EXPECT_EQ(modal->windowTitle(), QStringLiteral("Rename Tab Name"));
            EXPECT_EQ(FindComponentOrRaise<QLabel>(modal, QStringLiteral("lblCurrentName"))->text(), tabs().value(0));
            auto* edit = FindComponentOrRaise<QLineEdit>(modal, QStringLiteral("edtNewName"));
            edit->clear();
            QTest::keyClicks(edit, typed);
            FindComponentOrRaise<QPushButton>(modal, QStringLiteral("OKBtn"))->click();
        });
        // Item 1 of the popup is the rename and item 0, used at the end, is the close. Reordering
        // the menu breaks both.
        popup->actions().at(1)->trigger();
        EXPECT_TRUE(driver.Done());
    };
    rename(QStringLiteral("Sales"));
    EXPECT_EQ(tabs(), QStringList{"Sales"});
    EXPECT_EQ(activeCaption(), QStringLiteral("Sales"));
    // The dialog is still accepted with OK; it is the three typed blanks that are ignored, for the
    // tab and the window title alike.
    rename(QStringLiteral("   "));  // blanks change nothing
    EXPECT_EQ(tabs(), QStringList{"Sales"});
    EXPECT_EQ(activeCaption(), QStringLiteral("Sales"));

    popup->actions().at(0)->trigger();  // "Close": the last one, the tabs hide
    EXPECT_TRUE(tabs().isEmpty());
    EXPECT_FALSE(control<QTabBar>("pgcChild")->isVisible());
    EXPECT_TRUE(form->MdiArea()->subWindowList().isEmpty());
}

TEST_F(MainWindow, AChildThatCannotBeMadeGivesTheSystemErrorBoxAndNoTab)
{
    // Written before the window opens, because the error text checked below quotes this address.
    writeConfig(QStringLiteral("Web"), QStringLiteral("SupportEmail"), QStringLiteral("help@morvane.example.test"));
    open();
    // The maker throws instead of returning a widget. NewChild catches the exception, reports it
    // through the prompter and returns null, so callers have to check the result.
    QWidget* made = form->FormManager()->Pager()->NewChild(
        []() -> QWidget* { throw Exception(QStringLiteral("The editor cannot be built")); }, QStringLiteral(" Query"));
    EXPECT_EQ(made, nullptr);
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(prompter.Messages[0].Title, QStringLiteral("System Error"));
    EXPECT_EQ(prompter.Messages[0].Kind, TPrompter::Icon::Error);
    EXPECT_EQ(prompter.Messages[0].Text,
              QStringLiteral("Form create error, please send mail to help@morvane.example.test!\nThe editor cannot be built"));
    // The failed child leaves no empty tab behind, and the strip stays hidden as it was before.
    EXPECT_EQ(control<QTabBar>("pgcChild")->count(), 0);
    EXPECT_FALSE(control<QTabBar>("pgcChild")->isVisible());
}

// "NotShowLaunch" is a settings flag; a text that is no boolean leaves the start dialog shown.
TEST(AppSettings, NotShowLaunchIsASettingsFlag)
{
    // A plain test without the fixture, so it needs a test home of its own to keep the registry
    // writes out of the user's settings.
    ScopedTestHome home;
    for (const booleantext::SettingsFlagCase& c : booleantext::kSettingsFlagCases) {
        RegWriteString(TAppSettings::Key(), QStringLiteral("NotShowLaunch"), QString::fromUtf8(c.text));
        TAppSettings::LoadShowLaunch();
        // The stored flag is the opposite of the one read: a case with value 1 means "do not show"
        // and gives false, while every other value gives true.
        EXPECT_EQ(TAppSettings::ShowLaunch(), c.value != 1) << "\"" << c.text << "\" " << c.trap;
    }
    // Static, so the last case's result is not left to later tests.
    TAppSettings::SetShowLaunch(true);
}

TEST_F(MainWindow, NotShowLaunchSurvivesARestartAndSelectTaskStillShowsTheDialogTicked)
{
    REQUIRE_PG_IN(pg)
    open();
    {
        // The block ends the dialog before form.reset() below destroys the window it was built on.
        TStartTaskDlg dialog(form.get());
        EXPECT_EQ(dialog.size(), QSize(TStartTaskDlg::ClientWidth, TStartTaskDlg::ClientHeight));
        auto* box = FindComponentOrRaise<QCheckBox>(&dialog, QStringLiteral("chkNotShow"));
        EXPECT_FALSE(box->isChecked());
        dialog.show();
        // A real click, not setChecked(), so the handler runs as it would for a user. The value is
        // in the store right after it, without closing the dialog.
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(RegReadString(TAppSettings::Key(), QStringLiteral("NotShowLaunch")), QStringLiteral("-1"));  // at once
    }
    form.reset();
    // Without this the static flag would still be false from the click, and the check after open()
    // would pass even if the store were never read.
    TAppSettings::SetShowLaunch(true);  // the run ends; the next one reads the store
    open();
    EXPECT_FALSE(TAppSettings::ShowLaunch());
    ModalDriver driver;
    // Only the logon is queued: a start dialog here would find no step.
    driver.Then(logonStep());
    form->FormShow();
    EXPECT_TRUE(driver.Done());
    ASSERT_TRUE(form->Connected());
    bool ticked = false;
    driver.Then(startDialogStep(&ticked));
    QTest::mouseClick(control<QToolButton>("btnTaskList"), Qt::LeftButton);
    EXPECT_TRUE(driver.Done());
    EXPECT_TRUE(ticked);
}

// The lists are stored under the session keys before the window and the dialog are made, so the
// dialog has to find them in the store.
TEST_F(MainWindow, TheStartDialogListsTheStoredSessionsAndItsLinksRunTheMainWindowsActions)
{
    TRecentFileList files;
    files.SetKey(QStringLiteral("Software\\Kestavel\\Morvane\\SessionList"));
    files.Add(QStringLiteral("/data/orders.xlf"));
    files.Add(QStringLiteral("/data/Sales & Costs.xlf"));
    TRecentFileList folders;
    folders.SetKey(QStringLiteral("Software\\Kestavel\\Morvane\\NTo1SessionList"));
    folders.Add(QStringLiteral("/data/month.xln"));
    open();
    TStartTaskDlg dialog(form.get());
    form->ConnectStartTask(dialog);
    QStringList shown, paths;
    // Text and data are gathered apart because they differ: Qt menus take a single "&" as a
    // shortcut mark, so the text doubles it, while the data keeps the path that is to be opened.
    for (QAction* a : dialog.pmFileSessions->actions()) {
        shown << a->text();
        paths << a->data().toString();
    }
    EXPECT_EQ(paths, QStringList({"/data/Sales & Costs.xlf", "/data/orders.xlf"}));  // most recent first
    EXPECT_EQ(shown, QStringList({"/data/Sales && Costs.xlf", "/data/orders.xlf"}));  // "&" shows as itself
    ASSERT_EQ(dialog.pmFolderSessions->actions().size(), 1);
    EXPECT_EQ(dialog.pmFolderSessions->actions()[0]->data().toString(), QStringLiteral("/data/month.xln"));
    // The links underline their words only: no blank before or after them.
    for (const char* name : {"alblWizardImportFile", "alblWizardImportFolder", "alblOpenFileSession", "alblOpenFolderSession"}) {
        const QString text = FindComponentOrRaise<QLabel>(&dialog, QLatin1String(name))->text();
        EXPECT_EQ(text, text.trimmed()) << name;
    }

    // A link closes the dialog and runs the main window's action: here the folder wizard,
    // on its folder page (its destination page lists the test database's tables).
    REQUIRE_PG_IN(pg)
    ASSERT_TRUE(factory->GetDBLogon()->LogonByParams(
        {QStringLiteral("postgres_server=") + pg.host, QStringLiteral("postgres_port=") + pg.port,
         QStringLiteral("postgres_username=") + pg.user, QStringLiteral("postgres_password=") + pg.password,
         QStringLiteral("postgres_database=") + pg.database}));
    // The accessor returns a reference to shared state, so this assignment lasts beyond the test
    // unless it is undone.
    TTableDestOptions::DestDBObjectFactory() = factory.get();
    // Cleared in a destructor so that it also happens when an ASSERT leaves the test early. It
    // runs before TearDown destroys the factory, so the shared pointer never refers to a dead one.
    struct TPutBack {
        ~TPutBack() { TTableDestOptions::DestDBObjectFactory() = nullptr; }
    } putBack;
    TScopedWizardFactory wizards;
    QString caption;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        auto* frame = qobject_cast<TWizardFrame*>(modal);
        ASSERT_NE(frame, nullptr) << modal->windowTitle().toStdString();
        // Copied out now, since the frame may be gone once Cancel has closed it and the caption is
        // compared after the driver is done.
        caption = frame->CurrentPage()->Caption();
        QTest::mouseClick(FindComponentOrRaise<QPushButton>(frame->CurrentPage(), QStringLiteral("btnCancel")),
                          Qt::LeftButton);
    });
    dialog.show();
    QTest::mouseClick(FindComponentOrRaise<QLabel>(&dialog, QStringLiteral("alblWizardImportFolder")), Qt::LeftButton);
    EXPECT_TRUE(driver.Done());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(caption, QStringLiteral("Open Source"));
    // The wizard has to open without any message; if there was one, its text is printed.
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();
}

TEST_F(MainWindow, VersionLabelAndAboutBox)
{
    // | version text | shown                                |
    EXPECT_EQ(TVersionLabel::FormatCaption(TVersionLabel::DefaultMask(), QStringLiteral("1.2.3.4")),
              QStringLiteral("Version 1.2 (Release 3 Build 4)"));
    EXPECT_EQ(TVersionLabel::FormatCaption(TVersionLabel::DefaultMask(), QStringLiteral("1.2")),
              QStringLiteral("Version 1.2 (Release x Build x)"));  // missing parts at the end
    EXPECT_EQ(TVersionLabel::FormatCaption(TVersionLabel::DefaultMask(), QStringLiteral("1..3.4")),
              QStringLiteral("Version 1.x (Release 3 Build 4)"));  // an empty part
    EXPECT_EQ(TVersionLabel::FormatCaption(TVersionLabel::DefaultMask(), QStringLiteral("x.x.x.x")),
              QStringLiteral("Version x.x (Release x Build x)"));  // no version at all
    // The first two parts are themselves "%s". They are put in as plain text, so the result is
    // "%s-%s" and the remaining parts 7 and 8 do not slip into them.
    EXPECT_EQ(TVersionLabel::FormatCaption(QStringLiteral("%s-%s"), QStringLiteral("%s.%s.7.8")),
              QStringLiteral("%s-%s"));  // a part is never read as a mask

    TAboutBoxDialog about;
    about.ProductName = QStringLiteral("Morvane");
    // Made without a parent, so the unique_ptr is the sole owner.
    std::unique_ptr<TAboutBox> box(about.NewForm(nullptr));
    EXPECT_TRUE(box->ProductName->text().startsWith(QStringLiteral("Morvane (")));
    // Matters on a 64-bit x86 build only, where the name must not contain "x86"; on other
    // processors the condition is false whatever the text says.
    EXPECT_FALSE(box->ProductName->text().contains(QStringLiteral("x86")) && QSysInfo::buildCpuArchitecture() == "x86_64");
    EXPECT_TRUE(box->VersionLabel1->text().startsWith(QStringLiteral("Version ")));
    // isHidden() and not isVisible(): the box is never shown, so every control in it is invisible,
    // and only isHidden() tells that this one was hidden on purpose.
    EXPECT_TRUE(box->HyperLink1->isHidden());  // no link given
}

TEST_F(MainWindow, TheOptionsDialogShowsTheStoredTypeOnlyWhenOfferedAndStoresTheChoice)
{
    open();
    writeConfig(QStringLiteral("DBImport"), QStringLiteral("DefaultFieldType"), QStringLiteral("varchar2(40)"));
    // The window is already open, so the value just written has to be loaded by hand.
    TDBImportSettings::Load();
    ModalDriver driver;
    driver.Then([](QWidget* modal) {
        EXPECT_EQ(modal->windowTitle(), QStringLiteral("Options"));
        auto* combo = FindComponentOrRaise<QComboBox>(modal, QStringLiteral("cbbDefaultFieldType"));
        EXPECT_TRUE(combo->currentText().isEmpty());  // not one of the offered types
        // findText() gives -1 for a missing entry, so the check proves that "text" is offered; it
        // also requires that it is not the first entry.
        EXPECT_GT(combo->findText(QStringLiteral("text")), 0);
        combo->setCurrentIndex(combo->findText(QStringLiteral("text")));
        FindComponentOrRaise<QPushButton>(modal, QStringLiteral("btnOKBtn"))->click();
    });
    control("Settings1")->trigger();  // through TTollark's options dialog
    EXPECT_TRUE(driver.Done());
    // Read through a fresh ini object, so the value comes from the file and not from the static
    // setting.
    EXPECT_EQ(TMyIniFile(GetConfigIniFileName()).ReadString(QStringLiteral("DBImport"), QStringLiteral("DefaultFieldType"), QString()),
              QStringLiteral("text"));

    // The second opening shows the stored type, because "text" is one of the offered ones. A
    // different type is then typed and abandoned with Cancel.
    driver.Then([](QWidget* modal) {
        auto* combo = FindComponentOrRaise<QComboBox>(modal, QStringLiteral("cbbDefaultFieldType"));
        EXPECT_EQ(combo->currentText(), QStringLiteral("text"));
        combo->setEditText(QStringLiteral("bigint"));
        FindComponentOrRaise<QPushButton>(modal, QStringLiteral("btnCancelBtn"))->click();
    });
    control("Settings1")->trigger();
    EXPECT_TRUE(driver.Done());
    // The typed "bigint" has not reached the static setting, which still holds the choice made
    // with OK.
    EXPECT_EQ(TDBImportSettings::DefaultFieldType(), QStringLiteral("text"));  // Cancel keeps it
}

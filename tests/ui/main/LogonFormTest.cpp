// The PostgreSQL logon form against the test PostgreSQL: its defaults, the recent entries
// and their removal, the checks before a connect, the database list and when it is fetched
// again, failure and success in both modes, a server that never answers, a password the old
// store could not hold, and a modal logon through TDBLogon::ShowLogonForm.
#include "support/PgTestSchema.h"
#include "support/ui/ModalDriver.h"
#include "support/ui/ScriptedPrompter.h"

#include "dataaccess/logon/UDBLogon.h"
#include "dataaccess/postgres/UPostgresDBClassInit.h"
#include "dataaccess/postgres/UPostgresDBLogonOption.h"
#include "engine/app/UApp.h"
#include "foundation/UExceptionStat.h"
#include "ui/UComponentLookup.h"
#include "ui/service/UExceptionReport.h"
#include "ui/main/UPostgresLogonForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class LogonForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterPostgresDBClasses();
        RegisterLogonFormClasses();
        InstallExceptionReport();
        logon = std::make_unique<TDBLogon>(QStringLiteral("Postgres"));
        form = dynamic_cast<TPostgresLogonForm*>(logon->GetLogonForm());
        ASSERT_NE(form, nullptr);
    }
    void TearDown() override
    {
        TApp::SetExceptionReporter(nullptr);
        TExceptionStat::SetReporter(nullptr);
    }

    template <class T>
    T* control(const char* name) const
    {
        return FindComponentOrRaise<T>(form, QString::fromLatin1(name));
    }
    QString text(const char* name) const { return control<QLineEdit>(name)->text(); }
    void open(TFormUseMode mode = fumSingleLogon)
    {
        form->SetConnection(logon->GetConnection());
        form->SetFormUseMode(mode);
        form->show();
    }
    // An entry of the recent list as an earlier logon saved it.
    void saveEntry(const QString& entry, const QString& server, const QString& database)
    {
        TPostgresDBLogonOption o;
        o.Server = server;
        o.Port = QStringLiteral("5433");
        o.Username = QStringLiteral("clerk");
        o.Database = database;
        o.UseUnicode = QStringLiteral("False");
        o.SaveToRegistry(entry);
    }
    void fill(const testenv::PgParams& p, const QString& password)
    {
        control<QLineEdit>("edServer")->setText(p.host);
        control<QLineEdit>("edtPort")->setText(p.port);
        control<QLineEdit>("edUsername")->setText(p.user);
        control<QLineEdit>("edPassword")->setText(password);
        control<QComboBox>("cbbDatabase")->setEditText(p.database);
    }
    QColor statusColour() const { return control<QLabel>("lblConnect")->palette().color(QPalette::WindowText); }
    // A login role of the test's own with that password; dropped at the end of the test.
    QString loginRole(const testenv::PgParams& p, const QString& prefix, const QString& password)
    {
        TUniConnection admin;
        testenv::configure(admin, p);
        admin.Connect();
        const QString role = QStringLiteral("%1_%2").arg(prefix).arg(QCoreApplication::applicationPid());
        admin.ExecSQL(QStringLiteral("drop role if exists %1").arg(role));
        admin.ExecSQL(QStringLiteral("create role %1 login password '%2'").arg(role, QString(password).replace(u'\'', QStringLiteral("''"))));
        roles << role;
        dropRoles = p;
        return role;
    }
    ~LogonForm() override
    {
        if (roles.isEmpty())
            return;
        try {
            logon.reset();
            TUniConnection admin;
            testenv::configure(admin, dropRoles);
            admin.Connect();
            for (const QString& role : roles)
                admin.ExecSQL(QStringLiteral("drop role if exists %1").arg(role));
        } catch (...) {
        }
    }

    ScopedTestHome home;
    TScriptedPrompter prompter;
    TScopedPrompter use{&prompter};
    std::unique_ptr<TDBLogon> logon;
    TPostgresLogonForm* form = nullptr;
    QStringList roles;
    testenv::PgParams dropRoles;
};

}  // namespace

TEST_F(LogonForm, DefaultsWithoutRecentEntries)
{
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Logon - Morvane"));
    EXPECT_EQ(form->size(), QSize(TPostgresLogonForm::ClientWidth, TPostgresLogonForm::ClientHeight));
    EXPECT_EQ(text("edServer"), QStringLiteral("localhost"));
    EXPECT_EQ(text("edtPort"), QStringLiteral("5432"));
    EXPECT_EQ(control<QComboBox>("cbbDatabase")->currentText(), QStringLiteral("postgres"));
    EXPECT_TRUE(control<QCheckBox>("chkUseUnicode")->isChecked());
    EXPECT_FALSE(control<QCheckBox>("chkSavePassword")->isChecked());
    EXPECT_EQ(control<QComboBox>("cbbRecentDatabases")->count(), 0);
    EXPECT_EQ(control<QPushButton>("btnConnect")->text(), QStringLiteral("Connect"));
    EXPECT_EQ(form->StatusText(), QStringLiteral("Not Connected."));
    EXPECT_EQ(control<QLineEdit>("edPassword")->echoMode(), QLineEdit::Password);
}

TEST_F(LogonForm, TheLastEntryIsChosenElseTheFirst)
{
    saveEntry(QStringLiteral("clerk@alpha:5433:sales"), QStringLiteral("alpha"), QStringLiteral("sales"));
    saveEntry(QStringLiteral("clerk@beta:5433:stock"), QStringLiteral("beta"), QStringLiteral("stock"));
    TPostgresDBLogonOption o;
    o.SetLastEntry(QStringLiteral("clerk@beta:5433:stock"), QString());
    open();
    EXPECT_EQ(control<QComboBox>("cbbRecentDatabases")->currentText(), QStringLiteral("clerk@beta:5433:stock"));
    EXPECT_EQ(text("edServer"), QStringLiteral("beta"));
    EXPECT_EQ(text("edtPort"), QStringLiteral("5433"));
    EXPECT_EQ(text("edUsername"), QStringLiteral("clerk"));
    EXPECT_EQ(control<QComboBox>("cbbDatabase")->currentText(), QStringLiteral("stock"));
    EXPECT_FALSE(control<QCheckBox>("chkUseUnicode")->isChecked());
    // Choosing another entry loads it.
    auto* recent = control<QComboBox>("cbbRecentDatabases");
    recent->setCurrentIndex(0);
    emit recent->activated(0);
    EXPECT_EQ(text("edServer"), QStringLiteral("alpha"));
    // A last entry that is no longer listed: the first one.
    o.SetLastEntry(QStringLiteral("clerk@gone:5433:old"), QString());
    open();
    EXPECT_EQ(control<QComboBox>("cbbRecentDatabases")->currentIndex(), 0);
    EXPECT_EQ(text("edServer"), QStringLiteral("alpha"));
}

TEST_F(LogonForm, AnEmptyServerIsRefusedBeforeAnyConnect)
{
    open();
    control<QLineEdit>("edServer")->clear();
    const auto generation = logon->GetConnection()->Generation();
    control<QPushButton>("btnConnect")->click();
    EXPECT_EQ(prompter.Texts(), QStringList{QStringLiteral("Please input Server.")});
    EXPECT_EQ(logon->GetConnection()->Generation(), generation);
    EXPECT_EQ(form->StatusText(), QStringLiteral("Not Connected."));
    // Nor is the database list asked for.
    control<QComboBox>("cbbDatabase")->showPopup();
    EXPECT_EQ(logon->GetConnection()->Generation(), generation);
}

TEST_F(LogonForm, TheDatabaseListConnectsOncePerChangedText)
{
    REQUIRE_PG(pg)
    open();
    fill(pg, pg.password);
    auto* database = control<QComboBox>("cbbDatabase");
    TUniConnection* c = logon->GetConnection();
    const auto generation = c->Generation();
    database->showPopup();
    database->hidePopup();
    EXPECT_EQ(c->Generation(), generation + 1);
    QStringList items;
    for (int i = 0; i < database->count(); ++i)
        items << database->itemText(i);
    EXPECT_TRUE(items.contains(pg.database));
    EXPECT_TRUE(items.contains(QStringLiteral("postgres")));
    EXPECT_FALSE(items.contains(QStringLiteral("template0")));  // templates are not offered
    EXPECT_EQ(database->currentText(), pg.database);  // the typed name stays chosen
    EXPECT_FALSE(c->Connected());                     // the listing's connection is closed again
    database->showPopup();
    database->hidePopup();
    EXPECT_EQ(c->Generation(), generation + 1);  // same text: no second connect
    database->setEditText(QStringLiteral("postgres"));
    database->showPopup();
    database->hidePopup();
    EXPECT_EQ(c->Generation(), generation + 2);
    // A wrong password while listing: an error box, the list as it was (as the last listing
    // left it: tests running beside this one create and drop databases).
    const int listed = database->count();
    control<QLineEdit>("edPassword")->setText(QStringLiteral("wrong"));
    database->setEditText(pg.database);
    database->showPopup();
    database->hidePopup();
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(prompter.Messages[0].Title, QStringLiteral("Error"));
    EXPECT_TRUE(prompter.Messages[0].Text.contains(QStringLiteral("password authentication failed")));
    EXPECT_EQ(database->count(), listed);
}

TEST_F(LogonForm, AWrongPasswordShowsCannotConnectInRedWithTheCursorBack)
{
    REQUIRE_PG(pg)
    open();
    fill(pg, QStringLiteral("not the password"));
    control<QPushButton>("btnConnect")->click();
    EXPECT_EQ(form->StatusText(), QStringLiteral("Cannot Connect."));
    EXPECT_GT(statusColour().red(), 150);
    EXPECT_LT(statusColour().green(), 60);
    EXPECT_EQ(form->cursor().shape(), Qt::ArrowCursor);
    ASSERT_EQ(prompter.Texts(QStringLiteral("Error Message")).size(), 1);
    EXPECT_TRUE(prompter.Texts(QStringLiteral("Error Message"))[0].contains(QStringLiteral("password authentication failed")));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(TPostgresDBLogonOption().GetEntryNames().isEmpty());  // nothing saved
}

TEST_F(LogonForm, ASuccessSavesTheEntryAndTheLastEntryAndCloses)
{
    REQUIRE_PG(pg)
    open();
    fill(pg, pg.password);
    control<QCheckBox>("chkSavePassword")->setChecked(true);
    control<QPushButton>("btnConnect")->click();
    EXPECT_TRUE(logon->IsConnected());
    EXPECT_EQ(form->StatusText(), QStringLiteral("Connected."));
    EXPECT_LT(statusColour().red(), 60);
    EXPECT_GT(statusColour().green(), 100);
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_FALSE(form->isVisible());
    const QString entry = QStringLiteral("%1@%2:%3:%4").arg(pg.user, pg.host, pg.port, pg.database);
    TPostgresDBLogonOption o;
    EXPECT_EQ(o.GetEntryNames(), QStringList{entry});
    EXPECT_EQ(o.GetLastEntry(QString()), entry);
    o.LoadFromRegistry(entry);
    EXPECT_EQ(o.Server, pg.host);
    EXPECT_EQ(o.Password, pg.password);  // saved because asked to
    EXPECT_EQ(o.UseUnicode, QStringLiteral("True"));
    EXPECT_TRUE(prompter.Messages.isEmpty());
}

TEST_F(LogonForm, ConfigModeTestsTheConnectionAndStaysOpen)
{
    REQUIRE_PG(pg)
    open(fumConfig);
    EXPECT_EQ(control<QPushButton>("btnConnect")->text(), QStringLiteral("Test Connection"));
    EXPECT_TRUE(form->StatusText().isEmpty());
    fill(pg, pg.password);
    control<QPushButton>("btnConnect")->click();
    EXPECT_EQ(form->StatusText(), QStringLiteral("Successful!"));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(LogonForm, ShowLogonFormIsAModalLogon)
{
    REQUIRE_PG(pg)
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        EXPECT_EQ(modal, form);
        fill(pg, pg.password);
        QTest::keyClick(control<QLineEdit>("edPassword"), Qt::Key_Return);  // Connect is the default button
    });
    EXPECT_TRUE(logon->ShowLogonForm());
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Logon - Morvane"));
}

// The order Tab walks: the logon values top down, the buttons, then the recent list.
TEST_F(LogonForm, TabWalksTheValuesTopDownThenTheButtons)
{
    open();
    QStringList order;
    QWidget* w = control<QLineEdit>("edServer");
    for (int i = 0; i < 12; ++i) {
        order << w->objectName();
        w = w->nextInFocusChain();
        while (w && (w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty()))  // a combo's own edit
            w = w->nextInFocusChain();
    }
    EXPECT_EQ(order.join(u','), QStringLiteral("edServer,edtPort,edUsername,edPassword,chkSavePassword,cbbDatabase,"
                                               "chkUseUnicode,btnConnect,btnCancel,btnHelp,cbbRecentDatabases,"
                                               "btnRemoveRecent"));
    // Cancel closes a form that is not connecting.
    control<QPushButton>("btnCancel")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->result(), QDialog::Rejected);
}

// "Remove" takes a stale entry off the list after a question (Cancel keeps it); the last
// logon that named it names nothing any more.
TEST_F(LogonForm, RemoveTakesAStaleEntryOffTheList)
{
    saveEntry(QStringLiteral("clerk@alpha:5433:sales"), QStringLiteral("alpha"), QStringLiteral("sales"));
    saveEntry(QStringLiteral("clerk@gone:5433:old"), QStringLiteral("gone"), QStringLiteral("old"));
    TPostgresDBLogonOption o;
    o.SetLastEntry(QStringLiteral("clerk@gone:5433:old"), QString());
    open();
    ASSERT_EQ(control<QComboBox>("cbbRecentDatabases")->currentText(), QStringLiteral("clerk@gone:5433:old"));
    prompter.Answers << TPrompter::Answer::Cancel;
    control<QPushButton>("btnRemoveRecent")->click();
    EXPECT_EQ(o.GetEntryNames().size(), 2);
    control<QPushButton>("btnRemoveRecent")->click();
    EXPECT_EQ(prompter.Texts(QStringLiteral("Confirm")),
              QStringList(2, QStringLiteral("Remove \"clerk@gone:5433:old\" from the recent databases?")));
    EXPECT_EQ(o.GetEntryNames(), QStringList{"clerk@alpha:5433:sales"});
    EXPECT_EQ(o.GetLastEntry(QString()), QString());
    EXPECT_EQ(control<QComboBox>("cbbRecentDatabases")->currentText(), QStringLiteral("clerk@alpha:5433:sales"));
    EXPECT_EQ(text("edServer"), QStringLiteral("alpha"));
}

// A server that takes the connection and never answers: the form stays live while it waits
// (its timers run), every control but Cancel is off, Esc stops the attempt at once, nothing
// is connected, saved or reported, and the form stays open for another try, which works.
TEST_F(LogonForm, AServerThatNeverAnswersLeavesTheFormLiveAndEscStopsIt)
{
    REQUIRE_PG(pg)
    testenv::PortHolder silent(0);
    ASSERT_GE(silent.fd, 0);
    open();
    fill(pg, pg.password);
    control<QLineEdit>("edServer")->setText(QStringLiteral("127.0.0.1"));
    control<QLineEdit>("edtPort")->setText(QString::number(silent.Port()));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(20);
    QString statusWhileWaiting;
    bool cancelOn = false, connectOn = true, serverOn = true;
    QTimer::singleShot(500, form, [&] {
        statusWhileWaiting = form->StatusText();
        cancelOn = control<QPushButton>("btnCancel")->isEnabled();
        connectOn = control<QPushButton>("btnConnect")->isEnabled();
        serverOn = control<QLineEdit>("edServer")->isEnabled();
        QTest::keyClick(form, Qt::Key_Escape);
    });
    QElapsedTimer t;
    t.start();
    control<QPushButton>("btnConnect")->click();
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_GT(ticks, 10) << "the form's events went on while it waited";
    EXPECT_EQ(statusWhileWaiting, QStringLiteral("Connecting ..."));
    EXPECT_TRUE(cancelOn);
    EXPECT_FALSE(connectOn);
    EXPECT_FALSE(serverOn);
    EXPECT_EQ(form->StatusText(), QStringLiteral("Cancelled."));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(control<QPushButton>("btnConnect")->isEnabled());
    EXPECT_FALSE(logon->IsConnected());
    EXPECT_TRUE(prompter.Messages.isEmpty());
    EXPECT_TRUE(TPostgresDBLogonOption().GetEntryNames().isEmpty());

    fill(pg, pg.password);
    control<QPushButton>("btnConnect")->click();
    EXPECT_TRUE(logon->IsConnected());
    EXPECT_FALSE(form->isVisible());
}

// The database list is fetched again after a failed fetch and when the user or password
// changed since the last one; with nothing changed it is not.
TEST_F(LogonForm, TheDatabaseListIsFetchedAgainAfterAFailureOrAChange)
{
    REQUIRE_PG(pg)
    const QString other = loginRole(pg, QStringLiteral("lister"), QStringLiteral("list-pw"));
    open();
    fill(pg, QStringLiteral("wrong"));
    auto* database = control<QComboBox>("cbbDatabase");
    TUniConnection* c = logon->GetConnection();
    struct Step {
        const char* trap;
        QString user, password;
        int errors;       // error boxes so far
        int fetches;      // successful fetches so far
    };
    const QList<Step> steps = {
        {"a wrong password", pg.user, QStringLiteral("wrong"), 1, 0},
        {"the same values after a failure are tried again", pg.user, QStringLiteral("wrong"), 2, 0},
        {"the right password", pg.user, pg.password, 2, 1},
        {"nothing changed", pg.user, pg.password, 2, 1},
        {"another user", other, QStringLiteral("list-pw"), 2, 2},
        {"another password", other, QStringLiteral("wrong"), 3, 2},
    };
    const auto generation = c->Generation();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.trap);
        control<QLineEdit>("edUsername")->setText(step.user);
        control<QLineEdit>("edPassword")->setText(step.password);
        database->setEditText(pg.database);
        database->showPopup();
        database->hidePopup();
        EXPECT_EQ(prompter.Texts(QStringLiteral("Error")).size(), step.errors);
        EXPECT_EQ(c->Generation() - generation, quint64(step.fetches));
    }
}

// A password the old settings store could not hold (the euro sign) with "Save Password":
// the logon goes through and the password is saved; a store that cannot be written does not
// keep a logon from going through either, and says so once.
TEST_F(LogonForm, APasswordBeyondLatin1IsSavedAndAStoreThatCannotBeWrittenDoesNotBlockTheLogon)
{
    REQUIRE_PG(pg)
    const QString password = QStringLiteral("pr\u00E4mie-\u20AC");
    const QString role = loginRole(pg, QStringLiteral("euro"), password);
    open();
    fill(pg, password);
    control<QLineEdit>("edUsername")->setText(role);
    control<QCheckBox>("chkSavePassword")->setChecked(true);
    control<QPushButton>("btnConnect")->click();
    EXPECT_TRUE(logon->IsConnected());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'\n').toStdString();
    const QString entry = QStringLiteral("%1@%2:%3:%4").arg(role, pg.host, pg.port, pg.database);
    TPostgresDBLogonOption saved;
    saved.LoadFromRegistry(entry);
    EXPECT_EQ(saved.Password, password);

    logon->Logoff();
    open();
    EXPECT_EQ(text("edPassword"), password);
    // The store's file replaced by a folder: nothing can be written any more.
    const QString store = home.configHome() + QStringLiteral("/Kestavel/registry.ini");
    ASSERT_TRUE(QFile::remove(store));
    ASSERT_TRUE(QDir().mkpath(store));
    control<QPushButton>("btnConnect")->click();
    EXPECT_TRUE(logon->IsConnected());
    EXPECT_EQ(form->result(), QDialog::Accepted);
    const QStringList warnings = prompter.Texts(QStringLiteral("Logon"));
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Connected, but the logon could not be saved in the recent databases: ")))
        << warnings[0].toStdString();
    EXPECT_EQ(prompter.Messages.size(), 1);
}

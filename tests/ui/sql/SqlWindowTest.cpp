// The SQL window on the test PostgreSQL: which text runs and on which road, DEFINE, "&&" and
// "&" macros, script progress and errors, counts, the window's own session beside the
// logon's, the run guard, files, and the message window.
#include "ui/sql/SqlWindowFixture.h"

#include "support/ui/ModalDriver.h"

#include "engine/session/URecentFileList.h"
#include "foundation/ULog.h"
#include "foundation/USystemUtil.h"
#include "platform/UniQuery.h"
#include "ui/main/UDBConvertFormManager.h"
#include "ui/main/UMDIPager.h"
#include "ui/main/UMainForm.h"
#include "ui/URecentComboEdit.h"
#include "ui/sql/USqlMessageForm.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QMimeData>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QFile>
#include <QFontDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

namespace {

QStringList infoLines(const TSqlForm* form)
{
    return form->InfoText().split(u'\n');
}

// Every text the message panel shows during a run, in order.
struct InfoRecorder {
    explicit InfoRecorder(TSqlForm* form)
    {
        auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("memInfo"));
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this, memo] { Texts << memo->toPlainText(); });
    }
    QStringList Texts;
    QStringList Progress() const { return Texts.filter(QStringLiteral("Executing... ")); }
};

}  // namespace

TEST_F(SqlWindowTest, OnlyTheSelectionRunsAndDefinesOutsideItAreUnseen)
{
    TSqlForm* form = NewForm();
    form->SetSqlText(QStringLiteral("-- DEFINE n=5\nselect '&&n' as v"));
    QTextCursor c = form->Editor()->textCursor();
    c.movePosition(QTextCursor::Start);
    c.movePosition(QTextCursor::Down);
    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    form->Editor()->setTextCursor(c);
    Execute(form);
    ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("&&n"));

    // The whole text sees the definition.
    form->Editor()->moveCursor(QTextCursor::End);
    Execute(form);
    ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("5"));
}

TEST_F(SqlWindowTest, RoadsAndStatusTexts)
{
    TSqlForm* form = NewForm();
    struct Case {
        const char* sql;
        bool grid;
        int rows;
        bool counted;  // "<n> record(s)" in the status
        const char* trap;
    } cases[] = {
        {"  SELECT g AS n FROM generate_series(1, 3) g", true, 3, true, "blanks and capitals: still a query"},
        {"select g from generate_series(1, 4) g;", true, 4, true, "a closing ; is no second statement"},
        {"with x as (select 1 as a union all select 2) select a from x", true, 2, true,
         "WITH takes the script road and still shows its rows"},
        {"select g from generate_series(1, 3) g -- three", true, 3, true,
         "a closing comment: the count is the rows read, no statement around the text"},
        {"select 1 as a; select 2 as b, 3 as c", true, 1, true, "two statements run as a script"},
        {"pragma table_info", false, 0, false, "pragma: no count"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trap);
        Run(form, QString::fromLatin1(c.sql));
        EXPECT_EQ(form->GridShown(), c.grid) << form->InfoText().toStdString();
        EXPECT_EQ(form->Model()->rowCount(), c.rows);
        const QString status = form->StatusText();
        if (c.grid) {
            if (c.counted)
                EXPECT_TRUE(status.startsWith(QStringLiteral("%1 record(s)  ").arg(c.rows))) << status.toStdString();
            else
                EXPECT_FALSE(status.contains(QLatin1String("record(s)"))) << status.toStdString();
            EXPECT_TRUE(status.endsWith(QLatin1String(" second(s)"))) << status.toStdString();
        }
    }
    // The last statement of the two shows its columns.
    Run(form, QStringLiteral("select 1 as a; select 2 as b, 3 as c"));
    EXPECT_EQ(form->Model()->FieldNames(), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
}

// A text of blanks, comments and semicolons runs nothing: no session is opened, no "0 Affected",
// and the result shown before stays.
TEST_F(SqlWindowTest, ATextWithoutAStatementRunsNothing)
{
    TSqlForm* form = NewForm();
    int finished = 0;
    QObject::connect(form, &TSqlForm::RunFinished, form, [&finished] { ++finished; });
    const char* texts[] = {"", "  \n\t ", "-- a comment\n/* and another */", ";\n ; -- empty statements"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        Run(form, QString::fromLatin1(text));
        EXPECT_EQ(form->StatusText(), QStringLiteral("Nothing to run: the text holds no statement."));
        EXPECT_EQ(form->InfoText(), QString());
        EXPECT_FALSE(form->Connection()->Connected()) << "nothing reached the server";
    }
    EXPECT_EQ(finished, 0);

    // A selection of blanks in a text that holds a statement, after a result.
    Run(form, QStringLiteral("select 7 as n\n\n-- the end"));
    ASSERT_TRUE(form->GridShown());
    QTextCursor blank = form->Editor()->textCursor();
    blank.setPosition(int(QStringLiteral("select 7 as n").size()));
    blank.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    form->Editor()->setTextCursor(blank);
    Execute(form);
    EXPECT_EQ(form->StatusText(), QStringLiteral("Nothing to run: the text holds no statement."));
    EXPECT_TRUE(form->GridShown());
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("7"));
    EXPECT_EQ(finished, 1);
}

TEST_F(SqlWindowTest, AFailingQueryShowsTheServersMessageInRed)
{
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select * from no_such_table_here"));
    EXPECT_FALSE(form->GridShown());
    EXPECT_TRUE(form->InfoIsError());
    const QStringList lines = infoLines(form);
    ASSERT_GE(lines.size(), 3);
    // As psql shows it, and no count for a query that changed nothing.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("ERROR:  relation \"no_such_table_here\" does not exist"),
                                            QStringLiteral("LINE 1: select * from no_such_table_here"),
                                            QStringLiteral("                      ^")}));
    EXPECT_FALSE(form->InfoText().contains(QLatin1String("Affected"))) << form->InfoText().toStdString();
    EXPECT_TRUE(lines.last().endsWith(QLatin1String(" seconds. ")));
    // An error in a row of the first batch is a failing query too.
    Run(form, QStringLiteral("select 10 / (g - 5) from generate_series(1, 10) g"));
    EXPECT_FALSE(form->GridShown());
    EXPECT_TRUE(form->InfoIsError());
    EXPECT_TRUE(form->InfoText().contains(QLatin1String("division by zero"))) << form->InfoText().toStdString();
    // An error in a later batch keeps the rows read and says so in red in the status bar.
    Run(form, QStringLiteral("select 10 / (g - 700) as v from generate_series(1, 1000) g"));
    ASSERT_TRUE(form->GridShown());
    FetchAll(form);
    EXPECT_EQ(form->Model()->rowCount(), 500);
    EXPECT_TRUE(form->StatusText().contains(QLatin1String("division by zero"))) << form->StatusText().toStdString();
    EXPECT_FALSE(form->Connection()->InTransaction());
    // A select that returns no rows but writes them tells how many.
    Run(form, QStringLiteral("select g into %1 from generate_series(1, 4) g").arg(T(QStringLiteral("copied"))));
    EXPECT_FALSE(form->InfoIsError()) << form->InfoText().toStdString();
    EXPECT_EQ(infoLines(form).first(), QStringLiteral("4 Affected"));
    // The next run starts black again.
    Run(form, QStringLiteral("select 1"));
    EXPECT_TRUE(form->GridShown());
    EXPECT_FALSE(form->InfoIsError());
}

// A server's words reach the panel as a person reads them: an escape sequence, a BEL or a bare
// carriage return an error carries shows escaped (it could clear or retitle a terminal the text
// is pasted into); the line ends stay.
TEST_F(SqlWindowTest, ControlCharactersInTheServersWordsShowEscaped)
{
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("do $$ begin raise exception E'clear\\x1b[2J, bell\\x07 and\\rback'; end $$"));
    EXPECT_TRUE(form->InfoIsError());
    EXPECT_TRUE(form->InfoText().contains(QLatin1String("clear\\x1b[2J, bell\\x07 and\\x0dback"))) << form->InfoText().toStdString();
    for (const QString& shown : {form->InfoText(), form->findChild<QPlainTextEdit*>(QStringLiteral("memInfo"))->toPlainText()})
        for (QChar c : shown)
            EXPECT_TRUE(c == u'\n' || c == u'\t' || c.unicode() >= 0x20) << int(c.unicode());
}

// The user's statement runs once: no count runs it again (a sequence and a volatile function
// that logs its calls are the oracle), and a statement that sleeps a second takes one.
TEST_F(SqlWindowTest, EveryStatementRunsOnce)
{
    Exec(QStringLiteral("create sequence %1").arg(T(QStringLiteral("s"))));
    Exec(QStringLiteral("create table %1 (n int)").arg(T(QStringLiteral("calls"))));
    Exec(QStringLiteral("create function %1() returns int volatile language sql as $$ insert into %2 values (1) "
                        "returning 1 $$")
             .arg(T(QStringLiteral("f")), T(QStringLiteral("calls"))));
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select nextval('%1')").arg(T(QStringLiteral("s"))));
    ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("1"));
    EXPECT_EQ(Scalar(QStringLiteral("select last_value from %1").arg(T(QStringLiteral("s")))), QStringLiteral("1"));

    Run(form, QStringLiteral("select %1() from generate_series(1, 1200)").arg(T(QStringLiteral("f"))));
    EXPECT_TRUE(form->StatusText().startsWith(QLatin1String("500 record(s) so far"))) << form->StatusText().toStdString();
    FetchAll(form);
    EXPECT_TRUE(form->StatusText().startsWith(QLatin1String("1200 record(s)  "))) << form->StatusText().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from %1").arg(T(QStringLiteral("calls")))), QStringLiteral("1200"));

    QElapsedTimer t;
    t.start();
    Run(form, QStringLiteral("select pg_sleep(1)"));
    EXPECT_LT(t.elapsed(), 1900);
    EXPECT_TRUE(form->StatusText().startsWith(QLatin1String("1 record(s)  1."))) << form->StatusText().toStdString();
}

TEST_F(SqlWindowTest, DefinesAndMacros)
{
    Exec(QStringLiteral("create table %1 (id int, name text)").arg(T(QStringLiteral("customers"))));
    Exec(QStringLiteral("insert into %1 values (1, 'a'), (2, 'b'), (3, 'c')").arg(T(QStringLiteral("customers"))));
    TSqlForm* form = NewForm();

    // A DEFINE in a comment feeds "&&t"; an undefined reference stays as written.
    Run(form, QStringLiteral("-- DEFINE t=customers\nselect '&&u' as u, count(*) as n from %1.&&t")
                  .arg(schema->quoted()));
    ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("&&u"));
    EXPECT_EQ(Cell(form, 0, 1), QStringLiteral("3"));
    EXPECT_TRUE(prompter.InputPrompts.isEmpty());

    // Two macros are asked in order; Cancel gives the second an empty value and the run goes on.
    prompter.Inputs = {QStringLiteral("1")};
    Run(form, QStringLiteral("select &a + 0 as a, 7 &b as b"));
    EXPECT_EQ(prompter.InputPrompts,
              (QStringList{QStringLiteral("Enter value for \"a\""), QStringLiteral("Enter value for \"b\"")}));
    EXPECT_EQ(prompter.DialogCaptions, (QStringList{QStringLiteral("Set Value"), QStringLiteral("Set Value")}));
    ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("1"));
    EXPECT_EQ(Cell(form, 0, 1), QStringLiteral("7"));

    // The typed value reaches the query (it would otherwise run the bare "&id" and fail).
    prompter.InputPrompts.clear();
    prompter.Inputs = {QStringLiteral("2")};
    Run(form, QStringLiteral("select * from %1 where id = &id").arg(T(QStringLiteral("customers"))));
    ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    ASSERT_EQ(form->Model()->rowCount(), 1);
    EXPECT_EQ(Cell(form, 0, 1), QStringLiteral("b"));
    EXPECT_EQ(form->StatusText().left(12), QStringLiteral("1 record(s) "));

    // The operators "&" and "&&" never prompt.
    prompter.InputPrompts.clear();
    Run(form, QStringLiteral("select a && b as o, x & 1 as m, x&3 as k "
                             "from (select array[1,2] as a, array[2] as b, 5 as x) s"));
    EXPECT_TRUE(prompter.InputPrompts.isEmpty());
    ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("t"));
    EXPECT_EQ(Cell(form, 0, 1), QStringLiteral("1"));
    EXPECT_EQ(Cell(form, 0, 2), QStringLiteral("1"));
}

TEST_F(SqlWindowTest, ScriptProgressAtEachThousandAffectedRows)
{
    const QString t = T(QStringLiteral("nums"));
    TSqlForm* form = NewForm();
    QString script = QStringLiteral("create table %1 (id int primary key, v int);\n").arg(t);
    for (int i = 1; i <= 2500; ++i)
        script += QStringLiteral("insert into %1 values (%2, 0);\n").arg(t).arg(i);
    InfoRecorder inserts(form);
    Run(form, script);
    EXPECT_EQ(inserts.Progress(),
              (QStringList{QStringLiteral("Executing... 1000 Affected"), QStringLiteral("Executing... 2000 Affected")}));
    EXPECT_FALSE(form->InfoIsError());
    EXPECT_EQ(infoLines(form).first(), QStringLiteral("2500 Affected"));
    EXPECT_TRUE(infoLines(form).last().endsWith(QLatin1String(" seconds. ")));
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from %1").arg(t)), QStringLiteral("2500"));

    // One statement of 1,500 rows: 1,500 is no multiple of 1000, so no progress.
    InfoRecorder update(form);
    Run(form, QStringLiteral("update %1 set v = 1 where id <= 1500").arg(t));
    EXPECT_TRUE(update.Progress().isEmpty()) << update.Progress().join(u'|').toStdString();
    EXPECT_EQ(infoLines(form).first(), QStringLiteral("1500 Affected"));
}

TEST_F(SqlWindowTest, AFailingStatementStopsTheScriptAndKeepsTheEarlierOnes)
{
    const QString t = T(QStringLiteral("kept"));
    Exec(QStringLiteral("create table %1 (id int)").arg(t));
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("insert into %1 values (1);\ninsert into %1 values (2);\n"
                             "insert into %2 values (3);\ninsert into %1 values (4);")
                  .arg(t, T(QStringLiteral("missing"))));
    EXPECT_TRUE(form->InfoIsError());
    const QStringList lines = infoLines(form);
    ASSERT_EQ(lines.size(), 7) << form->InfoText().toStdString();
    EXPECT_TRUE(lines[0].contains(QLatin1String("missing"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QLatin1String("LINE 3: insert into "))) << lines[1].toStdString();
    EXPECT_EQ(lines[3], QStringLiteral("Statement 3 of 4 failed; the statements before it are done, the rest did not run."));
    EXPECT_EQ(lines[4], QString());
    EXPECT_EQ(lines[5], QStringLiteral("2 Affected"));
    // The failing statement is tinted in the editor, the cursor at the place the server named.
    const QString text = form->SqlText();
    ASSERT_EQ(form->Editor()->extraSelections().size(), 1);
    EXPECT_EQ(form->Editor()->extraSelections()[0].cursor.selectedText(),
              QStringLiteral("insert into %1 values (3)").arg(T(QStringLiteral("missing"))));
    EXPECT_EQ(form->Editor()->textCursor().position(), text.indexOf(T(QStringLiteral("missing"))));
    QTest::keyClicks(form->Editor(), QStringLiteral(" "));
    EXPECT_TRUE(form->Editor()->extraSelections().isEmpty()) << "the tint goes with the next change";
    EXPECT_EQ(Scalar(QStringLiteral("select string_agg(id::text, ',' order by id) from %1").arg(t)),
              QStringLiteral("1,2"));

    // A transaction the user left aborted is rolled back before the next run.
    Run(form, QStringLiteral("begin;\ninsert into %1 values (5);\nselect 1/0;").arg(t));
    EXPECT_TRUE(form->Connection()->TransactionFailed());
    Run(form, QStringLiteral("select count(*) from %1").arg(t));
    ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("2"));
    EXPECT_EQ(infoLines(form).first(), QStringLiteral("The failed transaction was rolled back."));
}

TEST_F(SqlWindowTest, TheWindowsOwnSessionLeavesTheLogonsConnectionFree)
{
    const QString t = T(QStringLiteral("imported"));
    Exec(QStringLiteral("create table %1 (id int)").arg(t));
    TSqlForm* form = NewForm();
    Run(form, QStringLiteral("select g, 'row ' || g as label from generate_series(1, 1000000) g"));
    ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
    EXPECT_EQ(form->Model()->rowCount(), TSqlForm::FetchRows) << "only the first batch is read";
    EXPECT_EQ(form->RecordCount(), TSqlForm::FetchRows) << "the rows read so far, never a count of its own";
    EXPECT_TRUE(form->StatusText().startsWith(QLatin1String("500 record(s) so far  "))) << form->StatusText().toStdString();
    EXPECT_TRUE(form->Connection()->InTransaction()) << "the cursor reads in its transaction";
    EXPECT_NE(form->Connection()->ExecScalar(QStringLiteral("select pg_backend_pid()")),
              Scalar(QStringLiteral("select pg_backend_pid()")));

    // A write through the logon's connection commits while the rows stay open.
    TUniConnection* logon = factory->GetConnection();
    EXPECT_FALSE(logon->InTransaction());
    Exec(QStringLiteral("insert into %1 values (1)").arg(t));
    TUniConnection third;
    testenv::configure(third, pg);
    third.Connect();
    EXPECT_EQ(third.ExecScalar(QStringLiteral("select count(*) from %1").arg(t)), QStringLiteral("1"));

    // A failed statement in the window leaves the logon's connection usable.
    Run(form, QStringLiteral("select 1/0"));
    EXPECT_TRUE(form->InfoIsError());
    EXPECT_FALSE(form->Connection()->InTransaction()) << "the earlier cursor's transaction ended";
    EXPECT_EQ(Scalar(QStringLiteral("select 42")), QStringLiteral("42"));
    EXPECT_FALSE(logon->InTransaction());

    // Closing the window ends its session.
    const QString pid = form->Connection()->ExecScalar(QStringLiteral("select pg_backend_pid()"));
    EXPECT_TRUE(form->close());
    EXPECT_FALSE(form->Connection()->Connected());
    for (int i = 0; i < 50; ++i) {
        if (Scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid)) == QLatin1String("0"))
            break;
        QTest::qWait(20);
    }
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = %1").arg(pid)), QStringLiteral("0"));
}

// The freeze of old: a statement that sleeps on the server while the user types, presses F8
// again, clicks Stop and presses Esc. The window stays live, runs nothing twice and stops.
TEST_F(SqlWindowTest, WhileAStatementSleepsTheWindowTakesKeysAndStopCancelsIt)
{
    TSqlForm* form = NewForm();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    int finished = 0;
    QObject::connect(form, &TSqlForm::RunFinished, form, [&finished] { ++finished; });
    auto* stop = form->findChild<QToolButton*>(QStringLiteral("tbBreak"));
    EXPECT_FALSE(stop->isEnabled());

    for (const bool byEsc : {false, true}) {
        SCOPED_TRACE(byEsc ? "Esc" : "the Stop button");
        finished = 0;
        form->SetSqlText(QStringLiteral("select pg_sleep(30)"));
        form->Editor()->moveCursor(QTextCursor::End);
        QElapsedTimer t;
        t.start();
        QTest::keyClick(form->Editor(), Qt::Key_F8);
        QTest::qWait(300);
        ASSERT_TRUE(form->IsRunning());
        EXPECT_TRUE(stop->isEnabled());
        EXPECT_FALSE(form->RunAction()->isEnabled());
        EXPECT_EQ(form->InfoText(), QStringLiteral("Executing..."));
        EXPECT_TRUE(form->StatusText().startsWith(QLatin1String("Running for "))) << form->StatusText().toStdString();
        // Typing goes into the editor, and F8 and Ctrl+Enter start nothing.
        QTest::keyClicks(form->Editor(), QStringLiteral(" -- typed"));
        QTest::keyClick(form->Editor(), Qt::Key_F8);
        QTest::keyClick(form->Editor(), Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(form->SqlText(), QStringLiteral("select pg_sleep(30) -- typed"));
        if (byEsc)
            QTest::keyClick(form->Editor(), Qt::Key_Escape);
        else
            QTest::mouseClick(stop, Qt::LeftButton);
        ASSERT_TRUE(Wait(form, 10000));
        EXPECT_LT(t.elapsed(), 10000);
        EXPECT_EQ(finished, 1) << "one run";
        EXPECT_TRUE(form->InfoIsError());
        EXPECT_EQ(infoLines(form).first(), QStringLiteral("ERROR:  canceling statement due to user request"));
        EXPECT_FALSE(stop->isEnabled());
    }
    // The window runs on as before: Ctrl+Enter runs the text.
    form->SetSqlText(QStringLiteral("select 1"));
    QTest::keyClick(form->Editor(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(Wait(form));
    EXPECT_TRUE(form->GridShown());
    EXPECT_TRUE(form->close());
}

// Esc while the rest of the rows is read stops the reading; the rows read stay, and the next
// text runs as any other, with no note of a failed transaction.
TEST_F(SqlWindowTest, EscWhileTheRestIsReadStopsTheReadingAndTheNextRunIsPlain)
{
    TSqlForm* form = NewForm();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Rows that come slowly (Esc meets a batch under way) and quickly (it may meet none).
    for (const char* text : {"select g, pg_sleep(0.004) from generate_series(1, 100000) g",
                             "select g from generate_series(1, 50000000) g"}) {
        SCOPED_TRACE(text);
        Run(form, QString::fromLatin1(text));
        ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
        form->Grid()->setFocus();
        QTest::keyClick(form->Grid(), Qt::Key_End, Qt::ControlModifier);
        QTest::qWait(300);
        ASSERT_TRUE(form->IsRunning());
        QTest::keyClick(form->Grid(), Qt::Key_Escape);
        ASSERT_TRUE(Wait(form, 10000));
        EXPECT_TRUE(form->StatusText().endsWith(QLatin1String("; stopped, the rest was not read.")))
            << form->StatusText().toStdString();
        EXPECT_GE(form->Model()->rowCount(), TSqlForm::FetchRows);
        Run(form, QStringLiteral("select 42 as n"));
        ASSERT_TRUE(form->GridShown()) << form->InfoText().toStdString();
        EXPECT_EQ(Cell(form, 0, 0), QStringLiteral("42"));
        EXPECT_EQ(form->InfoText(), QString()) << "no note for the next run";
    }
}

// Closing a window (and the main window) whose statement runs cancels the statement first;
// the window closes once the server has stopped it.
TEST_F(SqlWindowTest, ClosingAWindowWithARunningStatementCancelsItFirst)
{
    TMainForm main(factory.get());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.EnableDBActions();
    for (const bool mainWindow : {false, true}) {
        SCOPED_TRACE(mainWindow ? "the main window" : "the tab");
        auto* form = qobject_cast<TSqlForm*>(main.FormManager()->NewQuery());
        ASSERT_NE(form, nullptr);
        QPointer<TSqlForm> alive(form);
        Run(form, QStringLiteral("select pg_backend_pid()"));
        const QString pid = Cell(form, 0, 0);
        auto active = [&] {
            return Scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and state = 'active'").arg(pid));
        };
        form->SetSqlText(QStringLiteral("select pg_sleep(30)"));
        form->Execute();
        ASSERT_TRUE(QTest::qWaitFor([&] { return active() == QLatin1String("1"); }, 10000));
        if (mainWindow)
            EXPECT_FALSE(main.close()) << "not at once";
        else
            main.FormManager()->CloseAll();
        ASSERT_TRUE(QTest::qWaitFor([&] { return main.MdiArea()->subWindowList().isEmpty(); }, 10000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(active(), QStringLiteral("0")) << "the statement was cancelled, not left running";
        if (mainWindow)
            EXPECT_TRUE(QTest::qWaitFor([&] { return !main.isVisible(); }, 5000)) << "the main window closed after it";
    }
}

// A transaction begun in a window and not ended shows on its status bar and its tab; closing
// the window (a tab, the main window) asks what becomes of it: Cancel keeps the window and the
// transaction, Roll Back drops the changes, Commit keeps them, and a commit the server refuses
// keeps the window with the server's reason. An aborted transaction holds nothing to keep: no
// question.
TEST_F(SqlWindowTest, AnOpenTransactionShowsAndClosingAsksCommitRollBackOrCancel)
{
    const QString notes = T(QStringLiteral("notes"));
    Exec(QStringLiteral("create table %1 (id int primary key, note text)").arg(notes));
    Exec(QStringLiteral("insert into %1 values (1, 'old')").arg(notes));
    const QString once = T(QStringLiteral("once"));
    Exec(QStringLiteral("create table %1 (k int unique deferrable initially deferred)").arg(once));
    Exec(QStringLiteral("insert into %1 values (1)").arg(once));
    TMainForm main(factory.get());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.EnableDBActions();
    auto* tabs = main.findChild<QTabBar*>(QStringLiteral("pgcChild"));
    const QString note = QStringLiteral("select note from %1 where id = 1").arg(notes);
    const QString update = QStringLiteral("begin;\nupdate %1 set note = 'uncommitted \u00e9' where id = 1;").arg(notes);
    auto newQuery = [&] {
        auto* form = qobject_cast<TSqlForm*>(main.FormManager()->NewQuery());
        EXPECT_NE(form, nullptr);
        return form;
    };
    auto closeTab = [&](TSqlForm* form) {
        prompter.Messages.clear();
        qobject_cast<QMdiSubWindow*>(form->parentWidget())->close();
    };
    auto gone = [&](QPointer<TSqlForm> form) {
        return QTest::qWaitFor([&] { return form.isNull() || !form->isVisible(); }, 10000);
    };

    // Shown, and only this window sees the change; a typed ROLLBACK ends it.
    TSqlForm* form = newQuery();
    Run(form, update);
    EXPECT_EQ(form->TransactionText(), QStringLiteral("Transaction open"));
    EXPECT_FALSE(tabs->tabIcon(tabs->currentIndex()).isNull()) << "the tab shows it";
    EXPECT_EQ(Scalar(note), QStringLiteral("old"));
    Run(form, QStringLiteral("rollback"));
    EXPECT_EQ(form->TransactionText(), QString());
    EXPECT_TRUE(tabs->tabIcon(tabs->currentIndex()).isNull());

    // Cancel keeps window and transaction; Roll Back drops the change and closes.
    Run(form, update);
    QPointer<TSqlForm> first(form);
    prompter.Answers = {TPrompter::Answer::Cancel};
    closeTab(form);
    ASSERT_EQ(prompter.Messages.size(), 1);
    EXPECT_EQ(prompter.Messages[0].Title, QStringLiteral("Open Transaction"));
    EXPECT_EQ(prompter.Messages[0].Offered, TPrompter::Buttons::CommitRollBackCancel);
    EXPECT_TRUE(prompter.Messages[0].Text.startsWith(QStringLiteral("\"Query\" has a transaction open")))
        << prompter.Messages[0].Text.toStdString();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->TransactionText(), QStringLiteral("Transaction open"));
    prompter.Answers = {TPrompter::Answer::No};
    closeTab(form);
    EXPECT_TRUE(gone(first));
    EXPECT_EQ(Scalar(note), QStringLiteral("old")) << "rolled back";

    // Aborted by a failed statement: nothing to keep, nothing asked.
    form = newQuery();
    Run(form, QStringLiteral("begin;\nselect 1/0;"));
    EXPECT_EQ(form->TransactionText(), QStringLiteral("Transaction aborted"));
    QPointer<TSqlForm> aborted(form);
    closeTab(form);
    EXPECT_TRUE(gone(aborted));
    EXPECT_TRUE(prompter.Messages.isEmpty()) << prompter.Texts().join(u'|').toStdString();

    // A commit the server refuses: the window stays, red, with the server's reason.
    form = newQuery();
    Run(form, QStringLiteral("begin;\ninsert into %1 values (1);").arg(once));
    prompter.Answers = {TPrompter::Answer::Yes};
    closeTab(form);
    ASSERT_TRUE(Wait(form));
    QTest::qWait(50);
    EXPECT_TRUE(form->isVisible()) << "kept to show why";
    EXPECT_TRUE(form->InfoIsError());
    EXPECT_TRUE(form->InfoText().contains(QStringLiteral("duplicate key value"))) << form->InfoText().toStdString();
    EXPECT_TRUE(form->InfoText().contains(QStringLiteral("The commit failed: the transaction was rolled back.")));
    EXPECT_EQ(form->TransactionText(), QString());
    QPointer<TSqlForm> refused(form);
    closeTab(form);
    EXPECT_TRUE(gone(refused));
    EXPECT_TRUE(prompter.Messages.isEmpty()) << "its transaction is gone";

    // The main window asks too; Commit keeps the change, and the main window closes after it.
    form = newQuery();
    Run(form, update);
    prompter.Messages.clear();
    prompter.Answers = {TPrompter::Answer::Yes};
    EXPECT_FALSE(main.close()) << "not before the commit";
    EXPECT_EQ(prompter.Texts(QStringLiteral("Open Transaction")).size(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !main.isVisible(); }, 10000));
    EXPECT_EQ(Scalar(note), QStringLiteral("uncommitted \u00e9")) << "committed";
}

TEST_F(SqlWindowTest, FilesLoadSaveAndTheRecentList)
{
    QTemporaryDir dir;
    TSqlForm* form = NewForm();
    auto* save = form->findChild<QToolButton*>(QStringLiteral("tbSave"));
    auto* load = form->findChild<QToolButton*>(QStringLiteral("tbLoad"));

    // Saving an empty editor asks nothing.
    save->click();
    EXPECT_TRUE(prompter.DialogCaptions.isEmpty());

    const QString path = dir.filePath(QStringLiteral("orders.sql"));
    form->SetSqlText(QStringLiteral("select 'Zoë' as name;\nselect 2;"));
    prompter.Files = {path};
    save->click();
    EXPECT_EQ(prompter.Texts(), QStringList{QStringLiteral("Sql File \"%1\" Saved").arg(path)});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("select 'Zo\xc3\xab' as name;\r\nselect 2;"));
    f.close();

    // A UTF-16 file with its mark loads as text.
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar ch : QStringLiteral("select 'ü'\r\n"))
        bytes += char(ch.unicode() & 0xFF), bytes += char(ch.unicode() >> 8);
    const QString other = testenv::writeFile(dir, QStringLiteral("utf16.sql"), bytes);
    prompter.Files = {other};
    load->click();
    EXPECT_EQ(form->SqlText(), QStringLiteral("select 'ü'\n"));

    TRecentFileList recent;
    recent.SetKey(RecentKeys::SqlFileList());
    EXPECT_EQ(recent.Items(), (QStringList{other, path}));

    // A file that cannot be read names itself.
    try {
        form->LoadSqlFile(dir.filePath(QStringLiteral("none.sql")));
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("none.sql"))) << e.message().toStdString();
    }
}

// "Clear" is an edit that Ctrl+Z takes back; Ctrl+S asks for a file once, then saves to it.
TEST_F(SqlWindowTest, ClearIsUndoneAndCtrlSSavesToTheWindowsFile)
{
    QTemporaryDir dir;
    TSqlForm* form = NewForm();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // A paste takes text only; an empty clipboard pastes nothing.
    form->SetSqlText(QStringLiteral("select 1"));
    form->Editor()->setFocus();
    form->Editor()->moveCursor(QTextCursor::End);
    QApplication::clipboard()->clear();
    QTest::keyClick(form->Editor(), Qt::Key_V, Qt::ControlModifier);
    auto* rich = new QMimeData;
    rich->setHtml(QStringLiteral("<b>bold</b>"));
    QApplication::clipboard()->setMimeData(rich);
    QTest::keyClick(form->Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->SqlText(), QStringLiteral("select 1"));
    QApplication::clipboard()->setText(QStringLiteral(" + 0"));
    QTest::keyClick(form->Editor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(form->SqlText(), QStringLiteral("select 1 + 0"));

    form->SetSqlText(QStringLiteral("select 1"));
    form->findChild<QToolButton*>(QStringLiteral("tbClear"))->click();
    EXPECT_TRUE(form->SqlText().isEmpty());
    form->Editor()->setFocus();
    QTest::keyClick(form->Editor(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(form->SqlText(), QStringLiteral("select 1"));

    const QString path = dir.filePath(QStringLiteral("q.sql"));
    prompter.Files = {path};
    QTest::keyClick(form->Editor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(form->FileName(), path);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("q.sql"));
    const int asked = int(prompter.DialogCaptions.size());
    form->Editor()->moveCursor(QTextCursor::End);
    QTest::keyClicks(form->Editor(), QStringLiteral(" + 1"));
    QTest::keyClick(form->Editor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompter.DialogCaptions.size(), asked) << "no second dialog";
    EXPECT_EQ(form->StatusText(), QStringLiteral("Saved \"%1\"").arg(path));
    EXPECT_EQ(testenv::readTextFile(path), QStringLiteral("select 1 + 1"));
}

// The file boxes start in the folder of the most recent SQL file, and in the documents folder
// while there is none.
TEST_F(SqlWindowTest, FileBoxesStartInTheRecentFoldersElseInTheDocuments)
{
    TRecentFileList recent;
    recent.SetKey(RecentKeys::SqlFileList());
    recent.Clear();
    TSqlForm* form = NewForm();
    form->SetSqlText(QStringLiteral("select 1"));
    auto* load = form->findChild<QToolButton*>(QStringLiteral("tbLoad"));
    auto* save = form->findChild<QToolButton*>(QStringLiteral("tbSave"));
    ASSERT_TRUE(load && save);
    load->click();
    save->click();
    EXPECT_EQ(prompter.StartPaths, (QStringList{GetMyDocumentsFolder(), GetMyDocumentsFolder()}));

    QTemporaryDir dir;
    prompter.StartPaths.clear();
    prompter.Files = {dir.filePath(QStringLiteral("q.sql"))};
    save->click();
    load->click();
    EXPECT_EQ(prompter.StartPaths, (QStringList{GetMyDocumentsFolder(), QFileInfo(dir.path()).absoluteFilePath()}));
}

// "Save Sql" and Ctrl+S wrote through a symbolic link at the file's name, into the file it
// points to.
TEST_F(SqlWindowTest, ASaveNeverWritesThroughALinkAndReplacesOneOnlyWhenTheUserSaysSo)
{
    QTemporaryDir dir;
    const QString victim = testenv::writeFile(dir, QStringLiteral("victim.txt"), QByteArray("victim content\n"));
    const QString path = dir.filePath(QStringLiteral("q.sql"));
    const QString question = QStringLiteral("Sql file \"%1\"\r\nis a symbolic link to \"%2\".\r\nReplace the link with a new file? "
                                            "The file it points to is not changed.")
                                 .arg(path, victim);
    TSqlForm* form = NewForm();
    form->SetSqlText(QStringLiteral("select 1"));
    auto* save = form->findChild<QToolButton*>(QStringLiteral("tbSave"));
    ASSERT_TRUE(QFile::link(victim, path));
    prompter.Files = {path};
    prompter.Answers = {TPrompter::Answer::Cancel};
    save->click();
    EXPECT_EQ(prompter.Texts(), QStringList{question});
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_TRUE(form->FileName().isEmpty()) << "nothing saved";

    prompter.Messages.clear();
    prompter.Files = {path};
    save->click();  // OK
    EXPECT_EQ(prompter.Texts(), (QStringList{question, QStringLiteral("Sql File \"%1\" Saved").arg(path)}));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(testenv::readTextFile(path), QStringLiteral("select 1"));

    // A link planted at the window's own file after it was saved: Ctrl+S asks too.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::link(victim, path));
    prompter.Messages.clear();
    prompter.Answers = {TPrompter::Answer::Cancel};
    form->Editor()->setFocus();
    QTest::keyClick(form->Editor(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(prompter.Texts(), QStringList{question});
    EXPECT_EQ(testenv::readTextFile(victim), QStringLiteral("victim content\n"));
    EXPECT_TRUE(QFileInfo(path).isSymLink());
}

TEST_F(SqlWindowTest, WordWrapAndTheGridFont)
{
    TSqlForm* form = NewForm();
    auto* wrap = form->findChild<QToolButton*>(QStringLiteral("btnWrap"));
    EXPECT_EQ(form->Editor()->lineWrapMode(), QPlainTextEdit::NoWrap);
    wrap->click();
    EXPECT_EQ(form->Editor()->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    wrap->click();
    EXPECT_EQ(form->Editor()->lineWrapMode(), QPlainTextEdit::NoWrap);

    ModalDriver driver;
    driver.Then([](QWidget* modal) {
        auto* dialog = qobject_cast<QFontDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        QFont f = dialog->currentFont();
        f.setPointSize(14);
        dialog->setCurrentFont(f);
        dialog->accept();
    });
    form->findChild<QAction*>(QStringLiteral("actFont"))->trigger();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(form->Grid()->font().pointSize(), 14);
}

TEST_F(SqlWindowTest, ShowTableDataRunsTheTextInAModalWindowThatFreesItself)
{
    Exec(QStringLiteral("create table %1 (id int)").arg(T(QStringLiteral("shown"))));
    Exec(QStringLiteral("insert into %1 select generate_series(1, 7)").arg(T(QStringLiteral("shown"))));
    QPointer<TSqlForm> form = new TSqlForm;
    form->SetDBObjectFactory(factory.get());
    form->SetSqlText(QStringLiteral("select * from %1").arg(T(QStringLiteral("shown"))));
    int rows = -1;
    QString status;
    ModalDriver driver;
    driver.Then([&](QWidget* modal) {
        EXPECT_EQ(modal, form.data());
        EXPECT_TRUE(Wait(form));
        rows = form->Model()->rowCount();
        status = form->StatusText();
        EXPECT_EQ(form->size(), QSize(TSqlForm::ModalWidth, TSqlForm::ModalHeight));
        modal->close();
    });
    form->ShowTableData();
    EXPECT_TRUE(driver.Done());
    EXPECT_EQ(rows, 7);
    EXPECT_TRUE(status.startsWith(QLatin1String("7 record(s)  "))) << status.toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "the closed window freed itself";
}

TEST_F(SqlWindowTest, TheMainWindowOpensSqlWindowsInTabs)
{
    QTemporaryDir dir;
    const QString file = testenv::writeFile(dir, QStringLiteral("orders.sql"), "select 'from a file' as origin\r\n");

    TMainForm main(factory.get());
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto* tabs = main.findChild<QTabBar*>(QStringLiteral("pgcChild"));
    ASSERT_NE(tabs, nullptr);
    auto sqlForm = [&](int tab) { return qobject_cast<TSqlForm*>(main.FormManager()->Pager()->ChildOfTab(tab)->widget()); };

    main.actQueryExecute();
    prompter.Files = {file};
    main.actOpenSqlExecute();
    main.RunSqlText(QStringLiteral("select 42 as answer"));
    main.actQueryExecute();
    main.RunSqlText(QStringLiteral("select order_id, customer, product, quantity from orders"));
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral(" Query"));
    EXPECT_EQ(tabs->tabText(1), QStringLiteral(" orders.sql"));
    EXPECT_EQ(tabs->tabText(2), QStringLiteral(" select 42 as answer"));
    EXPECT_EQ(tabs->tabText(3), QStringLiteral(" Query 2")) << "new windows are numbered";
    EXPECT_EQ(tabs->tabText(4), QStringLiteral(" select order_id, customer, product, q..."));
    ASSERT_NE(sqlForm(0), nullptr);
    EXPECT_TRUE(sqlForm(0)->SqlText().isEmpty());
    EXPECT_EQ(sqlForm(1)->SqlText(), QStringLiteral("select 'from a file' as origin\n"));
    TSqlForm* ran = sqlForm(2);
    ASSERT_TRUE(Wait(ran));
    ASSERT_TRUE(ran->GridShown()) << ran->InfoText().toStdString();
    EXPECT_EQ(ran->Model()->Text(0, 0), QStringLiteral("42"));
    EXPECT_EQ(ran->DBObjectFactory(), factory.get());

    // A window saved under a name is named after its file.
    const QString saved = dir.filePath(QStringLiteral("answer.sql"));
    prompter.Files = {saved};
    ran->findChild<QToolButton*>(QStringLiteral("tbSave"))->click();
    EXPECT_EQ(tabs->tabText(2), QStringLiteral(" answer.sql"));
    EXPECT_EQ(ran->FileName(), saved);

    // A file that cannot be read opens no window and names the file.
    EXPECT_THROW(main.OpenSqlFile(dir.filePath(QStringLiteral("gone.sql"))), EFOpenError);
    EXPECT_EQ(tabs->count(), 5);
    for (int i = 0; i < tabs->count(); ++i)
        Wait(sqlForm(i));

    // Each window closes with its session; the strip goes with the last tab.
    main.FormManager()->CloseAll();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_TRUE(main.MdiArea()->subWindowList().isEmpty());
}

TEST(SqlMessageForm, MessageInRedOrBlackOverItsSql)
{
    TSqlMessageForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Sql Message"));
    form.SetMessage(QStringLiteral("Table created."), false);
    form.SetSqlText(QStringLiteral("create table t (id int)"));
    auto* label = form.findChild<QWidget*>(QStringLiteral("txtMessage"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black));
    form.SetMessage(QStringLiteral("relation \"t\" already exists"), true);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(form.MessageIsError());
    form.SetMessage(QStringLiteral("relation \"t\x1b]0;owned\x07\" already exists"), true);
    EXPECT_EQ(form.Message(), QStringLiteral("relation \"t\\x1b]0;owned\\x07\" already exists"));
    EXPECT_EQ(form.SqlText(), QStringLiteral("create table t (id int)"));
    EXPECT_EQ(label->size(), QSize(505, 89));
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.size(), QSize(TSqlMessageForm::ClientWidth, TSqlMessageForm::ClientHeight));
    form.findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    EXPECT_FALSE(form.isVisible());
}

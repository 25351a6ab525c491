// The executor over sessions of in-memory workbooks and a fake writer: run-log lines of one
// and of several items, failures in configuring and in converting an item, partly converted
// items, stop, the final step's failure, the counts of the run and the recent-session file.
#include "RunLogMessages.h"
#include "FakeConvertParts.h"

#include "engine/convert/UConvertSessionExecutor.h"
#include "engine/convert/UGridDataConverter.h"
#include "engine/convert/ULogConvertOutputer.h"
#include "engine/options/UNItemSourceSetOptions.h"
#include "engine/options/USourceSetOptions.h"
#include "engine/session/FakeSessionTypes.h"
#include "foundation/UDebugHelper.h"
#include "foundation/UExceptionStat.h"
#include "foundation/ULog.h"
#include "foundation/UReadableText.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A source that cannot even be sampled when its workbook's name holds "broken".
class TExecSourceOptions : public TFakeSourceOptions {
    // The run log of a failing item is matched against the exception text thrown below, file name
    // included, so a change of that wording also changes what two of the tests expect.
    MORVANE_OBJECT(TExecSourceOptions)
public:
    // The name is checked before the base class does its part, so the failure belongs to
    // configuring the item and not to converting it; the debug log then names the step
    // ConvertSession.ConfigOne.
    void PrepareReader() override
    {
        // The search runs over the whole path and minds letter case: "/run/set/b_broken.xls" and
        // "/run/bset/x_broken.xls" both match, and a folder with "broken" in its name would match
        // too.
        if (DataFile.contains(QLatin1String("broken")))
            throw Exception(QStringLiteral("Can not read file \"") + DataFile + QStringLiteral("\" as Excel file."));
        // For any other name the base class goes on as usual, so these options serve both the good
        // and the bad items of one folder.
        TFakeSourceOptions::PrepareReader();
    }
};

// A destination whose writer is a fake writer of three fields, shared by every session.
class TExecDestOptions : public TFakeDestOptions {
    MORVANE_OBJECT(TExecDestOptions)
public:
    // Returns a reference to the pointer, so the fixture sets the shared writer by assigning to
    // the call. It is null until SetUp has done so, which has to come before a session prepares
    // its writer.
    static TFakeWriter*& Writer()
    {
        static TFakeWriter* writer = nullptr;
        return writer;
    }
    // The items of a run get the same object, which is a member of the fixture. Its counters and
    // failure switches therefore carry on from item to item and from one run of a test to the
    // next.
    void PrepareWriter() override { DataWriter = Writer(); }
};

// Session texts are written to a temporary folder and loaded through the factory, then run with a
// log file whose lines the tests compare. The workbook map and the writer pointer are static and
// outlive a test, so SetUp fills them anew each time; the factory and the writer are members and
// start fresh.
class SessionExecutorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes::RegisterFakes(factory);
        // One class goes by three spellings: the type registry has it with a leading U, the
        // factory entry below without that letter, and className() gives it with a T. A rename has
        // to touch them together.
        TRttiUtil::RegisterType<TExecSourceOptions>(QStringLiteral("UExecSourceOptions"));
        TRttiUtil::RegisterType<TExecDestOptions>(QStringLiteral("UExecDestOptions"));
        factory.RegisterSourceTypeClass(QStringLiteral("Excel"), QStringLiteral("SourceOptions"), QStringLiteral("ExecSourceOptions"));
        factory.RegisterDestTypeClass(QStringLiteral("Table"), QStringLiteral("DestOptions"), QStringLiteral("ExecDestOptions"));
        TExecDestOptions::Writer() = &writer;
        auto& books = fakes::Workbooks();
        // Tests change this map (one puts BADSET into a cell, others add or erase books), so it is
        // emptied before the standard books go in.
        books.clear();
        const QStringList cols = {QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("amount")};
        books[QStringLiteral("/run/one.xls")] = {cols, {{"1", "a", "1"}, {"2", "b", "2"}}};
        // The folder's books hold 2, 1 and 3 rows, with ids running from 1 to 6 across them. The
        // counts in the tests rest on this: 6 rows in total, 5 without b.xls, and the third row of
        // a run is the first of b.xls.
        books[QStringLiteral("/run/set/a.xls")] = {cols, {{"1", "a", "1"}, {"2", "b", "2"}}};
        books[QStringLiteral("/run/set/b.xls")] = {cols, {{"3", "c", "3"}}};
        books[QStringLiteral("/run/set/c.xls")] = {cols, {{"4", "d", "4"}, {"5", "e", "5"}, {"6", "f", "6"}}};
        log = dir.filePath(QStringLiteral("run.log"));
        // Points the fakes' folder for bad files at the temporary directory, which is removed
        // along with the fixture.
        fakes::BadFileFolder() = dir.path();
    }

    // Writes the text to a file and loads it through the factory, so the tests also pass through
    // the reading of session files. The result is null if the loaded task is not a
    // TConvertSession, which is why callers check it with ASSERT_TRUE. The caller owns the session
    // and must keep it alive while an executor uses it.
    std::unique_ptr<TConvertSession> session(const QString& name, const QString& text)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        // Closed before loading, so that the whole text is in the file and not partly in the
        // buffer of QFile.
        f.close();
        std::unique_ptr<TTaskSession> task = factory.LoadSession(path);
        auto* s = dynamic_cast<TConvertSession*>(task.release());
        return std::unique_ptr<TConvertSession>(s);
    }
    // A session of several items: a.xls, b.xls and c.xls in that order, unless the test has
    // changed the books beforehand. The books have to be changed before this call, as the tests
    // do, for the item list to show it.
    std::unique_ptr<TConvertSession> folderSession()
    {
        return session(QStringLiteral("set.xln"), QStringLiteral("[Load]\r\nDataFolder=/run/set\r\nFilter=*.xls\r\n"
                                                                 "DestTable=t\r\nLoadType=1\r\nErrorsToAllow=0\r\n"));
    }
    // Runs the session and returns the counts by value. The outputer lives only as long as this
    // call, so the executor must have let go of it when Execute() returns; a second run with the
    // same executor gets a new one.
    TConvertRunResult run(TConvertSession& s, TConvertSessionExecutor& executor)
    {
        TLogConvertOutputer outputer;
        outputer.SetLogFile(log);
        executor.SetSession(&s);
        executor.SetOutputer(&outputer);
        executor.SetCommandLineRun(true);
        // Execute() is true here even when items fail or the user stops the run. How the items
        // fared is told by the result, not by this value.
        EXPECT_TRUE(executor.Execute());
        return executor.Result();
    }
    // Gives the choice object that receives the files converted without fault. Both casts are
    // unchecked, so it may be called only for a session made by folderSession().
    TFakeChoiceOptions* choice(TConvertSession& s)
    {
        return static_cast<TFakeChoiceOptions*>(static_cast<TNItemSourceSetOptions*>(s.SourceSetOptions())->SetChoice());
    }

    // Declared first, so it is set up before the other members and taken down after them.
    ScopedTestHome home;
    QTemporaryDir dir;
    QString log;
    TTollarkSessionObjectFactory factory;
    // Three fields, to match the three columns id, name and amount of the workbooks.
    TFakeWriter writer{3};
};

}  // namespace

// Compares the whole log, so an extra line such as "Total 1 files" would fail the test. The block
// with file counts belongs to runs of several items.
TEST_F(SessionExecutorTest, OneItemWritesNoSummaryBlock)
{
    auto s = session(QStringLiteral("one.xlf"), QStringLiteral("[Load]\r\nSourceFile=/run/one.xls\r\nDestTable=t\r\nLoadType=0\r\n"));
    ASSERT_TRUE(s);
    TConvertSessionExecutor executor;
    const TConvertRunResult r = run(*s, executor);
    // The elapsed time is matched as text, so the two rows must be done quickly enough to show as
    // zero seconds.
    EXPECT_EQ(LogMessages(log), QStringList({"Start Convert", "From Memory: test", "To: fake", "2 records    Elapsed: 00:00:00",
                                             "Total Convert Records: 2", "End Convert"}));
    EXPECT_EQ(r.Items, 1);
    EXPECT_EQ(r.Succeeded, 1);
    EXPECT_EQ(r.RowsWritten, 2);
    EXPECT_TRUE(r.AllSucceeded());
}

// In run() the outputer goes first and the executor later; here it is the other way round. Both
// orders work only if the status keeps no callback into the outputer once the run is over.
TEST_F(SessionExecutorTest, RunLeavesNoOutputerBoundSoEitherMayBeFreedFirst)
{
    auto s = session(QStringLiteral("one.xlf"), QStringLiteral("[Load]\r\nSourceFile=/run/one.xls\r\nDestTable=t\r\nLoadType=0\r\n"));
    ASSERT_TRUE(s);
    auto executor = std::make_unique<TConvertSessionExecutor>();
    TLogConvertOutputer outputer;
    outputer.SetLogFile(log);
    executor->SetSession(s.get());
    executor->SetOutputer(&outputer);
    EXPECT_TRUE(executor->Execute());
    // The status is reached through the executor's converter, so it is looked at before the
    // executor is freed.
    TConvertStatus* status = executor->Converter()->Status();
    EXPECT_FALSE(status->OnEnd);
    EXPECT_FALSE(status->OnProgress);
    // Done by hand because the locals would otherwise be destroyed in reverse order, the outputer
    // before the executor.
    executor.reset();  // the outputer outlives the executor and its status
}

TEST_F(SessionExecutorTest, SetWithAFailingItemListsItAndDoesNotPassItOn)
{
    // The second item fails in its configuration, then (another run) inside the converter.
    for (const char* kind : {"config", "convert"}) {
        auto& books = fakes::Workbooks();
        // Both possible second books are taken out, so each pass has exactly one of them and the
        // folder again holds three items. The writer's failure point is cleared for the same
        // reason.
        books.erase(QStringLiteral("/run/set/b.xls"));
        books.erase(QStringLiteral("/run/set/b_broken.xls"));
        const QStringList cols = {"id", "name", "amount"};
        writer.FailBeforeWorkAt = 0;
        if (QLatin1String(kind) == QLatin1String("config")) {
            books[QStringLiteral("/run/set/b_broken.xls")] = {cols, {{"3", "c", "3"}}};
        } else {
            books[QStringLiteral("/run/set/b.xls")] = {cols, {{"3", "c", "3"}}};
            // The writer keeps counting through the passes, so the call that shall fail is given
            // relative to the present count. With the count at 2 this sets 4, the second item of
            // the coming run.
            writer.FailBeforeWorkAt = writer.BeforeWorks + 2;
        }
        // The lines checked below have to come from this pass alone.
        QFile::remove(log);
        auto s = folderSession();
        ASSERT_EQ(s->ItemCount(), 3);
        // Makes sure the set-up took effect: with another options class the "broken" name would
        // not throw and the config pass would test nothing.
        ASSERT_EQ(s->SourceSetOptions()->SourceOptions()->className(), QStringLiteral("TExecSourceOptions"));
        TConvertSessionExecutor executor;
        const TConvertRunResult r = run(*s, executor);
        const QStringList lines = LogMessages(log);
        const QString failedItem = QLatin1String(kind) == QLatin1String("config") ? QStringLiteral("/run/set/b_broken.xls")
                                                                                  : QStringLiteral("/run/set/b.xls");
        // The index in ConfigOne(1) counts from zero, so it is the second item.
        const QString step = QLatin1String(kind) == QLatin1String("config") ? QStringLiteral("ConvertSession.ConfigOne(1)")
                                                                            : QStringLiteral("GridDataConverter.Execute");
        const int at = int(lines.indexOf(QStringLiteral("Convert Failed")));
        ASSERT_GE(at, 0) << lines.join(u'\n').toStdString();
        // The reason under it; the step's name only in the debug log.
        EXPECT_EQ(lines[at + 1].toStdString(), QLatin1String(kind) == QLatin1String("config")
                                                   ? "Can not read file \"/run/set/b_broken.xls\" as Excel file."
                                                   : "relation \"t\" does not exist");
        EXPECT_FALSE(lines.join(u'\n').contains(step));
        // The step is missing from the run log on purpose but has to be in the debug log, so both
        // sides are checked.
        EXPECT_TRUE(TDebugHelper::GetLog().contains(QStringLiteral("ConvertSessionExecutor.Convert ") + step + QStringLiteral(" Exception")));
        // The last eight lines are compared as one block. Of the 3 files "converted" one failed,
        // and the 5 records are the 2 of a.xls and the 3 of c.xls, so the run went on after the
        // failure.
        const QStringList tail = lines.mid(lines.size() - 8);
        EXPECT_EQ(tail, QStringList({"Total Convert Records: 5", "End Convert", "Total 3 files", "Converted 3 files",
                                     "Succeeded 2 files", "Failed (partly) 1 files", "Failed (partly) files:", failedItem}))
            << kind;
        // This list holds what succeeded, in the order of the run; the failed item must not be in
        // it, whichever way it failed.
        EXPECT_EQ(choice(*s)->Succeeded, QStringList({"/run/set/a.xls", "/run/set/c.xls"})) << kind;
        EXPECT_EQ(r.Items, 3);
        EXPECT_EQ(r.Succeeded, 2);
        // The result keeps Failed and Partly apart, while the log has one line, "Failed (partly)",
        // for both.
        EXPECT_EQ(r.Failed, 1);
        EXPECT_EQ(r.RowsWritten, 5);
        EXPECT_FALSE(r.AllSucceeded());
    }
}

TEST_F(SessionExecutorTest, PartlyItemsCountTheirRowsAndAreNotPassedOn)
{
    // The first value of the second of three rows in c.xls, which makes the writer reject that
    // row.
    fakes::Workbooks()[QStringLiteral("/run/set/c.xls")].second[1][0] = QStringLiteral("BADSET");
    auto s = folderSession();
    TConvertSessionExecutor executor;
    const TConvertRunResult r = run(*s, executor);
    EXPECT_EQ(r.Succeeded, 2);
    EXPECT_EQ(r.Partly, 1);
    // 2 + 1 + 2 rows. The third row of c.xls is written after the rejected second one, although
    // the session has ErrorsToAllow=0; had the item ended at the rejected row the sum would be 4.
    EXPECT_EQ(r.RowsWritten, 5);
    EXPECT_EQ(r.RowsRejected, 1);
    EXPECT_EQ(choice(*s)->Succeeded, QStringList({"/run/set/a.xls", "/run/set/b.xls"}));
    const QStringList lines = LogMessages(log);
    EXPECT_TRUE(lines.contains(QStringLiteral("Total Convert Records: 5")));
    // The names of the files that did not fully succeed end the log, so with one such file it is
    // the last line.
    EXPECT_EQ(lines.last(), QStringLiteral("/run/set/c.xls"));
}

TEST_F(SessionExecutorTest, FailedFinalStepMakesTheItemPartly)
{
    // The switch stays on for the whole run, so the final step fails for each of the three items
    // although their rows went through.
    writer.FailAfterWork = true;
    auto s = folderSession();
    TConvertSessionExecutor executor;
    const TConvertRunResult r = run(*s, executor);
    EXPECT_EQ(r.Succeeded, 0);
    EXPECT_EQ(r.Partly, 3);
    EXPECT_TRUE(choice(*s)->Succeeded.isEmpty());  // nothing is moved
    EXPECT_TRUE(LogMessages(log).contains(QStringLiteral("Failed (partly) 3 files")));
}

TEST_F(SessionExecutorTest, StopDuringTheSecondItemEndsTheRun)
{
    auto s = folderSession();
    TConvertSessionExecutor executor;
    int rows = 0;
    // With no interval the callback comes at every row instead of once in a while, which makes the
    // count of rows below dependable.
    executor.Converter()->ProcessMessagesIntervalMs = 0;
    executor.SetProcessMessages([&] {
        // a.xls has two rows, so the third call falls on b.xls.
        if (++rows == 3)  // the first row of the second item
            executor.Stop();
    });
    const TConvertRunResult r = run(*s, executor);
    const QStringList lines = LogMessages(log);
    EXPECT_TRUE(lines.contains(QStringLiteral("Stopped")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Converted 2 files")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Failed (partly) 1 files")));
    // c.xls is not begun: two items started, the first succeeded and the stopped one counts as
    // partly done.
    EXPECT_EQ(r.Started, 2);
    EXPECT_EQ(r.Partly, 1);
    EXPECT_TRUE(r.Stopped);
    // A stopped executor can run again.
    executor.SetProcessMessages(nullptr);
    QFile::remove(log);
    EXPECT_TRUE(run(*s, executor).AllSucceeded());
}

TEST_F(SessionExecutorTest, RowsSelectionAndWindowRunsLeaveTheRecentSession)
{
    // The source has ids 4, 5 and 6. Skipping one row and loading one leaves id 5. "PART" here and
    // "part" further down show that letter case does not matter.
    auto s = session(QStringLiteral("part.xlf"), QStringLiteral("[Load]\r\nSourceFile=/run/set/c.xls\r\nDestTable=t\r\n"
                                                                "LoadRowsType=PART\r\nSkipRows=1\r\nLoadRows=1\r\n"));
    TConvertSessionExecutor executor;
    executor.SetWindowMode(true);
    const TConvertRunResult r = run(*s, executor);
    EXPECT_EQ(r.RowsWritten, 1);
    EXPECT_EQ(writer.Written.value(0).value(0), QStringLiteral("5"));
    // The folder comes from a static method, so the file can be looked up without asking the
    // executor that wrote it.
    const QString recent = TConvertSessionExecutor::RecentSessionFolder() + QStringLiteral("recent.xlf");
    EXPECT_TRUE(QFile::exists(recent));
    EXPECT_NE(TMyIniFile(recent).ReadString(QStringLiteral("Load"), QStringLiteral("SourceFile"), QString()), QString());
    // Skipping every row of the source.
    auto beyond = session(QStringLiteral("beyond.xlf"), QStringLiteral("[Load]\r\nSourceFile=/run/set/c.xls\r\nDestTable=t\r\n"
                                                                      "LoadRowsType=part\r\nSkipRows=3\r\nLoadRows=1\r\n"));
    QFile::remove(log);
    TConvertSessionExecutor second;
    // Skipping exactly as many rows as there are is already an error, not an empty success: 3 >=
    // 3.
    EXPECT_EQ(run(*beyond, second).Failed, 1);
    EXPECT_TRUE(LogMessages(log).contains(QStringLiteral("Error: Skip rows (3) >= Total rows (3)")));
}

// A window's run writes its session into the debug log (the error report sends it): the
// password of its URL is hidden there too, also where the URL has no scheme or no slash after
// it, which inside a text is known as no URL. (Those lines went in as the file held them.)
TEST_F(SessionExecutorTest, TheSessionInTheDebugLogHoldsNoPasswordOfItsUrl)
{
    for (const char* url : {"bob:sQQret@127.0.0.1/b.xlsx", "http:bob:sQQret@127.0.0.1/b.xlsx", "http:/bob:sQQret@127.0.0.1/b.xlsx"}) {
        SCOPED_TRACE(url);
        auto s = session(QStringLiteral("url.xlf"),
                         QStringLiteral("[Load]\r\nSourceFile=/run/one.xls\r\nSourceUrl=%1\r\nDestTable=t\r\n").arg(QLatin1String(url)));
        // The debug log is shared by the passes, so it is emptied for the checks to see this URL's
        // run alone.
        TDebugHelper::Clear();
        TConvertSessionExecutor executor;
        executor.SetWindowMode(true);
        run(*s, executor);
        const QString debugLog = TDebugHelper::GetLog();
        // The line has to be there in its readable form; without this check the next one would
        // also pass if the session were not logged at all.
        EXPECT_TRUE(debugLog.contains(QStringLiteral("SourceUrl=") + ReadableUrl(QLatin1String(url)))) << debugLog.toStdString();
        EXPECT_FALSE(debugLog.contains(QLatin1String("sQQret"))) << debugLog.toStdString();
    }
}

// The window's error statistics while a test runs, with a report that only counts.
struct ScopedErrorReport {
    QStringList shown;
    ScopedErrorReport()
    {
        TExceptionStat::Init();
        // The reporter holds this object's address, so the object must stay where it is until the
        // destructor takes the reporter out again.
        TExceptionStat::SetReporter([this](const QString& message) { shown << message; });
    }
    ~ScopedErrorReport()
    {
        TExceptionStat::Done();
        TExceptionStat::SetReporter(nullptr);
    }
};

// Sets what the user is shown (the reports), the run log and the error log side by side. A run
// answers for its own errors only: one logged before it opens no report, and neither does a stop
// the user asked for, while a failed item and a rejected row do.
TEST_F(SessionExecutorTest, TheErrorReportOpensForWhatTheRunLoggedInTheUsersWords)
{
    const struct {
        const char* trap;
        QString book;
        bool windowLoggedBefore;  // a page logged an error it showed in its own box
        bool stoppedReplace;      // the user stops a replace at its first row
        QStringList shown;        // the error reports after the run
        QString failure;          // the run log's line under "Convert Failed" ('': none)
    } cases[] = {
        {"a clean run after an error a window logged", QStringLiteral("/run/one.xls"), true, false, {}, QString()},
        {"a replace the user stopped: what was asked for", QStringLiteral("/run/one.xls"), false, true, {},
         QStringLiteral("The run was stopped. The replace was rolled back.")},
        {"an item that cannot be read (a folder's only workbook)", QStringLiteral("/run/bset"), true, false,
         {QStringLiteral("Convert Has Exception.")}, QStringLiteral("Can not read file \"/run/bset/x_broken.xls\" as Excel file.")},
        {"a rejected row", QStringLiteral("/run/bad.xls"), false, false, {QStringLiteral("Convert Has Exception.")}, QString()},
    };
    // The first row is rejected and the second is good, so the run reports an exception but has no
    // "Convert Failed" line.
    fakes::Workbooks()[QStringLiteral("/run/bad.xls")] = {{"id", "name", "amount"}, {{"1", "BADSET", "1"}, {"2", "b", "2"}}};
    fakes::Workbooks()[QStringLiteral("/run/bset/x_broken.xls")] = {{"id", "name", "amount"}, {{"1", "a", "1"}}};
    const QStringList internal{QStringLiteral("ConvertSessionExecutor"), QStringLiteral("GridDataConverter"), QStringLiteral("ConfigOne"),
                               QStringLiteral("In T")};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        ScopedErrorReport report;
        TMemoryLogAppender errors;  // what goes to exception.log
        errors.SetErrorLevel();
        // Declared after the appender, so it is detached before the appender is destroyed.
        TLogAppenderAttachment attached(TLog::Global(), &errors);
        // Logged after the statistics began and before the run starts, which is the order that
        // would let an old error be taken for one of the run.
        if (c.windowLoggedBefore)
            TLog::Global()->Error(QStringLiteral("Can not read file \"/run/set/damaged.xlsx\" as Excel file. The ZIP archive is cut."));
        writer.RollsBack = c.stoppedReplace;
        QFile::remove(log);
        const QString loadType = c.stoppedReplace ? QStringLiteral("1") : QStringLiteral("0");
        // The ending tells a single workbook from a folder; "/run/bset" has none and so gets a
        // session of several items.
        auto s = c.book.endsWith(QLatin1String(".xls"))
                     ? session(QStringLiteral("one.xlf"),
                               QStringLiteral("[Load]\r\nSourceFile=%1\r\nDestTable=t\r\nLoadType=%2\r\n").arg(c.book, loadType))
                     : session(QStringLiteral("set.xln"), QStringLiteral("[Load]\r\nDataFolder=%1\r\nFilter=*.xls\r\nDestTable=t\r\n"
                                                                         "LoadType=%2\r\n")
                                                              .arg(c.book, loadType));
        ASSERT_TRUE(s);
        TConvertSessionExecutor executor;
        executor.SetWindowMode(true);
        if (c.stoppedReplace) {
            executor.Converter()->ProcessMessagesIntervalMs = 0;
            // With the interval at zero the first callback comes at the first row, so the replace
            // is stopped right there.
            executor.SetProcessMessages([&] { executor.Stop(); });
        }
        run(*s, executor);
        EXPECT_EQ(report.shown, c.shown);
        const QStringList lines = LogMessages(log);
        const int at = int(lines.indexOf(QStringLiteral("Convert Failed")));
        // Without a "Convert Failed" line the text is empty, which matches the cases that expect
        // no failure.
        EXPECT_EQ((at >= 0 ? lines.value(at + 1) : QString()).toStdString(), c.failure.toStdString()) << lines.join(u'\n').toStdString();
        for (const QString& name : internal) {
            EXPECT_FALSE(lines.join(u'\n').contains(name)) << name.toStdString() << " in the run log";
            EXPECT_FALSE(errors.GetText().contains(name)) << name.toStdString() << " in an error line: " << errors.GetText().toStdString();
        }
        // The stopped replace has its reason in the run log too, but it is what the user wanted,
        // so it is not looked for among the errors.
        if (!c.failure.isEmpty() && !c.stoppedReplace)
            EXPECT_TRUE(errors.GetText().contains(QStringLiteral("Convert Failed: ") + c.failure)) << errors.GetText().toStdString();
    }
    writer.RollsBack = false;
}

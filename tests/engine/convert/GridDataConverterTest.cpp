// The converter loop with an in-memory reader and a fake writer: run-log lines, error limit,
// stop, bad rows, deferred writer failures and the final step's failure.
#include "RunLogMessages.h"
#include "FakeConvertParts.h"

#include "engine/convert/UGridDataConverter.h"
#include "engine/convert/ULogConvertOutputer.h"
#include "foundation/ULog.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

QByteArray FileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ConvertRun {
    QTemporaryDir dir;
    QString log, bad;
    TCountingReader reader;
    TFakeWriter writer;
    std::unique_ptr<TTestItem> item;
    TGridDataConverter converter;
    TLogConvertOutputer outputer;
    QStringList errors;  // ErrorText of every OnError
    TMemoryLogAppender errorLog;

    ConvertRun(const QList<QStringList>& rows, int limit, int columns = 3)
        : reader([columns] {
              QStringList c;
              for (int i = 0; i < columns; ++i)
                  c << QStringLiteral("c%1").arg(i);
              return c;
          }(), rows),
          writer(columns)
    {
        log = dir.filePath(QStringLiteral("run.log"));
        bad = dir.filePath(QStringLiteral("book_bad.csv"));
        reader.BadFileName = bad;
        item = std::make_unique<TTestItem>(&reader, &writer, limit);
        converter.SetItem(item.get());
        outputer.SetLogFile(log);
        outputer.SetStatus(converter.Status());
        outputer.Bind();
        auto previous = converter.Status()->OnError;
        converter.Status()->OnError = [this, previous](TConvertStatus* s) {
            errors << s->ErrorText();
            previous(s);
        };
        errorLog.SetErrorLevel();
        TLog::Global()->AddAppender(&errorLog);
    }
    ~ConvertRun() { TLog::Global()->RemoveAppender(&errorLog); }
    TConvertStatus& status() { return *converter.Status(); }
};

QList<QStringList> Rows(int n)
{
    QList<QStringList> rows;
    for (int i = 1; i <= n; ++i)
        rows << QStringList{QString::number(i), QStringLiteral("v%1").arg(i), QStringLiteral("w%1").arg(i)};
    return rows;
}

}  // namespace

TEST(GridDataConverter, CleanRunWritesDescriptionsAndSummaryAndNoBadFile)
{
    for (int n : {0, 3}) {
        ConvertRun run(Rows(n), 50);
        int starts = 0;
        run.converter.Status()->OnStart = [&](TConvertStatus*) { ++starts; };
        EXPECT_TRUE(run.converter.Execute());
        EXPECT_EQ(starts, 1);
        EXPECT_EQ(run.writer.Written.size(), n);
        EXPECT_EQ(run.status().ConvertedRows, n);
        EXPECT_EQ(run.status().TotalRows, n);
        EXPECT_EQ(LogMessages(run.log), QStringList({"From Memory: test", "To: fake",
                                                     QStringLiteral("%1 records    Elapsed: 00:00:00").arg(n)}));
        EXPECT_FALSE(QFile::exists(run.bad));
    }
}

TEST(GridDataConverter, ErrorLimitStopsBeforeTheNextRow)
{
    QList<QStringList> rows = Rows(8);
    for (int i = 0; i < 4; ++i)
        rows[i][1] = QStringLiteral("BADSET");
    ConvertRun run(rows, 3);
    EXPECT_TRUE(run.converter.Execute());
    EXPECT_EQ(run.converter.RowsDone(), 4);  // rows 1-4 tried, row 5 not
    EXPECT_TRUE(run.writer.Written.isEmpty());
    EXPECT_EQ(run.status().ErrorCount, 4);
    EXPECT_EQ(run.status().StopText, QStringLiteral("Maxinum error count (3) exceeded. "));
    const QStringList lines = LogMessages(run.log);
    ASSERT_EQ(lines.size(), 13) << lines.join(u'|').toStdString();
    // Each rejected row: where, then why, a line each.
    EXPECT_EQ(lines[0], QStringLiteral("Set Value Error, at  Row 1, Col: 1 [c1], Value: BADSET"));
    EXPECT_EQ(lines[1], QStringLiteral("Invalid value: BADSET"));
    EXPECT_EQ(lines[8], QStringLiteral("Maxinum error count (3) exceeded. "));
    EXPECT_EQ(lines[9], QStringLiteral("On record index 5, Please see the Bad File: ") + run.bad + QStringLiteral("."));
    EXPECT_EQ(lines[12], QStringLiteral("0 records    Elapsed: 00:00:00.  4 rows can not convert."));
    EXPECT_EQ(FileBytes(run.bad), QByteArray("\"1\",\"BADSET\",\"w1\"\r\n\"2\",\"BADSET\",\"w2\"\r\n"
                                             "\"3\",\"BADSET\",\"w3\"\r\n\"4\",\"BADSET\",\"w4\"\r\n"));
    // Without a limit every row is tried.
    ConvertRun unlimited(rows, 0);
    unlimited.converter.Execute();
    EXPECT_EQ(unlimited.writer.Written.size(), 4);
    EXPECT_EQ(unlimited.status().ConvertedRows, 4);
    EXPECT_TRUE(unlimited.status().StopText.isEmpty());
}

TEST(GridDataConverter, RowErrorTexts)
{
    // A value rejected in column 2 of 5: columns 3 and 4 are not read, the row is not written.
    QList<QStringList> rows = {{"1", "a", "BADSET", "x", "y"}, {"2", "BADREAD", "c", "d", "e"}, {"3", "b", "BADWRITE", "z", "q"}};
    ConvertRun run(rows, 0, 5);
    run.converter.Execute();
    ASSERT_EQ(run.errors.size(), 4);
    EXPECT_EQ(run.errors[0], QStringLiteral("Set Value Error, at  Row 1, Col: 2 [c2], Value: BADSET\r\nInvalid value: BADSET"));
    EXPECT_EQ(run.errors[1], QStringLiteral("Read Data Error, at:  Row 2\r\ncannot read"));
    EXPECT_EQ(run.errors[2], QStringLiteral("Write Data Error, at:  Row 3\r\nCol: 0  Value: 3\r\nCol: 1  Value: b\r\n"
                                            "Col: 2  Value: BADWRITE\r\nCol: 3  Value: z\r\nCol: 4  Value: q\r\nduplicate key"));
    EXPECT_TRUE(run.errors[3].startsWith(QStringLiteral("On record index 4, Please see the Bad File: ")));
    EXPECT_EQ(run.reader.Reads.value(2), 2);  // rows 1 and 3
    EXPECT_EQ(run.reader.Reads.value(3), 1);  // row 3 only
    EXPECT_TRUE(run.writer.Written.isEmpty());
    // Every failed row reaches the bad-row file, the one that could not be read too (with the
    // texts that can be read), so that no source row is lost.
    EXPECT_EQ(FileBytes(run.bad), QByteArray("\"1\",\"a\",\"BADSET\",\"x\",\"y\"\r\n\"2\",\"BADREAD\",\"c\",\"d\",\"e\"\r\n"
                                             "\"3\",\"b\",\"BADWRITE\",\"z\",\"q\"\r\n"));
}

TEST(GridDataConverter, OnlyFiveRowErrorsReachTheErrorLog)
{
    QList<QStringList> rows = Rows(9);
    for (int i = 0; i < 7; ++i)
        rows[i][0] = QStringLiteral("BADSET");
    ConvertRun run(rows, 0);
    run.converter.Execute();
    EXPECT_EQ(run.errors.size(), 8);  // 7 rows and the bad-row notice
    const QStringList logged = run.errorLog.Lines();
    ASSERT_EQ(logged.size(), 6);
    EXPECT_TRUE(logged[4].endsWith(QStringLiteral("Invalid value: BADSET")));
    EXPECT_TRUE(logged[5].contains(QStringLiteral("Please see the Bad File: ")));
    EXPECT_EQ(run.status().ConvertedRows, 2);
}

TEST(GridDataConverter, StopEndsAfterTheCurrentRowWithoutAdjustingTheTotal)
{
    ConvertRun run(Rows(6), 0);
    run.converter.ProcessMessagesIntervalMs = 0;
    int rowsSeen = 0;
    run.converter.ProcessMessages = [&] {
        if (++rowsSeen == 2)
            run.converter.Stop();
    };
    run.reader.ReportedTotal = 10;  // a total the rows do not reach
    EXPECT_TRUE(run.converter.Execute());
    EXPECT_TRUE(run.converter.IsStopped());
    EXPECT_EQ(run.writer.Written.size(), 2);
    EXPECT_EQ(run.status().TotalRows, 10);
    // Without the stop the total follows the converted rows.
    ConvertRun full(Rows(6), 0);
    full.reader.ReportedTotal = 10;
    full.converter.Execute();
    EXPECT_EQ(full.status().TotalRows, 6);
}

TEST(GridDataConverter, AStoppedRunKeepsRowsOnlyFromASoundSource)
{
    // Rows handed over before the workbook was read to its end: a stopped run whose writer
    // keeps what it wrote reads the rest first (a damaged workbook then fails the item); one
    // whose writer undoes a stop gives the read up.
    const struct {
        bool rollsBack;
        int settles, drops;
        const char* trap;
    } cases[] = {
        {false, 1, 0, "an append in one transaction keeps its rows: the damage is found first"},
        {true, 0, 1, "a replace undoes its rows anyway"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trap);
        ConvertRun run(Rows(6), 0);
        run.writer.OneTransaction = true;
        run.writer.RollsBack = c.rollsBack;
        run.reader.Unsettled = true;
        run.reader.SettleFails = true;
        run.converter.ProcessMessagesIntervalMs = 0;
        int rowsSeen = 0;
        run.converter.ProcessMessages = [&] {
            if (++rowsSeen == 2)
                run.converter.Stop();
        };
        EXPECT_THROW(run.converter.Execute(), Exception);
        EXPECT_EQ(run.reader.Settles, c.settles);
        EXPECT_EQ(run.reader.Drops, c.drops);
        EXPECT_EQ(run.writer.AfterStops, 1);
    }
}

TEST(GridDataConverter, FailedFinalStepMakesTheItemFail)
{
    ConvertRun run(Rows(3), 0);
    run.writer.FailAfterWork = true;
    EXPECT_TRUE(run.converter.Execute());
    EXPECT_EQ(run.status().ErrorCount, 1);
    EXPECT_EQ(run.errors.value(0), QStringLiteral("On record index 4, commit failed"));
    const QStringList lines = LogMessages(run.log);
    EXPECT_EQ(lines.value(0), QStringLiteral("On record index 4, commit failed"));
    EXPECT_EQ(lines.last(), QStringLiteral("3 records    Elapsed: 00:00:00.  1 rows can not convert."));
}

TEST(GridDataConverter, AWriterThatUndoesItsRunFailsTheItem)
{
    // The error limit ends a run whose writer then rolls back: the item fails with the limit
    // and the writer's text, no row counts as converted, the rejected rows stay in the file.
    QList<QStringList> rows = Rows(6);
    rows[1][2] = QStringLiteral("BADWRITE");
    rows[3][2] = QStringLiteral("BADWRITE");
    for (bool deferred : {false, true}) {
        ConvertRun run(rows, 1);
        run.writer.RollsBack = true;
        run.writer.Deferred = deferred;
        try {
            run.converter.Execute();
            ADD_FAILURE() << "no error";
        } catch (const EWriteRolledBack& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Maxinum error count (1) exceeded. The replace was rolled back."));
        }
        EXPECT_EQ(run.status().ConvertedRows, 0);
        EXPECT_TRUE(run.writer.Written.isEmpty());
        EXPECT_EQ(FileBytes(run.bad).count("BADWRITE"), 2);
    }
}

TEST(GridDataConverter, AnItemEndedByAnErrorStillEndsItsWriter)
{
    // A workbook that fails mid-run: the rows in flight get their outcome (the good ones
    // stored, the failed ones in the bad-row file) and the writer is ended as after a stop.
    QList<QStringList> rows = Rows(8);
    rows[1][2] = QStringLiteral("BADWRITE");
    rows[3][2] = QStringLiteral("BADWRITE");
    ConvertRun run(rows, 0);
    run.writer.Deferred = true;
    run.writer.Lag = 16;
    run.reader.FailNextAt = 5;
    EXPECT_THROW(run.converter.Execute(), Exception);
    EXPECT_EQ(run.writer.AfterStops, 1);
    EXPECT_EQ(run.writer.Written.size(), 3);
    EXPECT_EQ(FileBytes(run.bad).count("BADWRITE"), 2);
}

TEST(GridDataConverter, DeferredFailuresAreRecordedLikeImmediateOnes)
{
    // Failing rows scattered through 60; a pipelining writer tells of a failure only after
    // up to `lag` later rows were sent.
    QList<QStringList> rows = Rows(60);
    for (int i : {1, 4, 5, 17, 18, 19, 33, 40, 58})
        rows[i][2] = QStringLiteral("BADWRITE");
    rows[25][1] = QStringLiteral("BADSET");
    for (int lag : {2, 16}) {
        for (int limit : {0, 1, 2, 3, 5, 7, 10}) {
            ConvertRun direct(rows, limit);
            direct.converter.Execute();
            ConvertRun deferred(rows, limit);
            deferred.writer.Deferred = true;
            deferred.writer.Lag = lag;
            deferred.converter.Execute();
            const auto where = QStringLiteral("lag %1 limit %2").arg(lag).arg(limit).toStdString();
            EXPECT_EQ(deferred.errors.join(u'|').replace(deferred.dir.path(), QStringLiteral("D")).toStdString(),
                      direct.errors.join(u'|').replace(direct.dir.path(), QStringLiteral("D")).toStdString())
                << where;
            EXPECT_EQ(deferred.writer.Written, direct.writer.Written) << where;
            EXPECT_EQ(FileBytes(deferred.bad), FileBytes(direct.bad)) << where;
            EXPECT_EQ(deferred.status().ConvertedRows, direct.status().ConvertedRows) << where;
            EXPECT_EQ(deferred.status().StopText, direct.status().StopText) << where;
            EXPECT_EQ(LogMessages(deferred.log).join(u'|').replace(deferred.dir.path(), QStringLiteral("D")).toStdString(),
                      LogMessages(direct.log).join(u'|').replace(direct.dir.path(), QStringLiteral("D")).toStdString())
                << where;
            EXPECT_TRUE(deferred.errors.value(0).startsWith(QStringLiteral("Write Data Error, at:  Row 2\r\n"))) << where;
        }
    }
}

TEST(GridDataConverter, LongDeferredRunWaitsForRowsInFlightOnlyAtItsEnd)
{
    // Rows the writer has settled leave the converter's list of open rows as it goes, so a
    // long run never stops to wait for every row in flight; failures far into it are still
    // recorded like immediate ones.
    QList<QStringList> rows = Rows(20000);
    for (int i : {3, 17000, 19998})
        rows[i][2] = QStringLiteral("BADWRITE");
    ConvertRun direct(rows, 0);
    direct.converter.Execute();
    ConvertRun deferred(rows, 0);
    deferred.writer.Deferred = true;
    deferred.writer.Lag = 64;
    deferred.converter.Execute();
    EXPECT_EQ(deferred.errors.join(u'|').replace(deferred.dir.path(), QStringLiteral("D")),
              direct.errors.join(u'|').replace(direct.dir.path(), QStringLiteral("D")));
    EXPECT_EQ(deferred.writer.Written.size(), 19997);
    EXPECT_EQ(FileBytes(deferred.bad), FileBytes(direct.bad));
    EXPECT_EQ(deferred.status().ConvertedRows, direct.status().ConvertedRows);
    EXPECT_EQ(deferred.writer.Flushes, 1);  // after the last row
}

TEST(GridDataConverter, RowsInFlightAreBoundedInCellsWhateverTheWidth)
{
    // The converter keeps every cell of a row in flight: a wide destination gets fewer such
    // rows (told to the writer, which keeps no more open), so that its memory does not grow
    // with the number of fields.
    for (int columns : {1, 10, 400, 1600}) {
        ConvertRun run({QStringList(columns, QStringLiteral("1"))}, 0, columns);
        run.writer.Deferred = true;
        run.converter.Execute();
        const qint64 rows = run.writer.OpenRowsLimit;
        EXPECT_LE(rows * columns, qint64(1) << 20) << columns << " columns";
        EXPECT_GE(rows, 64) << columns << " columns";
    }
}

TEST(GridDataConverter, ValuesTakenAsTheyAreNeedNoTextAndTheBadRowFileHoldsThem)
{
    // Column 0 holds number cells that the writer takes as values: no text is read for them,
    // yet a refused value and a row failing late show the displayed texts in their messages,
    // and the bad-row file holds the values as the writer takes them ("#<n>").
    QList<QStringList> rows = Rows(40);
    for (int i : {4, 30})
        rows[i][2] = QStringLiteral("BADWRITE");
    ConvertRun direct(rows, 0);  // texts only
    direct.converter.Execute();
    for (const bool deferred : {false, true}) {
        ConvertRun typed(rows, 0);
        typed.reader.Typed = true;
        typed.writer.NumberKinds = CellKindBit(TCellKind::Number);
        typed.writer.Deferred = deferred;
        typed.writer.Lag = 8;
        typed.converter.Execute();
        // Row 13's number is refused: the message shows its text; the bad-row file its value.
        EXPECT_EQ(typed.errors.value(1), QStringLiteral("Set Value Error, at  Row 13, Col: 0 [c0], Value: 13\r\nUnlucky number"));
        EXPECT_EQ(typed.errors.size(), 4);
        EXPECT_EQ(typed.errors.value(0), direct.errors.value(0)) << deferred;
        EXPECT_EQ(typed.errors.value(2), direct.errors.value(1)) << deferred;
        const QByteArray bad = FileBytes(typed.bad);
        EXPECT_EQ(bad, QByteArray("\"#5\",\"v5\",\"BADWRITE\"\r\n\"#13\",\"v13\",\"w13\"\r\n\"#31\",\"v31\",\"BADWRITE\"\r\n")) << deferred;
        // No text of column 0 was read on the way (the refused value's only, for its message).
        EXPECT_EQ(typed.reader.Reads.value(0), 1) << deferred;
        EXPECT_EQ(typed.writer.TextsOfValues.size(), 40);
        EXPECT_TRUE(typed.writer.TextsOfValues.join(QString()).isEmpty());
        EXPECT_EQ(typed.writer.Written.value(0).value(0), QStringLiteral("#1"));
    }
}

/*
 * Turns the end of each batch item into one step of a progress display and a line of counts and
 * times. Clear starts the clock and zeroes the counters, SetItemCount then gives the total, and
 * each SetStatus raises one of two counters whose sum is the position. Finish reads the same
 * counters and clock, so it must come before the next Clear.
 */
#include "ui/UProgressBatchOutputer.h"

#include "engine/convert/UConvertStatus.h"
#include "foundation/UTimeUtil.h"

void TProgressBatchOutputer::SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent,
                                         const QString& unitWord)
{
    m_monitor.SetControls(bar, message, notify, percent);
    m_monitor.UnitWord = unitWord;
    m_monitor.SetStep(1);
}

QString TProgressBatchOutputer::CountsText() const
{
    return QStringLiteral("%1 of %2 %3: %4 succeeded, %5 failed (partly)")
        .arg(Done())
        .arg(m_itemCount)
        .arg(m_monitor.UnitWord)
        .arg(m_succeeded)
        .arg(m_failed);
}

void TProgressBatchOutputer::SetStatus(const QString& statusWord)
{
    // As the run's output counts them: only a workbook converted whole succeeded.
    if (statusWord == QLatin1String("Success"))
        ++m_succeeded;
    else
        ++m_failed;
    const double elapsed = CurrentTickMs() - m_monitor.StartTick;
    // Done() already includes the item just counted: after 2 successes and 1 failure of 5, the
    // position is 3 and the text starts with "3 of 5".
    m_monitor.Work(Done());
    m_monitor.SetMessage(CountsText() + QStringLiteral("    Elapsed: ") + FormatElapsedTime(elapsed) +
                         QStringLiteral("    Remaining: ") +
                         FormatElapsedTime(EstimateRemainingTime(double(Done()), double(m_itemCount), elapsed)));
}

void TProgressBatchOutputer::Clear()
{
    m_monitor.Reset();
    // The clock starts here and not at SetItemCount, so time spent before the total is known
    // counts as elapsed.
    m_monitor.StartTick = CurrentTickMs();
    m_succeeded = 0;
    m_failed = 0;
    m_itemCount = 0;
}

void TProgressBatchOutputer::SetItemCount(int count)
{
    m_monitor.BeginWork(count);
    m_itemCount = count;
}

void TProgressBatchOutputer::Finish(qint64 totalRecords)
{
    // Nothing remains once the run is over, also when a stop left workbooks unread.
    m_monitor.SetMessage(CountsText() + QStringLiteral("    Elapsed: ") +
                         FormatElapsedTime(CurrentTickMs() - m_monitor.StartTick) + QStringLiteral("    Total Records: ") +
                         QString::number(totalRecords));
}

void TProgressBatchOutputer::Message(const QString& text)
{
    m_monitor.SetNotify(text);
}

#include "ui/UProgressConvertOutputer.h"

#include "foundation/UReadableText.h"
#include "foundation/UTimeUtil.h"

#include <QPlainTextEdit>

void TProgressConvertOutputer::SetControls(QProgressBar* bar, QLabel* message, QLabel* notify, QLabel* percent,
                                           QPlainTextEdit* memo)
{
    m_monitor.SetControls(bar, message, notify, percent);
    m_memo = memo;
}

void TProgressConvertOutputer::Clear()
{
    if (m_memo)
        m_memo->clear();
    m_started = false;
    m_waitShown = false;
    m_monitor.Reset();
}

void TProgressConvertOutputer::Output(const QString& text)
{
    if (m_memo)
        m_memo->appendPlainText(ReadableLine(text));  // a line of the run's log, as in its file
    TConvertOutputer::Output(text);
}

void TProgressConvertOutputer::LogFailed(const QString& text)
{
    TConvertOutputer::LogFailed(text);
    if (m_memo)
        m_memo->appendPlainText(ReadableText(LogFailure() + QStringLiteral("; the log file ends here.")));
}

void TProgressConvertOutputer::OnError()
{
    OutputLines(Status->ErrorLines);
}

void TProgressConvertOutputer::OnStart()
{
    m_started = true;
    m_waitShown = false;
    m_monitor.StartTick = CurrentTickMs();
    m_monitor.BeginWork(Status->TotalRows);
    m_monitor.SetStep(TProgressMonitor::ConvertStepFor(Status->TotalRows));
    m_monitor.Work(0);
}

void TProgressConvertOutputer::OnTick()
{
    if (m_started) {
        m_monitor.Show(Status->TakenRows(), Status->WaitText);
        return;
    }
    // Before the item's start the line is the wait alone, and goes with it (the run ended, or
    // the wait did).
    if (!Status->WaitText.isEmpty()) {
        m_monitor.SetMessage(Status->WaitText);
        m_waitShown = true;
    } else if (m_waitShown) {
        m_monitor.SetMessage(QString());
        m_waitShown = false;
    }
}

QString TProgressConvertOutputer::SummaryText(const TConvertStatus& status)
{
    QString s = QString::number(status.ConvertedRows) + QStringLiteral(" records,    Elapsed: ") +
                FormatElapsedTime(status.ElapsedMs());
    if (!status.SourceDesc.isEmpty() && !status.DestDesc.isEmpty())
        s += QStringLiteral(".    ") + status.SourceDesc + QStringLiteral(",    ") + status.DestDesc;
    s += QStringLiteral(".    ");
    if (status.ErrorCount > 0)
        s += QString::number(status.ErrorCount) + QStringLiteral(" rows can not convert.");
    return s;
}

QString TProgressConvertOutputer::NotifyText(const TConvertStatus& status)
{
    QString n = status.ErrorLines.isEmpty() ? QString() : QStringLiteral("Error, please see log.    ");
    return n + status.StopText;
}

void TProgressConvertOutputer::OnEnd()
{
    m_started = false;
    m_monitor.BeginWork(Status->TotalRows);
    // The rows the run is done with, stored or rejected: a run that went through its rows ends
    // full (100 %), whatever it rejected; a stopped one where it stopped.
    m_monitor.EndWork(Status->DoneRows());
    const QString s = SummaryText(*Status);
    m_monitor.SetMessage(s);
    Output(s);
    const QString n = NotifyText(*Status);
    if (!n.isEmpty())
        m_monitor.SetNotify(n);
}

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
    m_monitor.Reset();
}

void TProgressConvertOutputer::Output(const QString& text)
{
    if (m_memo)
        m_memo->appendPlainText(ReadableText(text));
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
    Output(Status->ErrorText);
}

void TProgressConvertOutputer::OnStart()
{
    m_started = true;
    m_monitor.StartTick = CurrentTickMs();
    m_monitor.BeginWork(Status->TotalRows);
    m_monitor.SetStep(TProgressMonitor::ConvertStepFor(Status->TotalRows));
    m_monitor.Work(0);
}

void TProgressConvertOutputer::OnTick()
{
    if (m_started)
        m_monitor.Show(Status->TakenRows(), Status->WaitText);
    else if (!Status->WaitText.isEmpty())
        m_monitor.SetMessage(Status->WaitText);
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
    QString n = status.ErrorText.isEmpty() ? QString() : QStringLiteral("Error, please see log.    ");
    return n + status.StopText;
}

void TProgressConvertOutputer::OnEnd()
{
    m_started = false;
    m_monitor.BeginWork(Status->TotalRows);
    m_monitor.EndWork(Status->ConvertedRows);
    const QString s = SummaryText(*Status);
    m_monitor.SetMessage(s);
    Output(s);
    const QString n = NotifyText(*Status);
    if (!n.isEmpty())
        m_monitor.SetNotify(n);
}

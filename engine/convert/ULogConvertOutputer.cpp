#include "engine/convert/ULogConvertOutputer.h"

#include "engine/convert/UConsoleProgressMonitor.h"
#include "foundation/UTimeUtil.h"

TLogConvertOutputer::TLogConvertOutputer() : m_console(std::make_unique<TConsoleProgressMonitor>())
{
    Monitor = m_console.get();
}

TLogConvertOutputer::~TLogConvertOutputer() = default;

void TLogConvertOutputer::OnError()
{
    Output(Status->ErrorText);
}

void TLogConvertOutputer::OnStop()
{
    Output(Status->StopText);
}

void TLogConvertOutputer::OnStart()
{
    if (!Monitor)
        return;
    Monitor->Reset();
    Monitor->StartTick = CurrentTickMs();
    Monitor->BeginWork(Status->TotalRows);
    Monitor->SetStep(TProgressMonitor::ConvertStepFor(Status->TotalRows));
    Monitor->Work(0);
}

void TLogConvertOutputer::OnProgress()
{
    if (Monitor)
        Monitor->Work(Status->ConvertedRows);
}

QString TLogConvertOutputer::SummaryText(const TConvertStatus& status)
{
    QString s = QString::number(status.ConvertedRows) + QStringLiteral(" records") + QStringLiteral("    Elapsed: ") +
                FormatElapsedTime(status.ElapsedMs());
    if (status.ErrorCount > 0)
        s += QStringLiteral(".  ") + QString::number(status.ErrorCount) + QStringLiteral(" rows can not convert.");
    return s;
}

void TLogConvertOutputer::OnEnd()
{
    if (Monitor)
        Monitor->EndWork(Status->ConvertedRows);
    const QString s = SummaryText(*Status);
    if (!Status->SourceDesc.isEmpty() && !Status->DestDesc.isEmpty()) {
        Output(Status->SourceDesc);
        Output(Status->DestDesc);
    }
    Output(s);
}

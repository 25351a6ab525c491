/*
 * Turns the converter's status events into run log lines, error stream lines and progress display
 * updates. OnStart resets what is kept per item, OnProgress moves the display, OnError and OnStop
 * report at once, and OnEnd closes the display before the summary is written. When the log stops
 * taking lines, the base class calls LogFailed and then LineNotLogged for later lines; both carry
 * on through ErrorLine.
 */
#include "engine/convert/ULogConvertOutputer.h"

#include "engine/convert/UConsoleProgressMonitor.h"
#include "foundation/ULog.h"
#include "foundation/ULogLine.h"
#include "foundation/UTimeUtil.h"

TLogConvertOutputer::TLogConvertOutputer() : m_console(std::make_unique<TConsoleProgressMonitor>())
{
    Monitor = m_console.get();
}

TLogConvertOutputer::~TLogConvertOutputer() = default;

void TLogConvertOutputer::ErrorLine(const QString& line, TLogLevel level)
{
    if (!m_errorStream)
        return;
    // The built-in console monitor draws on the same terminal, so its unfinished line is ended
    // before the error is written.
    if (Monitor == m_console.get())
        m_console->BreakLine();
    WriteErrorLine(m_errorStream, TLogger::FormatLogMessage(level, TConvertStatus::OneLine(line)));
}

void TLogConvertOutputer::LineNotLogged(const QString& text)
{
    // The log takes no more lines: they go on on the error stream (an error's line once).
    if (!m_inError)
        ErrorLine(text, llInfo);
}

void TLogConvertOutputer::LogFailed(const QString& text)
{
    TConvertOutputer::LogFailed(text);
    ErrorLine(LogFailure() + QStringLiteral("; the run log's lines go on here."));
    if (!m_inError)
        ErrorLine(text, llInfo);
}

void TLogConvertOutputer::OutputError(const QStringList& lines, const QString& consoleLine)
{
    // The flag must span OutputLines, which writes its collected lines before it returns: a log
    // failure there would otherwise send the same text twice, as info lines and again as the error
    // line.
    m_inError = true;
    OutputLines(lines);
    m_inError = false;
    ErrorLine(consoleLine.isEmpty() ? lines.join(u' ') : consoleLine);
}

void TLogConvertOutputer::OnError()
{
    OutputLines(Status->ErrorLines);
    switch (Status->ErrorKind) {
    case TConvertErrorKind::Row:
        // The counter is compared before it rises, so the values 0 to 4 are shown and the sixth
        // rejected row is not.
        if (m_rowErrorsShown++ < ShownRowErrors)
            ErrorLine(Status->ErrorLine);
        break;
    case TConvertErrorKind::Run:
        ErrorLine(Status->ErrorLine);
        break;
    case TConvertErrorKind::BadFileNotice:
        break;  // the executor ends the item with the count and the file
    }
}

void TLogConvertOutputer::OnStop()
{
    Output(Status->StopText);
    ErrorLine(Status->StopText);
}

void TLogConvertOutputer::OnStart()
{
    // Reset ahead of the null check, so each item gets its full allowance even without a monitor.
    m_rowErrorsShown = 0;
    if (!Monitor)
        return;
    Monitor->Reset();
    Monitor->StartTick = CurrentTickMs();
    Monitor->BeginWork(Status->TotalRows);
    // A total of 250 gives a step of (250 + 99) / 100 = 3; an unknown total of -1 gives 1.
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

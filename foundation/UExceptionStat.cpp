/*
 * Holds one error appender and one report callback in function-local statics, and lets callers
 * count, clear and report errors through them. Without an appender, before Init or after Done, the
 * queries find nothing and reporting does nothing, while a reporter can be set at any time and
 * outlasts Done.
 */
#include "foundation/UExceptionStat.h"

#include "foundation/ULog.h"

#include <memory>

namespace {

std::unique_ptr<TMemoryLogAppender>& appender()
{
    static std::unique_ptr<TMemoryLogAppender> a;
    return a;
}

TExceptionStat::TReporter& reporter()
{
    static TExceptionStat::TReporter r;
    return r;
}

}  // namespace

void TExceptionStat::Init()
{
    if (appender())
        return;
    auto a = std::make_unique<TMemoryLogAppender>();
    a->SetErrorLevel();
    a->MaxSize = MaxSize;
    TLog::Global()->AddAppender(a.get());
    // The log was given the raw pointer; moving the owner leaves the object's address unchanged.
    appender() = std::move(a);
}

void TExceptionStat::Done()
{
    if (!appender())
        return;
    TLog::Global()->RemoveAppender(appender().get());
    appender().reset();
}

bool TExceptionStat::HasErrors()
{
    return appender() && appender()->LineCount() > 0;
}

void TExceptionStat::Clear()
{
    if (appender())
        appender()->Clear();
}

void TExceptionStat::ReportErrors(const QString& message)
{
    if (!HasErrors())
        return;
    // Emptied first: a report that logs an error itself starts the next count, not this one.
    Clear();
    if (reporter())
        reporter()(message);
}

void TExceptionStat::SetReporter(TReporter r)
{
    reporter() = std::move(r);
}

TMemoryLogAppender* TExceptionStat::Appender()
{
    return appender().get();
}

/*
 * Turns the exception being handled into a report for the user. HandleUiException rethrows it to
 * recover its type, then handle picks one route: the cancellation message, the application's
 * handler, or the log and report used without an application.
 */
#include "ui/UGuarded.h"

#include "dataaccess/db/UServerWork.h"
#include "engine/app/UApp.h"
#include "foundation/UExceptionStat.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "ui/UPrompter.h"
#include "ui/service/UExceptionReport.h"

QString ExceptionText(const std::exception& e)
{
    return MessageOf(e);
}

namespace {

void handle(const std::exception& e)
{
    // What the user cancelled is no error: said once the page is as it was, as information.
    if (const auto* cancelled = dynamic_cast<const ECancelledWork*>(&e)) {
        Prompter().Message(QStringLiteral("Morvane"), cancelled->message(), TPrompter::Icon::Information, TPrompter::Buttons::Ok);
        return;
    }
    if (TApp::Exists()) {
        TApp::Instance()->HandleException(e);
        return;
    }
    // Leaves before the log and the report, so an abort shows nothing here either.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    TLog::Global()->LogLines(llError, MessageLinesOf(e));
    ShowExceptionReport(MessageOf(e));
    TExceptionStat::Clear();
}

}  // namespace

void HandleUiException()
{
    try {
        throw;
    } catch (const std::exception& e) {
        handle(e);
    } catch (...) {
        // Something thrown that is no std::exception is wrapped, so it takes the same route.
        handle(Exception(QStringLiteral("Unknown exception")));
    }
}

#include "ui/UGuarded.h"

#include "engine/app/UApp.h"
#include "foundation/UExceptionStat.h"
#include "foundation/ULog.h"
#include "platform/Exceptions.h"
#include "ui/service/UExceptionReport.h"

QString ExceptionText(const std::exception& e)
{
    return MessageOf(e);
}

namespace {

void handle(const std::exception& e)
{
    if (TApp::Exists()) {
        TApp::Instance()->HandleException(e);
        return;
    }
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
        handle(Exception(QStringLiteral("Unknown exception")));
    }
}

/*
 * Keeps one process-wide runner in a function-local static, built on first use, and routes Run
 * through it or straight to the work.
 */
#include "dataaccess/db/UServerWork.h"

#include "platform/UniStop.h"

namespace {

TServerWork::TRunner& runner()
{
    static TServerWork::TRunner installed;
    return installed;
}

}  // namespace

void TServerWork::SetRunner(TRunner r)
{
    runner() = std::move(r);
}

void TServerWork::Run(const TUniConnection& on, const QString& doing, const std::function<void()>& work)
{
    if (!runner() || TUniStop::InScope()) {
        work();
        return;
    }
    runner()(on, doing, work);
}

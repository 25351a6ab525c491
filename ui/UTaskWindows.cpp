/*
 * Forwards the task-window calls to installed callbacks, and raises an exception unless both are
 * set.
 */
#include "ui/UTaskWindows.h"

#include "platform/Exceptions.h"

namespace {

TTaskWindows::Hooks& hooks()
{
    // Created on first use, so Install does not depend on the order in which static objects are
    // initialised.
    static TTaskWindows::Hooks installed;
    return installed;
}

const TTaskWindows::Hooks& requireHooks()
{
    if (!hooks().showTaskList || !hooks().scheduleProgram)
        throw Exception(QStringLiteral("No task windows in this build."));
    return hooks();
}

}  // namespace

void TTaskWindows::Install(Hooks installed)
{
    hooks() = std::move(installed);
}

bool TTaskWindows::Installed()
{
    return hooks().showTaskList && hooks().scheduleProgram;
}

void TTaskWindows::ShowTaskList(QWidget* parent)
{
    requireHooks().showTaskList(parent);
}

void TTaskWindows::ScheduleProgram(QWidget* parent, const QString& program)
{
    requireHooks().scheduleProgram(parent, program);
}

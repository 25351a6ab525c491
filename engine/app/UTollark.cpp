/*
 * Connects the converter application to its windows through two installable callbacks, so the
 * engine calls window code without naming it. The setters store a callback, and RunGUI and
 * NewOptionsDialog look it up when called. Each must therefore be installed before its use.
 */
#include "engine/app/UTollark.h"

#include "engine/session/UTollarkSessionObjectFactory.h"
#include "platform/Exceptions.h"

#include <cstdio>

namespace {
TTollark::TGUIRunner& guiRunner()
{
    // A function-local static is built on first use, so a runner can be installed even during
    // static initialization of another unit.
    static TTollark::TGUIRunner runner;
    return runner;
}
TTollark::TOptionsDialogCreator& optionsDialogCreator()
{
    static TTollark::TOptionsDialogCreator creator;
    return creator;
}
}  // namespace

void TTollark::SetOptionsDialogCreator(TOptionsDialogCreator creator)
{
    optionsDialogCreator() = std::move(creator);
}

std::unique_ptr<TModalDialog> TTollark::NewOptionsDialog()
{
    // Calling an empty std::function would throw std::bad_function_call; this check gives a
    // readable message instead.
    if (!optionsDialogCreator())
        throw Exception(QStringLiteral("No options dialog in this build."));
    return optionsDialogCreator()();
}

void TTollark::SetGUIRunner(TGUIRunner runner)
{
    guiRunner() = std::move(runner);
}

void TTollark::RunGUI()
{
    if (guiRunner()) {
        // The runner's return value becomes the exit status of the process.
        SetExitCode(guiRunner()(*this));
        return;
    }
    std::fprintf(stderr, "%s: this build has no window; run a session with %s session=<file.xlf> logfile=<file.log>\n",
                 qPrintable(AppName()), qPrintable(AppName()));
    SetExitCode(2);
}

std::unique_ptr<TConvertSessionObjectFactory> TTollark::CreateSessionObjectFactory()
{
    return std::make_unique<TTollarkSessionObjectFactory>();
}

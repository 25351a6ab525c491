/*
 * Reads the [Tasks] section of config.ini and turns its Backend value into a ready backend object,
 * which the caller owns. AnsweringTaskBackend holds the order of trial, systemd before crontab,
 * and reports failure by null; ChooseTaskBackend adds only the exception. Nothing is kept here
 * between calls, so each call asks for the settings and probes the backends again.
 */
#include "tasks/core/UTaskSettings.h"

#include "foundation/UBooleanText.h"
#include "foundation/UConfigFile.h"
#include "platform/IniFile.h"
#include "tasks/core/UTaskBackend.h"
#include "tasks/core/UTaskErrors.h"

#include <QFileInfo>

QString TTaskSettings::Backend()
{
    return BackendFrom(GetConfigIniFileName());
}

QString TTaskSettings::BackendFrom(const QString& configFile)
{
    if (!QFileInfo::exists(configFile))
        return {};
    // Lower-casing matters because AnsweringTaskBackend compares case-sensitively: " SystemD "
    // becomes "systemd" and is accepted.
    return TIniFile(configFile).ReadString(QStringLiteral("Tasks"), QStringLiteral("Backend"), QString()).trimmed().toLower();
}

bool TTaskSettings::ShowHidden()
{
    const QString file = GetConfigIniFileName();
    if (!QFileInfo::exists(file))
        return false;
    const QString text = TIniFile(file).ReadString(QStringLiteral("Tasks"), QStringLiteral("ShowHidden"), QString());
    return FlagOfKeyText(text, false, QStringLiteral("ShowHidden"), QStringLiteral("[Tasks] of ") + file);
}

std::unique_ptr<TTaskBackend> AnsweringTaskBackend(CommandRunner& commands, const QString& runnerPath,
                                                   const QString& configHome, QString* why)
{
    if (why)
        why->clear();
    const QString forced = TTaskSettings::Backend();
    // Checked before any probing: a value such as "cron" would otherwise match neither branch
    // below and end as a plain null.
    if (!forced.isEmpty() && forced != QStringLiteral("systemd") && forced != QStringLiteral("crontab"))
        throw ESchedulerError(QStringLiteral("Unknown task backend \"%1\" in section [Tasks] of %2 (use \"systemd\" or \"crontab\").")
                                  .arg(forced, GetConfigIniFileName()));
    if (forced.isEmpty() || forced == QStringLiteral("systemd")) {
        auto systemd = std::make_unique<TSystemdUserBackend>(commands, runnerPath, configHome);
        if (systemd->available())
            return systemd;
    }
    // A forced "systemd" that did not answer skips this branch, so the result is null with why
    // still empty.
    if (forced.isEmpty() || forced == QStringLiteral("crontab")) {
        auto cron = std::make_unique<TCrontabBackend>(commands, runnerPath, configHome);
        if (cron->available())
            return cron;
        // With no backend forced and neither answering, the reason given is the crontab's alone.
        if (why)
            *why = cron->unavailableReason();
    }
    return nullptr;
}

QString SchedulerNotRunningText(const QString& why)
{
    const QString text = QStringLiteral("Task Scheduler service is not running.");
    return why.isEmpty() ? text : text + u'\n' + why;
}

std::unique_ptr<TTaskBackend> ChooseTaskBackend(CommandRunner& commands, const QString& runnerPath, const QString& configHome)
{
    QString why;
    std::unique_ptr<TTaskBackend> backend = AnsweringTaskBackend(commands, runnerPath, configHome, &why);
    if (!backend)
        throw ESchedulerError(SchedulerNotRunningText(why));
    return backend;
}

#pragma once
// The scheduled tasks' section of config.ini and the choice of backend.
//
//   [Tasks]
//   Backend=systemd     use systemd's user manager (fails when it does not answer)
//   Backend=crontab     use the user's crontab
//   (missing or empty)  systemd's user manager when it answers, else the crontab
//   ShowHidden=1        the task list shows hidden tasks too (missing, empty or 0: not)
#include <QString>

#include <memory>

class CommandRunner;
class TTaskBackend;

class TTaskSettings {
public:
    TTaskSettings() = delete;
    // "Backend" of "[Tasks]" in config.ini, trimmed and lower-cased; empty when not set.
    static QString Backend();
    static QString BackendFrom(const QString& configFile);
    // "ShowHidden" of "[Tasks]": raises EConvertError naming the key and the file for a text
    // that is no flag.
    static bool ShowHidden();
};

// The backend to use: the one config.ini forces, else the first that answers; null when none
// answers, with why set to what a backend said of itself (a crontab without a cron daemon),
// else empty. Raises ESchedulerError naming the value when config.ini asks for an unknown one.
std::unique_ptr<TTaskBackend> AnsweringTaskBackend(CommandRunner& commands, const QString& runnerPath,
                                                   const QString& configHome, QString* why = nullptr);
// The same, raising ESchedulerError SchedulerNotRunningText(why) when none answers.
std::unique_ptr<TTaskBackend> ChooseTaskBackend(CommandRunner& commands, const QString& runnerPath,
                                                const QString& configHome);
// "Task Scheduler service is not running.", and on a line of its own why, when known.
QString SchedulerNotRunningText(const QString& why = QString());

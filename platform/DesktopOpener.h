#pragma once
// Opening an address with the desktop (a web page, a "mailto:" address, a local file) through
// xdg-open, which hands it to the desktop's own opener (gio, kde-open, ...) or to the program
// registered for its type, and what kept it from opening, in the system's words.
//
// xdg-open may stay until the program it started ends (without a desktop environment it runs
// that program in the foreground), so Open never waits for it: it starts xdg-open in a process
// group of its own and watches it from the calling thread's event loop, where `done` runs once
// when xdg-open ends. A local file that cannot be opened (missing, its folder missing, not to be
// read) is refused before anything starts, and a failed start is reported at once; `done` then
// runs before Open returns. xdg-open's messages go to a file in memory, so a program it leaves
// running never writes into a closed pipe; nothing is killed when this program ends first.
//
//   TDesktopOpener::Open(QUrl("https://example.com/"), [](const TOpenResult& r) {
//       if (r.failed()) ... r.failure, r.reason
//   });
#include <QString>
#include <QUrl>

#include <functional>

struct TOpenResult {
    enum class Failure {
        None,            // opened
        FileNotFound,    // the file is not there (its folder is)
        PathNotFound,    // a folder on its path is not there
        AccessDenied,    // no permission to read it (or to pass a folder on its path)
        NoApplication,   // no program is registered for its type or scheme
        OutOfMemory,     // the opener could not be started: no memory (ENOMEM)
        OutOfResources,  // the opener could not be started: a limit of processes (EAGAIN)
        Other,           // anything else (the opener missing, its program failing): see reason
    };
    Failure failure = Failure::None;
    // The system's own words: xdg-open's message, or the path and the system's error text.
    QString reason;

    bool failed() const { return failure != Failure::None; }
};

// What keeps a local file (or folder) from being opened; None when it can be read.
TOpenResult CheckFileToOpen(const QString& path);

// xdg-open's end as a result. Its exit statuses: 0 opened, 1 a wrong command line, 2 a file
// missing, 3 no program for the address, 4 the action failed, 5 no permission to read; a
// failed action is refined by the message of the desktop's opener where that says more ("No
// application is registered as handling this file", "No such file or directory", "Permission
// denied"). The reason is its message's last line (the lines before it are what it tried: one
// "not found" per browser it looked for). A signal that ended it is Other.
TOpenResult OpenerEndResult(int exitCode, int signal, const QString& message);

class TDesktopOpener {
public:
    using Done = std::function<void(const TOpenResult&)>;
    // Opens the address; `opener` is the program that does it (tests give a stand-in).
    // Without an event loop object (no QCoreApplication), done runs at once with None once
    // the opener started.
    static void Open(const QUrl& url, Done done, const QString& opener = QStringLiteral("xdg-open"));
};

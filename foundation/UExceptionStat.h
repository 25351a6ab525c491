#pragma once
// The error statistics of window mode: while the window runs, every error-level line logged to
// "Global" is also kept in a small memory appender (the last 1,024 characters), so that code
// which cannot show anything itself (the session executor) can ask for the error report
// after a run: ReportErrors("Convert Has Exception.") shows the report when an error was
// logged since the last Clear, then clears.
//
// The report itself is a callback installed by the windows (the report dialog "Error Message").
// Outside window mode Init is never called: there is no appender, HasErrors is false and
// ReportErrors does nothing, so the command line never opens a window.
//
// Lifetime: Init at the start of window mode, Done at its end. Done takes the appender off
// "Global" before freeing it, so no later error line reaches a freed appender. All calls
// belong to the GUI thread.
#include <QString>

#include <functional>

class TMemoryLogAppender;

class TExceptionStat {
public:
    TExceptionStat() = delete;
    static constexpr int MaxSize = 1024;

    using TReporter = std::function<void(const QString& message)>;

    // Creates the error-level appender (MaxSize characters) and adds it to "Global"; a second
    // Init without Done keeps the first appender.
    static void Init();
    // Takes the appender off "Global" and frees it; nothing when there is none.
    static void Done();
    // True when the appender exists and holds text.
    static bool HasErrors();
    // Empties the appender when it exists.
    static void Clear();
    // When HasErrors: the reporter with the message, then Clear.
    static void ReportErrors(const QString& message);

    // The report shown by ReportErrors; empty (nothing shown) until the windows install one.
    static void SetReporter(TReporter reporter);
    // The appender while window mode runs, else null.
    static TMemoryLogAppender* Appender();
};

#pragma once
// SIGINT and SIGTERM as a request to stop, for a run that must end in order (finish its
// current group of rows, write its log, close its files) rather than die where it stands.
//
// While a TStopSignals lives, the first SIGINT or SIGTERM is only noted: Received() gives its
// number, which the run polls between rows and while it waits for the server (TUniStop: the
// statement waited for is cancelled). The handler does nothing else (async-signal safe: an
// atomic) and restarts interrupted system calls. A second stop signal ends the process by that
// signal, as it would have without the guard, once the guard's watcher thread has called the
// breaker (SetBreaker: the command line cancels what the server runs for its sessions, so that
// the server does not go on with COPY data already sent); a third one ends it at once. A signal
// the process ignores (SIGINT of a background job) stays ignored. The destructor puts the
// earlier handlers back. One guard at a time.
#include <QString>

#include <functional>

class TStopSignals {
public:
    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // The number of the first stop signal received while a guard lived; 0 when none.
    static int Received();
    // Forgets a received signal (tests).
    static void Clear();
    // What is done before a second signal ends the process; called on the watcher thread,
    // under a lock that SetBreaker takes too (so an empty breaker set is never called after
    // SetBreaker returns).
    static void SetBreaker(std::function<void()> breaker);
    // The name of a stop signal in messages, this guard's or another's (TStopForwarding):
    // "SIGHUP", "SIGINT", "SIGTERM", else "signal <n>".
    static QString Name(int signal);
    // The exit status of a process that stops for the signal: 128 + its number (130, 143).
    static int ExitStatus(int signal) { return 128 + signal; }

private:
    struct Saved;
    Saved* m_saved;
};

#pragma once
// SIGINT and SIGTERM as a request to stop, for a run that must end in order (finish its
// current group of rows, write its log, close its files) rather than die where it stands.
//
// While a TStopSignals lives, the first SIGINT or SIGTERM is only noted: Received() gives its
// number, which the run polls between rows. The handler does nothing else but wake the
// guard's watcher thread (async-signal safe: an atomic and a write to a pipe), restarts
// interrupted system calls, and resets itself, so a second signal of that kind ends the
// process at once as it would have without the guard. A signal the process ignores (SIGINT of
// a background job) stays ignored. The destructor puts the earlier handlers back. One guard at
// a time.
//
// A run that waits in a call it cannot leave to poll (a statement waiting for a lock held
// elsewhere) would not see the signal: from GraceMs after it, and every GraceMs while the
// guard lives, the watcher thread calls the breaker (SetBreaker; the command line cancels
// such a wait of its connections) on its own thread.
#include <QString>

#include <functional>

class TStopSignals {
public:
    static constexpr int GraceMs = 1000;

    TStopSignals();
    ~TStopSignals();
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

    // The number of the first stop signal received while a guard lived; 0 when none.
    static int Received();
    // Forgets a received signal (tests).
    static void Clear();
    // What breaks a wait the run cannot leave; called on the watcher thread, under a lock that
    // SetBreaker takes too (so an empty breaker set is never called after SetBreaker returns).
    static void SetBreaker(std::function<void()> breaker);
    // "SIGINT", "SIGTERM", else "signal <n>".
    static QString Name(int signal);
    // The exit status of a process that stops for the signal: 128 + its number (130, 143).
    static int ExitStatus(int signal) { return 128 + signal; }

private:
    struct Saved;
    Saved* m_saved;
};

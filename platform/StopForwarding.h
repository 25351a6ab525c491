#pragma once
// SIGTERM, SIGHUP and SIGINT of a process that answers for children it started (the task
// runner for its program, a repetition's runner for its steps): they end with it instead of
// running on unseen. A logout's SIGHUP, a service manager's or a cron daemon's SIGTERM and a
// Ctrl+C reach the runner, never the program, which runs in a process group of its own.
//
// While a TStopForwarding lives and a child is registered (Child), such a signal does not end the
// process where it stands: the handler sends SIGTERM to the process group of every registered
// child at once and notes the signal (Received), which the process polls, so that it waits for
// them, records how they ended and then ends by the signal (EndByReceived). A Hold does the same
// for work the process ends itself (an e-mail it sends, asking Received while it waits). With
// neither the signal ends the process as it would without the guard. A signal the process
// ignores (SIGHUP under nohup, SIGINT of a background job) stays ignored. The destructor puts the
// earlier handlers back. One guard at a time; the handler does only async-signal-safe calls.
//
//   TStopForwarding guard;                       // in main
//   ...
//   TStopForwarding::Child forward(child.pid()); // while the child runs
//   if (TStopForwarding::Received()) ...         // stop, wait, record
//
// A signal is named in messages by TStopSignals::Name (StopSignals.h).
#include <sys/types.h>

class TStopForwarding {
public:
    TStopForwarding();
    ~TStopForwarding();
    TStopForwarding(const TStopForwarding&) = delete;
    TStopForwarding& operator=(const TStopForwarding&) = delete;

    // A child's process group, registered while the object lives (up to kMaxChildren at once;
    // more are not registered). Registering needs no guard: without one it does nothing.
    class Child {
    public:
        explicit Child(pid_t group);
        ~Child();
        Child(const Child&) = delete;
        Child& operator=(const Child&) = delete;

    private:
        int m_slot = -1;
    };
    static constexpr int kMaxChildren = 256;

    // Work the process stops itself when Received says so: while a Hold lives a signal is noted
    // and not fatal, also with no child registered.
    class Hold {
    public:
        Hold();
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
    };

    // The first of the three signals received while a child was registered or a Hold lived; 0
    // when none.
    static int Received();
    // Ends the process by the received signal, with its default action, as if it had been
    // received with no guard; returns when none was received.
    static void EndByReceived();

private:
    struct Saved;
    Saved* m_saved;
};

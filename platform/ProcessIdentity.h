#pragma once
// A process named so that a later process given the same number is told apart from it: its pid
// and the moment the kernel started it (clock ticks after boot, the 22nd field of
// /proc/<pid>/stat). Files that name a process for another process to find (the task runner's
// state and stop requests) keep both, so that a number the system has handed out again since
// is never taken for the process they name, and never signalled.
//
// Reads /proc/<pid>/stat, one small file, per question; raises nothing.
//
//   const ProcessIdentity runner = ProcessIdentity::self();   // written down
//   ... later, in another process:
//   if (!runner.alive()) ...                                   // that runner is gone
#include <QtGlobal>

struct ProcessIdentity {
    qint64 pid = 0;
    quint64 started = 0;  // 0: not known

    // This process.
    static ProcessIdentity self();
    // The process that has the number now; started 0 when there is none.
    static ProcessIdentity of(qint64 pid);

    // Both parts are known: only such an identity says alive or is signalled.
    bool isKnown() const { return pid > 0 && started > 0; }
    // True while the process named runs: its number is there with the same start, and it has
    // not ended (a process that ended and is not yet reaped, a zombie, counts as gone).
    bool alive() const;
    // Sends the signal to the process group the process leads (a program started by
    // ChildProcess leads its own), only while the process is alive and still leads it; false
    // when nothing was sent.
    bool signalGroup(int sig) const;

    bool operator==(const ProcessIdentity&) const = default;
};

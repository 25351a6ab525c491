#pragma once
// A process named so that a later process given the same number is told apart from it: its pid
// and the moment the kernel started it (clock ticks after boot, the 22nd field of
// /proc/<pid>/stat). Files that name a process for another process to find (the task runner's
// state and stop requests) keep both, so that a number the system has handed out again since
// is never taken for the process they name, and never signalled.
//
// A process group is named the same way, by the process that made it (its number is that
// process's pid) and the session it is in, so that the group outlives its leader: what a program
// started in the background stays in the program's group after the program has ended.
//
// ProcessIdentity reads /proc/<pid>/stat, one small file, per question; ProcessGroup asks the
// kernel first whether the group has any process (kill with signal 0) and reads every process's
// stat only when it has. Neither raises.
//
//   const ProcessIdentity runner = ProcessIdentity::self();   // written down
//   ... later, in another process:
//   if (!runner.alive()) ...                                   // that runner is gone
//   const ProcessGroup left = ProcessGroup::ledBy(program);    // while the program runs
//   ... after it ended:
//   if (left.alive()) left.signal(SIGTERM);                    // what it left behind
#include <QList>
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

// A process group, named by the process that made it and by its session. The system hands the
// group's number to no new process while the group has a process, so a process that holds
// the number with another start than the leader's means the group ended; and a process
// counts as the group's only when it is in the leader's session and started no earlier than
// the leader. So neither a number handed out again, nor a group made since under that number
// in another session, is taken for the group.
struct ProcessGroup {
    ProcessIdentity leader;  // its pid is the group's number
    // The session as /proc shows it: 0 when its leader lies outside this process's pid
    // namespace (a container's processes, a sandbox's), a number like any other here.
    qint64 session = -1;

    // The group the process leads, as /proc says now (also of a process that ended and is not
    // yet reaped); unknown when the process is gone or leads no group.
    static ProcessGroup ledBy(const ProcessIdentity& process);

    bool isKnown() const { return leader.isKnown() && session >= 0; }
    // The processes of the group that run now (zombies count as gone), the leader among them
    // while it runs.
    QList<ProcessIdentity> processes() const;
    // Whether the group has a process that runs now (the processes are read up to the first).
    bool alive() const;
    // Sends the signal to the group while it has a process; false when nothing was sent.
    bool signal(int sig) const;

    bool operator==(const ProcessGroup&) const = default;

private:
    // The processes of the group that run now; with firstOnly, the first one met at the most.
    QList<ProcessIdentity> scan(bool firstOnly) const;
};

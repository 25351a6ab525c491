#pragma once
// What a session of the server waits for, asked on a second session of the same logon by a
// thread of its own, so that whoever asks (the window's run, between the slices of its waits)
// never waits for the answer:
//
//   TServerWaitProbe probe(runConnection);  // its settings and server process; nothing opened
//   probe.Ask();                            // the watched session waits: go on asking
//   TServerWaitProbe::TAnswer a = probe.Latest();  // Unknown until an answer came
//
// The watched session's server process is the one pg_stat_activity lists; its wait_event_type
// "Lock" is a wait for a lock that another session holds (on a table, on rows), whose server
// processes pg_blocking_pids names; anything else is work of its own (a slow statement, a
// trigger, rows still arriving). A COPY it runs (PostgreSQL 14 and later) tells how many rows
// the server has taken of it so far (pg_stat_progress_copy). The probe asks every AskEveryMs for as long as Ask was called
// within the last AskEveryMs * 2 (the asker calls it while its wait lasts), and not at all
// before the first Ask: the second session opens then, so a run that never waits for the
// server costs nothing. A logon or a question that fails leaves the answer Unknown for good
// (logged on the debug log, not tried again): the caller then shows only that it waits.
//
// Costs: one thread per probe, one session from the first Ask, one short statement per
// AskEveryMs while asked. Destroying the probe ends its logon or question at once (the logon
// looks at the end, the question is cancelled) and joins the thread.
#include "platform/UniConnection.h"

#include <QList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class TUniStop;

class TServerWaitProbe {
public:
    static constexpr int AskEveryMs = 500;

    struct TAnswer {
        enum class Kind { Unknown, Lock, Other };
        Kind What = Kind::Unknown;
        // For Lock: the server processes that hold what the session waits for.
        QList<int> Holders;
        // Rows the COPY the session runs has taken so far; -1 when it runs none (or the server
        // cannot tell).
        qint64 CopiedRows = -1;
        // When the question was sent (ms of CurrentTickMs's clock: the steady clock).
        double AskedAtMs = 0;
    };

    // Takes the settings and the server process of the open session (0 when it is closed:
    // the probe then never asks).
    explicit TServerWaitProbe(const TUniConnection& watched);
    ~TServerWaitProbe();
    TServerWaitProbe(const TServerWaitProbe&) = delete;
    TServerWaitProbe& operator=(const TServerWaitProbe&) = delete;

    int WatchedPid() const { return m_pid; }
    // The watched session waits now: the thread asks (again) soon.
    void Ask();
    // The last answer; Unknown before the first, and after a failure.
    TAnswer Latest() const;

    // What the watched session waits for, in the user's words: "Waiting for a lock held by
    // another session (server process 4711)" (processes, several holders), "Waiting for a lock
    // held by another session" (no holder named), else "Waiting for the server".
    static QString WaitText(const TAnswer& answer);

    // The answer of one question's text ("Lock:812,907:", "IO::", "::1500", '' when the
    // session is gone): for the tests.
    static TAnswer Parse(const QString& text);
    // The question about the server process for a server of that version ("15.4", "9.6.3").
    static QString Question(int pid, const QString& serverVersion);

private:
    void Loop();
    // Whether Ask was called lately (under m_lock).
    bool Wanted() const;

    TUniConnection m_conn;  // the thread's
    const int m_pid;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    double m_askedAt = -1;  // ms on the steady clock
    bool m_quit = false;
    std::atomic<bool> m_stop{false};   // the logon looks at it
    std::shared_ptr<TUniStop> m_end;   // the thread's waits for the server end at it
    TAnswer m_latest;
    std::thread m_thread;
};

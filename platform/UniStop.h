#pragma once
// A stop asked of the work on PostgreSQL sessions (a stop signal, the window's Stop), and what a
// thread does while it waits for the server, written once for every wait of the data-access
// layer:
//
//   auto stop = std::make_shared<TUniStop>();          // the run's
//   TUniStop::TScope scope(stop, [] { pump(); });      // on the thread that waits for the run
//   ...statements on any TUniConnection...             // every wait: slices, pump() between them
//   stop->Request();                                   // any thread: what is waited for is cancelled
//
// While a scope lives on a thread, every wait of a TUniConnection on that thread for the server
// (a statement's answer, room to send COPY data, a pipeline's answers) looks at the socket in
// slices of SliceMs and, between slices, calls the scope's idle (the window's events, a stop
// signal looked at) and its stop: once the stop is requested, the waiting thread cancels the
// statement it waits for (libpq's cancel, sent by that thread, so that it reaches that statement
// and no later one), which then fails with SQLSTATE 57014 "canceling statement due to user
// request". A statement that ends what the stop ended (COMMIT, ROLLBACK, a savepoint's release or
// undo, freeing a prepared statement) is never cancelled (TUniConnection::TStatement::Ending).
// Outside any scope a wait blocks until the server answers, as libpq's own calls do.
//
// A thread that works for the run on its own (the COPY road's sender) opens a scope of the
// same stop without an idle. Costs: one poll per slice of a wait; nothing per statement.
#include <atomic>
#include <functional>
#include <memory>

class TUniStop {
public:
    static constexpr int SliceMs = 50;

    // Any thread, also while a wait runs.
    void Request() noexcept { m_requested.store(true, std::memory_order_release); }
    void Clear() noexcept { m_requested.store(false, std::memory_order_release); }
    bool Requested() const noexcept { return m_requested.load(std::memory_order_acquire); }

    class TScope {
    public:
        explicit TScope(std::shared_ptr<TUniStop> stop, std::function<void()> idle = {});
        ~TScope();
        TScope(const TScope&) = delete;
        TScope& operator=(const TScope&) = delete;

    private:
        friend class TUniStop;
        std::shared_ptr<TUniStop> m_stop;
        std::function<void()> m_idle;
        TScope* m_outer;
    };

    // The stop of this thread's innermost scope; null outside any.
    static std::shared_ptr<TUniStop> Current();
    // Whether this thread's stop was requested (false outside any scope).
    static bool RequestedHere();
    // Whether this thread is in a scope (its waits then go in slices).
    static bool InScope();
    // This thread's idle, at most once every SliceMs (nothing outside a scope, or without
    // one). Never raises.
    static void Idle();

private:
    std::atomic<bool> m_requested{false};
};

/*
 * Lets a process pass stop signals on to the process groups it registered. Child objects claim
 * slots in g_children and Hold objects count in g_holds; forwardStop reads both to decide whether
 * to note the signal in g_received or end the process. These globals are lock-free atomics because
 * the handler may interrupt any code, so it must not wait for a lock.
 */
#include "platform/StopForwarding.h"

#include <atomic>
#include <cerrno>
#include <csignal>

#include <unistd.h>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

std::atomic<int> g_received{0};
std::atomic<int> g_holds{0};
std::atomic<pid_t> g_children[TStopForwarding::kMaxChildren];
static_assert(std::atomic<pid_t>::is_always_lock_free, "the signal handler needs lock-free atomics");

void endBy(int signal)
{
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(signal, &byDefault, nullptr);
    ::raise(signal);  // inside the handler: delivered once it returns
}

extern "C" void forwardStop(int signal)
{
    // kill can change errno, which the interrupted code may be about to read.
    const int saved = errno;
    bool forwarded = false;
    for (auto& child : g_children) {
        const pid_t group = child.load();
        // Zero marks a free slot; kill with 0 would signal this process's own group.
        if (group > 0) {
            ::kill(-group, SIGTERM);
            forwarded = true;
        }
    }
    if (forwarded || g_holds.load() > 0) {
        int none = 0;
        // Only the first signal is kept: SIGINT followed by SIGTERM leaves SIGINT, though both are
        // forwarded.
        g_received.compare_exchange_strong(none, signal);
    } else {
        endBy(signal);
    }
    errno = saved;
}

}  // namespace

struct TStopForwarding::Saved {
    struct sigaction before[std::size(kSignals)] = {};
};

TStopForwarding::TStopForwarding() : m_saved(new Saved)
{
    for (size_t i = 0; i < std::size(kSignals); ++i) {
        sigaction(kSignals[i], nullptr, &m_saved->before[i]);
        if (m_saved->before[i].sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = forwardStop;
        sigemptyset(&action.sa_mask);
        for (const int other : kSignals)
            sigaddset(&action.sa_mask, other);  // one handler at a time
        action.sa_flags = SA_RESTART;
        sigaction(kSignals[i], &action, nullptr);
    }
}

TStopForwarding::~TStopForwarding()
{
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &m_saved->before[i], nullptr);
    delete m_saved;
}

TStopForwarding::Child::Child(pid_t group)
{
    if (group <= 0)
        return;
    for (int i = 0; i < kMaxChildren; ++i) {
        // The exchange claims a slot only while it holds 0. With every slot taken, m_slot stays -1
        // and the destructor clears nothing.
        pid_t free = 0;
        if (g_children[i].compare_exchange_strong(free, group)) {
            m_slot = i;
            return;
        }
    }
}

TStopForwarding::Child::~Child()
{
    if (m_slot >= 0)
        g_children[m_slot].store(0);
}

TStopForwarding::Hold::Hold()
{
    g_holds.fetch_add(1);
}

TStopForwarding::Hold::~Hold()
{
    g_holds.fetch_sub(1);
}

int TStopForwarding::Received()
{
    return g_received.load();
}

void TStopForwarding::EndByReceived()
{
    const int signal = g_received.load();
    if (signal == 0)
        return;
    // A blocked signal would stay pending after raise, and the process would run on.
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    endBy(signal);
}

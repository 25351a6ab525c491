#include "platform/StopSignals.h"

#include <atomic>
#include <csignal>

namespace {

std::atomic<int> g_received{0};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs a lock-free flag");

extern "C" void noteStopSignal(int signal)
{
    int none = 0;
    g_received.compare_exchange_strong(none, signal);
}

}  // namespace

struct TStopSignals::Saved {
    struct sigaction interrupt {};
    struct sigaction terminate {};
};

namespace {

// Takes the signal unless it is ignored: a job started in the background of a shell without
// job control ignores SIGINT, and a Ctrl-C meant for the foreground must not stop it.
void take(int signal, struct sigaction& saved)
{
    sigaction(signal, nullptr, &saved);
    if (saved.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = noteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_RESETHAND;
    sigaction(signal, &action, nullptr);
}

}  // namespace

TStopSignals::TStopSignals() : m_saved(new Saved)
{
    take(SIGINT, m_saved->interrupt);
    take(SIGTERM, m_saved->terminate);
}

TStopSignals::~TStopSignals()
{
    sigaction(SIGINT, &m_saved->interrupt, nullptr);
    sigaction(SIGTERM, &m_saved->terminate, nullptr);
    delete m_saved;
}

int TStopSignals::Received()
{
    return g_received.load(std::memory_order_relaxed);
}

void TStopSignals::Clear()
{
    g_received.store(0);
}

QString TStopSignals::Name(int signal)
{
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

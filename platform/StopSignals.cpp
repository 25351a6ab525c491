#include "platform/StopSignals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<int> g_received{0};
std::atomic<int> g_wakeFd{-1};  // the pipe's write end, for the handler
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free atomics");

std::mutex g_breakerLock;
std::function<void()> g_breaker;

constexpr char kQuit = 0;  // the guard ends; any other byte is the number of a second signal

extern "C" void noteStopSignal(int signal)
{
    const int saved = errno;
    int none = 0;
    if (!g_received.compare_exchange_strong(none, signal)) {
        // A second signal ends the process by it, once the watcher has called the breaker; a
        // third one at once.
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        sigaction(signal, &byDefault, nullptr);
        const int fd = g_wakeFd.load();
        const char byte = char(signal);
        if (fd < 0 || ::write(fd, &byte, 1) != 1)
            ::raise(signal);
    }
    errno = saved;
}

// The watcher: waits for a second signal (or the guard's end).
void watch(int fd)
{
    char byte = kQuit;
    for (;;) {
        const ssize_t got = ::read(fd, &byte, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got != 1 || byte == kQuit)
            return;
        break;
    }
    {
        std::lock_guard<std::mutex> lock(g_breakerLock);
        if (g_breaker)
            g_breaker();
    }
    ::kill(::getpid(), byte);  // its handler is the default one again
}

}  // namespace

struct TStopSignals::Saved {
    struct sigaction interrupt {};
    struct sigaction terminate {};
    int pipe[2] = {-1, -1};
    std::thread watcher;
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
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

}  // namespace

TStopSignals::TStopSignals() : m_saved(new Saved)
{
    if (::pipe2(m_saved->pipe, O_CLOEXEC) == 0) {
        ::fcntl(m_saved->pipe[1], F_SETFL, O_NONBLOCK);  // the handler never blocks
        g_wakeFd.store(m_saved->pipe[1]);
        const int fd = m_saved->pipe[0];
        m_saved->watcher = std::thread([fd] { watch(fd); });
    }
    take(SIGINT, m_saved->interrupt);
    take(SIGTERM, m_saved->terminate);
}

TStopSignals::~TStopSignals()
{
    sigaction(SIGINT, &m_saved->interrupt, nullptr);
    sigaction(SIGTERM, &m_saved->terminate, nullptr);
    g_wakeFd.store(-1);
    if (m_saved->watcher.joinable()) {
        const char byte = kQuit;
        [[maybe_unused]] const ssize_t n = ::write(m_saved->pipe[1], &byte, 1);
        m_saved->watcher.join();
    }
    for (const int fd : m_saved->pipe)
        if (fd >= 0)
            ::close(fd);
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

void TStopSignals::SetBreaker(std::function<void()> breaker)
{
    std::lock_guard<std::mutex> lock(g_breakerLock);
    g_breaker = std::move(breaker);
}

QString TStopSignals::Name(int signal)
{
    switch (signal) {
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

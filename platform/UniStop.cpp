#include "platform/UniStop.h"

#include <chrono>

namespace {

thread_local TUniStop::TScope* t_scope = nullptr;

}  // namespace

TUniStop::TScope::TScope(std::shared_ptr<TUniStop> stop, std::function<void()> idle)
    : m_stop(std::move(stop)), m_idle(std::move(idle)), m_outer(t_scope)
{
    t_scope = this;
}

TUniStop::TScope::~TScope()
{
    t_scope = m_outer;
}

std::shared_ptr<TUniStop> TUniStop::Current()
{
    return t_scope ? t_scope->m_stop : nullptr;
}

bool TUniStop::RequestedHere()
{
    return t_scope && t_scope->m_stop && t_scope->m_stop->Requested();
}

bool TUniStop::InScope()
{
    return t_scope != nullptr;
}

void TUniStop::Idle()
{
    if (!t_scope || !t_scope->m_idle)
        return;
    // At most once a slice, however often the server answers.
    thread_local std::chrono::steady_clock::time_point last{};
    const auto now = std::chrono::steady_clock::now();
    if (now - last < std::chrono::milliseconds(SliceMs))
        return;
    last = now;
    try {
        t_scope->m_idle();
    } catch (...) {
        // A wait for the server is no place to report it: the idle reports its own failures.
    }
}

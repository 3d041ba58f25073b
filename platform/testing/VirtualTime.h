#pragma once

#include <memory>

#include "platform/time/VirtualClock.h"

namespace win::testing
{

// Installs a fresh virtual clock for the life of the object and restores the previous clock.
class VirtualTime
{
public:
    VirtualTime();
    ~VirtualTime();
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    VirtualClock& Clock() { return *m_clock; }
    Micros Now() const { return m_clock->Now(); }
    DWORD NowMs() const { return static_cast<DWORD>(m_clock->Now() / 1000); }
    // Lets ms of virtual time pass on this thread, running what falls due.
    void Advance(DWORD ms);

private:
    std::shared_ptr<VirtualClock> m_clock;
    std::shared_ptr<win::Clock> m_previous;
};

} // namespace win::testing

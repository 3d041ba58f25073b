/*
 * Gives the real clock's time as steady_clock microseconds, and its process start.
 */
#include "platform/time/RealClock.h"

#include <chrono>

namespace win
{

// The first Now() reading becomes ProcessStart, where ProcessClock reads 0.
RealClock::RealClock() : m_start(Now()) {}

Micros RealClock::Now() const
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<Micros>(std::chrono::duration_cast<std::chrono::microseconds>(since).count());
}

} // namespace win

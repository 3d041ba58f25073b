/*
 * Raises the atomic time to t with compare-exchange, retrying on races; it never lowers it.
 */
#include "platform/time/VirtualClock.h"

namespace win
{

void VirtualClock::AdvanceTo(Micros t)
{
    Micros now = m_now.load();
    while (t > now && !m_now.compare_exchange_weak(now, t))
    {
    }
}

} // namespace win

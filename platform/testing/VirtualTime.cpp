/*
 * Swaps in a fresh virtual clock for the object's life and restores the previous one afterwards,
 * resetting sync faults at both ends.
 */
#include "platform/testing/VirtualTime.h"

#include "platform/sync/SyncFaults.h"

namespace win::testing
{

VirtualTime::VirtualTime() : m_clock(std::make_shared<VirtualClock>()), m_previous(CurrentClockShared())
{
    SetClock(m_clock);
    SyncFaults::Reset();
}

VirtualTime::~VirtualTime()
{
    SyncFaults::Reset();
    SetClock(m_previous);
}

void VirtualTime::Advance(DWORD ms) { win::Sleep(ms); }

} // namespace win::testing

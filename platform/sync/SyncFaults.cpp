/*
 * Counts of pending injected failures for event and thread creation, set by a test and taken one
 * at a time by the creating code; Reset clears both.
 */
#include "platform/sync/SyncFaults.h"

#include <atomic>

namespace win
{

namespace
{

std::atomic<int> g_eventFailures{0};
std::atomic<int> g_threadFailures{0};

// Decrements only while the count is positive, so concurrent takers never drive it below zero;
// when the exchange fails, n is reloaded and checked again.
bool Take(std::atomic<int>& counter)
{
    int n = counter.load();
    while (n > 0)
    {
        if (counter.compare_exchange_weak(n, n - 1))
        {
            return true;
        }
    }
    return false;
}

} // namespace

void SyncFaults::FailEventCreations(int n) { g_eventFailures = n; }
void SyncFaults::FailThreadCreations(int n) { g_threadFailures = n; }
void SyncFaults::Reset()
{
    g_eventFailures = 0;
    g_threadFailures = 0;
}
bool SyncFaults::TakeEventFailure() { return Take(g_eventFailures); }
bool SyncFaults::TakeThreadFailure() { return Take(g_threadFailures); }

} // namespace win

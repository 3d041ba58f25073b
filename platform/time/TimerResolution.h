#pragma once

// The system timer resolution of the multimedia API. Linux timers need no raising, so the layer
// only keeps the outstanding requests per period, for programs that must pair every begin with
// an end and for tests that check they do.

#include <array>
#include <atomic>

#include "platform/base/WinTypes.h"

namespace win
{

constexpr UINT TIMERR_NOERROR = 0;
constexpr UINT TIMERR_NOCANDO = 97;
// Periods the layer accepts, in milliseconds.
constexpr UINT TIMER_PERIOD_MIN = 1;
constexpr UINT TIMER_PERIOD_MAX = 1000000;

namespace timer_resolution_detail
{
// Requests outstanding for periods 1-64 ms; longer periods are accepted and not counted.
inline std::array<std::atomic<int>, 65> g_requests{};
} // namespace timer_resolution_detail

inline UINT timeBeginPeriod(UINT period)
{
    if (period < TIMER_PERIOD_MIN || period > TIMER_PERIOD_MAX)
    {
        return TIMERR_NOCANDO;
    }
    if (period < timer_resolution_detail::g_requests.size())
    {
        ++timer_resolution_detail::g_requests[period];
    }
    return TIMERR_NOERROR;
}

// An end without its begin is refused, as the system refuses it.
inline UINT timeEndPeriod(UINT period)
{
    if (period < TIMER_PERIOD_MIN || period > TIMER_PERIOD_MAX)
    {
        return TIMERR_NOCANDO;
    }
    if (period < timer_resolution_detail::g_requests.size())
    {
        std::atomic<int>& count = timer_resolution_detail::g_requests[period];
        int current = count.load();
        do
        {
            if (current <= 0)
            {
                return TIMERR_NOCANDO;
            }
        } while (!count.compare_exchange_weak(current, current - 1));
    }
    return TIMERR_NOERROR;
}

// Begins not yet ended for a period of 1-64 ms.
inline int TimerPeriodRequests(UINT period)
{
    return period < timer_resolution_detail::g_requests.size()
               ? timer_resolution_detail::g_requests[period].load()
               : 0;
}

} // namespace win

#pragma once

// The process's clock. All time the system reads (tick counts, the process clock, sleeps,
// timers, timeouts) comes from here, so tests can swap in the virtual clock.

#include <functional>
#include <memory>
#include <optional>

#include "platform/base/WinTypes.h"
#include "platform/time/Scheduler.h"

namespace win
{

class Clock
{
public:
    virtual ~Clock() = default;

    // Microseconds on this clock. The virtual clock starts at 10 s.
    virtual Micros Now() const = 0;
    virtual bool IsVirtual() const = 0;

    // Moves a virtual clock forward to t (never back); the real clock ignores it.
    virtual void AdvanceTo(Micros t) = 0;

    // Microseconds of this clock at which the process clock reads 0.
    virtual Micros ProcessStart() const = 0;

    ScheduleId Schedule(Micros delay, std::function<void()> action);
    ScheduleId ScheduleAt(Micros due, std::function<void()> action);
    bool Cancel(ScheduleId id);
    std::optional<Micros> NextDue() const { return m_scheduler.NextDue(); }

    // Runs every action due now, including those that fall due while running. Returns whether
    // any ran. Must not be called with the signal lock held.
    bool RunDue();
    bool HasDue() const;

private:
    Scheduler m_scheduler;
};

// The clock in use. Programs start on the real clock; tests install a virtual one.
Clock& GetClock();
void SetClock(std::shared_ptr<Clock> clock);
std::shared_ptr<Clock> CurrentClockShared();

constexpr Micros MillisToMicros(DWORD ms) { return static_cast<Micros>(ms) * 1000; }

// 32-bit milliseconds; wraps, so compare by unsigned difference.
DWORD GetTickCount();
// Milliseconds since the process started, in the shape of clock() with CLOCKS_PER_SEC 1000.
long ProcessClock();
// Sleep(n) lets n ms pass (the virtual clock runs what falls due meanwhile); Sleep(0) yields,
// which on the virtual clock counts as 1 ms so busy waits make progress, and on the real clock
// blocks a thread with nothing to do for at most 1 ms (YieldOnRealClock).
void Sleep(DWORD ms);

} // namespace win

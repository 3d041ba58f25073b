#include "platform/time/Clock.h"

#include "platform/time/RealClock.h"
#include "platform/time/Waiting.h"

namespace win
{

namespace
{

std::mutex g_clockMutex;
std::shared_ptr<Clock> g_clock;

} // namespace

ScheduleId Clock::Schedule(Micros delay, std::function<void()> action)
{
    return ScheduleAt(Now() + delay, std::move(action));
}

ScheduleId Clock::ScheduleAt(Micros due, std::function<void()> action)
{
    ScheduleId id = m_scheduler.ScheduleAt(due, std::move(action));
    {
        // Taking the signal lock orders this with a waiter that just looked at the queue.
        std::lock_guard lock(SignalMutex());
    }
    NotifySignal();
    return id;
}

bool Clock::Cancel(ScheduleId id) { return m_scheduler.Cancel(id); }

bool Clock::HasDue() const
{
    auto next = m_scheduler.NextDue();
    return next && *next <= Now();
}

bool Clock::RunDue()
{
    bool ran = false;
    while (auto action = m_scheduler.TakeDue(Now()))
    {
        (*action)();
        ran = true;
    }
    if (ran)
    {
        NotifySignal();
    }
    return ran;
}

std::shared_ptr<Clock> CurrentClockShared()
{
    std::lock_guard lock(g_clockMutex);
    if (!g_clock)
    {
        g_clock = std::make_shared<RealClock>();
    }
    return g_clock;
}

Clock& GetClock()
{
    // Clocks are swapped only between tests, when no other thread runs, so the reference
    // stays good for as long as a caller uses it.
    return *CurrentClockShared();
}

void SetClock(std::shared_ptr<Clock> clock)
{
    std::lock_guard lock(g_clockMutex);
    g_clock = std::move(clock);
}

DWORD GetTickCount() { return static_cast<DWORD>(GetClock().Now() / 1000); }

long ProcessClock()
{
    Clock& clock = GetClock();
    return static_cast<long>((clock.Now() - clock.ProcessStart()) / 1000);
}

void Sleep(DWORD ms)
{
    Clock& clock = GetClock();
    if (!clock.IsVirtual())
    {
        if (ms == 0)
        {
            YieldOnRealClock();
        }
        else
        {
            clock.RunDue();
            // Wake for scheduled actions in between, as the virtual clock would.
            Micros deadline = clock.Now() + MillisToMicros(ms);
            WaitUntil([] { return false; }, deadline, ClockPolicy::AdvancesClock);
        }
        return;
    }
    Micros deadline = clock.Now() + MillisToMicros(ms == 0 ? 1 : ms);
    WaitUntil([] { return false; }, deadline, ClockPolicy::AdvancesClock);
}

} // namespace win

#include "platform/time/Waiting.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>

namespace win
{

namespace
{

// How long, in real time, a virtual-clock waiter gives other real threads to act before it
// lets virtual time move on. No test depends on this being fast or slow.
constexpr auto SETTLE = std::chrono::milliseconds(3);
// A virtual-clock wait with nothing scheduled, while other threads might still signal, gives up
// after this much real time and reports a deadlock rather than hanging the suite.
constexpr auto STUCK_LIMIT = std::chrono::seconds(20);

std::condition_variable& SignalCondition()
{
    static auto* cv = new std::condition_variable;
    return *cv;
}

// Guarded by SignalMutex. The process's first thread counts as one participant.
int g_participants = 1;
int g_blockedIndefinitely = 0;

std::optional<Micros> EarliestOf(std::optional<Micros> a, std::optional<Micros> b)
{
    if (!a)
    {
        return b;
    }
    if (!b)
    {
        return a;
    }
    return std::min(*a, *b);
}

} // namespace

std::mutex& SignalMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

void NotifySignal() { SignalCondition().notify_all(); }

void RegisterParticipant()
{
    std::lock_guard lock(SignalMutex());
    ++g_participants;
}

void UnregisterParticipant()
{
    {
        std::lock_guard lock(SignalMutex());
        --g_participants;
    }
    NotifySignal();
}

WaitOutcome WaitUntil(const std::function<bool()>& ready, std::optional<Micros> deadline, ClockPolicy policy,
                      const std::function<std::optional<Micros>()>& nextWake)
{
    Clock& clock = GetClock();
    std::condition_variable& cv = SignalCondition();
    std::unique_lock lock(SignalMutex());
    auto stuckSince = std::chrono::steady_clock::now();
    bool stuck = false;

    for (;;)
    {
        if (ready())
        {
            return WaitOutcome::Ready;
        }
        if (clock.HasDue())
        {
            lock.unlock();
            clock.RunDue();
            lock.lock();
            stuck = false;
            continue;
        }
        Micros now = clock.Now();
        if (deadline && now >= *deadline)
        {
            return WaitOutcome::TimedOut;
        }
        std::optional<Micros> wake = EarliestOf(deadline, clock.NextDue());
        if (nextWake)
        {
            wake = EarliestOf(wake, nextWake());
        }
        if (wake && *wake <= now)
        {
            // A message-queue timer is due: the caller's ready() will find it next time round.
            // Guard against a nextWake that never becomes ready.
            if (ready())
            {
                return WaitOutcome::Ready;
            }
            wake = now + 1;
        }

        if (!clock.IsVirtual())
        {
            if (wake)
            {
                auto realDeadline = std::chrono::steady_clock::time_point(std::chrono::microseconds(*wake));
                cv.wait_until(lock, realDeadline);
            }
            else
            {
                cv.wait(lock);
            }
            continue;
        }

        int others = g_participants - 1;
        bool othersActive = others > g_blockedIndefinitely;
        if (policy == ClockPolicy::Blocks || !wake)
        {
            if (!othersActive)
            {
                // Every other thread is blocked too: only time can end this wait.
                if (!wake)
                {
                    throw DeadlockError(
                        "virtual clock: wait can never end (nothing scheduled, no other thread can signal)");
                }
                clock.AdvanceTo(*wake);
                continue;
            }
            // Another thread is running: let it act; this wait does not move time itself.
            if (!stuck)
            {
                stuck = true;
                stuckSince = std::chrono::steady_clock::now();
            }
            else if (std::chrono::steady_clock::now() - stuckSince > STUCK_LIMIT)
            {
                throw DeadlockError("virtual clock: wait made no progress for 20 s of real time");
            }
            ++g_blockedIndefinitely;
            cv.wait_for(lock, std::chrono::milliseconds(50));
            --g_blockedIndefinitely;
            continue;
        }

        stuck = false;
        if (others > 0)
        {
            // Other real threads may be about to signal: give them a moment before time moves.
            cv.wait_for(lock, SETTLE);
            if (ready())
            {
                return WaitOutcome::Ready;
            }
        }
        clock.AdvanceTo(*wake);
    }
}

} // namespace win

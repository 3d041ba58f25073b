#include "platform/time/Waiting.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <thread>

namespace win
{

namespace
{

// Virtual time moves only when every participating thread is idle (waiting), so what other real
// threads do between two instants of virtual time is finished before the clock moves on. A
// thread that keeps running without waiting holds the clock back at most this much real time.
constexpr auto QUIESCENCE_LIMIT = std::chrono::seconds(2);
// A wait with nothing scheduled, while other threads might still signal, gives up after this much
// real time and reports a deadlock rather than hanging the suite.
constexpr auto STUCK_LIMIT = std::chrono::seconds(20);

std::condition_variable& SignalCondition()
{
    static auto* cv = new std::condition_variable;
    return *cv;
}

// Real-clock waits for messages alone; NotifySignal wakes them, NotifyObjectSignal does not.
std::condition_variable& MessageCondition()
{
    static auto* cv = new std::condition_variable;
    return *cv;
}

// A thread inside a wait, with the signal epoch at which it started waiting and the time it wants
// to wake at. A thread whose epoch is older than the current one may have been signalled and is
// about to run again, so it does not count as idle.
struct IdleEntry
{
    std::uint64_t epoch;
    std::optional<Micros> wake;
};

// Guarded by SignalMutex. The process's first thread counts as one participant.
int g_participants = 1;
std::list<IdleEntry> g_idle;
std::atomic<std::uint64_t> g_signalEpoch{0};

struct IdleNow
{
    int count = 0;
    std::optional<Micros> earliestWake;
};

IdleNow IdleOthersLocked()
{
    IdleNow result;
    std::uint64_t epoch = g_signalEpoch.load();
    for (const IdleEntry& entry : g_idle)
    {
        if (entry.epoch != epoch)
        {
            continue;
        }
        ++result.count;
        if (entry.wake && (!result.earliestWake || *entry.wake < *result.earliestWake))
        {
            result.earliestWake = entry.wake;
        }
    }
    return result;
}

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

// Waits for real while registered as idle, so other threads see this one as quiet.
template <class Duration>
void IdleWait(std::unique_lock<std::mutex>& lock, std::optional<Micros> wake, Duration duration)
{
    auto entry = g_idle.insert(g_idle.end(), IdleEntry{g_signalEpoch.load(), wake});
    // When this makes every thread idle, one of them has to move time: wake them to decide.
    if (IdleOthersLocked().count >= g_participants)
    {
        SignalCondition().notify_all();
    }
    SignalCondition().wait_for(lock, duration);
    g_idle.erase(entry);
}

std::atomic<ThreadWorkProbe> g_threadWorkProbe{nullptr};
std::atomic<BeforeBlockHook> g_beforeBlock{nullptr};
std::atomic<AfterWaitHook> g_afterWait{nullptr};
std::atomic<Micros> g_lastRealWake{0};

void RunBeforeBlockHook()
{
    if (BeforeBlockHook hook = g_beforeBlock.load())
    {
        hook();
    }
}

void RunAfterWaitHook()
{
    if (AfterWaitHook hook = g_afterWait.load())
    {
        hook();
    }
}

// A thread is back from blocking on the real clock. Caller holds no SignalMutex.
void WokeOnRealClock(Clock& clock)
{
    g_lastRealWake.store(clock.Now(), std::memory_order_relaxed);
    RunAfterWaitHook();
}

} // namespace

void SetThreadWorkProbe(ThreadWorkProbe probe) { g_threadWorkProbe.store(probe); }

void SetBeforeBlockHook(BeforeBlockHook hook) { g_beforeBlock.store(hook); }

void SetAfterWaitHook(AfterWaitHook hook) { g_afterWait.store(hook); }

Micros LastRealWake() { return g_lastRealWake.load(std::memory_order_relaxed); }

void YieldOnRealClock()
{
    Clock& clock = GetClock();
    // Taken first, so a signal from here on ends the wait below.
    const std::uint64_t epoch = g_signalEpoch.load();
    // A Sleep(0) is where a polling caller looks again: what lies for it is taken in first.
    if (clock.RunDue())
    {
        RunAfterWaitHook();
        return;
    }
    ThreadWorkProbe probe = g_threadWorkProbe.load();
    if (probe != nullptr && probe())
    {
        std::this_thread::yield();
        clock.RunDue();
        RunAfterWaitHook();
        return;
    }
    RunBeforeBlockHook();
    Micros wake = clock.Now() + REAL_YIELD_LIMIT_US;
    if (std::optional<Micros> next = clock.NextDue())
    {
        wake = std::min(wake, *next);
    }
    {
        std::unique_lock lock(SignalMutex());
        SignalCondition().wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::microseconds(wake)),
                                     [&] { return g_signalEpoch.load() != epoch; });
    }
    // What fell due meanwhile has happened by the time the caller looks again, as a device
    // working beside it would have done.
    clock.RunDue();
    WokeOnRealClock(clock);
}

std::mutex& SignalMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

void NotifySignal()
{
    g_signalEpoch.fetch_add(1);
    SignalCondition().notify_all();
    MessageCondition().notify_all();
}

void NotifyObjectSignal()
{
    g_signalEpoch.fetch_add(1);
    SignalCondition().notify_all();
}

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
                      const std::function<std::optional<Micros>()>& nextWake, bool messagesOnly)
{
    using SteadyClock = std::chrono::steady_clock;
    RunBeforeBlockHook();
    Clock& clock = GetClock();
    // The virtual clock's idle bookkeeping wants every waiter on one condition.
    std::condition_variable& cv = messagesOnly && !clock.IsVirtual() ? MessageCondition() : SignalCondition();
    std::unique_lock lock(SignalMutex());
    // Plain time points with flags: GCC's -O2 flow analysis misreads optional time points.
    SteadyClock::time_point stuckSince{};
    bool stuck = false;
    SteadyClock::time_point othersBusySince{};
    bool othersBusy = false;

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
            // Something of the caller's (a message-queue timer) is due: its ready() finds it.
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
                cv.wait_until(lock, SteadyClock::time_point(std::chrono::microseconds(*wake)));
            }
            else
            {
                cv.wait(lock);
            }
            lock.unlock();
            WokeOnRealClock(clock);
            lock.lock();
            continue;
        }

        // This thread's own wish to move time: a Blocks wait has none unless nobody else can act.
        std::optional<Micros> ownWake = policy == ClockPolicy::AdvancesClock ? wake : std::nullopt;
        int others = g_participants - 1;
        IdleNow idle = IdleOthersLocked();
        if (idle.count < others)
        {
            // Another thread is running: let it finish what it is doing before time moves.
            if (!othersBusy)
            {
                othersBusy = true;
                othersBusySince = SteadyClock::now();
            }
            bool patient = policy == ClockPolicy::Blocks || !wake ||
                           SteadyClock::now() - othersBusySince < QUIESCENCE_LIMIT;
            if (patient)
            {
                if (!wake)
                {
                    if (!stuck)
                    {
                        stuck = true;
                        stuckSince = SteadyClock::now();
                    }
                    else if (SteadyClock::now() - stuckSince > STUCK_LIMIT)
                    {
                        throw DeadlockError("virtual clock: wait made no progress for 20 s of real time");
                    }
                }
                IdleWait(lock, ownWake, std::chrono::milliseconds(20));
                continue;
            }
        }
        othersBusy = false;

        // Every other thread is idle (or has had its chance): move time to the earliest instant
        // that anyone is waiting for.
        std::optional<Micros> target = EarliestOf(wake, idle.earliestWake);
        if (!target)
        {
            throw DeadlockError("virtual clock: wait can never end (nothing scheduled, no other thread can signal)");
        }
        stuck = false;
        if (*target > now)
        {
            clock.AdvanceTo(*target);
        }
        // Threads waiting for this instant look again.
        lock.unlock();
        NotifySignal();
        lock.lock();
    }
}

} // namespace win

#include "platform/time/Waiting.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdint>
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

// The virtual clock's waiters, every one on this condition.
std::condition_variable& SignalCondition()
{
    static auto* cv = new std::condition_variable;
    return *cv;
}

// What a thread waiting on the real clock sleeps on: a word every signal moves on. It sleeps
// only while the word still holds what it read before its last look, so a signal that comes
// between the look and the sleep ends the sleep at once. A condition variable would do the same,
// but it takes its mutex back on waking as though others were queued for it, and every wake-up
// of a thread then cost one more system call to hand SignalMutex on to nobody.
class SignalWord
{
public:
    std::uint32_t Seen() const { return m_word.load(); }

    void Move()
    {
        m_word.fetch_add(1);
        if (m_sleepers.load() > 0)
        {
            syscall(SYS_futex, WordAddress(), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
        }
    }

    // Until the word moves from seen or the steady clock reaches wake (none: no limit); it may
    // also end early, as any wake-up may.
    void Sleep(std::uint32_t seen, std::optional<Micros> wake)
    {
        timespec at{};
        if (wake)
        {
            at.tv_sec = static_cast<time_t>(*wake / 1'000'000);
            at.tv_nsec = static_cast<long>(*wake % 1'000'000) * 1000;
        }
        m_sleepers.fetch_add(1);
        // An absolute time on CLOCK_MONOTONIC, the steady clock's.
        syscall(SYS_futex, WordAddress(), FUTEX_WAIT_BITSET_PRIVATE, seen, wake ? &at : nullptr, nullptr,
                FUTEX_BITSET_MATCH_ANY);
        m_sleepers.fetch_sub(1);
    }

private:
    std::uint32_t* WordAddress() { return reinterpret_cast<std::uint32_t*>(&m_word); }

    std::atomic<std::uint32_t> m_word{0};
    std::atomic<int> m_sleepers{0};
};

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

// Every signal moves the first; the second only NotifySignal moves, for waits that look at
// messages alone.
SignalWord g_realSignals;
SignalWord g_realMessageSignals;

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
std::atomic<ThreadEndHook> g_threadEndHook{nullptr};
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

void SetThreadEndHook(ThreadEndHook hook) { g_threadEndHook.store(hook); }

void RunThreadEndHook()
{
    if (ThreadEndHook hook = g_threadEndHook.load())
    {
        hook();
    }
}

void SetBeforeBlockHook(BeforeBlockHook hook) { g_beforeBlock.store(hook); }

void SetAfterWaitHook(AfterWaitHook hook) { g_afterWait.store(hook); }

Micros LastRealWake() { return g_lastRealWake.load(std::memory_order_relaxed); }

void YieldOnRealClock()
{
    Clock& clock = GetClock();
    // Taken first, so a signal from here on ends the wait below.
    const std::uint32_t seen = g_realSignals.Seen();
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
    g_realSignals.Sleep(seen, wake);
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
    g_realSignals.Move();
    g_realMessageSignals.Move();
    SignalCondition().notify_all();
}

void NotifyObjectSignal()
{
    g_signalEpoch.fetch_add(1);
    g_realSignals.Move();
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
    SignalWord& word = messagesOnly ? g_realMessageSignals : g_realSignals;
    std::unique_lock lock(SignalMutex());
    // Plain time points with flags: GCC's -O2 flow analysis misreads optional time points.
    SteadyClock::time_point stuckSince{};
    bool stuck = false;
    SteadyClock::time_point othersBusySince{};
    bool othersBusy = false;

    for (;;)
    {
        // Read before looking: a change made after this moves the word, and ends the sleep below
        // at once.
        const std::uint32_t seen = word.Seen();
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
            lock.unlock();
            word.Sleep(seen, wake);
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

#pragma once

// The one way a thread blocks. Every waitable state (events, thread ends, message queues,
// device completions) changes under the signal lock and is announced with NotifySignal; a
// waiter re-checks its condition, runs scheduled actions that fall due, and on the virtual
// clock moves time forward to the next thing that can happen.

#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/time/Clock.h"

namespace win
{

// Thrown on the virtual clock when a wait could never end: nothing is scheduled, no deadline is
// set and every other thread is blocked the same way.
class DeadlockError : public std::runtime_error
{
public:
    explicit DeadlockError(const std::string& what) : std::runtime_error(what) {}
};

std::mutex& SignalMutex();
// Wakes every waiter. Call after changing waitable state (the lock may or may not be held).
void NotifySignal();
// The same for a change no message loop looks at (an event, a device completion, MIDI data): on
// the real clock it leaves threads waiting only for messages asleep, which a busy device would
// otherwise wake for nothing many times a second.
void NotifyObjectSignal();

enum class WaitOutcome
{
    Ready,
    TimedOut,
};

enum class ClockPolicy
{
    // Sleeps, timed waits and message waits: the virtual clock moves to the next due action,
    // timer or the deadline.
    AdvancesClock,
    // Untimed waits on kernel objects: the thread blocks until another thread or a due action
    // signals; it never moves the virtual clock by itself.
    Blocks,
};

// Blocks until ready() returns true or the clock passes deadline (nullopt: no deadline).
// ready() runs with SignalMutex held and may consume what it found (an auto-reset event).
// nextWake(), when given, names an extra time at which the wait must look again (a thread's
// next timer); it also runs under SignalMutex.
// messagesOnly: ready() looks only at message queues, timers and display input, so an object
// signal cannot end the wait.
WaitOutcome WaitUntil(const std::function<bool()>& ready, std::optional<Micros> deadline, ClockPolicy policy,
                      const std::function<std::optional<Micros>()>& nextWake = nullptr, bool messagesOnly = false);

// The calling thread's own work besides the clock's actions, as the windowing layer sees it:
// true when something waits in its message queue (a message sent, posted or typed to it).
using ThreadWorkProbe = bool (*)();
void SetThreadWorkProbe(ThreadWorkProbe probe);

// What a thread of the layer's own finishes as it ends, before its handle is signalled and it
// stops counting as one that may signal: the windowing layer's end of the thread's queue.
using ThreadEndHook = void (*)();
void SetThreadEndHook(ThreadEndHook hook);
void RunThreadEndHook();

// What a thread finishes before it blocks in WaitUntil or YieldOnRealClock, run without
// SignalMutex held: the windowing layer's presents held back while a window procedure draws.
using BeforeBlockHook = void (*)();
void SetBeforeBlockHook(BeforeBlockHook hook);

// What a thread does each time it comes back from a wait on the real clock, run on that thread
// without SignalMutex held: a link to another process takes in there what it left lying for
// whoever polls (MIDI input, which no callback announces) rather than waking a thread of its own
// for it. LastRealWake() tells the link whether such wake-ups come often enough to rely on.
using AfterWaitHook = void (*)();
void SetAfterWaitHook(AfterWaitHook hook);
// When a thread last came back from a real-clock wait (microseconds of the steady clock, the
// real clock's time base); 0 before the first.
Micros LastRealWake();

// Sleep(0) on the real clock. A thread with nothing to do yields its time slice by blocking until
// anything is signalled (a message, a device completion, a new scheduled action), the clock's
// next scheduled action falls due, or REAL_YIELD_LIMIT_US passes, whichever comes first, so a
// busy wait costs next to nothing; with work waiting it only yields.
inline constexpr Micros REAL_YIELD_LIMIT_US = 3000;
void YieldOnRealClock();

// Thread bookkeeping for the virtual clock's settle and deadlock rules. Threads made by
// CreateThread register themselves; a test that drives the platform from a std::thread of its
// own holds a ParticipantScope there.
void RegisterParticipant();
void UnregisterParticipant();

class ParticipantScope
{
public:
    ParticipantScope() { RegisterParticipant(); }
    ~ParticipantScope() { UnregisterParticipant(); }
    ParticipantScope(const ParticipantScope&) = delete;
    ParticipantScope& operator=(const ParticipantScope&) = delete;
};

} // namespace win

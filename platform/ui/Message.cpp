/*
 * Keeps one message queue per thread id in a process-wide map guarded by SignalMutex, and builds
 * posting, sending, peeking, waiting and dispatching on it. Posters and senders push under the
 * mutex and then call NotifySignal, so a thread blocked in WaitUntil rechecks its queue. A
 * receiver's PeekOnce first runs messages sent from other threads, then takes posted, input and a
 * pending quit under the lock, and only when none match makes WM_PAINT or WM_TIMER on demand. A
 * cross-thread SendMessage blocks on a shared SentMessage record whose result and done flag the
 * receiver writes under SignalMutex. Once a thread ends, its queue is marked ended: posts and
 * sends to its windows fail at once and queued sends are answered with 0.
 */
#include "platform/ui/Message.h"

#include <unordered_map>

#include "platform/base/LastError.h"
#include "platform/sync/Thread.h"
#include "platform/time/Waiting.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/DesktopBackend.h"
#include "platform/ui/Display.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/MessageQueue.h"
#include "platform/ui/WindowObject.h"

namespace win
{

namespace
{

// Entries are made on first lookup and never removed, only marked ended. The map is heap-allocated
// and never destroyed, so it stays usable while statics are torn down.
std::unordered_map<DWORD, ThreadQueue>& Queues()
{
    static auto* queues = new std::unordered_map<DWORD, ThreadQueue>;
    return *queues;
}

// A null hwnd matches any window, and a 0,0 filter matches every message; otherwise the range is
// inclusive, so WM_KEYFIRST (0x100) to WM_KEYLAST (0x109) accepts WM_CHAR (0x102). With a non-null
// hwnd, thread messages (hwnd null) never match.
bool MatchesFilter(const MSG& msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    if (hwnd != nullptr && msg.hwnd != hwnd)
    {
        return false;
    }
    if (filterMin == 0 && filterMax == 0)
    {
        return true;
    }
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Tick count used only for MSG::time stamps; timer scheduling uses the Clock instead.
DWORD NowMs() { return GetTickCount(); }

// Runs every message other threads have sent to this one. Returns whether any ran.
bool HandleSentMessages(DWORD threadId)
{
    bool any = false;
    for (;;)
    {
        // Each message is taken out under the lock and run with it released, so the handler may
        // itself send, post or wait.
        std::shared_ptr<SentMessage> sent;
        {
            std::lock_guard lock(SignalMutex());
            ThreadQueue& queue = QueueOfThreadLocked(threadId);
            if (queue.sent.empty())
            {
                break;
            }
            sent = queue.sent.front();
            queue.sent.pop_front();
        }
        any = true;
        // A message whose window has gone keeps result 0 and is still answered below, so its
        // sender is released.
        LRESULT result = 0;
        auto window = FindWindowObject(sent->msg.hwnd);
        // A record carrying its own action runs that action instead of the window procedure.
        if (window && sent->action)
        {
            result = sent->action();
        }
        else if (window)
        {
            // The flag is saved and restored rather than cleared, so a send handled while already
            // inside another keeps InSendMessage true for the outer one.
            bool wasInSend;
            {
                std::lock_guard lock(SignalMutex());
                ThreadQueue& queue = QueueOfThreadLocked(threadId);
                wasInSend = queue.inSendMessage;
                queue.inSendMessage = true;
            }
            result = InvokeWindowProc(window, sent->msg.message, sent->msg.wParam, sent->msg.lParam);
            std::lock_guard lock(SignalMutex());
            QueueOfThreadLocked(threadId).inSendMessage = wasInSend;
        }
        {
            // result and done are written under the mutex the sender's wait predicate reads, and
            // NotifySignal then wakes it.
            std::lock_guard lock(SignalMutex());
            sent->result = result;
            sent->done = true;
        }
        NotifySignal();
        // onDone runs after the sender has been released, outside the lock.
        if (sent->onDone)
        {
            sent->onDone(result);
        }
    }
    return any;
}

// Looks for the next message in retrieval order, without waiting. Sent messages must already
// have been handled. Call with SignalMutex held; takenInput tells whether a message removed
// was input.
bool FindMessageLocked(DWORD threadId, MSG* out, HWND hwnd, UINT filterMin, UINT filterMax, bool remove,
                       bool& takenInput)
{
    takenInput = false;
    ThreadQueue& queue = QueueOfThreadLocked(threadId);
    // Posted messages are searched before input, each list oldest first, and the first match wins,
    // so a filter can pull a later message past earlier ones that do not match.
    for (auto* list : {&queue.posted, &queue.input})
    {
        for (auto it = list->begin(); it != list->end(); ++it)
        {
            if (MatchesFilter(*it, hwnd, filterMin, filterMax))
            {
                *out = *it;
                if (remove)
                {
                    list->erase(it);
                    // Only a removed input message is passed to NoteInputMessageRetrieved and
                    // reported through takenInput; a peek without removal leaves it unreported.
                    if (list == &queue.input)
                    {
                        NoteInputMessageRetrieved(*out);
                        takenInput = true;
                    }
                }
                return true;
            }
        }
    }
    // WM_QUIT is a flag, not a list entry, so it comes after any matching posted or input message.
    // It ignores the window filter; only the message range must include WM_QUIT.
    if (queue.quitPosted && (filterMin == 0 && filterMax == 0 ? true : (WM_QUIT >= filterMin && WM_QUIT <= filterMax)))
    {
        *out = MSG{};
        out->message = WM_QUIT;
        out->wParam = static_cast<WPARAM>(queue.quitCode);
        out->time = NowMs();
        if (remove)
        {
            // Without removal the flag stays set and the same WM_QUIT is returned again.
            queue.quitPosted = false;
        }
        return true;
    }
    return false;
}

// WM_PAINT and WM_TIMER are made when asked for. They need the window table, so they are
// looked for outside SignalMutex.
bool FindGeneratedMessage(DWORD threadId, MSG* out, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)
{
    MSG candidate{};
    candidate.message = WM_PAINT;
    // The first window whose needsPaint flag, read under WindowsMutex, is set and matches the
    // filter is returned. Nothing is cleared here even when removing, so WM_PAINT keeps coming
    // until that flag is cleared.
    for (auto& window : WindowsNeedingPaint(threadId))
    {
        bool needsPaint;
        {
            std::lock_guard lock(WindowsMutex());
            needsPaint = window->needsPaint;
        }
        candidate.hwnd = window->handle;
        if (needsPaint && MatchesFilter(candidate, hwnd, filterMin, filterMax))
        {
            *out = candidate;
            out->time = NowMs();
            return true;
        }
    }

    Micros now = GetClock().Now();
    std::lock_guard lock(SignalMutex());
    ThreadQueue& queue = QueueOfThreadLocked(threadId);
    // Earliest due timer first, so that two timers of different periods keep their rhythm.
    auto best = queue.timers.end();
    // Only timers already due and matching the filter compete; with now 120 and due times 100 and
    // 95, the one due at 95 wins.
    for (auto it = queue.timers.begin(); it != queue.timers.end(); ++it)
    {
        if (it->second.nextDue > now)
        {
            continue;
        }
        MSG timer{};
        timer.hwnd = WindowFromValue(it->first.first);
        timer.message = WM_TIMER;
        if (!MatchesFilter(timer, hwnd, filterMin, filterMax))
        {
            continue;
        }
        if (best == queue.timers.end() || it->second.nextDue < best->second.nextDue)
        {
            best = it;
        }
    }
    if (best == queue.timers.end())
    {
        return false;
    }
    *out = MSG{};
    out->hwnd = WindowFromValue(best->first.first);
    out->message = WM_TIMER;
    out->wParam = best->first.second;
    // lParam carries the TIMERPROC, or 0 without one; DispatchMessage calls it directly when it is
    // non-zero.
    out->lParam = reinterpret_cast<LPARAM>(best->second.proc);
    out->time = NowMs();
    if (remove)
    {
        // Rescheduled from now rather than from nextDue, so a late timer does not fire in a burst:
        // period 50 ms taken at 130000 µs gives next due 180000 µs. A peek without removal leaves
        // it due.
        best->second.nextDue = now + MillisToMicros(best->second.period);
    }
    return true;
}

// Earliest nextDue among all the thread's timers, past or future and with no filter; empty when
// the thread has none. It tells WaitMessageUntil when it must wake.
std::optional<Micros> NextTimerDueLocked(DWORD threadId)
{
    std::optional<Micros> next;
    for (auto& [key, timer] : QueueOfThreadLocked(threadId).timers)
    {
        if (!next || timer.nextDue < *next)
        {
            next = timer.nextDue;
        }
    }
    return next;
}

// Counts the windows WindowsNeedingPaint lists, without rereading their flags.
bool AnyPaintPending(DWORD threadId)
{
    return !WindowsNeedingPaint(threadId).empty();
}

bool PeekOnce(DWORD threadId, MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, bool remove)
{
    // Sent messages run on every peek and are never handed to the caller.
    HandleSentMessages(threadId);
    bool found;
    bool takenInput;
    {
        std::lock_guard lock(SignalMutex());
        found = FindMessageLocked(threadId, msg, hwnd, filterMin, filterMax, remove, takenInput);
    }
    if (found)
    {
        if (takenInput)
        {
            // The cursor follows only input that was actually removed.
            SetCursorForMouseInput(*msg);
        }
        return true;
    }
    // Paint and timer messages are looked for only when nothing queued matched, which gives them
    // the lowest priority.
    return FindGeneratedMessage(threadId, msg, hwnd, filterMin, filterMax, remove);
}

// What a thread's Sleep(0) asks before it blocks: messages put into its queue are work it will
// want to do at once. Timers and paints are made when a loop asks for them and do not count.
bool MessagesWaitingForThisThread()
{
    std::lock_guard lock(SignalMutex());
    // find rather than QueueOfThreadLocked, so asking does not create a queue for a thread that
    // never had one.
    auto it = Queues().find(GetCurrentThreadId());
    if (it == Queues().end())
    {
        return false;
    }
    const ThreadQueue& queue = it->second;
    return !queue.sent.empty() || !queue.posted.empty() || !queue.input.empty() || queue.quitPosted;
}

// Runs the registration during static initialization; the comma only gives the call a value to
// store.
const bool g_workProbeInstalled = (SetThreadWorkProbe(&MessagesWaitingForThisThread), true);

// Ends the queue of a thread that is ending. The entry stays, marked, so a sender that finds a
// window of the thread later is answered at once; what was queued is dropped.
void EndThreadQueue(DWORD threadId)
{
    std::deque<std::shared_ptr<SentMessage>> unanswered;
    {
        std::lock_guard lock(SignalMutex());
        // operator[] creates the entry if the thread never had one, so it is marked ended all the
        // same.
        ThreadQueue& queue = Queues()[threadId];
        queue.threadId = threadId;
        queue.ended = true;
        unanswered.swap(queue.sent);
        queue.posted.clear();
        queue.input.clear();
        queue.timers.clear();
        // Unanswered senders get result 0 and done under the lock, are woken after it, and their
        // onDone callbacks run last, outside it.
        for (auto& sent : unanswered)
        {
            sent->result = 0;
            sent->done = true;
        }
    }
    NotifySignal();
    for (auto& sent : unanswered)
    {
        if (sent->onDone)
        {
            sent->onDone(0);
        }
    }
}

struct QueueOwner;
// Points at this thread's QueueOwner once BindQueueToThisThread has run; null before that and
// after the owner is destroyed.
thread_local QueueOwner* t_queueOwner = nullptr;

// A thread's hold on its queue: the queue ends with the thread, at the latest when the thread's
// own objects go.
struct QueueOwner
{
    // The thread that constructs it, which is the thread that bound it, as the object is
    // thread_local.
    DWORD threadId = GetCurrentThreadId();
    // Makes End run once: the thread-end hook and the destructor may both call it.
    bool bound = true;
    ~QueueOwner()
    {
        End();
        t_queueOwner = nullptr;
    }
    void End()
    {
        if (bound)
        {
            bound = false;
            EndThreadQueue(threadId);
        }
    }
};

// A thread of the layer's own ends its queue before its handle is signalled: whoever sees the
// thread end finds its queue ended too.
void EndThisThreadsQueue()
{
    // Threads that never bound a queue have nothing to end.
    if (t_queueOwner != nullptr)
    {
        t_queueOwner->End();
    }
}

const bool g_threadEndHookInstalled = (SetThreadEndHook(&EndThisThreadsQueue), true);

// A queue the sender may no longer use: its thread has ended. Call with SignalMutex held.
bool EndedLocked(DWORD threadId)
{
    // A thread with no entry counts as not ended, so sends and posts to it still queue.
    auto it = Queues().find(threadId);
    return it != Queues().end() && it->second.ended;
}

} // namespace

void BindQueueToThisThread()
{
    // Constructed on a thread's first call and destroyed at its exit, which ends the queue; later
    // calls only reset the pointer.
    thread_local QueueOwner t_owner;
    t_queueOwner = &t_owner;
}

ThreadQueue& QueueOfThreadLocked(DWORD threadId)
{
    // Creates the entry on first use; threadId is set every time, so an entry made by operator[]
    // elsewhere also carries it.
    ThreadQueue& queue = Queues()[threadId];
    queue.threadId = threadId;
    return queue;
}

void KillWindowTimers(HWND hwnd, DWORD threadId)
{
    std::lock_guard lock(SignalMutex());
    auto& timers = QueueOfThreadLocked(threadId).timers;
    for (auto it = timers.begin(); it != timers.end();)
    {
        // Drops every timer keyed to this window, whatever its id.
        it = it->first.first == WindowValue(hwnd) ? timers.erase(it) : std::next(it);
    }
}

bool QueueSentMessage(const std::shared_ptr<SentMessage>& sent)
{
    // On false nothing is queued and the record is never marked done here.
    auto window = FindWindowObject(sent->msg.hwnd);
    if (!window)
    {
        return false;
    }
    {
        std::lock_guard lock(SignalMutex());
        if (EndedLocked(window->threadId))
        {
            return false;
        }
        QueueOfThreadLocked(window->threadId).sent.push_back(sent);
    }
    NotifySignal();
    return true;
}

bool RunSentMessages(DWORD threadId) { return HandleSentMessages(threadId); }

void PostInputMessage(DWORD threadId, const MSG& msg)
{
    {
        std::lock_guard lock(SignalMutex());
        // Input goes to its own list, which is read after posted messages.
        QueueOfThreadLocked(threadId).input.push_back(msg);
    }
    NotifySignal();
}

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window posts a thread message (hwnd null) to the calling thread.
    if (hwnd == nullptr)
    {
        return PostThreadMessage(GetCurrentThreadId(), message, wParam, lParam);
    }
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        // Handles IsRemoteWindow recognises go through Desktop().Call instead of a local queue.
        if (IsRemoteWindow(hwnd))
        {
            return Desktop().Call(hwnd, RemoteOp::Post, message, wParam, lParam, nullptr) ? TRUE : FALSE;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    MSG msg{};
    msg.hwnd = hwnd;
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = NowMs();
    {
        std::lock_guard lock(SignalMutex());
        // Checked under the same lock as the push, and EndThreadQueue marks ended under it too, so
        // a thread cannot end between the check and the enqueue.
        if (EndedLocked(window->threadId))
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        QueueOfThreadLocked(window->threadId).posted.push_back(msg);
    }
    NotifySignal();
    return TRUE;
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Unlike PostMessage this never checks for an ended thread and always returns TRUE; a thread
    // with no queue yet gets one.
    MSG msg{};
    msg.message = message;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.time = NowMs();
    {
        std::lock_guard lock(SignalMutex());
        QueueOfThreadLocked(threadId).posted.push_back(msg);
    }
    NotifySignal();
    return TRUE;
}

LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        LRESULT result = 0;
        if (IsRemoteWindow(hwnd))
        {
            Desktop().Call(hwnd, RemoteOp::Send, message, wParam, lParam, &result);
            return result;
        }
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    DWORD self = GetCurrentThreadId();
    // Same thread: the window procedure is called directly, without the queue or the inSendMessage
    // flag.
    if (window->threadId == self)
    {
        return InvokeWindowProc(window, message, wParam, lParam);
    }

    auto sent = std::make_shared<SentMessage>();
    sent->msg.hwnd = hwnd;
    sent->msg.message = message;
    sent->msg.wParam = wParam;
    sent->msg.lParam = lParam;
    sent->msg.time = NowMs();
    DWORD receiver = window->threadId;
    {
        std::lock_guard lock(SignalMutex());
        if (EndedLocked(receiver))
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
        QueueOfThreadLocked(receiver).sent.push_back(sent);
    }
    NotifySignal();

    // While waiting, messages sent to this thread are still handled, so two threads sending to
    // each other cannot deadlock.
    for (;;)
    {
        // Wakes when this send is answered or another thread sends to this one; no deadline, so it
        // waits as long as the receiver takes.
        WaitUntil(
            [&] {
                return sent->done || !QueueOfThreadLocked(self).sent.empty();
            },
            std::nullopt, ClockPolicy::Blocks);
        {
            std::lock_guard lock(SignalMutex());
            if (sent->done)
            {
                return sent->result;
            }
        }
        HandleSentMessages(self);
    }
}

BOOL InSendMessage()
{
    std::lock_guard lock(SignalMutex());
    return QueueOfThreadLocked(GetCurrentThreadId()).inSendMessage ? TRUE : FALSE;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags)
{
    DWORD self = GetCurrentThreadId();
    Clock& clock = GetClock();
    // Due clock actions and display events run first, so what they post can be found by this same
    // peek.
    clock.RunDue();
    PumpDisplayEvents();
    if (PeekOnce(self, msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0))
    {
        return TRUE;
    }
    // An empty peek is one spin of a busy wait: on the virtual clock it lets 1 ms pass, so loops
    // that pump and look at the clock make progress.
    if (clock.IsVirtual() && !(removeFlags & PM_NOYIELD))
    {
        // Every action due before a target 1000 µs ahead runs at its own time, then the clock
        // lands on the target: from 5000 with actions at 5300 and 7000, it moves to 5300 and runs
        // it, then to 6000, leaving 7000.
        Micros target = clock.Now() + 1000;
        while (auto next = clock.NextDue())
        {
            if (*next > target)
            {
                break;
            }
            clock.AdvanceTo(*next);
            clock.RunDue();
        }
        clock.AdvanceTo(target);
        clock.RunDue();
    }
    return FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax)
{
    // Only a non-null window is checked; a null hwnd takes messages for any window and thread
    // messages.
    if (hwnd != nullptr && !IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return -1;
    }
    DWORD self = GetCurrentThreadId();
    for (;;)
    {
        GetClock().RunDue();
        PumpDisplayEvents();
        if (PeekOnce(self, msg, hwnd, filterMin, filterMax, true))
        {
            // WM_QUIT is removed and gives FALSE; any other message gives TRUE.
            return msg->message == WM_QUIT ? FALSE : TRUE;
        }
        // A message already queued but outside the filter does not end the wait, since WaitMessage
        // looks only for what is new.
        WaitMessage();
    }
}

BOOL WaitMessage() { return WaitMessageUntil(std::nullopt) ? TRUE : FALSE; }

bool WaitMessageUntil(std::optional<Micros> deadline)
{
    DWORD self = GetCurrentThreadId();
    // Sizes taken before waiting, so only messages added after the call count as new.
    std::size_t postedBefore;
    std::size_t inputBefore;
    {
        std::lock_guard lock(SignalMutex());
        ThreadQueue& queue = QueueOfThreadLocked(self);
        postedBefore = queue.posted.size();
        inputBefore = queue.input.size();
    }
    // A pending paint returns at once without waiting.
    if (AnyPaintPending(self))
    {
        return true;
    }
    Clock& clock = GetClock();
    // AdvancesClock with the timer callback lets a virtual clock jump to the next timer due; true
    // only for Ready, false when the deadline passed first.
    return WaitUntil(
        [&] {
            ThreadQueue& queue = QueueOfThreadLocked(self);
            if (!queue.sent.empty() || queue.posted.size() != postedBefore || queue.input.size() != inputBefore ||
                queue.quitPosted || DisplayInputPendingLocked())
            {
                return true;
            }
            // A timer already due counts as new.
            auto next = NextTimerDueLocked(self);
            return next && *next <= clock.Now();
        },
        deadline, ClockPolicy::AdvancesClock, [&] { return NextTimerDueLocked(self); }, true) == WaitOutcome::Ready;
}

LRESULT DispatchMessage(const MSG* msg)
{
    if (msg == nullptr)
    {
        return 0;
    }
    // A timer with a TIMERPROC is called straight away, with the tick count as its time, without
    // looking up the window or the timer.
    if (msg->message == WM_TIMER && msg->lParam != 0)
    {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, NowMs());
        return 0;
    }
    auto window = FindWindowObject(msg->hwnd);
    if (!window)
    {
        // Posted to a window that has gone since: dropped.
        return 0;
    }
    if (msg->message == WM_TIMER)
    {
        // A timer killed by an earlier handler of the same pass is not delivered.
        std::lock_guard lock(SignalMutex());
        auto& timers = QueueOfThreadLocked(window->threadId).timers;
        if (!timers.count({WindowValue(msg->hwnd), msg->wParam}))
        {
            return 0;
        }
    }
    return InvokeWindowProc(window, msg->message, msg->wParam, msg->lParam);
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

void PostQuitMessage(int exitCode)
{
    {
        std::lock_guard lock(SignalMutex());
        ThreadQueue& queue = QueueOfThreadLocked(GetCurrentThreadId());
        queue.quitPosted = true;
        queue.quitCode = exitCode;
    }
    NotifySignal();
}

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc)
{
    DWORD threadId = GetCurrentThreadId();
    if (hwnd != nullptr)
    {
        auto window = FindWindowObject(hwnd);
        if (!window || window->threadId != threadId)
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return 0;
        }
    }
    // Periods under 10 ms are raised to 10, so an elapse of 0 fires every 10 ms.
    constexpr UINT USER_TIMER_MINIMUM = 10;
    UINT period = elapseMs < USER_TIMER_MINIMUM ? USER_TIMER_MINIMUM : elapseMs;
    std::lock_guard lock(SignalMutex());
    ThreadQueue& queue = QueueOfThreadLocked(threadId);
    if (hwnd == nullptr)
    {
        // Thread timers get an id of their own.
        static UINT_PTR nextId = 0x7FF0;
        // The id passed is ignored; ids count up from 0x7FF1 for every thread, and the counter
        // changes only under SignalMutex.
        id = ++nextId;
    }
    // Setting an existing window and id replaces its period and proc and restarts its count.
    TimerRecord& timer = queue.timers[{WindowValue(hwnd), id}];
    timer.period = period;
    timer.proc = proc;
    timer.nextDue = GetClock().Now() + MillisToMicros(period);
    // A window timer returns its id, or 1 when the id is 0; the record stays keyed by the id
    // given.
    return hwnd == nullptr ? id : (id == 0 ? 1 : id);
}

BOOL KillTimer(HWND hwnd, UINT_PTR id)
{
    std::lock_guard lock(SignalMutex());
    auto& timers = QueueOfThreadLocked(GetCurrentThreadId()).timers;
    // Only the calling thread's timers are searched; a thread timer is named by a null window and
    // the id SetTimer returned.
    if (timers.erase({WindowValue(hwnd), id}) == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

void SetNeedsPaint(HWND hwnd, bool needsPaint)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        return;
    }
    {
        std::lock_guard lock(WindowsMutex());
        SetNeedsPaintLocked(*window, needsPaint);
    }
    // Only marking wakes waiters; clearing gives a waiting thread nothing to do.
    if (needsPaint)
    {
        NotifySignal();
    }
}

} // namespace win

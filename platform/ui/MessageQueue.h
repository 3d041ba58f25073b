#pragma once

// One message queue per thread. Internal to platform/ui. Every field is guarded by SignalMutex,
// so a thread waiting for a message shares the one wait of platform/time/Waiting.h.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/time/Scheduler.h"
#include "platform/ui/Message.h"

namespace win
{

struct SentMessage
{
    MSG msg{};
    LRESULT result = 0;
    bool done = false;
    // Work another process asked of the window's thread, run there in place of the window
    // procedure (raising, activating, showing).
    std::function<LRESULT()> action;
    // Runs on the receiving thread once the message has been handled, with its result: the
    // answer to another process's request goes back from here.
    std::function<void(LRESULT)> onDone;
};

struct TimerRecord
{
    UINT period = 0;
    Micros nextDue = 0;
    TIMERPROC proc = nullptr;
};

struct ThreadQueue
{
    DWORD threadId = 0;
    std::deque<std::shared_ptr<SentMessage>> sent;
    std::deque<MSG> posted;
    std::deque<MSG> input;
    bool quitPosted = false;
    int quitCode = 0;
    // Timers by (window value, id).
    std::map<std::pair<DWORD, UINT_PTR>, TimerRecord> timers;
    bool inSendMessage = false;
    // The thread has ended: nothing it was sent is handled any more.
    bool ended = false;
};

// The queue of a thread, made on first use. Call with SignalMutex held.
ThreadQueue& QueueOfThreadLocked(DWORD threadId);
// Ties the calling thread's queue to the thread's life: when the thread ends, every message sent
// to it and not yet handled returns 0 to its sender, and later sends and posts to its windows
// fail at once instead of waiting for a thread that is gone. Done by every thread that makes a
// window: messages are sent and posted only to windows.
void BindQueueToThisThread();
// Drops a window's timers from its thread's queue (the window is being destroyed).
void KillWindowTimers(HWND hwnd, DWORD threadId);
// Queues a sent message for the thread of msg.hwnd without waiting for it. False when the window
// is gone.
bool QueueSentMessage(const std::shared_ptr<SentMessage>& sent);
// Handles the messages other threads have sent to this one (a wait that must not block them).
bool RunSentMessages(DWORD threadId);
// Adds an input message (keyboard, mouse) to a thread's queue.
void PostInputMessage(DWORD threadId, const MSG& msg);

} // namespace win

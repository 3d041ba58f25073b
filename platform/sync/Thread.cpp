/*
 * Emulates Windows threads on std::thread. Each start gets a shared ThreadObject registered under
 * a new handle, and the detached thread marks it finished with its exit code when the body
 * returns, which signals waiters on the handle. Thread ids come from one counter shared with
 * GetCurrentThreadId. Each started thread counts as a participant of the virtual clock from before
 * it runs until after it signals.
 */
#include "platform/sync/Thread.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "platform/base/LastError.h"
#include "platform/sync/SyncFaults.h"
#include "platform/sync/Waitable.h"
#include "platform/time/Waiting.h"

namespace win
{

namespace
{

std::atomic<DWORD> g_nextThreadId{1000};
thread_local DWORD t_threadId = 0;

class ThreadObject final : public Waitable
{
public:
    bool IsSignalledLocked() const override { return m_finished; }

    bool m_finished = false;
    DWORD m_exitCode = STILL_ACTIVE;
};

// The lambda holds its own reference to the object, so closing the handle does not free the state
// the running thread writes.
HANDLE StartThread(std::function<DWORD()> body, DWORD* threadId)
{
    if (SyncFaults::TakeThreadFailure())
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto object = std::make_shared<ThreadObject>();
    DWORD id = g_nextThreadId.fetch_add(1);
    HANDLE handle = InsertHandle(object);
    // Counted before it runs, so a waiter on the virtual clock already knows it may signal.
    RegisterParticipant();
    try
    {
        std::thread([object, id, body = std::move(body)] {
            t_threadId = id;
            DWORD code = body();
            RunThreadEndHook();
            {
                // The exit code and the finished flag change together under SignalMutex, so a
                // waiter never sees the signal while the code still reads STILL_ACTIVE.
                std::lock_guard lock(SignalMutex());
                object->m_exitCode = code;
                object->m_finished = true;
            }
            UnregisterParticipant();
        }).detach();
    }
    catch (const std::system_error&)
    {
        // Thread creation threw, so the participant count and the handle taken above are given
        // back.
        UnregisterParticipant();
        CloseHandle(handle);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (threadId)
    {
        *threadId = id;
    }
    return handle;
}

} // namespace

HANDLE CreateThread(void*, std::size_t, LPTHREAD_START_ROUTINE start, void* parameter, DWORD, DWORD* threadId)
{
    return StartThread([start, parameter] { return start(parameter); }, threadId);
}

std::uintptr_t _beginthreadex(void*, unsigned, unsigned (*start)(void*), void* argument, unsigned, unsigned* threadId)
{
    DWORD id = 0;
    HANDLE handle = StartThread([start, argument] { return static_cast<DWORD>(start(argument)); }, &id);
    if (handle && threadId)
    {
        *threadId = id;
    }
    return reinterpret_cast<std::uintptr_t>(handle);
}

BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    auto object = LookupHandleAs<ThreadObject>(thread);
    if (!object || !exitCode)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard lock(SignalMutex());
    *exitCode = object->m_exitCode;
    return TRUE;
}

// A thread not started here gets an id on its first call, from the same counter, so it differs
// from every started thread's id.
DWORD GetCurrentThreadId()
{
    if (t_threadId == 0)
    {
        t_threadId = g_nextThreadId.fetch_add(1);
    }
    return t_threadId;
}

} // namespace win

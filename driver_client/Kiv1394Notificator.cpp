#include "driver_client/Kiv1394Notificator.h"

#include <atomic>

#include "platform/base/Handles.h"
#include "platform/sync/Event.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Wait.h"
#include "platform/time/Clock.h"
#include "platform/time/Waiting.h"
#include "platform/ui/Message.h"

namespace
{

constexpr win::DWORD STOP_TIMEOUT_MS = 10000;
constexpr win::DWORD FAILED_WAIT_RETRY_MS = 20;

} // namespace

struct CKiv1394Notificator::WorkerState
{
    ~WorkerState()
    {
        if (m_hStopEvent != nullptr)
        {
            win::CloseHandle(m_hStopEvent);
        }
        if (m_hDriverEvent != nullptr)
        {
            win::CloseHandle(m_hDriverEvent);
        }
    }

    // Enters the same section as the owner's lock, and keeps it alive after the owner.
    CLockSection m_Lock;
    // Guarded by m_Lock; cleared when the owner is destroyed.
    CKiv1394Notificator* m_pOwner = nullptr;
    win::HANDLE m_hStopEvent = nullptr;
    win::HANDLE m_hDriverEvent = nullptr;
    // Set while a worker thread lives (from its start to its last use of this state).
    std::atomic<bool> m_bWorkerAlive{false};
};

CKiv1394Notificator::CKiv1394Notificator() : m_pWorkerState(std::make_shared<WorkerState>())
{
    m_pWorkerState->m_Lock.Share(m_Lock);
    m_pWorkerState->m_pOwner = this;
    m_pWorkerState->m_hStopEvent = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    m_pWorkerState->m_hDriverEvent = win::CreateEvent(nullptr, win::FALSE, win::FALSE, nullptr);
    m_hStopEvent = m_pWorkerState->m_hStopEvent;
    m_hDriverEvent = m_pWorkerState->m_hDriverEvent;
}

CKiv1394Notificator::~CKiv1394Notificator()
{
    Stop();
    {
        // A worker that outlived the join finds no owner from here on; one posting right now
        // finishes before this returns.
        CLockScope scope(m_Lock);
        m_pWorkerState->m_pOwner = nullptr;
    }
    // The events close with the last holder of the state: here, or when a late worker ends.
    m_hStopEvent = nullptr;
    m_hDriverEvent = nullptr;
    m_pWorkerState.reset();
}

void CKiv1394Notificator::SetTarget(win::HWND hWnd, win::UINT message, win::WPARAM wParam, win::LPARAM lParam)
{
    CLockScope scope(m_Lock);
    m_hTargetWnd = hWnd;
    m_uMessage = message;
    m_wParam = wParam;
    m_lParam = lParam;
}

win::DWORD CKiv1394Notificator::Start(const char* name)
{
    CLockScope scope(m_Lock);
    if (m_hThread != nullptr)
    {
        return 0;
    }
    // Without both events there is nothing to wait on; and a worker from an earlier start that
    // did not end in time still waits on them, so a second one would share its events.
    if (m_hStopEvent == nullptr || m_hDriverEvent == nullptr || m_pWorkerState->m_bWorkerAlive.load())
    {
        return KIV_ERR_THREAD;
    }
    win::ResetEvent(m_hStopEvent);
    win::ResetEvent(m_hDriverEvent);

    win::DWORD result = Open(name);
    if (result != 0)
    {
        return result;
    }
    result = RegisterNotificationEvent(m_hDriverEvent);
    if (result != 0)
    {
        Close();
        return result;
    }

    auto* argument = new std::shared_ptr<WorkerState>(m_pWorkerState);
    m_pWorkerState->m_bWorkerAlive.store(true);
    std::uintptr_t thread = win::_beginthreadex(nullptr, 0, &CKiv1394Notificator::WorkerThread, argument, 0, nullptr);
    if (thread == 0)
    {
        m_pWorkerState->m_bWorkerAlive.store(false);
        delete argument;
        Close();
        return KIV_ERR_THREAD;
    }
    // The worker cannot post before this scope releases the lock.
    m_hThread = reinterpret_cast<win::HANDLE>(thread);
    return 0;
}

win::DWORD CKiv1394Notificator::Stop()
{
    win::HANDLE thread = nullptr;
    {
        CLockScope scope(m_Lock);
        thread = m_hThread;
        m_hThread = nullptr;
    }
    win::DWORD result = 0;
    if (thread != nullptr)
    {
        win::SetEvent(m_hStopEvent);
        if (win::WaitForSingleObject(thread, STOP_TIMEOUT_MS) != win::WAIT_OBJECT_0)
        {
            result = KIV_ERR_THREAD;
        }
        win::CloseHandle(thread);
    }
    Close();
    return result;
}

void CKiv1394Notificator::PostTargetLocked()
{
    if (m_hTargetWnd != nullptr)
    {
        win::PostMessage(m_hTargetWnd, m_uMessage, m_wParam, m_lParam);
    }
}

unsigned CKiv1394Notificator::WorkerThread(void* argument)
{
    std::shared_ptr<WorkerState> state = std::move(*static_cast<std::shared_ptr<WorkerState>*>(argument));
    delete static_cast<std::shared_ptr<WorkerState>*>(argument);

    win::HANDLE handles[2] = {state->m_hStopEvent, state->m_hDriverEvent};
    for (;;)
    {
        win::DWORD wait = win::WAIT_FAILED;
        try
        {
            wait = win::WaitForMultipleObjects(2, handles, win::FALSE, win::INFINITE);
        }
        catch (const win::DeadlockError&)
        {
            // The virtual clock found nobody left to signal: treat it as a failed wait.
            wait = win::WAIT_FAILED;
        }
        if (wait == win::WAIT_OBJECT_0)
        {
            break;
        }
        if (wait == win::WAIT_OBJECT_0 + 1)
        {
            CLockScope scope(state->m_Lock);
            if (state->m_pOwner != nullptr)
            {
                state->m_pOwner->PostTargetLocked();
            }
            continue;
        }
        win::Sleep(FAILED_WAIT_RETRY_MS);
    }
    state->m_bWorkerAlive.store(false);
    return 0;
}

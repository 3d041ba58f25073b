/*
 * Events are Waitable objects stored in the handle table. SetEvent and ResetEvent both go through
 * SetState, which changes the flag under the shared SignalMutex. Only setting calls
 * NotifyObjectSignal to wake waiters. ConsumeLocked clears the flag only for auto-reset events, so
 * a manual-reset event stays signalled until ResetEvent.
 */
#include "platform/sync/Event.h"

#include <memory>

#include "platform/base/LastError.h"
#include "platform/sync/SyncFaults.h"
#include "platform/sync/Waitable.h"
#include "platform/time/Waiting.h"

namespace win
{

namespace
{

class EventObject final : public Waitable
{
public:
    EventObject(bool manualReset, bool signalled) : m_manualReset(manualReset), m_signalled(signalled) {}

    bool IsSignalledLocked() const override { return m_signalled; }
    void ConsumeLocked() override
    {
        if (!m_manualReset)
        {
            m_signalled = false;
        }
    }
    void SetLocked(bool signalled) { m_signalled = signalled; }

private:
    bool m_manualReset;
    bool m_signalled;
};

BOOL SetState(HANDLE event, bool signalled)
{
    auto object = LookupHandleAs<EventObject>(event);
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        // The flag changes under SignalMutex; the notification follows only after that lock is
        // released.
        std::lock_guard lock(SignalMutex());
        object->SetLocked(signalled);
    }
    if (signalled)
    {
        NotifyObjectSignal();
    }
    return TRUE;
}

} // namespace

HANDLE CreateEvent(void* /*security*/, BOOL manualReset, BOOL initialState, LPCSTR name)
{
    if (name != nullptr)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // SyncFaults can make creation fail as if memory ran out, with the matching last error.
    if (SyncFaults::TakeEventFailure())
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::make_shared<EventObject>(manualReset != FALSE, initialState != FALSE));
}

BOOL SetEvent(HANDLE event) { return SetState(event, true); }

BOOL ResetEvent(HANDLE event) { return SetState(event, false); }

} // namespace win

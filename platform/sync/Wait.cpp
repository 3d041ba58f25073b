/*
 * Implements waits on handles. The handles are resolved to Waitable objects up front, and a ready
 * predicate checked by WaitUntil decides when the wait is satisfied and consumes the objects that
 * satisfied it.
 */
#include "platform/sync/Wait.h"

#include <memory>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/sync/Waitable.h"
#include "platform/time/Waiting.h"

namespace win
{

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) { return WaitForMultipleObjects(1, &handle, FALSE, milliseconds); }

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // The objects are held by shared_ptr for the whole wait, so one whose handle is closed
    // meanwhile stays alive until the wait returns.
    std::vector<std::shared_ptr<Waitable>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i)
    {
        auto object = LookupHandleAs<Waitable>(handles[i]);
        if (!object)
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }

    DWORD result = WAIT_TIMEOUT;
    auto ready = [&] {
        if (waitAll)
        {
            // All objects must be signalled before any is consumed, so a failed check leaves every
            // object as it was.
            for (auto& object : objects)
            {
                if (!object->IsSignalledLocked())
                {
                    return false;
                }
            }
            for (auto& object : objects)
            {
                object->ConsumeLocked();
            }
            result = WAIT_OBJECT_0;
            return true;
        }
        for (DWORD i = 0; i < count; ++i)
        {
            if (objects[i]->IsSignalledLocked())
            {
                objects[i]->ConsumeLocked();
                result = WAIT_OBJECT_0 + i;
                return true;
            }
        }
        return false;
    };

    std::optional<Micros> deadline;
    ClockPolicy policy = ClockPolicy::Blocks;
    // A finite timeout becomes a deadline on the virtual clock and lets the clock advance: 500 ms
    // gives Now plus 500000 µs. INFINITE has no deadline and only blocks.
    if (milliseconds != INFINITE)
    {
        deadline = GetClock().Now() + MillisToMicros(milliseconds);
        policy = ClockPolicy::AdvancesClock;
    }
    if (WaitUntil(ready, deadline, policy) == WaitOutcome::TimedOut)
    {
        return WAIT_TIMEOUT;
    }
    return result;
}

} // namespace win

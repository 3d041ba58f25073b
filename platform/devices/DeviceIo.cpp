/*
 * Routes CreateFile on device paths to a driver and carries each device-control request from
 * DeviceIoControl to completion. CreateFile finds an interface entry or a control device, asks the
 * driver to open, and wraps the result in a DeviceOpen stored as a handle. Each DeviceIoControl
 * builds a DeviceRequest that its DeviceOpen tracks weakly; the driver finishes it at once or
 * later through IoCompletion. Finish copies the output, fills the OVERLAPPED and signals the event
 * under SignalMutex. CancelIo, removal of an interface or destruction of the open aborts whatever
 * is still outstanding.
 */
#include "platform/devices/DeviceIo.h"

#include <algorithm>
#include <cstring>

#include "platform/base/LastError.h"
#include "platform/devices/DeviceNamespaceState.h"
#include "platform/devices/DeviceOpen.h"
#include "platform/sync/Event.h"
#include "platform/sync/Waitable.h"
#include "platform/time/Waiting.h"

namespace win
{

namespace
{

bool HasDevicePrefix(const std::string& path)
{
    return path.size() > 4 && path[0] == '\\' && path[1] == '\\' && (path[2] == '.' || path[2] == '?') &&
           path[3] == '\\';
}

// A failure must never reach the caller as "no error": a zero code from a driver becomes a
// general failure.
DWORD NonZeroError(DWORD error)
{
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

// Failure path shared by DeviceIoControl's early checks: zeroes the byte count when one is asked
// for and sets a non-zero last error.
BOOL FailRequest(DWORD error, DWORD* bytesReturned)
{
    if (bytesReturned != nullptr)
    {
        *bytesReturned = 0;
    }
    SetLastError(NonZeroError(error));
    return FALSE;
}

} // namespace

// The input is copied at once, so the caller may reuse its input buffer after the call returns.
// With a null input the copy is empty, whatever inSize says. The scratch buffer of outSize bytes
// is what the driver writes into.
DeviceRequest::DeviceRequest(const void* in, DWORD inSize, void* callerOut, DWORD outSize,
                             OVERLAPPED* overlapped, HANDLE event)
    : m_input(static_cast<const BYTE*>(in), static_cast<const BYTE*>(in) + (in != nullptr ? inSize : 0)),
      m_scratch(outSize), m_callerOut(static_cast<BYTE*>(callerOut)), m_outSize(outSize),
      m_overlapped(overlapped), m_event(event)
{
}

void DeviceRequest::Complete(DWORD status, const void* output, DWORD bytes)
{
    Finish(status, output, bytes);
}

// Settles the request exactly once. The first call under SignalMutex wins and later ones return
// false, so a driver completing after CancelIo changes nothing. Output reaches the caller's buffer
// only on success.
bool DeviceRequest::Finish(DWORD status, const void* output, DWORD bytes, Finishing finishing)
{
    if (status == ERROR_IO_PENDING)
    {
        // Completing a request as "still pending" would leave its caller waiting forever.
        status = ERROR_GEN_FAILURE;
    }
    // A driver never gets to report more than the caller's buffer holds.
    bytes = std::min(bytes, m_outSize);
    {
        std::lock_guard lock(SignalMutex());
        if (m_done)
        {
            return false;
        }
        if (status == ERROR_SUCCESS && bytes > 0)
        {
            // Success with a byte count but no output pointer reports zero bytes, instead of
            // claiming data that was never copied.
            if (output != nullptr)
            {
                std::memmove(m_callerOut, output, bytes);
            }
            else
            {
                bytes = 0;
            }
        }
        m_done = true;
        m_status = status;
        m_bytes = bytes;
        // The OVERLAPPED fields are written under SignalMutex, the same lock GetOverlappedResult
        // reads them under.
        if (m_overlapped != nullptr)
        {
            m_overlapped->Internal = status;
            m_overlapped->InternalHigh = bytes;
        }
    }
    if (m_event != nullptr)
    {
        // Completions run on whatever thread the driver uses; they must not disturb its error.
        DWORD saved = GetLastError();
        SetEvent(m_event);
        SetLastError(saved);
    }
    if (finishing == Finishing::Later)
    {
        // Wakes whoever waits for this request's OVERLAPPED or in a blocking DeviceIoControl.
        NotifyObjectSignal();
    }
    return true;
}

DeviceOpen::DeviceOpen(std::shared_ptr<DeviceFile> file, bool overlapped,
                       std::shared_ptr<InterfaceEntry> entry)
    : m_file(std::move(file)), m_overlapped(overlapped), m_entry(std::move(entry))
{
}

// Runs when the last reference to the open goes: pending requests finish as aborted before the
// driver sees Close.
DeviceOpen::~DeviceOpen()
{
    AbortOutstanding(ERROR_OPERATION_ABORTED);
    m_file->Close();
}

// A control-device open has no entry and stays connected; an interface open follows its entry's
// present flag.
bool DeviceOpen::IsConnected() const
{
    return !m_entry || m_entry->present.load();
}

void DeviceOpen::Track(const std::shared_ptr<DeviceRequest>& request)
{
    // Finished or expired requests are pruned before adding, so the list does not grow with every
    // call on a long-lived open. IsDoneLocked needs SignalMutex, which is taken inside m_mutex.
    std::lock_guard lock(m_mutex);
    {
        std::lock_guard signalLock(SignalMutex());
        std::erase_if(m_outstanding,
                      [](const std::weak_ptr<DeviceRequest>& weak)
                      {
                          auto live = weak.lock();
                          return !live || live->IsDoneLocked();
                      });
    }
    m_outstanding.push_back(request);
}

void DeviceOpen::AbortOutstanding(DWORD status)
{
    // Strong references are taken and the list cleared under m_mutex. The requests are finished
    // after it is released, since Finish takes SignalMutex and may signal events.
    std::vector<std::shared_ptr<DeviceRequest>> live;
    {
        std::lock_guard lock(m_mutex);
        for (auto& weak : m_outstanding)
        {
            if (auto request = weak.lock())
            {
                live.push_back(std::move(request));
            }
        }
        m_outstanding.clear();
    }
    for (auto& request : live)
    {
        request->Finish(status, nullptr, 0);
    }
}

// Aborts the requests of every open of the entry that is still alive with
// ERROR_DEVICE_NOT_CONNECTED. Later calls on those opens fail through IsConnected once present is
// false.
void DisconnectOpens(InterfaceEntry& entry)
{
    std::vector<std::shared_ptr<DeviceOpen>> live;
    {
        std::lock_guard lock(entry.opensMutex);
        for (auto& weak : entry.opens)
        {
            if (auto open = weak.lock())
            {
                live.push_back(std::move(open));
            }
        }
    }
    for (auto& open : live)
    {
        open->AbortOutstanding(ERROR_DEVICE_NOT_CONNECTED);
    }
}

HANDLE CreateFile(LPCSTR fileName, DWORD /*desiredAccess*/, DWORD /*shareMode*/, void* /*security*/,
                  DWORD /*creationDisposition*/, DWORD flagsAndAttributes, HANDLE /*templateFile*/)
{
    if (fileName == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string path(fileName);
    std::shared_ptr<InterfaceEntry> entry;
    std::shared_ptr<DeviceDriver> driver;
    if (HasDevicePrefix(path))
    {
        // An interface path is tried first; otherwise the text after the prefix names a control
        // device, matched without case.
        entry = FindPresentInterface(path);
        driver = entry ? entry->driver : FindControlDevice(path.substr(4));
    }
    if (!driver)
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }

    DWORD error = ERROR_SUCCESS;
    std::shared_ptr<DeviceFile> file = driver->Open(error);
    if (!file)
    {
        SetLastError(NonZeroError(error));
        return INVALID_HANDLE_VALUE;
    }
    auto open = std::make_shared<DeviceOpen>(std::move(file),
                                             (flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0, entry);
    // The open is registered with its entry before present is checked again. A removal racing with
    // this call therefore either disconnects the open or is seen here.
    if (entry)
    {
        std::lock_guard lock(entry->opensMutex);
        std::erase_if(entry->opens, [](const std::weak_ptr<DeviceOpen>& weak) { return weak.expired(); });
        entry->opens.push_back(open);
    }
    if (entry && !entry->present.load())
    {
        // The interface went away while its driver was opening: the open is released (the
        // driver sees its Close) and the caller finds nothing, as if it had come a moment later.
        open.reset();
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = InsertHandle(std::move(open));
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inBufferSize, void* outBuffer,
                     DWORD outBufferSize, DWORD* bytesReturned, OVERLAPPED* overlapped)
{
    auto open = LookupHandleAs<DeviceOpen>(device);
    if (!open)
    {
        return FailRequest(ERROR_INVALID_HANDLE, bytesReturned);
    }
    if ((inBuffer == nullptr && inBufferSize != 0) || (outBuffer == nullptr && outBufferSize != 0))
    {
        return FailRequest(ERROR_INVALID_PARAMETER, bytesReturned);
    }
    const bool async = open->IsOverlapped();
    if (async && overlapped == nullptr)
    {
        // Without an OVERLAPPED there is nothing to report the completion in.
        return FailRequest(ERROR_INVALID_PARAMETER, bytesReturned);
    }
    if (!open->IsConnected())
    {
        return FailRequest(ERROR_DEVICE_NOT_CONNECTED, bytesReturned);
    }

    // A synchronous open ignores the OVERLAPPED's event; only an overlapped open signals it.
    HANDLE event = async ? overlapped->hEvent : nullptr;
    auto request =
        std::make_shared<DeviceRequest>(inBuffer, inBufferSize, outBuffer, outBufferSize, overlapped, event);
    if (overlapped != nullptr)
    {
        // The OVERLAPPED is marked pending before the driver runs, so this store can never
        // overwrite a completion arriving from another thread.
        std::lock_guard lock(SignalMutex());
        overlapped->Internal = ERROR_IO_PENDING;
        overlapped->InternalHigh = 0;
    }
    if (event != nullptr)
    {
        // The event must not still be signalled from an earlier request when the caller waits.
        ResetEvent(event);
    }
    open->Track(request);

    DWORD bytes = 0;
    // The driver writes into the request's scratch, not the caller's buffer. Finish copies to the
    // caller only on success, which leaves the output untouched on failure.
    DWORD status = open->File().IoControl(ioControlCode, request->Input(), request->InputSize(),
                                          request->Scratch(), outBufferSize, bytes, request);
    if (status != ERROR_IO_PENDING)
    {
        // An inline answer, even an error, goes through Finish, so the OVERLAPPED and the event
        // are filled the same way as for a late answer.
        request->Finish(status, request->Scratch(), bytes, DeviceRequest::Finishing::Inline);
    }
    else if (async)
    {
        if (bytesReturned != nullptr)
        {
            *bytesReturned = 0;
        }
        SetLastError(ERROR_IO_PENDING);
        return FALSE;
    }
    else
    {
        // A synchronous open blocks here on a pending answer until Finish marks the request done
        // and notifies waiters.
        WaitUntil([&] { return request->IsDoneLocked(); }, std::nullopt, ClockPolicy::Blocks);
    }

    DWORD finalStatus = ERROR_SUCCESS;
    DWORD finalBytes = 0;
    {
        std::lock_guard lock(SignalMutex());
        finalStatus = request->StatusLocked();
        finalBytes = request->BytesLocked();
    }
    if (bytesReturned != nullptr)
    {
        *bytesReturned = finalBytes;
    }
    if (finalStatus != ERROR_SUCCESS)
    {
        SetLastError(NonZeroError(finalStatus));
        return FALSE;
    }
    return TRUE;
}

// Reads status and byte count from the OVERLAPPED, which Finish fills. The handle is only checked
// to be a device open; it is not matched against the request.
BOOL GetOverlappedResult(HANDLE device, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait)
{
    if (!LookupHandleAs<DeviceOpen>(device))
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (overlapped == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }

    DWORD status = ERROR_SUCCESS;
    DWORD bytes = 0;
    auto take = [&]
    {
        status = static_cast<DWORD>(overlapped->Internal);
        bytes = static_cast<DWORD>(overlapped->InternalHigh);
    };
    if (!wait)
    {
        std::lock_guard lock(SignalMutex());
        if (overlapped->Internal == ERROR_IO_PENDING)
        {
            SetLastError(ERROR_IO_INCOMPLETE);
            return FALSE;
        }
        take();
    }
    else
    {
        // Waiting on a request still in flight is a wait on its event, so an auto-reset event
        // is consumed as a wait on it would; a request already done leaves the event alone.
        auto event = LookupHandleAs<Waitable>(overlapped->hEvent);
        bool sawPending = false;
        WaitUntil(
            [&]
            {
                if (overlapped->Internal == ERROR_IO_PENDING)
                {
                    sawPending = true;
                    return false;
                }
                // Example: an auto-reset event with the request pending at the first check. After
                // Finish, the predicate also needs the event signalled and consumes it, leaving
                // the event reset as a real wait would.
                if (sawPending && event)
                {
                    if (!event->IsSignalledLocked())
                    {
                        return false;
                    }
                    event->ConsumeLocked();
                }
                take();
                return true;
            },
            std::nullopt, ClockPolicy::Blocks);
    }

    if (bytesTransferred != nullptr)
    {
        *bytesTransferred = bytes;
    }
    if (status != ERROR_SUCCESS)
    {
        SetLastError(status);
        return FALSE;
    }
    return TRUE;
}

BOOL CancelIo(HANDLE device)
{
    auto open = LookupHandleAs<DeviceOpen>(device);
    if (!open)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Finishes every outstanding request on this open as aborted; a driver's later Complete for
    // any of them has no effect.
    open->AbortOutstanding(ERROR_OPERATION_ABORTED);
    return TRUE;
}

} // namespace win

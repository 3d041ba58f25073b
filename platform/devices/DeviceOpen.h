#pragma once

// The kernel object behind one device handle, and one request in flight on it.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceDriver.h"
#include "platform/devices/DeviceIo.h"

namespace win
{

struct InterfaceEntry;

// One device-control request. The driver finishes it at once (through the return value of
// IoControl) or later through Complete; whichever comes first wins and every later finish is
// ignored, so a driver completing a cancelled request never writes into a buffer its caller
// has already reused.
class DeviceRequest final : public IoCompletion
{
public:
    DeviceRequest(const void* in, DWORD inSize, void* callerOut, DWORD outSize, OVERLAPPED* overlapped,
                  HANDLE event);

    const BYTE* Input() const { return m_input.empty() ? nullptr : m_input.data(); }
    DWORD InputSize() const { return static_cast<DWORD>(m_input.size()); }
    // The driver's output always lands here first; the caller's buffer sees it only on success.
    BYTE* Scratch() { return m_scratch.empty() ? nullptr : m_scratch.data(); }
    DWORD OutputSize() const { return m_outSize; }

    void Complete(DWORD status, const void* output, DWORD bytes) override;

    // Records the outcome, copies output on success, fills the OVERLAPPED and signals its
    // event. Returns false when the request had already finished. A request finished on its
    // caller's thread before DeviceIoControl returned has nobody waiting on it but its event's
    // waiters, so it leaves the other waiting threads alone (inline).
    enum class Finishing { Later, Inline };
    bool Finish(DWORD status, const void* output, DWORD bytes, Finishing finishing = Finishing::Later);

    // Both read under SignalMutex once finished.
    bool IsDoneLocked() const { return m_done; }
    DWORD StatusLocked() const { return m_status; }
    DWORD BytesLocked() const { return m_bytes; }

private:
    std::vector<BYTE> m_input;
    std::vector<BYTE> m_scratch;
    BYTE* m_callerOut;
    DWORD m_outSize;
    OVERLAPPED* m_overlapped;
    HANDLE m_event;

    // Guarded by SignalMutex.
    bool m_done = false;
    DWORD m_status = ERROR_IO_PENDING;
    DWORD m_bytes = 0;
};

class DeviceOpen final : public KernelObject
{
public:
    DeviceOpen(std::shared_ptr<DeviceFile> file, bool overlapped, std::shared_ptr<InterfaceEntry> entry);
    // The last reference went away: requests still outstanding end as aborted, then the
    // driver hears of the close.
    ~DeviceOpen() override;

    DeviceFile& File() { return *m_file; }
    bool IsOverlapped() const { return m_overlapped; }
    // False once the device interface this open was made through has been removed.
    bool IsConnected() const;

    void Track(const std::shared_ptr<DeviceRequest>& request);
    // Finishes every outstanding request with status (nothing copied, events signalled).
    void AbortOutstanding(DWORD status);

private:
    std::shared_ptr<DeviceFile> m_file;
    bool m_overlapped;
    std::shared_ptr<InterfaceEntry> m_entry;

    std::mutex m_mutex;
    std::vector<std::weak_ptr<DeviceRequest>> m_outstanding;
};

} // namespace win

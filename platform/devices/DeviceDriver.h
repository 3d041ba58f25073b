#pragma once

// The driver side of the device namespace: what a simulated driver implements and how it makes
// its control devices and device interfaces known.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

namespace win
{

// Completes one request that a driver answered with ERROR_IO_PENDING. The driver calls Complete
// exactly once, from any thread or a scheduled action; the layer copies the output to the
// caller's buffer only when status is 0.
class IoCompletion
{
public:
    virtual ~IoCompletion() = default;
    virtual void Complete(DWORD status, const void* output, DWORD bytes) = 0;
};

// One open of a control device or device interface (one per CreateFile).
class DeviceFile
{
public:
    virtual ~DeviceFile() = default;

    // Handles one device-control request. A driver that answers at once writes at most outSize
    // bytes to out (a scratch buffer owned by the layer), sets bytes and returns 0 or an error;
    // one that answers later keeps `completion`, returns ERROR_IO_PENDING and calls
    // completion->Complete when done.
    virtual DWORD IoControl(DWORD code, const BYTE* in, DWORD inSize, BYTE* out, DWORD outSize, DWORD& bytes,
                            const std::shared_ptr<IoCompletion>& completion) = 0;

    // The handle was closed (last reference to this open).
    virtual void Close() {}
};

class DeviceDriver
{
public:
    virtual ~DeviceDriver() = default;
    // Opens the device for one CreateFile. Returns null and sets error to refuse.
    virtual std::shared_ptr<DeviceFile> Open(DWORD& error) = 0;
};

} // namespace win

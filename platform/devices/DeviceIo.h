#pragma once

// Device I/O in the shape of the Windows API: CreateFile on "\\.\NAME" or a device-interface
// path, DeviceIoControl synchronous or overlapped, GetOverlappedResult, CancelIo.
//
// On failure DeviceIoControl leaves the output buffer untouched and always sets a non-zero last
// error; the byte count is written on success and on failure.

#include "platform/base/WinTypes.h"

namespace win
{

constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x00000001;
constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;

constexpr DWORD METHOD_BUFFERED = 0;
constexpr DWORD FILE_ANY_ACCESS = 0;
constexpr DWORD CTL_CODE(DWORD deviceType, DWORD function, DWORD method, DWORD access)
{
    return (deviceType << 16) | (access << 14) | (function << 2) | method;
}

struct OVERLAPPED
{
    ULONG_PTR Internal = 0;     // status of the operation (ERROR_IO_PENDING while it runs)
    ULONG_PTR InternalHigh = 0; // bytes transferred
    DWORD Offset = 0;
    DWORD OffsetHigh = 0;
    HANDLE hEvent = nullptr;
};

HANDLE CreateFile(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, void* security, DWORD creationDisposition,
                  DWORD flagsAndAttributes, HANDLE templateFile);

BOOL DeviceIoControl(HANDLE device, DWORD ioControlCode, void* inBuffer, DWORD inBufferSize, void* outBuffer,
                     DWORD outBufferSize, DWORD* bytesReturned, OVERLAPPED* overlapped);

BOOL GetOverlappedResult(HANDLE device, OVERLAPPED* overlapped, DWORD* bytesTransferred, BOOL wait);
BOOL CancelIo(HANDLE device);

} // namespace win

#pragma once

// Device-interface arrival and removal notices in the shape of the Windows API. A window
// registers for one interface class (or all); each arrival and removal of such an interface
// sends it WM_DEVICECHANGE with DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE in wParam and, in
// lParam, a DEV_BROADCAST_DEVICEINTERFACE_A whose name is the interface's device path. The
// notice is sent, not posted: it is valid only while the window handles the message.

#include <cstddef>

#include "platform/base/WinTypes.h"

namespace win
{

using HDEVNOTIFY = void*;

constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEQUERYREMOVE = 0x8001;
constexpr WPARAM DBT_DEVICEQUERYREMOVEFAILED = 0x8002;
constexpr WPARAM DBT_DEVICEREMOVEPENDING = 0x8003;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;

constexpr DWORD DBT_DEVTYP_DEVICEINTERFACE = 5;

constexpr DWORD DEVICE_NOTIFY_WINDOW_HANDLE = 0x0;
constexpr DWORD DEVICE_NOTIFY_SERVICE_HANDLE = 0x1;
constexpr DWORD DEVICE_NOTIFY_ALL_INTERFACE_CLASSES = 0x4;

struct DEV_BROADCAST_HDR
{
    DWORD dbch_size;
    DWORD dbch_devicetype;
    DWORD dbch_reserved;
};

struct DEV_BROADCAST_DEVICEINTERFACE_A
{
    DWORD dbcc_size;
    DWORD dbcc_devicetype;
    DWORD dbcc_reserved;
    GUID dbcc_classguid;
    char dbcc_name[1]; // the device path, as long as dbcc_size allows
};
using DEV_BROADCAST_DEVICEINTERFACE = DEV_BROADCAST_DEVICEINTERFACE_A;

static_assert(sizeof(DEV_BROADCAST_HDR) == 12);
static_assert(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A) == 32);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_classguid) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name) == 28);

// recipient is a window handle (reinterpret_cast<HANDLE>(hwnd)); flags DEVICE_NOTIFY_WINDOW_HANDLE,
// optionally with DEVICE_NOTIFY_ALL_INTERFACE_CLASSES. The filter is a device-interface
// broadcast header of at least its fixed size. Returns null and sets the last error on failure.
HDEVNOTIFY RegisterDeviceNotification(HANDLE recipient, void* filter, DWORD flags);
BOOL UnregisterDeviceNotification(HDEVNOTIFY notification);

} // namespace win

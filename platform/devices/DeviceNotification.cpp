/*
 * Keeps the windows registered for device-interface notices in the shared namespace state and
 * delivers those notices to them. RegisterDeviceNotification checks the recipient, the flags and
 * the filter block, then stores the window and class under a new handle value.
 * UnregisterDeviceNotification erases the registration by that value. BroadcastInterfaceChange
 * picks the matching registrations while holding the namespace mutex, builds one notice, and then
 * sends it to each window with the mutex released. Because the mutex is released, a handler can
 * register or unregister from inside WM_DEVICECHANGE without blocking on a lock its own thread
 * holds.
 */
#include "platform/devices/DeviceNotification.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/devices/DeviceNamespaceState.h"
#include "platform/ui/Message.h"
#include "platform/ui/Window.h"

namespace win
{

HDEVNOTIFY RegisterDeviceNotification(HANDLE recipient, void* filter, DWORD flags)
{
    if (recipient == nullptr || recipient == INVALID_HANDLE_VALUE || filter == nullptr)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // The service flag is tested before the general flag mask, so a service handle gets
    // ERROR_NOT_SUPPORTED rather than ERROR_INVALID_PARAMETER.
    if ((flags & DEVICE_NOTIFY_SERVICE_HANDLE) != 0)
    {
        // Only windows receive notices here; there are no services.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    // DEVICE_NOTIFY_WINDOW_HANDLE is 0, so the plain window case has no bits left here and passes.
    if ((flags & ~DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!IsWindow(reinterpret_cast<HWND>(recipient)))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    // Only the 12-byte header is read at first. The whole 32-byte structure is copied only after
    // dbch_size shows the caller's block is at least that large. Copying into locals makes no
    // assumption about the alignment of the caller's pointer.
    DEV_BROADCAST_HDR header;
    std::memcpy(&header, filter, sizeof header);
    if (header.dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE)
    {
        // Volume, port and handle notices have no source in this layer.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (header.dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_A))
    {
        SetLastError(ERROR_INVALID_DATA);
        return nullptr;
    }
    DEV_BROADCAST_DEVICEINTERFACE_A deviceInterface;
    std::memcpy(&deviceInterface, filter, sizeof deviceInterface);

    NotificationRegistration registration;
    registration.window = reinterpret_cast<HWND>(recipient);
    registration.interfaceClass = deviceInterface.dbcc_classguid;
    // The class GUID is still stored with allClasses, but BroadcastInterfaceChange never compares
    // it in that case.
    registration.allClasses = (flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0;

    DWORD value = AllocateHandleValue();
    auto& state = DeviceNamespaceAccess::Get();
    {
        std::lock_guard lock(state.mutex);
        state.registrations.emplace(value, registration);
    }
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HDEVNOTIFY>(static_cast<std::uintptr_t>(value));
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY notification)
{
    auto value = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(notification));
    auto& state = DeviceNamespaceAccess::Get();
    std::lock_guard lock(state.mutex);
    // A null handle fails without touching the map, and so does a value that was already
    // unregistered.
    if (notification == nullptr || state.registrations.erase(value) == 0)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

void BroadcastInterfaceChange(const GUID& interfaceClass, const std::string& devicePath, WPARAM event)
{
    auto& state = DeviceNamespaceAccess::Get();
    std::vector<DWORD> recipients;
    {
        std::lock_guard lock(state.mutex);
        // Only handle values are collected here, because each window is looked up again just
        // before its send.
        for (const auto& [value, registration] : state.registrations)
        {
            if (registration.allClasses || registration.interfaceClass == interfaceClass)
            {
                recipients.push_back(value);
            }
        }
    }
    if (recipients.empty())
    {
        return;
    }

    // The notice carries the whole path after its fixed part; DWORD storage keeps it aligned.
    const std::size_t nameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_A, dbcc_name);
    // For a 40-character path the size is 28 + 40 + 1 = 69, so the storage holds (69 + 3) / 4 = 18
    // DWORDs. An empty path gives 29, which is raised to the fixed size of 32.
    const std::size_t size =
        std::max(sizeof(DEV_BROADCAST_DEVICEINTERFACE_A), nameOffset + devicePath.size() + 1);
    std::vector<DWORD> storage((size + sizeof(DWORD) - 1) / sizeof(DWORD), 0);
    auto* notice = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_A*>(storage.data());
    notice->dbcc_size = static_cast<DWORD>(size);
    notice->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    notice->dbcc_reserved = 0;
    notice->dbcc_classguid = interfaceClass;
    char* name = reinterpret_cast<char*>(storage.data()) + nameOffset;

    for (DWORD value : recipients)
    {
        HWND window = nullptr;
        {
            // A window handler earlier in this round may have unregistered a later recipient.
            std::lock_guard lock(state.mutex);
            auto it = state.registrations.find(value);
            if (it == state.registrations.end())
            {
                continue;
            }
            window = it->second.window;
        }
        // Rewritten for every recipient: a handler may have scribbled on the notice it was given.
        std::memcpy(name, devicePath.c_str(), devicePath.size() + 1);
        notice->dbcc_size = static_cast<DWORD>(size);
        notice->dbcc_classguid = interfaceClass;
        // SendMessage returns only after the handler has run. The notice lives in storage until
        // this function returns, which is why it is valid only during the handler.
        SendMessage(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(notice));
    }
}

} // namespace win

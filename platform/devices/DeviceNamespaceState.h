#pragma once

// What the device namespace holds, shared by the files of this folder only: the control
// devices, the device interfaces (present and removed), the device instances behind them and
// the notification registrations.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/devices/DeviceNamespace.h"

namespace win
{

class DeviceOpen;

struct InterfaceEntry
{
    std::string path;
    GUID interfaceClass{};
    std::string instanceId;
    DWORD devInst = 0;
    std::shared_ptr<DeviceDriver> driver;
    std::atomic<bool> present{true};

    // Opens made through this interface, so a removal can fail their outstanding requests.
    std::mutex opensMutex;
    std::vector<std::weak_ptr<DeviceOpen>> opens;
};

struct NotificationRegistration
{
    HWND window = nullptr;
    GUID interfaceClass{};
    bool allClasses = false;
};

struct DeviceNamespace::State
{
    mutable std::mutex mutex;
    // Keyed by the lower-case name.
    std::map<std::string, std::shared_ptr<DeviceDriver>> controlDevices;
    // Every interface ever added that was not forgotten by Clear, oldest first; a removed one
    // stays (not present) so enumeration without DIGCF_PRESENT still lists it.
    std::vector<std::shared_ptr<InterfaceEntry>> interfaces;
    // Device instance numbers by lower-case instance id, stable across removal and arrival.
    std::map<std::string, DWORD> devInsts;
    DWORD nextDevInst = 1;
    DWORD unnamedInstances = 0;
    std::atomic<std::uint64_t> interfaceChanges{0};
    // Keyed by the HDEVNOTIFY value.
    std::map<DWORD, NotificationRegistration> registrations;
};

struct DeviceNamespaceAccess
{
    static DeviceNamespace::State& Get() { return *DeviceNamespace::Instance().m_state; }
};

std::string ToLowerAscii(const std::string& text);

// The present interface with this device path (compared without regard to case), or null.
std::shared_ptr<InterfaceEntry> FindPresentInterface(const std::string& devicePath);
std::shared_ptr<DeviceDriver> FindControlDevice(const std::string& name);

// Sends WM_DEVICECHANGE with event (DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE) to every
// window registered for the interface's class. Called with no namespace lock held.
void BroadcastInterfaceChange(const GUID& interfaceClass, const std::string& devicePath, WPARAM event);

// Fails every outstanding request of the opens made through an interface that went away.
void DisconnectOpens(InterfaceEntry& entry);

} // namespace win

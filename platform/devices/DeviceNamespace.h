#pragma once

// The process's device namespace: simulated drivers register their control devices by name and
// their device interfaces by class GUID; CreateFile and the SetupAPI-shaped enumeration find
// them here. Adding or removing an interface notifies the windows registered for its class.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/devices/DeviceDriver.h"

namespace win
{

class DeviceNamespace
{
public:
    static DeviceNamespace& Instance();

    // "\\.\NAME" opens the driver registered under NAME (compared without regard to case, as
    // the system does). Registering a name again replaces its driver.
    void RegisterControlDevice(const std::string& name, std::shared_ptr<DeviceDriver> driver);
    void UnregisterControlDevice(const std::string& name);

    // Adds one device interface of a class and returns its device path, which CreateFile opens.
    // Windows registered for the class receive DBT_DEVICEARRIVAL.
    std::string AddInterface(const GUID& interfaceClass, const std::string& instanceId,
                             std::shared_ptr<DeviceDriver> driver);
    // Removes it; registered windows receive DBT_DEVICEREMOVECOMPLETE. Open handles stay valid
    // but their requests fail with ERROR_DEVICE_NOT_CONNECTED.
    void RemoveInterface(const std::string& devicePath);

    // Device paths of the present interfaces of a class, in the order they were added.
    std::vector<std::string> InterfacePaths(const GUID& interfaceClass) const;
    // Goes up with every arrival and removal, so a watcher lists the paths only after a change.
    std::uint64_t InterfaceChanges() const;

    // Forgets every device, interface and notification registration (between tests).
    void Clear();

private:
    DeviceNamespace() = default;
    struct State;
    std::shared_ptr<State> m_state;
    friend struct DeviceNamespaceAccess;
};

// GUID text in the registry form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX} (upper case), and back.
std::string GuidToString(const GUID& guid);
bool GuidFromString(const std::string& text, GUID& guid);

} // namespace win

#pragma once

// The simulated infrared stack and the registry a world fills: the devices in range, and the
// links connected to them. Being in the registry is being in range; removing a device breaks
// its links.

#include <memory>
#include <mutex>
#include <vector>

#include "platform/irda/IrdaBackend.h"

namespace win
{

class SimIrdaLink;

class SimIrda final : public IrdaBackend
{
public:
    static SimIrda& Instance();

    SimIrda() = default;
    SimIrda(const SimIrda&) = delete;
    SimIrda& operator=(const SimIrda&) = delete;

    // The device comes into range; discovery lists devices in the order they came.
    void AddDevice(std::shared_ptr<IrdaDevice> device);
    // The device leaves range; its open links are lost.
    void RemoveDevice(const std::shared_ptr<IrdaDevice>& device);
    // Links that are still open (tests).
    std::size_t OpenLinkCount() const;
    // Forgets every device and link (between tests).
    void Clear();

    std::vector<IrdaDeviceEntry> Discover() override;
    int QueryIas(DWORD deviceId, const std::string& className, const std::string& attribute,
                 IasAttribute& answer) override;
    int Connect(DWORD deviceId, const std::string& service, bool nineWire, IrdaEvents events,
                std::shared_ptr<IrdaConnection>& connection) override;

private:
    std::shared_ptr<IrdaDevice> FindLocked(DWORD deviceId) const;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<IrdaDevice>> m_devices;
    std::vector<std::weak_ptr<SimIrdaLink>> m_links;
};

} // namespace win

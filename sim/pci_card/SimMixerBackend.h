#pragma once

// The simulated mixer backend: the system's mixer devices in their numbering, each a
// SimMixerDevice (the maker's cards and any other sound device of the world).

#include <memory>
#include <mutex>
#include <vector>

#include "platform/mixer/MixerBackend.h"
#include "sim/pci_card/SimMixerDevice.h"

namespace sim
{

class SimMixerBackend final : public win::MixerBackend
{
public:
    // Appends a device; returns its index in the system's numbering.
    win::UINT AddDevice(std::shared_ptr<SimMixerDevice> device);
    std::shared_ptr<SimMixerDevice> Device(win::UINT index) const;

    win::UINT DeviceCount() override;
    MMRESULT GetDevCaps(win::UINT device, win::MIXERCAPSA& caps) override;
    MMRESULT Open(win::UINT device) override;
    void Close(win::UINT device) override;
    MMRESULT GetLineInfo(win::UINT device, win::MIXERLINEA& line, DWORD query) override;
    MMRESULT GetLineControls(win::UINT device, win::MIXERLINECONTROLSA& request, DWORD query) override;
    MMRESULT GetControlDetails(win::UINT device, win::MIXERCONTROLDETAILS& details, DWORD query) override;
    MMRESULT SetControlDetails(win::UINT device, const win::MIXERCONTROLDETAILS& details,
                               DWORD query) override;

private:
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<SimMixerDevice>> m_devices;
};

} // namespace sim

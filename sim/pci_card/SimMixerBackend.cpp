/*
 * Routes each platform mixer call to the SimMixerDevice at that index in an append-only list. An
 * unknown index gives MMSYSERR_BADDEVICEID, and Close ignores it. The backend's mutex covers only
 * the lookup, so the device call itself runs under the device's own lock alone.
 */
#include "sim/pci_card/SimMixerBackend.h"

namespace sim
{

using namespace win;

UINT SimMixerBackend::AddDevice(std::shared_ptr<SimMixerDevice> device)
{
    std::lock_guard lock(m_mutex);
    m_devices.push_back(std::move(device));
    // Indices are dense from 0 and never reused, since devices are only appended; the first device
    // added is 0.
    return static_cast<UINT>(m_devices.size() - 1);
}

std::shared_ptr<SimMixerDevice> SimMixerBackend::Device(UINT index) const
{
    std::lock_guard lock(m_mutex);
    return index < m_devices.size() ? m_devices[index] : nullptr;
}

UINT SimMixerBackend::DeviceCount()
{
    std::lock_guard lock(m_mutex);
    return static_cast<UINT>(m_devices.size());
}

MMRESULT SimMixerBackend::GetDevCaps(UINT device, MIXERCAPSA& caps)
{
    // The index is passed on so the device can label its log entries "mixer N".
    auto d = Device(device);
    return d ? d->GetDevCaps(device, caps) : MMSYSERR_BADDEVICEID;
}

MMRESULT SimMixerBackend::Open(UINT device)
{
    auto d = Device(device);
    return d ? d->Open(device) : MMSYSERR_BADDEVICEID;
}

void SimMixerBackend::Close(UINT device)
{
    // Closing an unknown index does nothing and reports nothing.
    if (auto d = Device(device))
    {
        d->Close(device);
    }
}

MMRESULT SimMixerBackend::GetLineInfo(UINT device, MIXERLINEA& line, DWORD query)
{
    auto d = Device(device);
    return d ? d->GetLineInfo(device, line, query) : MMSYSERR_BADDEVICEID;
}

MMRESULT SimMixerBackend::GetLineControls(UINT device, MIXERLINECONTROLSA& request, DWORD query)
{
    auto d = Device(device);
    return d ? d->GetLineControls(device, request, query) : MMSYSERR_BADDEVICEID;
}

MMRESULT SimMixerBackend::GetControlDetails(UINT device, MIXERCONTROLDETAILS& details, DWORD query)
{
    auto d = Device(device);
    return d ? d->GetControlDetails(device, details, query) : MMSYSERR_BADDEVICEID;
}

MMRESULT SimMixerBackend::SetControlDetails(UINT device, const MIXERCONTROLDETAILS& details, DWORD query)
{
    auto d = Device(device);
    return d ? d->SetControlDetails(device, details, query) : MMSYSERR_BADDEVICEID;
}

} // namespace sim

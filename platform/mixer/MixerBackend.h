#pragma once

// Where the mixer functions find their devices. The layer checks handles, flags and record
// sizes and numbers the devices; a backend answers for one device at a time. The simulated PCI
// card implements it; a host backend could map a real sound system.

#include <memory>

#include "platform/mixer/MixerApi.h"

namespace win
{

class MixerBackend
{
public:
    virtual ~MixerBackend() = default;

    virtual UINT DeviceCount() = 0;
    // Fills all of caps.
    virtual MMRESULT GetDevCaps(UINT device, MIXERCAPSA& caps) = 0;
    // One open of the device; Close ends it. A backend may refuse an open.
    virtual MMRESULT Open(UINT device) = 0;
    virtual void Close(UINT device) = 0;
    // query is the MIXER_GETLINEINFOF_ value; line holds the caller's selecting fields and has
    // at least sizeof(MIXERLINEA) bytes.
    virtual MMRESULT GetLineInfo(UINT device, MIXERLINEA& line, DWORD query) = 0;
    // query is the MIXER_GETLINECONTROLSF_ value; the request's array is checked to hold
    // cControls records of cbmxctrl >= 148 bytes (one for ONEBYID and ONEBYTYPE).
    virtual MMRESULT GetLineControls(UINT device, MIXERLINECONTROLSA& request, DWORD query) = 0;
    // query is MIXER_GETCONTROLDETAILSF_VALUE or _LISTTEXT; paDetails is not null.
    virtual MMRESULT GetControlDetails(UINT device, MIXERCONTROLDETAILS& details, DWORD query) = 0;
    // query is MIXER_SETCONTROLDETAILSF_VALUE or _CUSTOM; paDetails is not null.
    virtual MMRESULT SetControlDetails(UINT device, const MIXERCONTROLDETAILS& details, DWORD query) = 0;
};

// The backend in use; none means no mixer devices. Installing a backend closes every open
// mixer handle, so a handle of an earlier world fails instead of reaching a new device.
void SetMixerBackend(std::shared_ptr<MixerBackend> backend);
std::shared_ptr<MixerBackend> GetMixerBackend();

// Number of open mixer handles, for tests that check nothing leaks.
std::size_t OpenMixerHandleCount();

} // namespace win

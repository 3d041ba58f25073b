#pragma once

// What the simulated FireWire audio driver holds: its devices with their channels, modes and
// plugs, the domain's clocking, the rates and buffer depths. A world builds one of these and
// hands it to sim::FireWireDriver; DefaultFireWireConfig is the default world's driver.

#include <string>
#include <vector>

#include "driver_client/KivDriverDefs.h"

namespace sim
{

struct FireWireChannel
{
    win::DWORD id = 0;
    std::string hardwareName;
    std::string name;
};

struct FireWireSynchMode
{
    win::DWORD type = SynchModeType_Unspecified;
    win::DWORD id = 0;
    std::string name;
};

struct FireWirePlug
{
    win::DWORD state = 0;
    win::DWORD errorCode = 0;
    win::DWORD isochronousStreamNumber = 0;
    // The plug's supported rates; its current rate follows the driver's.
    std::vector<win::DWORD> sampleRates;
};

struct FireWireDevice
{
    win::DWORD id = 0;
    win::DWORD rank = 0;
    // Kept as given: a name of 40 characters or more fills the record's field without a
    // terminator, as a faulty driver would.
    std::string name;
    std::string serialNumber;
    std::vector<FireWireSynchMode> synchModes;
    std::size_t currentSynchMode = 0;
    FireWirePlug plugs[KIV_PLUG_COUNT];
    std::vector<FireWireChannel> inputs;
    std::vector<FireWireChannel> outputs;
    // Whether the device shows its own device interface in the driver's class.
    bool hasInterface = true;
    win::DWORD interfaceFlags = 0x00000001;
};

struct FireWireDepth
{
    win::DWORD current = 0;
    win::DWORD minimum = 0;
    win::DWORD step = 0;
    win::DWORD maximum = 0;
};

struct FireWireConfig
{
    win::BYTE majorVersion = KIV_DRIVER_MAJOR_VERSION;
    win::BYTE minorVersion = 14;
    std::vector<FireWireDevice> devices;
    win::DWORD includeDeviceName = 0;
    win::DWORD domainSynchMode = DomainSynch_Internal;
    win::DWORD clockMasterDeviceId = 0;
    win::DWORD sampleRateMode = SampleRateMode_Manual;
    win::DWORD sampleRate = 48000;
    std::vector<win::DWORD> sampleRates;
    FireWireDepth streamDepth;
    FireWireDepth asioDepth;
    FireWireDepth wdmDepth;
    win::DWORD dropOutCount = 0;
    // The driver's two counts of active devices (WDM and ASIO clients); while either is
    // non-zero a sound device is in use and the rate cannot change.
    win::DWORD activeCounts[2] = {0, 0};
    // How long after a request the per-device interface completes it (it always answers
    // pending).
    win::DWORD interfaceCompletionDelayMs = 2;
};

// One VX-FW card in an "Ondine 16": 16 input and 16 output channels, interface 2.14.
FireWireDevice DefaultVxFwDevice(win::DWORD id, const std::string& serialNumber);
FireWireConfig DefaultFireWireConfig();

} // namespace sim

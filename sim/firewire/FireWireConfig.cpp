/*
 * Builds the default driver state for the simulated FireWire audio driver: one device, id 1, with
 * four synch modes, 16 input and 16 output channels and connected audio plugs, inside a driver
 * reporting version 2.14 at 48000 Hz with six rates and three buffer depths.
 */
#include "sim/firewire/FireWireConfig.h"

namespace sim
{

FireWireDevice DefaultVxFwDevice(win::DWORD id, const std::string& serialNumber)
{
    FireWireDevice device;
    device.id = id;
    device.rank = 0;
    device.name = "Ondine 16";
    device.serialNumber = serialNumber;
    device.synchModes = {
        {SynchModeType_Internal, 0, "Internal"},
        {SynchModeType_CSP, 1, "VSlot (CSP)"},
        {SynchModeType_SYT_2, 2, "SYT Stream"},
        {SynchModeType_DigitalInput, 3, "Ondine Digital Input"},
    };
    // An index into synchModes: the fourth entry, "Ondine Digital Input".
    device.currentSynchMode = 3;
    const std::vector<win::DWORD> rates = {44100, 48000, 88200, 96000, 176400, 192000};
    device.plugs[KIV_PLUG_AUDIO_OUT] = {PlugState_Connected, 0, 0, rates};
    device.plugs[KIV_PLUG_AUDIO_IN] = {PlugState_Connected, 0, 1, rates};
    device.plugs[KIV_PLUG_SYNCH_OUT] = {0, 0, 0, rates};
    device.plugs[KIV_PLUG_SYNCH_IN] = {0, 0, 0, rates};
    // Channel ids are unique across devices: the device id above the channel's index.
    for (win::DWORD i = 0; i < 16; ++i)
    {
        std::string number = std::to_string(i + 1);
        // For device 1, channel i = 2 gets input id 0x102 and output id 0x182; the 0x80 bit
        // separates outputs from inputs.
        device.inputs.push_back({(id << 8) | i, "Analog In " + number, "In " + number});
        device.outputs.push_back({(id << 8) | 0x80 | i, "Analog Out " + number, "Out " + number});
    }
    return device;
}

FireWireConfig DefaultFireWireConfig()
{
    FireWireConfig config;
    config.majorVersion = 2;
    config.minorVersion = 14;
    config.devices.push_back(DefaultVxFwDevice(1, "0001F2000A3C5B71"));
    config.sampleRate = 48000;
    config.sampleRates = {44100, 48000, 88200, 96000, 176400, 192000};
    // In FireWireDepth field order: current, minimum, step, maximum.
    config.streamDepth = {2000, 250, 50, 10000};
    config.asioDepth = {4000, 1000, 250, 40000};
    config.wdmDepth = {10000, 2000, 500, 40000};
    return config;
}

} // namespace sim

#pragma once

// What a simulated converter is: model, edition, revisions, the card in its expansion slot, its
// serial number and the few readings the host shows, and how quickly it answers.

#include <string>

#include "converter_link/OndineMixerInterface.h"
#include "platform/time/Scheduler.h"

namespace sim
{

enum class ConverterEdition
{
    Standard,
    XR,
    QS,
};

struct ConverterConfig
{
    win::BYTE deviceId = DEVICE_ID_ONDINE_16;
    ConverterEdition edition = ConverterEdition::Standard;
    // Editions show only from firmware revision 18 on; the extended mixer exists above 16.
    win::BYTE firmwareRev = 20;
    win::BYTE pcbRev = 3;
    // Six more revision bits: bits 0-1 sit in the firmware register, bits 2-5 in the board's.
    win::BYTE revisionBits = 0;
    // 24 bits; the model code makes the top byte. Bits 19-12 of 0 or 255 mean no serial number.
    win::DWORD serialLow24 = 0x012345;

    win::BYTE vslotDeviceId = VSLOT_ID_VX_FW;
    win::BYTE vslotFirmwareRev = 7;
    win::BYTE vslotPcbRev = 2;
    bool vslotWide = true;
    win::BYTE vxfwMode = VXFW_MODE_3M;

    win::BYTE temperature = 41;
    win::BYTE eCount = 0;
    win::BYTE cCount = 0;
    win::WORD sCount = 0;

    // From the end of a request to the first byte of its answer.
    win::Micros replyLatency = 2'000;
    // The meters move on this period.
    win::Micros meterPeriod = 10'000;
    bool metersMoving = true;
    // How long the VX-FW card's link stays silent after a channel-mode change.
    win::Micros vxfwResetTime = 800'000;
    // Bytes per configuration bank, and how long the slow operations take.
    std::size_t bankSize = 4096;
    win::Micros eraseTime = 50'000;
    win::Micros programTime = 5'000;
    win::Micros storeSerialTime = 20'000;

    // Analog and digital channels per group: 16, or 8 on the smaller model.
    int Channels() const { return deviceId == DEVICE_ID_ONDINE_8 ? 8 : 16; }
    bool HasVxfw() const { return vslotDeviceId == VSLOT_ID_VX_FW; }
    bool HasExtendedMixer() const { return firmwareRev > 16; }
    // "Ondine 16", "Ondine 8/XR", ...
    std::string Name() const;

    static ConverterConfig Ondine16(ConverterEdition edition = ConverterEdition::Standard);
    static ConverterConfig Ondine8(ConverterEdition edition = ConverterEdition::Standard);
};

} // namespace sim

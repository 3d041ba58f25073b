#pragma once

// The card driver's table is the product's (converter_link/CardProtocol.h); this adds the few
// names the simulator and its tests speak in.

#include "converter_link/CardProtocol.h"
#include "converter_link/OndineMixerInterface.h"

namespace sim
{

using win::BYTE;
using win::DWORD;
using win::WORD;

// Converter models ("Device ID").
constexpr BYTE CARD_DEVICE_ID_ONDINE_16 = DEVICE_ID_ONDINE_16;
constexpr BYTE CARD_DEVICE_ID_ONDINE_8 = DEVICE_ID_ONDINE_8;

constexpr DWORD CARD_PHASEHOLD_STATUS_XR = 1u << CARD_PHASEHOLD_STATUS_XR_BIT;
constexpr DWORD CARD_PHASEHOLD_STATUS_QS = 1u << CARD_PHASEHOLD_STATUS_QS_BIT;

constexpr DWORD CardIoctl(DWORD function) { return CardRequestCode(function); }

} // namespace sim

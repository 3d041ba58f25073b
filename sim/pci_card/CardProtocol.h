#pragma once

// What the maker's PCI card driver offers the host: the manufacturer id of its mixer devices,
// the two 450-byte control blocks, the card device's requests and its adapter record. The
// simulator and its tests use this one table.

#include <cstddef>
#include <cstdint>

#include "platform/base/WinTypes.h"
#include "platform/devices/DeviceIo.h"

namespace sim
{

using win::BYTE;
using win::DWORD;
using win::WORD;

// Manufacturer id in MIXERCAPSA.wMid of the maker's card mixer devices.
constexpr WORD CARD_MANUFACTURER_ID = 212;

// Converter models ("Device ID").
constexpr BYTE CARD_DEVICE_ID_ONDINE_16 = 38;
constexpr BYTE CARD_DEVICE_ID_ONDINE_8 = 39;

// Card model codes of CARD_ADAPTER_INFO.
constexpr WORD CARD_MODEL_POLLUX_A = 32;
constexpr WORD CARD_MODEL_POLLUX_B = 33;
constexpr WORD CARD_MODEL_POLLUX_C = 34;
constexpr WORD CARD_MODEL_CASTOR = 35;
constexpr WORD CARD_MODEL_VEGA = 36;
constexpr WORD CARD_MODEL_VEGA_SRC = 37;
constexpr WORD CARD_MODEL_VEGAE = 40;
constexpr WORD CARD_MODEL_VEGAE_SRC = 41;
constexpr WORD CARD_MODEL_VEGAE_50 = 48;

// Card device: "\\.\Q2Mixer%u" with the mixer device index.
constexpr const char* CARD_DEVICE_NAME_FORMAT = "Q2Mixer%u";

constexpr DWORD FILE_DEVICE_SOUND = 0x1D;
constexpr DWORD FILE_WRITE_ACCESS = 0x0002;
constexpr DWORD CardIoctl(DWORD function)
{
    return win::CTL_CODE(FILE_DEVICE_SOUND, function, win::METHOD_BUFFERED, FILE_WRITE_ACCESS);
}

constexpr DWORD IOCTL_CARD_GET_ADAPTER_INFO = CardIoctl(0x3E0);
constexpr DWORD IOCTL_CARD_SELECT_ALTERNATE_BANK = CardIoctl(0x3E1);
constexpr DWORD IOCTL_CARD_ERASE_FIRMWARE = CardIoctl(0x3E2);
constexpr DWORD IOCTL_CARD_GET_RESPONSE_COUNTER = CardIoctl(0x3E3);
constexpr DWORD IOCTL_CARD_GET_PROGRAMMING_STATUS = CardIoctl(0x3E4);
constexpr DWORD IOCTL_CARD_WRITE_FIRMWARE_BLOCK = CardIoctl(0x3E5);
constexpr DWORD IOCTL_CARD_REQUEST_READ_BACK = CardIoctl(0x3E6);
constexpr DWORD IOCTL_CARD_READ_BACK_BLOCK = CardIoctl(0x3E7);
constexpr DWORD IOCTL_CARD_ACTIVATE_ALTERNATE_BANK = CardIoctl(0x3E8);
constexpr DWORD IOCTL_CARD_ABORT_FIRMWARE_UPDATE = CardIoctl(0x3E9);
constexpr DWORD IOCTL_CARD_WRITE_SERIAL_NUMBER = CardIoctl(0x3EA);
constexpr DWORD IOCTL_CARD_SET_REGISTER5_BIT4 = CardIoctl(0x3EB);
static_assert(IOCTL_CARD_GET_ADAPTER_INFO == 0x1D8F80);
static_assert(IOCTL_CARD_SET_REGISTER5_BIT4 == 0x1D8FAC);

#pragma pack(push, 1)
struct CARD_ADAPTER_INFO
{
    DWORD dwDeviceIndex;
    WORD wCardModel;
    WORD wPciBus;
    WORD wPciDevice;
    WORD wReserved1;
    DWORD dwPciSlot;
    DWORD dwConverterIdentity; // top byte: the converter's model code
    DWORD dwReserved2;
    BYTE ucRevisionBits;
    BYTE ucReserved3[3];
};
#pragma pack(pop)
static_assert(sizeof(CARD_ADAPTER_INFO) == 28);
static_assert(offsetof(CARD_ADAPTER_INFO, wCardModel) == 4);
static_assert(offsetof(CARD_ADAPTER_INFO, wPciBus) == 6);
static_assert(offsetof(CARD_ADAPTER_INFO, wPciDevice) == 8);
static_assert(offsetof(CARD_ADAPTER_INFO, dwPciSlot) == 12);
static_assert(offsetof(CARD_ADAPTER_INFO, dwConverterIdentity) == 16);
static_assert(offsetof(CARD_ADAPTER_INFO, ucRevisionBits) == 24);

// The "Fast Controls" and "Slow Controls" blocks: the same layout, little-endian.
constexpr std::size_t CARD_CONTROLS_BLOCK_SIZE = 450;
constexpr std::size_t CARD_BLOCK_METERS = 12;        // 64 meter levels, one byte each
constexpr std::size_t CARD_BLOCK_OVERLOADS = 76;     // 64 overload flags
constexpr std::size_t CARD_BLOCK_TRIMS = 142;        // eight 32-bit trims: 0 = +4 dBu
constexpr std::size_t CARD_BLOCK_CLOCK_SOURCE = 174; // 32-bit driver clock code 0-6
constexpr std::size_t CARD_BLOCK_PHASEHOLD = 178;
constexpr std::size_t CARD_BLOCK_SAMPLE_RATE = 182; // 32-bit, Hz
constexpr std::size_t CARD_BLOCK_ANALOG_OUT_SOURCE = 186;
constexpr std::size_t CARD_BLOCK_DIGITAL_OUT_SOURCE = 190;
constexpr std::size_t CARD_BLOCK_DUAL_WIRE_IN = 194;
constexpr std::size_t CARD_BLOCK_DUAL_WIRE_OUT = 198;
constexpr std::size_t CARD_BLOCK_METER_SOURCE = 202;
constexpr std::size_t CARD_BLOCK_VSLOT_OUT_SOURCE = 206;
constexpr std::size_t CARD_BLOCK_TRIM_ORIGIN = 210;
constexpr std::size_t CARD_BLOCK_FRONT_PANEL_TRIM = 214;
constexpr std::size_t CARD_BLOCK_DIGITAL_INPUT_LOCK = 218;
constexpr std::size_t CARD_BLOCK_PHASEHOLD_STATUS = 222; // 32-bit: status byte, bit 14 /XR, bit 15 /QS
constexpr std::size_t CARD_BLOCK_MIXER_SOURCES = 226;    // at + 2 * output + input
constexpr std::size_t CARD_BLOCK_MIXER_ATTENUATIONS = 290;
constexpr std::size_t CARD_BLOCK_MIXER_MUTES = 354;
constexpr std::size_t CARD_BLOCK_END_OF_DATA = 418;

constexpr DWORD CARD_PHASEHOLD_STATUS_XR = 1u << 14;
constexpr DWORD CARD_PHASEHOLD_STATUS_QS = 1u << 15;

constexpr int CARD_METER_COUNT = 64;
constexpr int CARD_MIXER_OUTPUTS = 32;
constexpr int CARD_MIXER_INPUTS = 2;
constexpr int CARD_TRIM_GROUPS = 8;

// Driver clock-source codes ("Current Source", block bytes 174-177).
constexpr DWORD CARD_CLOCK_INTERNAL = 0;
constexpr DWORD CARD_CLOCK_EXTERNAL = 1;
constexpr DWORD CARD_CLOCK_EXTERNAL_DIV2 = 2;
constexpr DWORD CARD_CLOCK_AES_A = 3;
constexpr DWORD CARD_CLOCK_AES_B = 4;
constexpr DWORD CARD_CLOCK_VSLOT = 5;
constexpr DWORD CARD_CLOCK_EXTERNAL_DIV4 = 6;
constexpr DWORD CARD_CLOCK_COUNT = 7;

// The card's own clock choices ("PreferredSource" on the adapter line).
constexpr DWORD CARD_PREFERRED_INTERNAL = 0;
constexpr DWORD CARD_PREFERRED_WORD_CLOCK = 1;
constexpr DWORD CARD_PREFERRED_SPDIF = 2;
constexpr DWORD CARD_PREFERRED_AES = 3;
constexpr DWORD CARD_PREFERRED_CONVERTER_LINK = 4;
constexpr DWORD CARD_PREFERRED_COUNT = 5;

// Bits of the programming-status byte.
constexpr BYTE CARD_PROGRAMMING_BUSY = 0x01;
constexpr BYTE CARD_PROGRAMMING_READ_BACK_READY = 0x08;
constexpr BYTE CARD_PROGRAMMING_BANK2_ACTIVE = 0x80;

// Firmware and read-back blocks are at most this long; a configuration bank holds this much.
constexpr DWORD CARD_MAX_FIRMWARE_BLOCK = 128;
constexpr DWORD CARD_BANK_SIZE = 32768;

} // namespace sim

#pragma once

// What the maker's PCI card driver offers the host: the manufacturer id of its mixer devices, the
// card device and its requests, the adapter record and the two 450-byte control blocks. One
// table for the PCI-card converter, the simulated card and their tests.

#include <cstddef>

#include "platform/base/WinTypes.h"
#include "platform/devices/DeviceIo.h"

// Manufacturer id (MIXERCAPSA.wMid) of the maker's card mixer devices.
inline constexpr win::WORD CARD_MANUFACTURER_ID = 212;

// Card model codes of CARD_ADAPTER_INFO.
inline constexpr win::WORD CARD_MODEL_POLLUX_A = 32;
inline constexpr win::WORD CARD_MODEL_POLLUX_B = 33;
inline constexpr win::WORD CARD_MODEL_POLLUX_C = 34;
inline constexpr win::WORD CARD_MODEL_CASTOR = 35;
inline constexpr win::WORD CARD_MODEL_VEGA = 36;
inline constexpr win::WORD CARD_MODEL_VEGA_SRC = 37;
inline constexpr win::WORD CARD_MODEL_VEGAE = 40;
inline constexpr win::WORD CARD_MODEL_VEGAE_SRC = 41;
inline constexpr win::WORD CARD_MODEL_VEGAE_50 = 48;

// The card device of mixer device n: "\\.\Q2Mixer<n>" (the driver registers the name without the
// prefix).
inline constexpr const char* CARD_DEVICE_NAME_FORMAT = "Q2Mixer%u";
inline constexpr const char* CARD_DEVICE_PATH_FORMAT = "\\\\.\\Q2Mixer%u";

inline constexpr win::DWORD CARD_FILE_DEVICE_SOUND = 0x1D;
inline constexpr win::DWORD CARD_FILE_WRITE_ACCESS = 0x0002;
constexpr win::DWORD CardRequestCode(win::DWORD function)
{
    return win::CTL_CODE(CARD_FILE_DEVICE_SOUND, function, win::METHOD_BUFFERED, CARD_FILE_WRITE_ACCESS);
}

inline constexpr win::DWORD IOCTL_CARD_GET_ADAPTER_INFO = CardRequestCode(0x3E0);
inline constexpr win::DWORD IOCTL_CARD_SELECT_ALTERNATE_BANK = CardRequestCode(0x3E1);
inline constexpr win::DWORD IOCTL_CARD_ERASE_FIRMWARE = CardRequestCode(0x3E2);
inline constexpr win::DWORD IOCTL_CARD_GET_RESPONSE_COUNTER = CardRequestCode(0x3E3);
inline constexpr win::DWORD IOCTL_CARD_GET_PROGRAMMING_STATUS = CardRequestCode(0x3E4);
inline constexpr win::DWORD IOCTL_CARD_WRITE_FIRMWARE_BLOCK = CardRequestCode(0x3E5);
inline constexpr win::DWORD IOCTL_CARD_REQUEST_READ_BACK = CardRequestCode(0x3E6);
inline constexpr win::DWORD IOCTL_CARD_READ_BACK_BLOCK = CardRequestCode(0x3E7);
inline constexpr win::DWORD IOCTL_CARD_ACTIVATE_ALTERNATE_BANK = CardRequestCode(0x3E8);
inline constexpr win::DWORD IOCTL_CARD_ABORT_FIRMWARE_UPDATE = CardRequestCode(0x3E9);
inline constexpr win::DWORD IOCTL_CARD_WRITE_SERIAL_NUMBER = CardRequestCode(0x3EA);
inline constexpr win::DWORD IOCTL_CARD_SET_REGISTER5_BIT4 = CardRequestCode(0x3EB);
static_assert(IOCTL_CARD_GET_ADAPTER_INFO == 0x1D8F80);
static_assert(IOCTL_CARD_ABORT_FIRMWARE_UPDATE == 0x1D8FA4);
static_assert(IOCTL_CARD_SET_REGISTER5_BIT4 == 0x1D8FAC);

inline constexpr std::size_t CARD_CONTROLS_BLOCK_SIZE = 450;

#pragma pack(push, 1)
// In and out record of IOCTL_CARD_GET_ADAPTER_INFO, little-endian.
struct CARD_ADAPTER_INFO
{
    win::DWORD dwDeviceIndex; // in: the connection's mixer device index
    win::WORD wCardModel;
    win::WORD wPciBus;
    win::WORD wPciDevice;
    win::WORD wReserved1;
    win::DWORD dwPciSlot;           // 0: the board has no slot number
    win::DWORD dwConverterIdentity; // top byte: the converter's model code
    win::DWORD dwReserved2;
    win::BYTE ucRevisionBits;
    win::BYTE ucReserved3[3];
};

// The "Fast Controls" and "Slow Controls" blocks, little-endian.
struct CARD_CONTROLS_BLOCK
{
    win::BYTE data[CARD_CONTROLS_BLOCK_SIZE];
};
#pragma pack(pop)
static_assert(sizeof(CARD_ADAPTER_INFO) == 28);
static_assert(offsetof(CARD_ADAPTER_INFO, wCardModel) == 4);
static_assert(offsetof(CARD_ADAPTER_INFO, wPciBus) == 6);
static_assert(offsetof(CARD_ADAPTER_INFO, wPciDevice) == 8);
static_assert(offsetof(CARD_ADAPTER_INFO, dwPciSlot) == 12);
static_assert(offsetof(CARD_ADAPTER_INFO, dwConverterIdentity) == 16);
static_assert(offsetof(CARD_ADAPTER_INFO, ucRevisionBits) == 24);
static_assert(sizeof(CARD_CONTROLS_BLOCK) == 450);

// Byte offsets in CARD_CONTROLS_BLOCK. The fast block gives only the meters.
inline constexpr std::size_t CARD_BLOCK_METERS = 12;        // meter n at 12 + n (n = 0-63)
inline constexpr std::size_t CARD_BLOCK_OVERLOADS = 76;     // overload flag of meter n at 76 + n
inline constexpr std::size_t CARD_BLOCK_TRIMS = 142;        // group g at 142 + 4g, 32-bit; 0 = +4 dBu
inline constexpr std::size_t CARD_BLOCK_CLOCK_SOURCE = 174; // 32-bit driver clock code 0-6
inline constexpr std::size_t CARD_BLOCK_PHASEHOLD = 178;
inline constexpr std::size_t CARD_BLOCK_SAMPLE_RATE = 182; // 32-bit, Hz
inline constexpr std::size_t CARD_BLOCK_ANALOG_OUT_SOURCE = 186;
inline constexpr std::size_t CARD_BLOCK_DIGITAL_OUT_SOURCE = 190;
inline constexpr std::size_t CARD_BLOCK_DUAL_WIRE_IN = 194;
inline constexpr std::size_t CARD_BLOCK_DUAL_WIRE_OUT = 198;
inline constexpr std::size_t CARD_BLOCK_METER_SOURCE = 202;
inline constexpr std::size_t CARD_BLOCK_VSLOT_OUT_SOURCE = 206;
inline constexpr std::size_t CARD_BLOCK_TRIM_ORIGIN = 210;
inline constexpr std::size_t CARD_BLOCK_FRONT_PANEL_TRIM = 214;
inline constexpr std::size_t CARD_BLOCK_DIGITAL_INPUT_LOCK = 218;
inline constexpr std::size_t CARD_BLOCK_PHASEHOLD_STATUS = 222; // 32-bit: status, bit 14 /XR, bit 15 /QS
inline constexpr std::size_t CARD_BLOCK_MIXER_SOURCES = 226;    // input i of output o at + 2o + i
inline constexpr std::size_t CARD_BLOCK_MIXER_ATTENUATIONS = 290;
inline constexpr std::size_t CARD_BLOCK_MIXER_MUTES = 354;
inline constexpr std::size_t CARD_BLOCK_END_OF_DATA = 418;

inline constexpr win::DWORD CARD_PHASEHOLD_STATUS_XR_BIT = 14;
inline constexpr win::DWORD CARD_PHASEHOLD_STATUS_QS_BIT = 15;

inline constexpr int CARD_METER_COUNT = 64;
inline constexpr int CARD_MIXER_OUTPUTS = 32;
inline constexpr int CARD_MIXER_INPUTS = 2;
inline constexpr int CARD_TRIM_GROUPS = 8;

// Driver clock-source codes ("Current Source", block bytes 174-177).
inline constexpr win::DWORD CARD_CLOCK_INTERNAL = 0;
inline constexpr win::DWORD CARD_CLOCK_EXTERNAL = 1;
inline constexpr win::DWORD CARD_CLOCK_EXTERNAL_DIV2 = 2;
inline constexpr win::DWORD CARD_CLOCK_AES_A = 3;
inline constexpr win::DWORD CARD_CLOCK_AES_B = 4;
inline constexpr win::DWORD CARD_CLOCK_VSLOT = 5;
inline constexpr win::DWORD CARD_CLOCK_EXTERNAL_DIV4 = 6;
inline constexpr win::DWORD CARD_CLOCK_COUNT = 7;

// The card's own clock choices ("PreferredSource" on the adapter line).
inline constexpr win::DWORD CARD_PREFERRED_INTERNAL = 0;
inline constexpr win::DWORD CARD_PREFERRED_WORD_CLOCK = 1;
inline constexpr win::DWORD CARD_PREFERRED_SPDIF = 2;
inline constexpr win::DWORD CARD_PREFERRED_AES = 3;
inline constexpr win::DWORD CARD_PREFERRED_CONVERTER_LINK = 4;
inline constexpr win::DWORD CARD_PREFERRED_COUNT = 5;

// Bits of the programming-status byte.
inline constexpr win::BYTE CARD_PROGRAMMING_BUSY = 0x01;
inline constexpr win::BYTE CARD_PROGRAMMING_READ_BACK_READY = 0x08;
inline constexpr win::BYTE CARD_PROGRAMMING_BANK2_ACTIVE = 0x80;

// Firmware and read-back blocks are at most this long; a configuration bank holds this much.
inline constexpr win::DWORD CARD_MAX_FIRMWARE_BLOCK = 128;
inline constexpr win::DWORD CARD_BANK_SIZE = 32768;

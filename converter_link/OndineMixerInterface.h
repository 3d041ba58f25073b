#pragma once

// The converter interface: the one contract through which the remote-control program and the
// ASIO extension reach a converter, and every value code that crosses it. Both implementations
// (the register protocol over a transport, and the PCI card's mixer driver) and every caller use
// the operations in exactly this order.

#include "platform/base/WinTypes.h"

// ---------------------------------------------------------------------------------------------
// Result codes (16-bit)

inline constexpr win::WORD RESULT_OK = 0;
// Failed, no link, or not available on this connection: callers hide or grey the field.
inline constexpr win::WORD RESULT_FAILED = 1;
// An argument is out of range, or the converter reported a value that has no code.
inline constexpr win::WORD RESULT_OUT_OF_RANGE = 2;

// ---------------------------------------------------------------------------------------------
// Connection status and type

inline constexpr win::BYTE CONNECTION_STATUS_CONNECTED = 0;
inline constexpr win::BYTE CONNECTION_STATUS_DISCONNECTED = 1;
inline constexpr win::BYTE CONNECTION_STATUS_RESETTING = 2;

inline constexpr win::WORD CONNECTION_TYPE_CARD = 0;
inline constexpr win::WORD CONNECTION_TYPE_IRDA = 1;
inline constexpr win::WORD CONNECTION_TYPE_MIDI = 2;

// ---------------------------------------------------------------------------------------------
// Model and expansion-slot card

inline constexpr win::BYTE DEVICE_ID_ONDINE_16 = 38;
inline constexpr win::BYTE DEVICE_ID_ONDINE_8 = 39;

inline constexpr win::BYTE VSLOT_ID_VX_MADI = 19;
// A MADI card may also report itself as 23; the getters fold it into VSLOT_ID_VX_MADI.
inline constexpr win::BYTE VSLOT_ID_VX_MADI_ALT = 23;
inline constexpr win::BYTE VSLOT_ID_VX_HD = 24;
inline constexpr win::BYTE VSLOT_ID_VX_FW = 25;
inline constexpr win::BYTE VSLOT_ID_VX_USB = 50;

// ---------------------------------------------------------------------------------------------
// Clock

inline constexpr win::BYTE SYNC_SOURCE_INTERNAL = 0;
inline constexpr win::BYTE SYNC_SOURCE_EXTERNAL = 1;
inline constexpr win::BYTE SYNC_SOURCE_EXTERNAL_DIV2 = 2;
inline constexpr win::BYTE SYNC_SOURCE_EXTERNAL_DIV4 = 3;
inline constexpr win::BYTE SYNC_SOURCE_AES_A = 4;
inline constexpr win::BYTE SYNC_SOURCE_AES_B = 5;
inline constexpr win::BYTE SYNC_SOURCE_VSLOT = 6;
inline constexpr win::BYTE SYNC_SOURCE_COUNT = 7;

inline constexpr win::BYTE SAMPLE_RATE_44100 = 0;
inline constexpr win::BYTE SAMPLE_RATE_48000 = 1;
inline constexpr win::BYTE SAMPLE_RATE_88200 = 2;
inline constexpr win::BYTE SAMPLE_RATE_96000 = 3;
inline constexpr win::BYTE SAMPLE_RATE_176400 = 4;
inline constexpr win::BYTE SAMPLE_RATE_192000 = 5;
inline constexpr win::BYTE SAMPLE_RATE_COUNT = 6;

// The rate in hertz of each SAMPLE_RATE_ code, in code order.
inline constexpr win::DWORD SAMPLE_RATE_HZ[SAMPLE_RATE_COUNT] = {44100, 48000, 88200, 96000, 176400, 192000};

// ---------------------------------------------------------------------------------------------
// Trims

inline constexpr win::BYTE TRIM_MINUS_10_DBV = 0;
inline constexpr win::BYTE TRIM_PLUS_4_DBU = 1;

// Groups 0-3 are analog inputs 1-4, 5-8, 9-12, 13-16; groups 4-7 the analog outputs likewise.
inline constexpr win::WORD TRIM_GROUP_COUNT = 8;
inline constexpr win::WORD TRIM_GROUP_ALL = 8;

inline constexpr win::BYTE TRIM_ORIGIN_LOCAL = 0;
inline constexpr win::BYTE TRIM_ORIGIN_REMOTE = 1;

inline constexpr win::BYTE POWER_UP_STANDBY = 0;
inline constexpr win::BYTE POWER_UP_ON = 1;

// ---------------------------------------------------------------------------------------------
// Routing

inline constexpr win::BYTE OUT_SOURCE_ANALOG_IN = 0;
inline constexpr win::BYTE OUT_SOURCE_AES_IN = 1;
inline constexpr win::BYTE OUT_SOURCE_VSLOT_IN = 2;
inline constexpr win::BYTE OUT_SOURCE_REMOTE = 3;
inline constexpr win::BYTE OUT_SOURCE_COUNT = 4;

inline constexpr win::BYTE VSLOT_OUT_ANALOG_OUT = 0;
inline constexpr win::BYTE VSLOT_OUT_DIGITAL_OUT = 1;

inline constexpr win::BYTE METER_SOURCE_ANALOG = 0;
inline constexpr win::BYTE METER_SOURCE_DIGITAL = 1;

// ---------------------------------------------------------------------------------------------
// PhaseHold status bits

inline constexpr win::BYTE PHASEHOLD_STATUS_LOCKED = 0x01;
// Neither LOCKED nor RANGE: the PhaseHold loop is still working towards lock.
inline constexpr win::BYTE PHASEHOLD_STATUS_RANGE = 0x02;
// The four status lamps.
inline constexpr win::BYTE PHASEHOLD_STATUS_LAMPS = 0x3C;

// ---------------------------------------------------------------------------------------------
// Meter channels (16-bit): sixteen channels per group

inline constexpr win::WORD METER_ANALOG_IN = 8;
inline constexpr win::WORD METER_ANALOG_OUT = 24;
inline constexpr win::WORD METER_DIGITAL_IN = 40;
inline constexpr win::WORD METER_DIGITAL_OUT = 56;
inline constexpr win::WORD METER_CHANNELS_PER_GROUP = 16;

inline constexpr win::BYTE METER_LEVEL_MAX = 15;

// ---------------------------------------------------------------------------------------------
// Monitor mixer

inline constexpr win::BYTE MIXER_INPUT_A = 0;
inline constexpr win::BYTE MIXER_INPUT_B = 1;
// Extended inputs 2-17 exist for outputs 0-3 only, and only when HasExtendedMixer is true.
inline constexpr win::BYTE MIXER_INPUT_EXT = 2;
inline constexpr win::BYTE MIXER_INPUT_COUNT = 18;

inline constexpr win::BYTE MIXER_OUTPUT_ANALOG = 0;
inline constexpr win::BYTE MIXER_OUTPUT_DIGITAL = 16;
inline constexpr win::BYTE MIXER_OUTPUT_COUNT = 32;
inline constexpr win::BYTE MIXER_EXT_OUTPUT_COUNT = 4;

inline constexpr win::BYTE MIXER_SOURCE_ANALOG_IN = 0;
inline constexpr win::BYTE MIXER_SOURCE_DIGITAL_IN = 16;
inline constexpr win::BYTE MIXER_SOURCE_VSLOT_IN = 32;
inline constexpr win::BYTE MIXER_SOURCE_MASK = 0x3F;

// Attenuation 0-254 in steps of 0.5 dB; 255 is the register value of a muted input. The volume
// setters store a requested 255 as 254, so only the mute setter ever writes 255.
inline constexpr win::BYTE MIXER_VOLUME_MAX = 254;
inline constexpr win::BYTE MIXER_VOLUME_MUTE = 255;

// ---------------------------------------------------------------------------------------------
// VX-FW channel mode (the register-protocol converter only)

inline constexpr win::BYTE VXFW_MODE_1M = 0;
inline constexpr win::BYTE VXFW_MODE_1S = 1;
inline constexpr win::BYTE VXFW_MODE_2 = 2;
inline constexpr win::BYTE VXFW_MODE_3M = 3;
// Mode 4 has no name: the setter accepts it, no menu offers it.
inline constexpr win::BYTE VXFW_MODE_3S = 5;
inline constexpr win::BYTE VXFW_MODE_4 = 6;
inline constexpr win::BYTE VXFW_MODE_MAX = 6;
inline constexpr win::BYTE VXFW_MODE_UNKNOWN = 255;

// ---------------------------------------------------------------------------------------------
// The converter interface. Values come back through out-pointers the caller owns; a failing
// operation may leave its out-value unchanged. Not thread-safe; some operations wait in place
// and dispatch window messages, so a caller's own handlers may run during a call.

class COndineMixerInterface
{
public:
    virtual ~COndineMixerInterface() = default;

    virtual win::WORD Open() = 0;
    virtual win::WORD Close() = 0;
    virtual win::WORD Service() = 0;
    virtual win::WORD GetConnectionStatus(win::BYTE* status) = 0;
    virtual win::WORD GetRevisionBits(win::BYTE* value) = 0;

    // Configuration programming and the serial number.
    virtual win::WORD PrepareForProgramming() = 0;
    virtual win::WORD GetProgrammingStatus(win::BYTE* status) = 0;
    virtual win::WORD SelectAlternateBank() = 0;
    virtual win::WORD EraseFirmware() = 0;
    virtual win::WORD WaitForResponse() = 0;
    virtual win::WORD WriteFirmwareBlock(const win::BYTE* data, int length) = 0;
    virtual win::WORD RequestReadBack() = 0;
    virtual win::WORD ReadBackBlock(win::BYTE* buffer, int length) = 0;
    virtual win::WORD ActivateAlternateBank() = 0;
    virtual win::WORD AbortFirmwareUpdate() = 0;
    virtual win::WORD WriteSerialNumber(win::DWORD serial) = 0;
    virtual win::WORD SetRegister5Bit4(win::BYTE flag) = 0;

    // Connections.
    virtual win::WORD GetNumConnections(win::WORD* count) = 0;
    virtual win::WORD SelectConnection(win::WORD index) = 0;
    virtual win::WORD GetSelectedConnection(win::WORD* index) = 0;
    virtual win::WORD GetConnectionType(win::WORD* type) = 0;
    // Callers pass a 256-byte buffer and the size 255.
    virtual win::WORD GetConnectionDescription(win::WORD index, char* text, int size) = 0;

    // Identity.
    virtual win::WORD GetSerialNumber(win::DWORD* serial) = 0;
    virtual win::WORD GetDeviceID(win::BYTE* id) = 0;
    virtual win::WORD GetPCBRev(win::BYTE* rev) = 0;
    virtual win::WORD GetFirmwareRev(win::BYTE* rev) = 0;

    // Trims, clock and routing.
    virtual win::WORD SetTrim(win::WORD group, win::BYTE level) = 0;
    virtual win::WORD GetTrim(win::WORD group, win::BYTE* level) = 0;
    virtual win::WORD SetSyncSource(win::BYTE source) = 0;
    virtual win::WORD GetSyncSource(win::BYTE* source) = 0;
    virtual win::WORD SetPhaseHold(win::BYTE flag) = 0;
    virtual win::WORD GetPhaseHold(win::BYTE* flag) = 0;
    virtual win::WORD SetSampleRate(win::BYTE rate) = 0;
    virtual win::WORD GetSampleRate(win::BYTE* rate) = 0;
    virtual win::WORD GetSyncSourceFault(win::BYTE* flag) = 0;
    virtual win::WORD SetAnalogOutSource(win::BYTE source) = 0;
    virtual win::WORD GetAnalogOutSource(win::BYTE* source) = 0;
    virtual win::WORD SetDigitalOutSource(win::BYTE source) = 0;
    virtual win::WORD GetDigitalOutSource(win::BYTE* source) = 0;
    virtual win::WORD SetDualWireIn(win::BYTE flag) = 0;
    virtual win::WORD GetDualWireIn(win::BYTE* flag) = 0;
    virtual win::WORD SetDualWireOut(win::BYTE flag) = 0;
    virtual win::WORD GetDualWireOut(win::BYTE* flag) = 0;
    virtual win::WORD SetFrontPanelMeterSource(win::BYTE source) = 0;
    virtual win::WORD GetFrontPanelMeterSource(win::BYTE* source) = 0;
    virtual win::WORD SetVSlotOutSource(win::BYTE source) = 0;
    virtual win::WORD GetVSlotOutSource(win::BYTE* source) = 0;

    // Options and status.
    virtual win::WORD GetTrimOrigin(win::BYTE* origin) = 0;
    virtual win::WORD GetFrontPanelTrim(win::BYTE* level) = 0;
    virtual win::WORD GetPowerUpMode(win::BYTE* mode) = 0;
    virtual win::WORD GetVSlotChannelMode(win::BYTE* flag) = 0;
    virtual win::WORD GetRegister5Bit5(win::BYTE* flag) = 0;
    virtual win::WORD GetDigitalInputLock(win::BYTE* bits) = 0;
    virtual win::WORD GetPhaseHoldStatus(win::BYTE* bits) = 0;
    virtual win::WORD IsXR(win::BYTE* flag) = 0;
    virtual win::WORD IsQS(win::BYTE* flag) = 0;
    virtual win::WORD GetVSlotDeviceID(win::BYTE* id) = 0;
    virtual win::WORD GetVSlotFirmwareRev(win::BYTE* rev) = 0;
    virtual win::WORD GetVSlotPCBRev(win::BYTE* rev) = 0;

    // Meters.
    virtual win::WORD GetMeter(win::WORD channel, win::BYTE* level) = 0;
    virtual win::WORD GetOverload(win::WORD channel, win::BYTE* flag) = 0;
    virtual win::WORD ResetOverload(win::WORD channel) = 0;

    // Monitor mixer.
    virtual win::WORD SetVolume(win::BYTE input, win::BYTE output, win::BYTE attenuation, win::BYTE final) = 0;
    virtual win::WORD GetVolume(win::BYTE input, win::BYTE output, win::BYTE* attenuation) = 0;
    virtual win::WORD SetMute(win::BYTE input, win::BYTE output, win::BYTE flag) = 0;
    virtual win::WORD GetMute(win::BYTE input, win::BYTE output, win::BYTE* flag) = 0;
    virtual win::WORD SetSource(win::BYTE input, win::BYTE output, win::BYTE source) = 0;
    virtual win::WORD GetSource(win::BYTE input, win::BYTE output, win::BYTE* source) = 0;
    virtual bool HasExtendedMixer() = 0;

    // Service readings.
    virtual win::WORD GetTemperature(win::BYTE* celsius) = 0;
    virtual win::WORD GetECount(win::BYTE* value) = 0;
    virtual win::WORD GetCCount(win::BYTE* value) = 0;
    virtual win::WORD GetSCount(win::WORD* value) = 0;
};

#pragma once

// The converter's register map: the numbered 8-bit registers the host polls and writes, their
// bit fields, the translation between interface codes and register codes, and the addressing of
// the monitor mixer. The register-protocol converter, the simulated converter and the tests all
// read this one table.

#include <cstddef>

#include "converter_link/OndineMixerInterface.h"
#include "platform/base/WinTypes.h"

// ---------------------------------------------------------------------------------------------
// Registers. Numbers are 9 bits wide.

inline constexpr win::WORD REGISTER_COUNT = 512;

inline constexpr win::WORD REG_DEVICE_ID = 1;
inline constexpr win::WORD REG_TRIM = 2;
inline constexpr win::WORD REG_CLOCK = 3;
inline constexpr win::WORD REG_ROUTING = 4;
inline constexpr win::WORD REG_OPTIONS = 5;
inline constexpr win::WORD REG_DIGITAL_LOCK = 6;
inline constexpr win::WORD REG_PHASEHOLD_STATUS = 7;
inline constexpr win::WORD REG_PROGRAM_STATUS = 9;
inline constexpr win::WORD REG_FIRMWARE_REV = 10;
inline constexpr win::WORD REG_PCB_REV = 11;
// Four registers, 12-15.
inline constexpr win::WORD REG_SERIAL_NUMBER = 12;
inline constexpr win::WORD REG_VSLOT_DEVICE_ID = 16;
inline constexpr win::WORD REG_VSLOT_FIRMWARE_REV = 17;
inline constexpr win::WORD REG_VSLOT_PCB_REV = 18;
inline constexpr win::WORD REG_E_COUNT = 20;
inline constexpr win::WORD REG_C_COUNT = 21;
// Two registers, 22 (low byte) and 23.
inline constexpr win::WORD REG_S_COUNT = 22;
inline constexpr win::WORD REG_TEMPERATURE = 24;
inline constexpr win::WORD REG_OSTAT_VXFW_MODE = 32;
// 64 registers, 64-127: meter n at REG_METER + n.
inline constexpr win::WORD REG_METER = 64;
// 128 registers, 128-255: four per output.
inline constexpr win::WORD REG_MIXER = 128;
// 128 registers, 256-383: outputs 0-3, inputs 2-17; only with firmware revision above 16.
inline constexpr win::WORD REG_EXT_MIXER = 256;
inline constexpr win::WORD REG_EXT_MIXER_END = 384;

// The host keeps registers 0-63 as plain bytes; meters and mixer go to tables of their own.
inline constexpr win::WORD SHADOW_REGISTER_COUNT = 64;
inline constexpr win::WORD METER_COUNT = 64;

// ---------------------------------------------------------------------------------------------
// Bit fields

// REG_CLOCK
inline constexpr win::BYTE CLOCK_SOURCE_MASK = 0x07;
inline constexpr win::BYTE CLOCK_PHASEHOLD = 0x08;
inline constexpr win::BYTE CLOCK_RATE_MASK = 0x70;
inline constexpr unsigned CLOCK_RATE_SHIFT = 4;
// Read only: the chosen external clock is missing.
inline constexpr win::BYTE CLOCK_FAULT = 0x80;

// REG_ROUTING
inline constexpr win::BYTE ROUTING_ANALOG_OUT_MASK = 0x03;
inline constexpr win::BYTE ROUTING_DIGITAL_OUT_MASK = 0x0C;
inline constexpr unsigned ROUTING_DIGITAL_OUT_SHIFT = 2;
inline constexpr win::BYTE ROUTING_DUAL_WIRE_IN = 0x10;
inline constexpr win::BYTE ROUTING_DUAL_WIRE_OUT = 0x20;
// Set: the front-panel meters show the digital side.
inline constexpr win::BYTE ROUTING_METER_DIGITAL = 0x40;
// Set: the expansion card's outputs carry the analog outputs (VSLOT_OUT_ANALOG_OUT).
inline constexpr win::BYTE ROUTING_VSLOT_OUT_ANALOG = 0x80;

// REG_OPTIONS
inline constexpr win::BYTE OPTIONS_TRIM_REMOTE = 0x01;
inline constexpr win::BYTE OPTIONS_FRONT_PANEL_PLUS_4 = 0x02;
inline constexpr win::BYTE OPTIONS_POWER_UP_ON = 0x04;
inline constexpr win::BYTE OPTIONS_VSLOT_WIDE = 0x08;
inline constexpr win::BYTE OPTIONS_BIT4 = 0x10;
inline constexpr win::BYTE OPTIONS_BIT5 = 0x20;
// Set and then cleared by the host at every connection selection.
inline constexpr win::BYTE OPTIONS_BIT7 = 0x80;

// REG_PHASEHOLD_STATUS: bits 0-5 as PHASEHOLD_STATUS_; with firmware revision 18 or above a
// clear bit marks the edition.
inline constexpr win::BYTE PHASEHOLD_STATUS_MASK = 0x3F;
inline constexpr win::BYTE EDITION_NOT_XR = 0x40;
inline constexpr win::BYTE EDITION_NOT_QS = 0x80;
inline constexpr win::BYTE EDITION_MIN_FIRMWARE_REV = 18;

// REG_PROGRAM_STATUS
inline constexpr win::BYTE PROGRAM_STATUS_BANK2_ACTIVE = 0x80;
inline constexpr win::BYTE PROGRAM_STATUS_READBACK_READY = 0x08;
// What the host puts in its copy when it starts erasing or programming.
inline constexpr win::BYTE PROGRAM_STATUS_BUSY = 0x01;

// REG_FIRMWARE_REV, REG_PCB_REV
inline constexpr win::BYTE FIRMWARE_REV_MASK = 0x3F;
inline constexpr win::BYTE PCB_REV_SHIFT = 4;
// The extended mixer registers exist above this firmware revision.
inline constexpr win::BYTE EXT_MIXER_MIN_FIRMWARE_REV = 17;

// REG_METER
inline constexpr unsigned METER_LEVEL_SHIFT = 4;
inline constexpr win::BYTE METER_OVERLOAD = 0x08;

// REG_TEMPERATURE: readings above this are not a temperature.
inline constexpr win::BYTE TEMPERATURE_MAX = 150;

// ---------------------------------------------------------------------------------------------
// Code translations

// Register code of each SYNC_SOURCE_ code, in code order. Register code 7 has no source.
inline constexpr win::BYTE CLOCK_REGISTER_CODE[SYNC_SOURCE_COUNT] = {5, 4, 3, 6, 2, 1, 0};
inline constexpr win::BYTE CLOCK_REGISTER_CODE_NONE = 7;

// Register code of each OUT_SOURCE_ code, in code order (routing bits 0-1 and 2-3).
inline constexpr win::BYTE OUT_SOURCE_REGISTER_CODE[OUT_SOURCE_COUNT] = {2, 1, 0, 3};

// Interface code of a clock register code; false for code 7.
bool SyncSourceFromRegisterCode(win::BYTE registerCode, win::BYTE& source);
// Interface code of an output-source register code (every 2-bit code has one).
win::BYTE OutSourceFromRegisterCode(win::BYTE registerCode);

// ---------------------------------------------------------------------------------------------
// Meters: interface meter channel c is meter (c - 8) mod 64.

constexpr win::BYTE MeterIndexOfChannel(win::WORD channel)
{
    return static_cast<win::BYTE>((channel - METER_ANALOG_IN) & (METER_COUNT - 1));
}

// ---------------------------------------------------------------------------------------------
// Serial number: register 1 holds bits 31-24, register 13 bits 0-3 bits 23-20, register 12 bits
// 19-12, register 15 bits 0-3 bits 11-8 and register 14 bits 7-0. Register 12 at 0 or 255 means
// the converter has no serial number.

inline constexpr win::DWORD SERIAL_NUMBER_NONE = 0xFFFFFFFF;

struct SerialNumberRegisters
{
    win::BYTE reg12; // bits 19-12
    win::BYTE reg13; // bits 23-20 in bits 0-3
    win::BYTE reg14; // bits 7-0
    win::BYTE reg15; // bits 11-8 in bits 0-3
};

SerialNumberRegisters SerialNumberToRegisters(win::DWORD serial);
win::DWORD SerialNumberFromRegisters(win::BYTE deviceId, const SerialNumberRegisters& regs);

// ---------------------------------------------------------------------------------------------
// Monitor mixer addressing. Input 0 (A) and 1 (B) of every output o live at 128 + 4o
// (attenuation A, source A, attenuation B, source B); inputs 2-17 of outputs 0-3 at
// 256 + 32o + 2(i - 2) (attenuation, then source).

struct MixerRegisters
{
    win::WORD attenuation;
    win::WORD source;
};

// False for an input above 17, an output above 31, or an extended input on an output above 3.
bool MixerRegistersOf(win::BYTE input, win::BYTE output, MixerRegisters& regs);

struct MixerAddress
{
    win::BYTE input;
    win::BYTE output;
    bool isSource; // false: the attenuation register
};

// The mixer cell a register of 128-383 belongs to; false outside that range.
bool MixerAddressOf(win::WORD reg, MixerAddress& address);

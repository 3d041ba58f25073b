/*
 * Translates between interface codes and register codes, splits a serial number across its
 * registers and rebuilds it, and maps monitor-mixer cells to register numbers and back. Every
 * function reads only the constant tables and layout of the register map and keeps no state. The
 * two clock and mixer lookups report failure by returning false and leave their output untouched;
 * a blank serial comes back as SERIAL_NUMBER_NONE.
 */
#include "converter_link/RegisterMap.h"

bool SyncSourceFromRegisterCode(win::BYTE registerCode, win::BYTE& source)
{
    // A linear search over the masked low three bits, so phasehold and rate bits are ignored;
    // register 0x34 masks to 4, which is entry 1.
    for (win::BYTE code = 0; code < SYNC_SOURCE_COUNT; ++code)
    {
        if (CLOCK_REGISTER_CODE[code] == (registerCode & CLOCK_SOURCE_MASK))
        {
            source = code;
            return true;
        }
    }
    return false;
}

win::BYTE OutSourceFromRegisterCode(win::BYTE registerCode)
{
    for (win::BYTE code = 0; code < OUT_SOURCE_COUNT; ++code)
    {
        // Only bits 0-1 are compared, so the digital-output field must be shifted down by
        // ROUTING_DIGITAL_OUT_SHIFT before it is passed.
        if (OUT_SOURCE_REGISTER_CODE[code] == (registerCode & 0x03))
        {
            return code;
        }
    }
    return OUT_SOURCE_REMOTE; // not reached: the table covers every 2-bit code
}

SerialNumberRegisters SerialNumberToRegisters(win::DWORD serial)
{
    SerialNumberRegisters regs;
    // Serial 0x12345678 gives reg12 0x45, reg13 0x03, reg14 0x78 and reg15 0x06; the top byte is
    // not stored, since it comes from the device-id register.
    regs.reg12 = static_cast<win::BYTE>((serial >> 12) & 0xFF);
    regs.reg13 = static_cast<win::BYTE>((serial >> 20) & 0x0F);
    regs.reg14 = static_cast<win::BYTE>(serial & 0xFF);
    regs.reg15 = static_cast<win::BYTE>((serial >> 8) & 0x0F);
    return regs;
}

win::DWORD SerialNumberFromRegisters(win::BYTE deviceId, const SerialNumberRegisters& regs)
{
    // Because of this test, any serial whose bits 19-12 are 0x00 or 0xFF reads back as none.
    if (regs.reg12 == 0 || regs.reg12 == 0xFF)
    {
        return SERIAL_NUMBER_NONE;
    }
    return static_cast<win::DWORD>(deviceId) << 24 | static_cast<win::DWORD>(regs.reg13 & 0x0F) << 20 |
           static_cast<win::DWORD>(regs.reg12) << 12 | static_cast<win::DWORD>(regs.reg15 & 0x0F) << 8 |
           regs.reg14;
}

bool MixerRegistersOf(win::BYTE input, win::BYTE output, MixerRegisters& regs)
{
    // Extended inputs exist only on the first MIXER_EXT_OUTPUT_COUNT outputs.
    if (input >= MIXER_INPUT_COUNT || output >= MIXER_OUTPUT_COUNT ||
        (input >= MIXER_INPUT_EXT && output >= MIXER_EXT_OUTPUT_COUNT))
    {
        return false;
    }
    if (input < MIXER_INPUT_EXT)
    {
        // Output 3, input 1 gives 128 + 12 + 2 = 142.
        regs.attenuation = static_cast<win::WORD>(REG_MIXER + 4 * output + 2 * input);
    }
    else
    {
        // Output 1, input 5 gives 256 + 32 + 6 = 294.
        regs.attenuation = static_cast<win::WORD>(REG_EXT_MIXER + 32 * output + 2 * (input - MIXER_INPUT_EXT));
    }
    // The source register always follows its attenuation register.
    regs.source = static_cast<win::WORD>(regs.attenuation + 1);
    return true;
}

bool MixerAddressOf(win::WORD reg, MixerAddress& address)
{
    // Register 143 gives offset 15, output 3, input 1, source.
    if (reg >= REG_MIXER && reg < REG_EXT_MIXER)
    {
        const unsigned offset = reg - REG_MIXER;
        address.output = static_cast<win::BYTE>(offset / 4);
        address.input = static_cast<win::BYTE>((offset % 4) / 2);
        address.isSource = (offset % 2) != 0;
        return true;
    }
    if (reg >= REG_EXT_MIXER && reg < REG_EXT_MIXER_END)
    {
        // Register 294 gives offset 38, output 1, input 2 + 3 = 5, attenuation.
        const unsigned offset = reg - REG_EXT_MIXER;
        address.output = static_cast<win::BYTE>(offset / 32);
        address.input = static_cast<win::BYTE>(MIXER_INPUT_EXT + (offset % 32) / 2);
        address.isSource = (offset % 2) != 0;
        return true;
    }
    return false;
}

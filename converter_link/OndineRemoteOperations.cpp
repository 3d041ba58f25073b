// The getters and setters of the register-protocol converter. Getters answer from the copy of
// the registers without I/O; setters change the copy and write the register at once. A lost
// write is not noticed here: the next status reply of the register replaces the copy.

#include "converter_link/OndineRemote.h"

#include "converter_link/VXFWAVC.h"
#include "platform/time/Clock.h"

namespace
{

// Stores the low byte of value through out and reports RESULT_OK, or RESULT_FAILED with nothing
// written when out is null; a bool argument arrives as 1 or 0.
win::WORD Put(win::BYTE* out, unsigned value)
{
    if (out == nullptr)
    {
        return RESULT_FAILED;
    }
    *out = static_cast<win::BYTE>(value);
    return RESULT_OK;
}

// Sets or clears every bit of the mask and leaves the rest alone; e.g. value 0x05, bit 0x04, set
// false gives 0x01, set true on 0x01 gives 0x05.
win::BYTE WithBit(win::BYTE value, win::BYTE bit, bool set)
{
    return static_cast<win::BYTE>(set ? (value | bit) : (value & ~bit));
}

// True when any bit of the mask is set in value.
bool Bit(win::BYTE value, win::BYTE bit)
{
    return (value & bit) != 0;
}

// The card's synchronisation types the converter's clock choice maps onto: the converter follows
// the expansion slot, or the card follows the converter's digital clock.

constexpr win::DWORD CARD_CLOCK_SETTLE_MS = 1000;
// ChangeCardSyncSource keeps trying to re-open the transport for up to this long, sleeping
// CARD_REOPEN_INTERVAL_MS between failed attempts, so roughly 400 attempts at most.
constexpr win::DWORD CARD_REOPEN_LIMIT_MS = 10000;
constexpr win::DWORD CARD_REOPEN_INTERVAL_MS = 25;
// SetSampleRate waits this long, dispatching messages, after asking the card for a new rate.
constexpr win::DWORD CARD_RATE_SETTLE_MS = 250;

} // namespace

// ---------------------------------------------------------------------------------------------
// Identity

win::WORD COndineRemote::GetDeviceID(win::BYTE* id)
{
    // Reads the register copy only; before the first status reply it holds the zero the array was
    // initialised with.
    return Put(id, m_Registers[REG_DEVICE_ID]);
}

win::WORD COndineRemote::GetSerialNumber(win::DWORD* serial)
{
    if (serial == nullptr)
    {
        return RESULT_FAILED;
    }
    // The serial number is spread over four consecutive registers; SerialNumberFromRegisters
    // combines them with the device ID into one value.
    const SerialNumberRegisters regs{m_Registers[REG_SERIAL_NUMBER], m_Registers[REG_SERIAL_NUMBER + 1],
                                     m_Registers[REG_SERIAL_NUMBER + 2], m_Registers[REG_SERIAL_NUMBER + 3]};
    *serial = SerialNumberFromRegisters(m_Registers[REG_DEVICE_ID], regs);
    return RESULT_OK;
}

win::WORD COndineRemote::GetFirmwareRev(win::BYTE* rev)
{
    // Only the bits under FIRMWARE_REV_MASK are the revision; GetRevisionBits uses the top two
    // bits of the same register.
    return Put(rev, m_Registers[REG_FIRMWARE_REV] & FIRMWARE_REV_MASK);
}

win::WORD COndineRemote::GetPCBRev(win::BYTE* rev)
{
    return Put(rev, m_Registers[REG_PCB_REV] >> PCB_REV_SHIFT);
}

win::WORD COndineRemote::GetRevisionBits(win::BYTE* value)
{
    // Low four bits of the PCB register times four, plus the top two bits of the firmware
    // register; e.g. PCB register 0x23 and firmware register 0xC5 give 3 * 4 + 3 = 15, and the
    // result never exceeds 63.
    return Put(value, (m_Registers[REG_PCB_REV] & 0x0F) * 4u + (m_Registers[REG_FIRMWARE_REV] >> 6));
}

// ---------------------------------------------------------------------------------------------
// Trims

win::WORD COndineRemote::SetTrim(win::WORD group, win::BYTE level)
{
    // Any level other than TRIM_PLUS_4_DBU clears the group's bit, so it selects the other level.
    const bool plus4 = level == TRIM_PLUS_4_DBU;
    win::BYTE value = 0;
    // A group below TRIM_GROUP_COUNT changes only its own bit, group 2 being mask 0x04; the copy
    // itself is not changed here.
    if (group < TRIM_GROUP_COUNT)
    {
        value = WithBit(m_Registers[REG_TRIM], static_cast<win::BYTE>(1u << group), plus4);
    }
    else
    {
        // An out-of-range group sets every group at once: all bits set for +4 dBu, all clear
        // otherwise.
        value = plus4 ? 0xFF : 0x00;
    }
    // The copy follows with the converter's next status reply of the register.
    WriteRegister(REG_TRIM, value);
    // RESULT_OK whatever WriteRegister reports.
    return RESULT_OK;
}

win::WORD COndineRemote::GetTrim(win::WORD group, win::BYTE* level)
{
    if (level == nullptr)
    {
        return RESULT_FAILED;
    }
    // An out-of-range group leaves *level untouched and still returns RESULT_OK.
    if (group < TRIM_GROUP_COUNT)
    {
        *level = Bit(m_Registers[REG_TRIM], static_cast<win::BYTE>(1u << group)) ? TRIM_PLUS_4_DBU
                                                                                 : TRIM_MINUS_10_DBV;
    }
    return RESULT_OK;
}

// ---------------------------------------------------------------------------------------------
// Clock

win::WORD COndineRemote::ChangeCardSyncSource(win::BYTE source)
{
    // Only SYNC_SOURCE_VSLOT maps to the card's CSP type; every other clock source makes the card
    // follow the converter's digital input.
    const win::BYTE wanted =
        source == SYNC_SOURCE_VSLOT ? win::BYTE{SynchModeType_CSP} : win::BYTE{SynchModeType_DigitalInput};
    win::BYTE current = 0;
    // A card that cannot even report its clock is not re-clocked, and the link stays up.
    if (!m_pVXFW->GetSyncSource(&current))
    {
        return RESULT_FAILED;
    }
    if (current == wanted)
    {
        return RESULT_OK;
    }

    // The card drops off the bus while it re-clocks, and the converter's MIDI link with it.
    m_bResettingLink = true;
    // With service off, a Service call made from a handler dispatched during the waits below
    // leaves the closed link alone.
    m_bAllowService = false;
    if (m_pOndineIF != nullptr)
    {
        m_pOndineIF->Close();
    }
    m_ucStatus = CONNECTION_STATUS_DISCONNECTED;
    // When the card refuses the new clock the link stays closed; with service allowed again,
    // Service is the one to re-open it.
    if (!m_pVXFW->SetSyncSource(wanted))
    {
        m_bAllowService = true;
        m_bResettingLink = false;
        return RESULT_FAILED;
    }
    if (!WaitPumping(CARD_CLOCK_SETTLE_MS))
    {
        // The program is quitting: no 10 s of re-open attempts; Service re-opens if it is asked to.
        m_bAllowService = true;
        m_bResettingLink = false;
        return RESULT_OK;
    }

    win::WORD result = RESULT_OK;
    // Elapsed time is taken as an unsigned DWORD difference, so the limit still holds when the
    // tick counter wraps past zero.
    const win::DWORD start = win::GetTickCount();
    bool reopened = false;
    while (!reopened && win::GetTickCount() - start < CARD_REOPEN_LIMIT_MS)
    {
        if (m_pOndineIF != nullptr && m_pOndineIF->Open() == RESULT_OK)
        {
            reopened = true;
            // The reconnect index is read before SelectConnection runs; a failed selection still
            // ends the loop, because the transport itself is open, and makes the result
            // RESULT_FAILED.
            const win::WORD index = m_usReconnectIndex;
            m_usSelected = ONDINE_NO_CONNECTION;
            m_bAllowService = true;
            if (SelectConnection(index) != RESULT_OK)
            {
                result = RESULT_FAILED;
            }
        }
        else
        {
            // Sleep dispatches no messages, so the owner's window does not answer during these
            // retries, which can last up to CARD_REOPEN_LIMIT_MS.
            win::Sleep(CARD_REOPEN_INTERVAL_MS);
        }
    }
    // Without a re-opened link, Service keeps trying from here on.
    m_bAllowService = true;
    m_bResettingLink = false;
    return result;
}

win::WORD COndineRemote::SetSyncSource(win::BYTE source)
{
#ifndef CONVERTER_LINK_ASIO
    // The VX-USB card in the slot makes this setter accept and do nothing, with no register
    // written.
    if (m_Registers[REG_VSLOT_DEVICE_ID] == VSLOT_ID_VX_USB)
    {
        return RESULT_OK;
    }
#endif
    // Checked before the card path, so an argument without a clock source never re-clocks the
    // card and drops the link.
    if (source >= SYNC_SOURCE_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    // With card control the card is re-clocked first; if that fails the clock register is neither
    // changed in the copy nor written.
    if (HasCardControl())
    {
        // A handler dispatched while the link is being reset may not re-clock the card again.
        if (m_bResettingLink)
        {
            return RESULT_FAILED;
        }
        if (ChangeCardSyncSource(source) != RESULT_OK)
        {
            return RESULT_FAILED;
        }
    }
    // Only the source field is replaced; rate and phase-hold bits keep their copied values, and
    // CLOCK_REGISTER_CODE turns the source index into the register's code.
    m_Registers[REG_CLOCK] =
        static_cast<win::BYTE>((m_Registers[REG_CLOCK] & ~CLOCK_SOURCE_MASK) | CLOCK_REGISTER_CODE[source]);
    WriteRegister(REG_CLOCK, m_Registers[REG_CLOCK]);
    return RESULT_OK;
}

win::WORD COndineRemote::GetSyncSource(win::BYTE* source)
{
    if (source == nullptr)
    {
        return RESULT_FAILED;
    }
    win::BYTE code = 0;
    // A register code with no known source leaves *source as the caller had it, yet RESULT_OK is
    // returned.
    if (SyncSourceFromRegisterCode(m_Registers[REG_CLOCK] & CLOCK_SOURCE_MASK, code))
    {
        *source = code;
    }
    return RESULT_OK;
}

win::WORD COndineRemote::SetPhaseHold(win::BYTE flag)
{
#ifndef CONVERTER_LINK_ASIO
    if (m_Registers[REG_VSLOT_DEVICE_ID] == VSLOT_ID_VX_USB)
    {
        return RESULT_OK;
    }
#endif
    m_Registers[REG_CLOCK] = WithBit(m_Registers[REG_CLOCK], CLOCK_PHASEHOLD, flag != 0);
    WriteRegister(REG_CLOCK, m_Registers[REG_CLOCK]);
    return RESULT_OK;
}

win::WORD COndineRemote::GetPhaseHold(win::BYTE* flag)
{
    return Put(flag, Bit(m_Registers[REG_CLOCK], CLOCK_PHASEHOLD));
}

win::WORD COndineRemote::SetSampleRate(win::BYTE rate)
{
#ifndef CONVERTER_LINK_ASIO
    if (m_Registers[REG_VSLOT_DEVICE_ID] == VSLOT_ID_VX_USB)
    {
        return RESULT_OK;
    }
#endif
    if (rate >= SAMPLE_RATE_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    // The card's rate is set in hertz from SAMPLE_RATE_HZ and its result is not checked; the
    // register copy is not touched on this path.
    if (HasCardControl())
    {
        // The card clocks the converter; register 3 follows by itself.
        m_pVXFW->SetSampleRate(SAMPLE_RATE_HZ[rate]);
        WaitForMilliseconds(CARD_RATE_SETTLE_MS);
        return RESULT_OK;
    }
    m_Registers[REG_CLOCK] =
        static_cast<win::BYTE>((m_Registers[REG_CLOCK] & ~CLOCK_RATE_MASK) | (rate << CLOCK_RATE_SHIFT));
    WriteRegister(REG_CLOCK, m_Registers[REG_CLOCK]);
    return RESULT_OK;
}

win::WORD COndineRemote::GetSampleRate(win::BYTE* rate)
{
    if (rate == nullptr)
    {
        return RESULT_FAILED;
    }
    // With card control the rate comes from the card, not the copy: its hertz are matched exactly
    // against SAMPLE_RATE_HZ, so a card at SAMPLE_RATE_HZ[2] gives 2, and a rate in no entry gives
    // RESULT_OUT_OF_RANGE.
    if (HasCardControl())
    {
        win::DWORD hertz = 0;
        if (!m_pVXFW->GetSampleRate(&hertz))
        {
            return RESULT_FAILED;
        }
        for (win::BYTE code = 0; code < SAMPLE_RATE_COUNT; ++code)
        {
            if (SAMPLE_RATE_HZ[code] == hertz)
            {
                *rate = code;
                return RESULT_OK;
            }
        }
        return RESULT_OUT_OF_RANGE;
    }
    const win::BYTE code =
        static_cast<win::BYTE>((m_Registers[REG_CLOCK] & CLOCK_RATE_MASK) >> CLOCK_RATE_SHIFT);
    // A rate field beyond the table leaves *rate unchanged.
    if (code >= SAMPLE_RATE_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    *rate = code;
    return RESULT_OK;
}

win::WORD COndineRemote::GetSyncSourceFault(win::BYTE* flag)
{
    const win::BYTE clock = m_Registers[REG_CLOCK];
    // The fault bit counts only when the clock is not internal; with the internal clock the answer
    // is always 0.
    const bool internal = (clock & CLOCK_SOURCE_MASK) == CLOCK_REGISTER_CODE[SYNC_SOURCE_INTERNAL];
    return Put(flag, !internal && Bit(clock, CLOCK_FAULT));
}

// ---------------------------------------------------------------------------------------------
// Routing

win::WORD COndineRemote::SetAnalogOutSource(win::BYTE source)
{
    if (source >= OUT_SOURCE_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    // The analog field sits unshifted in the routing register, while the digital field below is
    // shifted by ROUTING_DIGITAL_OUT_SHIFT; both use the same source codes.
    m_Registers[REG_ROUTING] = static_cast<win::BYTE>((m_Registers[REG_ROUTING] & ~ROUTING_ANALOG_OUT_MASK) |
                                                      OUT_SOURCE_REGISTER_CODE[source]);
    WriteRegister(REG_ROUTING, m_Registers[REG_ROUTING]);
    return RESULT_OK;
}

win::WORD COndineRemote::GetAnalogOutSource(win::BYTE* source)
{
    return Put(source, OutSourceFromRegisterCode(m_Registers[REG_ROUTING] & ROUTING_ANALOG_OUT_MASK));
}

win::WORD COndineRemote::SetDigitalOutSource(win::BYTE source)
{
    if (source >= OUT_SOURCE_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    m_Registers[REG_ROUTING] =
        static_cast<win::BYTE>((m_Registers[REG_ROUTING] & ~ROUTING_DIGITAL_OUT_MASK) |
                               (OUT_SOURCE_REGISTER_CODE[source] << ROUTING_DIGITAL_OUT_SHIFT));
    WriteRegister(REG_ROUTING, m_Registers[REG_ROUTING]);
    return RESULT_OK;
}

win::WORD COndineRemote::GetDigitalOutSource(win::BYTE* source)
{
    return Put(source,
               OutSourceFromRegisterCode(static_cast<win::BYTE>(
                   (m_Registers[REG_ROUTING] & ROUTING_DIGITAL_OUT_MASK) >> ROUTING_DIGITAL_OUT_SHIFT)));
}

win::WORD COndineRemote::SetDualWireIn(win::BYTE flag)
{
    m_Registers[REG_ROUTING] = WithBit(m_Registers[REG_ROUTING], ROUTING_DUAL_WIRE_IN, flag != 0);
    WriteRegister(REG_ROUTING, m_Registers[REG_ROUTING]);
    return RESULT_OK;
}

win::WORD COndineRemote::GetDualWireIn(win::BYTE* flag)
{
    return Put(flag, Bit(m_Registers[REG_ROUTING], ROUTING_DUAL_WIRE_IN));
}

win::WORD COndineRemote::SetDualWireOut(win::BYTE flag)
{
    m_Registers[REG_ROUTING] = WithBit(m_Registers[REG_ROUTING], ROUTING_DUAL_WIRE_OUT, flag != 0);
    WriteRegister(REG_ROUTING, m_Registers[REG_ROUTING]);
    return RESULT_OK;
}

win::WORD COndineRemote::GetDualWireOut(win::BYTE* flag)
{
    return Put(flag, Bit(m_Registers[REG_ROUTING], ROUTING_DUAL_WIRE_OUT));
}

win::WORD COndineRemote::SetFrontPanelMeterSource(win::BYTE source)
{
    // Any nonzero source sets the digital-meter bit.
    m_Registers[REG_ROUTING] = WithBit(m_Registers[REG_ROUTING], ROUTING_METER_DIGITAL, source != 0);
    WriteRegister(REG_ROUTING, m_Registers[REG_ROUTING]);
    return RESULT_OK;
}

win::WORD COndineRemote::GetFrontPanelMeterSource(win::BYTE* source)
{
    return Put(source, Bit(m_Registers[REG_ROUTING], ROUTING_METER_DIGITAL));
}

win::WORD COndineRemote::SetVSlotOutSource(win::BYTE source)
{
    // Inverted: source 0 sets the analog bit and any other value clears it, so GetVSlotOutSource
    // answers 0 for 0 and 1 for every nonzero value set.
    m_Registers[REG_ROUTING] = WithBit(m_Registers[REG_ROUTING], ROUTING_VSLOT_OUT_ANALOG, source == 0);
    WriteRegister(REG_ROUTING, m_Registers[REG_ROUTING]);
    return RESULT_OK;
}

win::WORD COndineRemote::GetVSlotOutSource(win::BYTE* source)
{
    return Put(source, 1u - (Bit(m_Registers[REG_ROUTING], ROUTING_VSLOT_OUT_ANALOG) ? 1u : 0u));
}

// ---------------------------------------------------------------------------------------------
// Options and status

win::WORD COndineRemote::SetRegister5Bit4(win::BYTE flag)
{
    m_Registers[REG_OPTIONS] = WithBit(m_Registers[REG_OPTIONS], OPTIONS_BIT4, flag != 0);
    WriteRegister(REG_OPTIONS, m_Registers[REG_OPTIONS]);
    return RESULT_OK;
}

win::WORD COndineRemote::GetTrimOrigin(win::BYTE* origin)
{
    // These option getters each answer 1 when their bit in the options register is set, 0
    // otherwise.
    return Put(origin, Bit(m_Registers[REG_OPTIONS], OPTIONS_TRIM_REMOTE));
}

win::WORD COndineRemote::GetFrontPanelTrim(win::BYTE* level)
{
    return Put(level, Bit(m_Registers[REG_OPTIONS], OPTIONS_FRONT_PANEL_PLUS_4));
}

win::WORD COndineRemote::GetPowerUpMode(win::BYTE* mode)
{
    return Put(mode, Bit(m_Registers[REG_OPTIONS], OPTIONS_POWER_UP_ON));
}

win::WORD COndineRemote::GetVSlotChannelMode(win::BYTE* flag)
{
    return Put(flag, Bit(m_Registers[REG_OPTIONS], OPTIONS_VSLOT_WIDE));
}

win::WORD COndineRemote::GetRegister5Bit5(win::BYTE* flag)
{
    return Put(flag, Bit(m_Registers[REG_OPTIONS], OPTIONS_BIT5));
}

win::WORD COndineRemote::GetDigitalInputLock(win::BYTE* bits)
{
    // The whole lock register is passed on unmasked, one bit per digital input as the converter
    // reports them.
    return Put(bits, m_Registers[REG_DIGITAL_LOCK]);
}

win::WORD COndineRemote::GetPhaseHoldStatus(win::BYTE* bits)
{
    return Put(bits, m_Registers[REG_PHASEHOLD_STATUS] & PHASEHOLD_STATUS_MASK);
}

win::WORD COndineRemote::IsXR(win::BYTE* flag)
{
    // Firmware older than EDITION_MIN_FIRMWARE_REV always answers 0; newer firmware answers 1 when
    // the EDITION_NOT_XR bit of the phase-hold status register is clear.
    const bool edition = (m_Registers[REG_FIRMWARE_REV] & FIRMWARE_REV_MASK) >= EDITION_MIN_FIRMWARE_REV;
    return Put(flag, edition && !Bit(m_Registers[REG_PHASEHOLD_STATUS], EDITION_NOT_XR));
}

win::WORD COndineRemote::IsQS(win::BYTE* flag)
{
    const bool edition = (m_Registers[REG_FIRMWARE_REV] & FIRMWARE_REV_MASK) >= EDITION_MIN_FIRMWARE_REV;
    return Put(flag, edition && !Bit(m_Registers[REG_PHASEHOLD_STATUS], EDITION_NOT_QS));
}

win::WORD COndineRemote::GetVSlotDeviceID(win::BYTE* id)
{
    const win::BYTE card = m_Registers[REG_VSLOT_DEVICE_ID];
    // VSLOT_ID_VX_MADI_ALT is reported as VSLOT_ID_VX_MADI, so callers see one ID for both.
    return Put(id, card == VSLOT_ID_VX_MADI_ALT ? VSLOT_ID_VX_MADI : card);
}

win::WORD COndineRemote::GetVSlotFirmwareRev(win::BYTE* rev)
{
    return Put(rev, m_Registers[REG_VSLOT_FIRMWARE_REV]);
}

win::WORD COndineRemote::GetVSlotPCBRev(win::BYTE* rev)
{
    return Put(rev, m_Registers[REG_VSLOT_PCB_REV]);
}

// ---------------------------------------------------------------------------------------------
// Meters

win::WORD COndineRemote::GetMeter(win::WORD channel, win::BYTE* level)
{
    // MeterIndexOfChannel picks the slot in the meter copy; the channel is not range-checked here.
    return Put(level, m_MeterLevels[MeterIndexOfChannel(channel)]);
}

win::WORD COndineRemote::GetOverload(win::WORD channel, win::BYTE* flag)
{
    return Put(flag, m_Overloads[MeterIndexOfChannel(channel)]);
}

// Sends nothing and leaves the copied overload flags as they are.
win::WORD COndineRemote::ResetOverload(win::WORD /*channel*/)
{
    return RESULT_OK;
}

// ---------------------------------------------------------------------------------------------
// Monitor mixer

win::WORD COndineRemote::SetVolume(win::BYTE input, win::BYTE output, win::BYTE attenuation,
                                   win::BYTE /*final*/)
{
    MixerRegisters regs{};
    // MixerRegistersOf rejects input and output out of range and gives the attenuation and source
    // register numbers; the final argument is not used.
    if (!MixerRegistersOf(input, output, regs))
    {
        return RESULT_OUT_OF_RANGE;
    }
    // 255 is the register's mute; only the mute setter may write it.
    if (attenuation == MIXER_VOLUME_MUTE)
    {
        attenuation = MIXER_VOLUME_MAX;
    }
    // An unchanged attenuation sends nothing, so repeated calls from a control cost no MIDI
    // traffic.
    if (attenuation == m_Volumes[output][input])
    {
        return RESULT_OK;
    }
    m_Volumes[output][input] = attenuation;
    // A muted input keeps 255 in the converter and gets the new volume when it is unmuted.
    if (m_Mutes[output][input] == 0)
    {
        WriteRegister(regs.attenuation, attenuation);
    }
    return RESULT_OK;
}

win::WORD COndineRemote::GetVolume(win::BYTE input, win::BYTE output, win::BYTE* attenuation)
{
    if (input >= MIXER_INPUT_COUNT || output >= MIXER_OUTPUT_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    return Put(attenuation, m_Volumes[output][input]);
}

win::WORD COndineRemote::SetMute(win::BYTE input, win::BYTE output, win::BYTE flag)
{
    MixerRegisters regs{};
    if (!MixerRegistersOf(input, output, regs))
    {
        return RESULT_OUT_OF_RANGE;
    }
    // Any nonzero flag is stored as 1, so 1 and 5 count as the same state and the second call
    // sends nothing.
    const win::BYTE mute = flag != 0 ? 1 : 0;
    if (mute == m_Mutes[output][input])
    {
        return RESULT_OK;
    }
    m_Mutes[output][input] = mute;
    // Muting writes 255; unmuting writes the stored volume, including any change made while muted:
    // volume 40, muted, SetVolume to 60, unmuted sends 60.
    WriteRegister(regs.attenuation, mute != 0 ? MIXER_VOLUME_MUTE : m_Volumes[output][input]);
    return RESULT_OK;
}

win::WORD COndineRemote::GetMute(win::BYTE input, win::BYTE output, win::BYTE* flag)
{
    if (input >= MIXER_INPUT_COUNT || output >= MIXER_OUTPUT_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    return Put(flag, m_Mutes[output][input]);
}

win::WORD COndineRemote::SetSource(win::BYTE input, win::BYTE output, win::BYTE source)
{
    MixerRegisters regs{};
    if (!MixerRegistersOf(input, output, regs))
    {
        return RESULT_OUT_OF_RANGE;
    }
    // The source value is not range-checked here; only an unchanged value is skipped.
    if (source == m_Sources[output][input])
    {
        return RESULT_OK;
    }
    m_Sources[output][input] = source;
    WriteRegister(regs.source, source);
    return RESULT_OK;
}

win::WORD COndineRemote::GetSource(win::BYTE input, win::BYTE output, win::BYTE* source)
{
    if (input >= MIXER_INPUT_COUNT || output >= MIXER_OUTPUT_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    return Put(source, m_Sources[output][input]);
}

// ---------------------------------------------------------------------------------------------
// Service readings

win::WORD COndineRemote::GetTemperature(win::BYTE* celsius)
{
    const win::BYTE reading = m_Registers[REG_TEMPERATURE];
    // Readings above TEMPERATURE_MAX are reported as 0.
    return Put(celsius, reading <= TEMPERATURE_MAX ? reading : 0);
}

win::WORD COndineRemote::GetECount(win::BYTE* value)
{
    const win::BYTE count = m_Registers[REG_E_COUNT];
    // The register holds the count minus one: 4 reads as 5, and 0xFF reads as 0.
    return Put(value, count == 0xFF ? 0u : count + 1u);
}

win::WORD COndineRemote::GetCCount(win::BYTE* value)
{
    const win::BYTE count = m_Registers[REG_C_COUNT];
    return Put(value, count == 0xFF ? 0u : count + 1u);
}

win::WORD COndineRemote::GetSCount(win::WORD* value)
{
    if (value == nullptr)
    {
        return RESULT_FAILED;
    }
    // Low byte at REG_S_COUNT, high byte at the next register; bytes 0x01 and 0x02 give 0x0201 =
    // 513, reported as 514, and 0xFFFF reads as 0.
    const unsigned count = m_Registers[REG_S_COUNT + 1] * 256u + m_Registers[REG_S_COUNT];
    *value = static_cast<win::WORD>(count == 0xFFFF ? 0u : count + 1u);
    return RESULT_OK;
}

// ---------------------------------------------------------------------------------------------
// VX-FW channel mode

#ifndef CONVERTER_LINK_ASIO

win::WORD COndineRemote::GetVXFWMode(win::BYTE* mode)
{
    // A null mode pointer is ignored and 0 is returned in every case.
    Put(mode, m_Registers[REG_OSTAT_VXFW_MODE]);
    return 0;
}

namespace
{
// Time for the mode write to reach the converter before the link is closed.
constexpr win::DWORD VXFW_MODE_WRITE_SETTLE_MS = 250;
// Time after closing for the converter to reset its link before Service may re-open it.
constexpr win::DWORD VXFW_MODE_RESET_MS = 1000;
} // namespace

win::WORD COndineRemote::SetVXFWMode(win::BYTE mode)
{
    if (mode > VXFW_MODE_MAX)
    {
        return RESULT_OUT_OF_RANGE;
    }
    // The same mode again closes nothing; a mode above VXFW_MODE_MAX was already rejected.
    if (mode == m_Registers[REG_OSTAT_VXFW_MODE])
    {
        return RESULT_OK;
    }
    // Started from a handler inside another reset's wait, it would turn the service back on
    // while the outer reset still has the link closed.
    if (m_bResettingLink)
    {
        return RESULT_FAILED;
    }
    m_bResettingLink = true;
    // The copy takes the new mode before the write, so GetVXFWMode answers it during the waits.
    m_Registers[REG_OSTAT_VXFW_MODE] = mode;
    m_ucStatus = CONNECTION_STATUS_RESETTING;
    WriteRegister(REG_OSTAT_VXFW_MODE, mode);

    // The converter resets its link to the card with the new mode; the next Service call
    // re-opens the link and selects the connection again. A quit during the waits ends them
    // early; the link is closed all the same.
    m_bAllowService = false;
    // A WM_QUIT during the first wait skips the second wait but not the close.
    const bool quitting = !WaitPumping(VXFW_MODE_WRITE_SETTLE_MS);
    if (m_pOndineIF != nullptr)
    {
        m_pOndineIF->Close();
    }
    // The link stays closed on return; re-opening and reselecting are left to Service once it is
    // allowed again.
    m_ucStatus = CONNECTION_STATUS_DISCONNECTED;
    if (!quitting)
    {
        WaitPumping(VXFW_MODE_RESET_MS);
    }
    m_bAllowService = true;
    m_bResettingLink = false;
    return RESULT_OK;
}

#endif

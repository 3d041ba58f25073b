// The value operations of the PCI-card converter: getters answer from the two blocks the driver
// delivers, setters write one named control at once and leave the driver's answer to the next
// slow block.

#include "converter_link/OndineMixer.h"

#include "converter_link/RegisterMap.h"

using namespace win;

namespace
{

// Interface clock-source code (the index) to the driver's "Current Source" value.
constexpr DWORD CLOCK_SOURCE_DRIVER_VALUES[SYNC_SOURCE_COUNT] = {0, 1, 2, 6, 3, 4, 5};

// The card's meter block has a byte for every meter of the register map, in the same order.
static_assert(CARD_METER_COUNT == METER_COUNT);

std::size_t MixerCell(BYTE input, BYTE output)
{
    return 2u * output + input;
}

} // namespace

DWORD COndineMixer::SlowDword(std::size_t offset) const
{
    const BYTE* p = m_SlowControls.data + offset;
    return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
           (static_cast<DWORD>(p[3]) << 24);
}

BYTE COndineMixer::ReadControlByte(CMixerControl& control)
{
    DWORD value = 0;
    control.GetValue(&value, sizeof(value));
    return LOBYTE(value);
}

bool COndineMixer::MixerCellInRange(BYTE input, BYTE output)
{
    return output < MIXER_OUTPUT_COUNT && input < CARD_MIXER_INPUTS;
}

// ---- Identity: read from the driver at each call ----

WORD COndineMixer::GetSerialNumber(DWORD* serial)
{
    DWORD value = 0;
    if (m_SerialNumber.GetValue(&value, sizeof(value)))
    {
        *serial = value;
    }
    return RESULT_OK;
}

WORD COndineMixer::GetDeviceID(BYTE* id)
{
    *id = ReadControlByte(m_DeviceID);
    return RESULT_OK;
}

WORD COndineMixer::GetPCBRev(BYTE* rev)
{
    *rev = ReadControlByte(m_PCBRev);
    return RESULT_OK;
}

WORD COndineMixer::GetFirmwareRev(BYTE* rev)
{
    *rev = ReadControlByte(m_FirmwareRev);
    return RESULT_OK;
}

WORD COndineMixer::GetVSlotDeviceID(BYTE* id)
{
    // Passed on as the driver reports it: this path folds no card id into another.
    *id = ReadControlByte(m_VSlotDeviceID);
    return RESULT_OK;
}

WORD COndineMixer::GetVSlotFirmwareRev(BYTE* rev)
{
    *rev = ReadControlByte(m_VSlotFirmwareRev);
    return RESULT_OK;
}

WORD COndineMixer::GetVSlotPCBRev(BYTE* rev)
{
    *rev = ReadControlByte(m_VSlotPCBRev);
    return RESULT_OK;
}

// ---- Trims, clock and routing ----

WORD COndineMixer::SetTrim(WORD group, BYTE level)
{
    // The driver's trim is the other way round: 0 is +4 dBu.
    const DWORD value = level == TRIM_PLUS_4_DBU ? 0 : 1;
    if (group < TRIM_GROUP_COUNT)
    {
        m_Trim[group].SetValue(value);
        return RESULT_OK;
    }
    // TRIM_GROUP_ALL, and any group beyond the eight, sets them all as the register path does.
    for (CMixerControl& trim : m_Trim)
    {
        trim.SetValue(value);
    }
    return RESULT_OK;
}

WORD COndineMixer::GetTrim(WORD group, BYTE* level)
{
    if (group >= TRIM_GROUP_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    *level = SlowByte(CARD_BLOCK_TRIMS + 4u * group) == 0 ? TRIM_PLUS_4_DBU : TRIM_MINUS_10_DBV;
    return RESULT_OK;
}

WORD COndineMixer::SetSyncSource(BYTE source)
{
    if (source >= SYNC_SOURCE_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    m_CurrentSource.SetValue(CLOCK_SOURCE_DRIVER_VALUES[source]);
    return RESULT_OK;
}

WORD COndineMixer::GetSyncSource(BYTE* source)
{
    const DWORD value = SlowDword(CARD_BLOCK_CLOCK_SOURCE);
    for (BYTE code = 0; code < SYNC_SOURCE_COUNT; ++code)
    {
        if (CLOCK_SOURCE_DRIVER_VALUES[code] == value)
        {
            *source = code;
            break;
        }
    }
    return RESULT_OK;
}

WORD COndineMixer::SetPhaseHold(BYTE flag)
{
    m_PhaseHold.SetValue(flag != 0 ? 1 : 0);
    return RESULT_OK;
}

WORD COndineMixer::GetPhaseHold(BYTE* flag)
{
    *flag = SlowByte(CARD_BLOCK_PHASEHOLD);
    return RESULT_OK;
}

WORD COndineMixer::SetSampleRate(BYTE rate)
{
    if (rate >= SAMPLE_RATE_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    m_RateSelect.SetValue(SAMPLE_RATE_HZ[rate]);
    return RESULT_OK;
}

WORD COndineMixer::GetSampleRate(BYTE* rate)
{
    const DWORD hz = SlowDword(CARD_BLOCK_SAMPLE_RATE);
    for (BYTE code = 0; code < SAMPLE_RATE_COUNT; ++code)
    {
        if (SAMPLE_RATE_HZ[code] == hz)
        {
            *rate = code;
            return RESULT_OK;
        }
    }
    return RESULT_OUT_OF_RANGE;
}

WORD COndineMixer::GetSyncSourceFault(BYTE* flag)
{
    *flag = 0;
    return RESULT_OK;
}

WORD COndineMixer::SetAnalogOutSource(BYTE source)
{
    m_AnalogOutSource.SetValue(source);
    return RESULT_OK;
}

WORD COndineMixer::GetAnalogOutSource(BYTE* source)
{
    *source = SlowByte(CARD_BLOCK_ANALOG_OUT_SOURCE);
    return RESULT_OK;
}

WORD COndineMixer::SetDigitalOutSource(BYTE source)
{
    m_DigitalOutSource.SetValue(source);
    return RESULT_OK;
}

WORD COndineMixer::GetDigitalOutSource(BYTE* source)
{
    *source = SlowByte(CARD_BLOCK_DIGITAL_OUT_SOURCE);
    return RESULT_OK;
}

WORD COndineMixer::SetDualWireIn(BYTE flag)
{
    m_DualWireIn.SetValue(flag != 0 ? 1 : 0);
    return RESULT_OK;
}

WORD COndineMixer::GetDualWireIn(BYTE* flag)
{
    *flag = SlowByte(CARD_BLOCK_DUAL_WIRE_IN);
    return RESULT_OK;
}

WORD COndineMixer::SetDualWireOut(BYTE flag)
{
    m_DualWireOut.SetValue(flag != 0 ? 1 : 0);
    return RESULT_OK;
}

WORD COndineMixer::GetDualWireOut(BYTE* flag)
{
    *flag = SlowByte(CARD_BLOCK_DUAL_WIRE_OUT);
    return RESULT_OK;
}

WORD COndineMixer::SetFrontPanelMeterSource(BYTE source)
{
    m_MeterSource.SetValue(source);
    return RESULT_OK;
}

WORD COndineMixer::GetFrontPanelMeterSource(BYTE* source)
{
    *source = SlowByte(CARD_BLOCK_METER_SOURCE);
    return RESULT_OK;
}

WORD COndineMixer::SetVSlotOutSource(BYTE source)
{
    // The driver takes the interface's code as it is (the register path inverts it).
    m_VSlotOutSource.SetValue(source);
    return RESULT_OK;
}

WORD COndineMixer::GetVSlotOutSource(BYTE* source)
{
    *source = SlowByte(CARD_BLOCK_VSLOT_OUT_SOURCE);
    return RESULT_OK;
}

// ---- Options and status ----

WORD COndineMixer::GetTrimOrigin(BYTE* origin)
{
    *origin = SlowByte(CARD_BLOCK_TRIM_ORIGIN) == 0 ? TRIM_ORIGIN_LOCAL : TRIM_ORIGIN_REMOTE;
    return RESULT_OK;
}

WORD COndineMixer::GetFrontPanelTrim(BYTE* level)
{
    *level = SlowByte(CARD_BLOCK_FRONT_PANEL_TRIM) == 0 ? TRIM_PLUS_4_DBU : TRIM_MINUS_10_DBV;
    return RESULT_OK;
}

WORD COndineMixer::GetPowerUpMode(BYTE* /*mode*/)
{
    return RESULT_FAILED;
}

WORD COndineMixer::GetVSlotChannelMode(BYTE* /*flag*/)
{
    return RESULT_FAILED;
}

WORD COndineMixer::GetRegister5Bit5(BYTE* /*flag*/)
{
    return RESULT_FAILED;
}

WORD COndineMixer::GetDigitalInputLock(BYTE* bits)
{
    *bits = SlowByte(CARD_BLOCK_DIGITAL_INPUT_LOCK);
    return RESULT_OK;
}

WORD COndineMixer::GetPhaseHoldStatus(BYTE* bits)
{
    *bits = SlowByte(CARD_BLOCK_PHASEHOLD_STATUS);
    return RESULT_OK;
}

WORD COndineMixer::IsXR(BYTE* flag)
{
    *flag = static_cast<BYTE>((SlowDword(CARD_BLOCK_PHASEHOLD_STATUS) >> CARD_PHASEHOLD_STATUS_XR_BIT) & 1);
    return RESULT_OK;
}

WORD COndineMixer::IsQS(BYTE* flag)
{
    *flag = static_cast<BYTE>((SlowDword(CARD_BLOCK_PHASEHOLD_STATUS) >> CARD_PHASEHOLD_STATUS_QS_BIT) & 1);
    return RESULT_OK;
}

// ---- Meters ----

WORD COndineMixer::GetMeter(WORD channel, BYTE* level)
{
    *level = m_FastControls.data[CARD_BLOCK_METERS + MeterIndexOfChannel(channel)];
    return RESULT_OK;
}

WORD COndineMixer::GetOverload(WORD channel, BYTE* flag)
{
    *flag = SlowByte(CARD_BLOCK_OVERLOADS + MeterIndexOfChannel(channel));
    return RESULT_OK;
}

WORD COndineMixer::ResetOverload(WORD /*channel*/)
{
    return RESULT_OK;
}

// ---- Monitor mixer: inputs A and B of outputs 0-31 ----
//
// Outputs above 31 have neither controls nor block cells; they are refused rather than reaching
// the next row of the block or past the control arrays. The setters send every input above A to
// the B control; the getters refuse them, since their cells belong to the next output.

WORD COndineMixer::SetVolume(BYTE input, BYTE output, BYTE attenuation, BYTE /*final*/)
{
    if (output >= MIXER_OUTPUT_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    // Muting is the mute control's job; the volume never writes the mute value.
    if (attenuation == MIXER_VOLUME_MUTE)
    {
        attenuation = MIXER_VOLUME_MAX;
    }
    (input == MIXER_INPUT_A ? m_VolumeA : m_VolumeB)[output].SetValue(attenuation);
    return RESULT_OK;
}

WORD COndineMixer::GetVolume(BYTE input, BYTE output, BYTE* attenuation)
{
    if (!MixerCellInRange(input, output))
    {
        return RESULT_OUT_OF_RANGE;
    }
    const std::size_t cell = MixerCell(input, output);
    const BYTE value = m_SlowControls.data[CARD_BLOCK_MIXER_ATTENUATIONS + cell];
    if (value == MIXER_VOLUME_MUTE)
    {
        // The driver reports a muted input by its attenuation; the mute flag follows until the
        // next slow block.
        *attenuation = 0;
        m_SlowControls.data[CARD_BLOCK_MIXER_MUTES + cell] = 1;
    }
    else
    {
        *attenuation = value;
    }
    return RESULT_OK;
}

WORD COndineMixer::SetMute(BYTE input, BYTE output, BYTE flag)
{
    if (output >= MIXER_OUTPUT_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    (input == MIXER_INPUT_A ? m_MuteA : m_MuteB)[output].SetValue(flag != 0 ? 1 : 0);
    return RESULT_OK;
}

WORD COndineMixer::GetMute(BYTE input, BYTE output, BYTE* flag)
{
    if (!MixerCellInRange(input, output))
    {
        return RESULT_OUT_OF_RANGE;
    }
    *flag = SlowByte(CARD_BLOCK_MIXER_MUTES + MixerCell(input, output));
    return RESULT_OK;
}

WORD COndineMixer::SetSource(BYTE input, BYTE output, BYTE source)
{
    if (output >= MIXER_OUTPUT_COUNT)
    {
        return RESULT_OUT_OF_RANGE;
    }
    (input == MIXER_INPUT_A ? m_SourceA : m_SourceB)[output].SetValue(source);
    return RESULT_OK;
}

WORD COndineMixer::GetSource(BYTE input, BYTE output, BYTE* source)
{
    if (!MixerCellInRange(input, output))
    {
        return RESULT_OUT_OF_RANGE;
    }
    *source = SlowByte(CARD_BLOCK_MIXER_SOURCES + MixerCell(input, output));
    return RESULT_OK;
}

// ---- Service readings the card path does not offer ----

WORD COndineMixer::GetTemperature(BYTE* celsius)
{
    *celsius = 0;
    return RESULT_FAILED;
}

WORD COndineMixer::GetECount(BYTE* value)
{
    *value = 0;
    return RESULT_FAILED;
}

WORD COndineMixer::GetCCount(BYTE* value)
{
    *value = 0;
    return RESULT_FAILED;
}

WORD COndineMixer::GetSCount(WORD* value)
{
    *value = 0;
    return RESULT_FAILED;
}

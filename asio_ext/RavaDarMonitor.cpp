#include <cstdint>

#include "asio_ext/RavaDar.h"
#include "converter_link/DebugTrace.h"
#include "converter_link/OndineMixerInterface.h"

namespace
{

// B[j] = the integer part of 10^(8.75 - 0.025 (j + 1)): forty thresholds 0.5 dB apart, the
// first 0.1 dB below unity gain; each further decade of gain repeats them divided by ten.
constexpr std::uint32_t GAIN_THRESHOLDS[40] = {
    530884444, 501187233, 473151258, 446683592, 421696503, 398107170, 375837404, 354813389, 334965439, 316227766,
    298538261, 281838293, 266072505, 251188643, 237137370, 223872113, 211348903, 199526231, 188364908, 177827941,
    167880401, 158489319, 149623565, 141253754, 133352143, 125892541, 118850222, 112201845, 105925372, 100000000,
    94406087,  89125093,  84139514,  79432823,  74989420,  70794578,  66834391,  63095734,  59566214,  56234132,
};

constexpr int ATTENUATION_SILENT = 180;
constexpr int PAN_CENTRE_STEP = 16383;
constexpr int PAN_FULL_STEP = 32767;
// Monitoring rows exist for hardware inputs 0-15; the left output of a pair must leave room
// for its right neighbour among outputs 0-31.
constexpr win::BYTE MAX_MONITOR_INPUT = 15;
constexpr win::BYTE MAX_LEFT_OUTPUT = MIXER_OUTPUT_COUNT - 2;

} // namespace

win::BYTE GainToSteps(std::uint32_t gain)
{
    std::uint32_t divisor = 1;
    for (int k = 0; k < 5; ++k)
    {
        for (int j = 0; j < 40; ++j)
        {
            if (gain >= GAIN_THRESHOLDS[j] / divisor)
            {
                return static_cast<win::BYTE>(40 * k + j);
            }
        }
        divisor *= 10;
    }
    return ATTENUATION_SILENT;
}

std::int32_t CRavaDar::SetInputMonitor(std::int32_t input, std::int32_t output, std::int32_t gain,
                                       std::int32_t state, std::int32_t pan)
{
    if (m_bIgnoreDirectMonitor != 0)
    {
        return ASE_NotPresent;
    }
    if (m_pOndineMixerIF == nullptr)
    {
        DebugTrace("CRavaDar::SetInputMonitor: m_pOndineMixerIF is NULL!\n");
        return ASE_NotPresent;
    }
    const bool on = state != 0;
    if (on && m_bMonitorRoutingSet == 0)
    {
        // The analog outputs must play the monitor mixer for any of this to be heard.
        win::BYTE source = OUT_SOURCE_ANALOG_IN;
        if (m_pOndineMixerIF->GetAnalogOutSource(&source) != RESULT_OK || source != OUT_SOURCE_REMOTE)
        {
            m_pOndineMixerIF->SetAnalogOutSource(OUT_SOURCE_REMOTE);
        }
        m_bMonitorRoutingSet = 1;
    }
    output = (output / 2) * 2;
    if (input == -1)
    {
        return ASE_SUCCESS;
    }
    const AE_CHANNEL_INFO* in = GetInputChannel(static_cast<std::uint32_t>(input));
    const AE_CHANNEL_INFO* out = GetOutputChannel(static_cast<std::uint32_t>(output));
    if (in == nullptr || out == nullptr)
    {
        return ASE_NotPresent;
    }
    const auto source = static_cast<win::BYTE>(in->HardwareChannel & 0xFF);
    const auto left = static_cast<win::BYTE>(out->HardwareChannel & 0xFF);
    // Checked before the row and the right output are formed, so neither can wrap round onto
    // source A or B of another output.
    if (source > MAX_MONITOR_INPUT || left > MAX_LEFT_OUTPUT)
    {
        return ASE_NotPresent;
    }
    const auto row = static_cast<win::BYTE>(MIXER_INPUT_EXT + source);
    const auto right = static_cast<win::BYTE>(left + 1);

    if (on)
    {
        m_pOndineMixerIF->SetSource(row, left, static_cast<win::BYTE>(MIXER_SOURCE_ANALOG_IN + source));
        m_pOndineMixerIF->SetSource(row, right, static_cast<win::BYTE>(MIXER_SOURCE_ANALOG_IN + source));

        // ASIO gains and pans are never negative; one that is counts as silence, or far left.
        const int steps = GainToSteps(gain < 0 ? 0u : static_cast<std::uint32_t>(gain));
        int level = ATTENUATION_SILENT - steps;
        if (level < 0)
        {
            level = 0;
        }
        const int p = (pan < 0 ? 0 : pan) / 65536;
        int leftAttenuation = 0;
        int rightAttenuation = 0;
        if (p > PAN_CENTRE_STEP)
        {
            leftAttenuation = ATTENUATION_SILENT - (PAN_FULL_STEP - p) * level / PAN_CENTRE_STEP;
            rightAttenuation = ATTENUATION_SILENT - level;
        }
        else
        {
            leftAttenuation = ATTENUATION_SILENT - level;
            rightAttenuation = ATTENUATION_SILENT - p * level / PAN_CENTRE_STEP;
        }
        // Stored first: the unmute below sends the stored attenuation.
        m_pOndineMixerIF->SetVolume(row, left, static_cast<win::BYTE>(leftAttenuation), 0);
        m_pOndineMixerIF->SetVolume(row, right, static_cast<win::BYTE>(rightAttenuation), 0);
    }
    m_pOndineMixerIF->SetMute(row, left, on ? 0 : 1);
    m_pOndineMixerIF->SetMute(row, right, on ? 0 : 1);
    return ASE_SUCCESS;
}

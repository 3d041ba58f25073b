#include "converter_link/MixerControl.h"

#include <array>
#include <cstring>
#include <vector>

using namespace win;

namespace
{

// Room on the stack for the common multi-channel reads (a few 32-bit values); anything bigger
// is rare and goes to the heap.
constexpr std::size_t LOCAL_DETAILS_BYTES = 512;

} // namespace

CMixerControl::CMixerControl() = default;

CMixerControl::~CMixerControl() = default;

bool CMixerControl::Bind(CMixerAPI* api, const MIXERLINEA* line, const MIXERCONTROLA* control)
{
    if (api == nullptr || line == nullptr || control == nullptr)
    {
        Unbind();
        return false;
    }
    m_pAPI = api;
    m_dwLineChannels = line->cChannels;
    std::memcpy(&m_Control, control, sizeof(MIXERCONTROLA));
    return true;
}

void CMixerControl::Unbind()
{
    m_pAPI = nullptr;
    m_dwLineChannels = 0;
    std::memset(&m_Control, 0, sizeof(MIXERCONTROLA));
}

DWORD CMixerControl::RequestChannels() const
{
    return (m_Control.fdwControl & MIXERCONTROL_CONTROLF_UNIFORM) != 0 ? 1 : m_dwLineChannels;
}

bool CMixerControl::ListFits(DWORD channels) const
{
    // Items and channels both come from the driver: checked one by one, so the product cannot
    // overflow, before the list is sized by it.
    return m_Control.cMultipleItems <= MIXER_LIST_ENTRIES && channels <= MIXER_LIST_ENTRIES &&
           m_Control.cMultipleItems * channels <= MIXER_LIST_ENTRIES;
}

bool CMixerControl::GetValue(void* buffer, DWORD size)
{
    if (m_pAPI == nullptr || buffer == nullptr)
    {
        return false;
    }
    const DWORD channels = RequestChannels();
    if (channels > MIXER_MAX_CHANNELS)
    {
        return false;
    }
    // The driver fills one value per channel it is asked for; room for at least one.
    const DWORD slots = channels == 0 ? 1 : channels;

    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(MIXERCONTROLDETAILS);
    details.dwControlID = m_Control.dwControlID;
    details.cChannels = channels;
    details.cMultipleItems = m_Control.cMultipleItems;

    if (IsList())
    {
        if (!ListFits(slots) || size < sizeof(DWORD))
        {
            return false;
        }
        // The list's entries are 32 bits each whatever size the caller's buffer has, so the
        // driver's stride stays inside the list.
        std::array<DWORD, MIXER_LIST_ENTRIES> list{};
        details.cbDetails = sizeof(DWORD);
        details.paDetails = list.data();
        if (m_pAPI->GetControlDetails(&details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
        {
            return false;
        }
        for (DWORD item = 0; item < m_Control.cMultipleItems; ++item)
        {
            if (list[item] != 0)
            {
                std::memcpy(buffer, &item, sizeof(item));
                break;
            }
        }
        return true;
    }

    details.cbDetails = size;
    if (slots == 1)
    {
        details.paDetails = buffer;
        return m_pAPI->GetControlDetails(&details, MIXER_GETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
    }

    // A control that is not uniform answers for every channel of its line; the caller's buffer
    // holds one channel, so the driver writes into one big enough for all of them.
    const std::size_t total = static_cast<std::size_t>(size) * slots;
    std::array<BYTE, LOCAL_DETAILS_BYTES> local;
    std::vector<BYTE> heap;
    BYTE* all = local.data();
    if (total > local.size())
    {
        heap.resize(total);
        all = heap.data();
    }
    details.paDetails = all;
    if (m_pAPI->GetControlDetails(&details, MIXER_GETCONTROLDETAILSF_VALUE) != MMSYSERR_NOERROR)
    {
        return false;
    }
    std::memcpy(buffer, all, size);
    return true;
}

bool CMixerControl::SetValue(DWORD value)
{
    if (m_pAPI == nullptr)
    {
        return false;
    }
    const DWORD channels = RequestChannels();
    if (channels > MIXER_MAX_CHANNELS)
    {
        return false;
    }
    const DWORD slots = channels == 0 ? 1 : channels;

    MIXERCONTROLDETAILS details{};
    details.cbStruct = sizeof(MIXERCONTROLDETAILS);
    details.dwControlID = m_Control.dwControlID;
    details.cChannels = channels;
    details.cMultipleItems = m_Control.cMultipleItems;
    details.cbDetails = sizeof(DWORD);

    std::array<DWORD, MIXER_LIST_ENTRIES> entries{};
    if (IsList())
    {
        // Only an item the control has can be selected, and only within the exchanged list.
        if (!ListFits(slots) || value >= m_Control.cMultipleItems)
        {
            return false;
        }
        for (DWORD channel = 0; channel < slots; ++channel)
        {
            entries[channel * m_Control.cMultipleItems + value] = 1;
        }
    }
    else
    {
        // Every channel gets the value: a driver reads one per channel it was told of.
        for (DWORD channel = 0; channel < slots; ++channel)
        {
            entries[channel] = value;
        }
    }
    details.paDetails = entries.data();
    return m_pAPI->SetControlDetails(&details, MIXER_SETCONTROLDETAILSF_VALUE) == MMSYSERR_NOERROR;
}

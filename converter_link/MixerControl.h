#pragma once

// One bound mixer control: its record, the channel count of its line and the mixer interface it
// is read and written through.

#include "converter_link/MixerAPI.h"

// The item list of a list control is exchanged in this many 32-bit entries (items times
// channels), so a list control selects items 0-127 at most.
inline constexpr win::DWORD MIXER_LIST_ENTRIES = 128;

// No line of the card has more channels than this; a count above it from the driver is refused
// rather than sizing a buffer.
inline constexpr win::DWORD MIXER_MAX_CHANNELS = 128;

class CMixerControl
{
public:
    CMixerControl();
    virtual ~CMixerControl();

    bool Bind(CMixerAPI* api, const win::MIXERLINEA* line, const win::MIXERCONTROLA* control);
    // Forgets the binding, so a control the next connection lacks cannot reach an old one.
    void Unbind();
    bool IsBound() const { return m_pAPI != nullptr; }
    win::DWORD ControlID() const { return m_Control.dwControlID; }

    // Reads the first channel's value (size bytes) into buffer; for a list control the index
    // of the selected item, as 32 bits.
    bool GetValue(void* buffer, win::DWORD size);
    // Writes value to every channel; for a list control selects item value.
    bool SetValue(win::DWORD value);

private:
    win::DWORD RequestChannels() const;
    bool IsList() const { return m_Control.cMultipleItems != 0; }
    bool ListFits(win::DWORD channels) const;

    CMixerAPI* m_pAPI = nullptr;
    win::DWORD m_dwLineChannels = 0;
    win::MIXERCONTROLA m_Control{};
};

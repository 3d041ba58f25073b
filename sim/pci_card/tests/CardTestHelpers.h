/*
 * Wraps the system's mixer calls so a test can open a card's mixer device, load its converter line
 * (DST_LINE) and adapter line (DST_UNDEFINED), and reach controls by short name. OpenCard's
 * constructor opens the device and fetches both lines and their control lists once. Read, Write,
 * Slow and Fast then find a control with Find and go through ReadValue, WriteValue or ReadBlock,
 * each of which builds its request with Details. List controls travel as one DWORD flag per item,
 * and the chosen index is turned into or out of that array. Failures use non-fatal gtest checks,
 * so a failed step gives zeroed or pre-filled results and the test goes on.
 */
#pragma once

// Opening a card's mixer device and reaching its controls by short name through the system's
// mixer functions, as a program does.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/mixer/MixerApi.h"
#include "sim/pci_card/CardProtocol.h"

namespace sim::testing
{

using namespace win;

// The line is returned even when the lookup fails. Callers that must tell a missing line apart
// pass result, as the no-adapter configuration does.
inline MIXERLINEA LineByType(HMIXER mixer, DWORD componentType, MMRESULT* result = nullptr)
{
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwComponentType = componentType;
    MMRESULT r = mixerGetLineInfoA(MixerObject(mixer), &line, MIXER_GETLINEINFOF_COMPONENTTYPE);
    if (result)
    {
        *result = r;
    }
    return line;
}

// Sources are addressed by destination index plus source index. A bad index fails the non-fatal
// check and returns the line as far as it was filled.
inline MIXERLINEA SourceLine(HMIXER mixer, const MIXERLINEA& destination, DWORD source)
{
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwDestination = destination.dwDestination;
    line.dwSource = source;
    EXPECT_EQ(mixerGetLineInfoA(MixerObject(mixer), &line, MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
    return line;
}

// The array is sized from the line's own cControls. The device refuses a count that differs from
// the line's, as the two-entry request on the five-control adapter line shows.
inline std::vector<MIXERCONTROLA> Controls(HMIXER mixer, const MIXERLINEA& line)
{
    std::vector<MIXERCONTROLA> controls(line.cControls);
    MIXERLINECONTROLSA request{};
    // The request size is the fixed 24, not sizeof(request), so the device is always driven with
    // that size.
    request.cbStruct = 24; // as the system's 32-bit code fills it in
    request.dwLineID = line.dwLineID;
    request.cControls = line.cControls;
    request.cbmxctrl = sizeof(MIXERCONTROLA);
    request.pamxctrl = controls.data();
    EXPECT_EQ(mixerGetLineControlsA(MixerObject(mixer), &request, MIXER_GETLINECONTROLSF_ALL),
              MMSYSERR_NOERROR);
    return controls;
}

inline std::vector<std::string> ShortNames(const std::vector<MIXERCONTROLA>& controls)
{
    std::vector<std::string> names;
    for (const MIXERCONTROLA& c : controls)
    {
        // strnlen stops at the array's end, so a short name that fills the whole array without a
        // terminator is still read within bounds.
        names.emplace_back(c.szShortName, strnlen(c.szShortName, sizeof(c.szShortName)));
    }
    return names;
}

// Returns the first control whose short name matches. With no match it records a test failure and
// returns a zero-filled control, whose id the device then refuses.
inline MIXERCONTROLA Find(const std::vector<MIXERCONTROLA>& controls, const std::string& name)
{
    for (const MIXERCONTROLA& c : controls)
    {
        if (name == std::string(c.szShortName, strnlen(c.szShortName, sizeof(c.szShortName))))
        {
            return c;
        }
    }
    ADD_FAILURE() << "no control " << name;
    return MIXERCONTROLA{};
}

// A single channel is assumed, and the item count is copied from the control, so list controls get
// a full item array. The size given is per item, not for the whole buffer.
inline MIXERCONTROLDETAILS Details(const MIXERCONTROLA& control, void* data, DWORD size)
{
    MIXERCONTROLDETAILS details{};
    details.cbStruct = 24;
    details.dwControlID = control.dwControlID;
    details.cChannels = 1;
    details.cMultipleItems = control.cMultipleItems;
    details.cbDetails = size;
    details.paDetails = data;
    return details;
}

// Reads a scalar or the selected item of a list.
inline MMRESULT ReadValue(HMIXER mixer, const MIXERCONTROLA& control, DWORD& value)
{
    // A list control needs one DWORD per item; a scalar needs one.
    std::vector<DWORD> list(control.cMultipleItems ? control.cMultipleItems : 1);
    MIXERCONTROLDETAILS details = Details(control, list.data(), sizeof(DWORD));
    MMRESULT result = mixerGetControlDetailsA(MixerObject(mixer), &details, MIXER_GETCONTROLDETAILSF_VALUE);
    if (result == MMSYSERR_NOERROR)
    {
        value = list[0];
        // For a list, the value becomes the index of the first nonzero flag. For example, flags
        // {0,0,1,...} give 2. With no flag set, the value stays list[0], which is 0.
        for (std::size_t i = 0; control.cMultipleItems && i < list.size(); ++i)
        {
            if (list[i])
            {
                value = static_cast<DWORD>(i);
                break;
            }
        }
    }
    return result;
}

inline MMRESULT WriteValue(HMIXER mixer, const MIXERCONTROLA& control, DWORD value)
{
    // For a list, only the flag at the index value is set. A value at or past the item count
    // leaves every flag zero, so nothing is selected and the device answers MIXERR_INVALVALUE, as
    // the SourceA write of 64 shows.
    std::vector<DWORD> list(control.cMultipleItems ? control.cMultipleItems : 1);
    if (control.cMultipleItems)
    {
        if (value < list.size())
        {
            list[value] = 1;
        }
    }
    else
    {
        list[0] = value;
    }
    MIXERCONTROLDETAILS details = Details(control, list.data(), sizeof(DWORD));
    return mixerSetControlDetails(MixerObject(mixer), &details, MIXER_SETCONTROLDETAILSF_VALUE);
}

inline std::vector<BYTE> ReadBlock(HMIXER mixer, const MIXERCONTROLA& control, MMRESULT* result = nullptr)
{
    // The 0xEE fill shows which bytes the device did not write. After an injected read failure,
    // the whole block still reads 0xEE.
    std::vector<BYTE> block(CARD_CONTROLS_BLOCK_SIZE, 0xEE);
    MIXERCONTROLDETAILS details = Details(control, block.data(), static_cast<DWORD>(block.size()));
    MMRESULT r = mixerGetControlDetailsA(MixerObject(mixer), &details, MIXER_GETCONTROLDETAILSF_VALUE);
    if (result)
    {
        *result = r;
    }
    return block;
}

inline DWORD Le32(const std::vector<BYTE>& block, std::size_t offset)
{
    // Little-endian: bytes {0x00,0xEE,0x02,0x00} give 0x0002EE00, which is 192000, the Rate Select
    // value. There is no bounds check, so offset+3 must lie inside the block.
    return static_cast<DWORD>(block[offset]) | (static_cast<DWORD>(block[offset + 1]) << 8) |
           (static_cast<DWORD>(block[offset + 2]) << 16) | (static_cast<DWORD>(block[offset + 3]) << 24);
}

// One open card mixer device with its converter and adapter lines loaded.
struct OpenCard
{
    // The order matters: both line lookups need the open handle, and each control list needs its
    // line's id and count. A failed open is only a non-fatal failure, so the queries below then
    // run on a null handle.
    explicit OpenCard(UINT index)
    {
        EXPECT_EQ(mixerOpen(&mixer, index, 0, 0, 0), MMSYSERR_NOERROR);
        converterLine = LineByType(mixer, MIXERLINE_COMPONENTTYPE_DST_LINE);
        adapterLine = LineByType(mixer, MIXERLINE_COMPONENTTYPE_DST_UNDEFINED);
        converter = Controls(mixer, converterLine);
        adapter = Controls(mixer, adapterLine);
    }
    // The handle is closed only if the open produced one.
    ~OpenCard()
    {
        if (mixer)
        {
            mixerClose(mixer);
        }
    }
    // Copying is deleted so that exactly one object owns the handle and closes it once.
    OpenCard(const OpenCard&) = delete;
    OpenCard& operator=(const OpenCard&) = delete;

    // Outputs sit at source index 32 + output. Output 31 is source 63, the last of the converter
    // line's 64 connections.
    std::vector<MIXERCONTROLA> Output(int output)
    {
        return Controls(mixer, SourceLine(mixer, converterLine, 32 + output));
    }
    DWORD Read(const std::string& name)
    {
        // This value is left in place when the read fails, so a failed read gives that value
        // instead of a real one.
        DWORD value = 0xDEADBEEF;
        EXPECT_EQ(ReadValue(mixer, Find(converter, name), value), MMSYSERR_NOERROR) << name;
        return value;
    }
    MMRESULT Write(const std::string& name, DWORD value)
    {
        return WriteValue(mixer, Find(converter, name), value);
    }
    std::vector<BYTE> Slow() { return ReadBlock(mixer, Find(converter, "Slow Controls")); }
    std::vector<BYTE> Fast() { return ReadBlock(mixer, Find(converter, "Fast Controls")); }

    // The open handle shared by every helper call; it stays null if the open failed.
    HMIXER mixer = nullptr;
    MIXERLINEA converterLine{};
    MIXERLINEA adapterLine{};
    // These are control lists of the converter and adapter lines, loaded once at construction.
    // Later Find calls use these copies and do not query the device again.
    std::vector<MIXERCONTROLA> converter;
    std::vector<MIXERCONTROLA> adapter;
};

} // namespace sim::testing

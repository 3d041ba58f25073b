#include "converter_link/MidiPortsDialog.h"

#include <string>

#include "converter_link/OndineMIDI.h"
#include "platform/base/StringBounded.h"
#include "platform/midi/Midi.h"
#include "platform/registry/Registry.h"

using namespace win;

namespace
{

std::string ProfileKeyPath(const char* section)
{
    std::string path = std::string("Software\\") + PROFILE_REGISTRY_KEY + "\\" + PROFILE_APP_NAME;
    if (section != nullptr && section[0] != '\0')
    {
        path += "\\";
        path += section;
    }
    return path;
}

std::string PortName(const CHAR* name)
{
    return std::string(name, BoundedLength(name, MAXPNAMELEN));
}

int SelectionFor(const std::vector<MidiPortItem>& items, DWORD storedId)
{
    if (items.empty())
    {
        return -1;
    }
    for (std::size_t k = 0; k < items.size(); ++k)
    {
        if (items[k].deviceId == storedId)
        {
            return static_cast<int>(k);
        }
    }
    return 0;
}

} // namespace

int GetOndineProfileInt(const char* section, const char* entry, int defaultValue)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, ProfileKeyPath(section).c_str(), 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
    {
        return defaultValue;
    }
    DWORD type = REG_NONE;
    DWORD value = 0;
    DWORD size = sizeof(value);
    LONG result = RegQueryValueEx(key, entry, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != sizeof(value))
    {
        return defaultValue;
    }
    return static_cast<int>(value);
}

bool WriteOndineProfileInt(const char* section, const char* entry, int value)
{
    HKEY key = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, ProfileKeyPath(section).c_str(), 0, nullptr,
                       REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    {
        return false;
    }
    const DWORD data = static_cast<DWORD>(value);
    LONG result = RegSetValueEx(key, entry, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

MidiPortsDialogLists BuildMidiPortsDialogLists()
{
    MidiPortsDialogLists lists;
    const auto storedIn = static_cast<DWORD>(GetOndineProfileInt("", PROFILE_MIDI_IN, 0));
    const auto storedOut = static_cast<DWORD>(GetOndineProfileInt("", PROFILE_MIDI_OUT, 0));

    const UINT numIn = midiInGetNumDevs();
    for (UINT id = 0; id < numIn; ++id)
    {
        MIDIINCAPS caps{};
        if (midiInGetDevCaps(id, &caps, sizeof(caps)) == MMSYSERR_NOERROR)
        {
            lists.inputs.push_back({PortName(caps.szPname), id});
        }
    }
    const UINT numOut = midiOutGetNumDevs();
    for (UINT id = 0; id < numOut; ++id)
    {
        MIDIOUTCAPS caps{};
        if (midiOutGetDevCaps(id, &caps, sizeof(caps)) == MMSYSERR_NOERROR &&
            caps.wTechnology == MOD_MIDIPORT)
        {
            lists.outputs.push_back({PortName(caps.szPname), id});
        }
    }
    lists.inputSelection = SelectionFor(lists.inputs, storedIn);
    lists.outputSelection = SelectionFor(lists.outputs, storedOut);
    return lists;
}

bool ConfirmMidiPorts(COndineMIDI& midi, const MidiPortsDialogLists& lists, int inputSelection,
                      int outputSelection)
{
    // A list with no ports leaves nothing to pair; the caller keeps the dialog open.
    if (inputSelection < 0 || outputSelection < 0 ||
        static_cast<std::size_t>(inputSelection) >= lists.inputs.size() ||
        static_cast<std::size_t>(outputSelection) >= lists.outputs.size())
    {
        return false;
    }
    const DWORD inputId = lists.inputs[static_cast<std::size_t>(inputSelection)].deviceId;
    const DWORD outputId = lists.outputs[static_cast<std::size_t>(outputSelection)].deviceId;
    midi.SetChosenPorts(inputId, outputId);
    WriteOndineProfileInt("", PROFILE_MIDI_IN, static_cast<int>(inputId));
    WriteOndineProfileInt("", PROFILE_MIDI_OUT, static_cast<int>(outputId));
    return true;
}

bool RunMidiPortsDialog(COndineMIDI& midi)
{
    // The windowing layer has no dialog manager yet: until it does, the dialog cannot be shown
    // and the user is taken to have cancelled it.
    (void)midi;
    return false;
}

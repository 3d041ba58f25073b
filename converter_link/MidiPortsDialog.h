#pragma once

// The "Select MIDI Ports" dialog of the remote-control program: offered by COndineMIDI::Open
// when no converter answered the probe, it lets the user name the input and the output port
// and keeps the choice in the program's profile ("MIDI In", "MIDI Out").

#include <string>
#include <vector>

#include "platform/base/WinTypes.h"

class COndineMIDI;

inline constexpr win::UINT IDD_MIDI_PORTS = 104;
inline constexpr int IDC_MIDI_IN_PORT = 1000;
inline constexpr int IDC_MIDI_OUT_PORT = 1001;
inline constexpr char MIDI_PORTS_DIALOG_CAPTION[] = "Select MIDI Ports";
// The module whose resource table holds the dialog.
inline constexpr char ONDINE_MODULE_NAME[] = "Ondine";

inline constexpr char PROFILE_MIDI_IN[] = "MIDI In";
inline constexpr char PROFILE_MIDI_OUT[] = "MIDI Out";

// Ondine's profile: the application profile of the program's framework application object (its
// registry key and application name), with an empty section for the application key itself.
// Without an application object there is no profile: reads give the default, writes fail.
int GetOndineProfileInt(const char* section, const char* entry, int defaultValue);
bool WriteOndineProfileInt(const char* section, const char* entry, int value);

struct MidiPortItem
{
    std::string name;
    win::DWORD deviceId = 0;
};

// What the dialog lists: every MIDI input port, every output port that is a hardware MIDI
// port (loopback ports included: the user may want one), and the items to preselect.
struct MidiPortsDialogLists
{
    std::vector<MidiPortItem> inputs;
    std::vector<MidiPortItem> outputs;
    int inputSelection = 0;  // -1: the list is empty
    int outputSelection = 0; // -1: the list is empty
};

// Fills the lists from the ports present now and the device ids stored in the profile.
MidiPortsDialogLists BuildMidiPortsDialogLists();

// The user confirmed: the two ports become the transport's only pair and go to the profile.
// False when either list had no selection.
bool ConfirmMidiPorts(COndineMIDI& midi, const MidiPortsDialogLists& lists, int inputSelection,
                      int outputSelection);
// The same for two device ids taken from the dialog's items.
void ConfirmMidiPortIds(COndineMIDI& midi, win::DWORD inputId, win::DWORD outputId);

// Shows the modal dialog (no owner); true when the user confirmed a pair.
bool RunMidiPortsDialog(COndineMIDI& midi);

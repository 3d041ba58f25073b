/*
 * Builds the MIDI port dialog from a template held in memory and registered in the module's
 * resource table. It fills two drop-down lists, one with the system's MIDI inputs and one with its
 * external MIDI port outputs, and preselects the ids stored in the application profile. Confirming
 * a choice writes the chosen device ids into the COndineMIDI object and back to the profile. The
 * dialog procedure reaches that object through the pointer it stores in DWLP_USER at
 * WM_INITDIALOG, which RunMidiPortsDialog passes as the creation parameter.
 */
#include "converter_link/MidiPortsDialog.h"

#include <string>

#include "converter_link/OndineMIDI.h"
#include "platform/base/StringBounded.h"
#include "platform/framework/App.h"
#include "platform/midi/Midi.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Resources.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/CommCtrl.h"
#include "platform/ui/controls/Static.h"

using namespace win;

namespace
{

// Sizes are in dialog units: two labelled lists 172 wide, with OK and Cancel side by side at the
// bottom; each combo's height of 80 is the dropped-down list, not the closed box.
DialogTemplate MidiPortsTemplate()
{
    DialogTemplate t;
    t.id = IDD_MIDI_PORTS;
    t.style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.cx = 186;
    t.cy = 95;
    t.caption = MIDI_PORTS_DIALOG_CAPTION;
    t.fontFace = "MS Sans Serif";
    t.pointSize = 8;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    const DWORD combo = child | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP;
    t.items = {
        {WC_STATIC, "MIDI In Port:", -1, child | SS_LEFT, 0, 7, 7, 172, 8},
        {WC_COMBOBOX, "", IDC_MIDI_IN_PORT, combo, 0, 7, 17, 172, 80},
        {WC_STATIC, "MIDI Out Port:", -1, child | SS_LEFT, 0, 7, 36, 172, 8},
        {WC_COMBOBOX, "", IDC_MIDI_OUT_PORT, combo, 0, 7, 46, 172, 80},
        {WC_BUTTON, "OK", IDOK, child | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 74, 74, 50, 14},
        {WC_BUTTON, "Cancel", IDCANCEL, child | BS_PUSHBUTTON | WS_TABSTOP, 0, 129, 74, 50, 14},
    };
    return t;
}

ModuleResources MidiPortsResources()
{
    ModuleResources resources;
    resources.dialogs.push_back(MidiPortsTemplate());
    return resources;
}

const ResourceRegistration& Registration()
{
    // The registration is built once, on the first call, so the load-time call and
    // RunMidiPortsDialog share one registration and its module handle.
    static const ResourceRegistration s_resources(ONDINE_MODULE_NAME, MidiPortsResources());
    return s_resources;
}

// In the table from load time on, as the program's own resources are.
[[maybe_unused]] const ResourceRegistration& s_registered = Registration();

// Each item carries its device id as item data, because ports whose caps query failed are skipped
// and a list position can then differ from the device id. An index below zero from CB_ADDSTRING
// means the string was not added.
void FillPortList(HWND dialog, int id, const std::vector<MidiPortItem>& items, int selection)
{
    for (const MidiPortItem& item : items)
    {
        const LRESULT index =
            SendDlgItemMessage(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.name.c_str()));
        if (index >= 0)
        {
            SendDlgItemMessage(dialog, id, CB_SETITEMDATA, static_cast<WPARAM>(index),
                               static_cast<LPARAM>(item.deviceId));
        }
    }
    // A selection of -1 leaves the list with nothing chosen.
    if (selection >= 0)
    {
        SendDlgItemMessage(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    }
}

// The device id of the chosen item; false when the list has none chosen.
bool ChosenPort(HWND dialog, int id, DWORD& deviceId)
{
    // CB_GETCURSEL gives CB_ERR when the list has nothing chosen.
    const LRESULT selection = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
    if (selection == CB_ERR)
    {
        return false;
    }
    const LRESULT data = SendDlgItemMessage(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(selection), 0);
    if (data == CB_ERR)
    {
        return false;
    }
    deviceId = static_cast<DWORD>(data);
    return true;
}

std::string PortName(const CHAR* name)
{
    // The length is capped at MAXPNAMELEN, the size of the caps name field.
    return std::string(name, BoundedLength(name, MAXPNAMELEN));
}

// Example: for ids {0, 2, 3}, a stored 2 gives index 1, while a stored 5 that is no longer listed
// falls back to index 0; an empty list gives -1.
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
    // Without an application object the default value comes back, and the write below reports
    // false.
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
    {
        return defaultValue;
    }
    return static_cast<int>(app->GetProfileInt(section, entry, defaultValue));
}

bool WriteOndineProfileInt(const char* section, const char* entry, int value)
{
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->WriteProfileInt(section, entry, value) != FALSE;
}

MidiPortsDialogLists BuildMidiPortsDialogLists()
{
    MidiPortsDialogLists lists;
    // Both stored ids default to 0 when the profile has no entry for them.
    const auto storedIn = static_cast<DWORD>(GetOndineProfileInt("", PROFILE_MIDI_IN, 0));
    const auto storedOut = static_cast<DWORD>(GetOndineProfileInt("", PROFILE_MIDI_OUT, 0));

    const UINT numIn = midiInGetNumDevs();
    for (UINT id = 0; id < numIn; ++id)
    {
        MIDIINCAPS caps{};
        if (midiInGetDevCaps(id, &caps, sizeof(caps)) == MMSYSERR_NOERROR)
        {
            // Device ids are the enumeration indices, so the stored id is matched against the
            // position the system gave the port.
            lists.inputs.push_back({PortName(caps.szPname), id});
        }
    }
    const UINT numOut = midiOutGetNumDevs();
    for (UINT id = 0; id < numOut; ++id)
    {
        MIDIOUTCAPS caps{};
        // Only outputs whose technology is MOD_MIDIPORT are offered; outputs of every other
        // technology are left out.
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
    // The indices are turned into the device ids held in the lists before the same confirmation
    // step as the dialog is run.
    ConfirmMidiPortIds(midi, lists.inputs[static_cast<std::size_t>(inputSelection)].deviceId,
                       lists.outputs[static_cast<std::size_t>(outputSelection)].deviceId);
    return true;
}

void ConfirmMidiPortIds(COndineMIDI& midi, DWORD inputId, DWORD outputId)
{
    // The object is updated first, and a failed profile write is not reported, so the choice holds
    // for this session either way.
    midi.SetChosenPorts(inputId, outputId);
    WriteOndineProfileInt("", PROFILE_MIDI_IN, static_cast<int>(inputId));
    WriteOndineProfileInt("", PROFILE_MIDI_OUT, static_cast<int>(outputId));
}

INT_PTR COndineMIDI::MidiPortsDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_INITDIALOG:
    {
        // Stores the COndineMIDI pointer passed as DialogBoxParam's lParam in the window, so
        // WM_COMMAND can reach it later.
        SetWindowLongPtr(dialog, DWLP_USER, lParam);
        const MidiPortsDialogLists lists = BuildMidiPortsDialogLists();
        FillPortList(dialog, IDC_MIDI_IN_PORT, lists.inputs, lists.inputSelection);
        FillPortList(dialog, IDC_MIDI_OUT_PORT, lists.outputs, lists.outputSelection);
        // Without a port on either side there is no pair to confirm: only Cancel is left.
        if (lists.inputs.empty() || lists.outputs.empty())
        {
            EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        }
        return TRUE;
    }
    case WM_COMMAND:
    {
        const int id = LOWORD(static_cast<DWORD_PTR>(wParam));
        if (id == IDOK)
        {
            auto* midi = reinterpret_cast<COndineMIDI*>(GetWindowLongPtr(dialog, DWLP_USER));
            DWORD inputId = 0;
            DWORD outputId = 0;
            // Returning TRUE without EndDialog keeps the dialog open when either list has nothing
            // chosen.
            if (midi == nullptr || !ChosenPort(dialog, IDC_MIDI_IN_PORT, inputId) ||
                !ChosenPort(dialog, IDC_MIDI_OUT_PORT, outputId))
            {
                return TRUE;
            }
            ConfirmMidiPortIds(*midi, inputId, outputId);
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        if (id == IDCANCEL)
        {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        // Returning FALSE hands other commands and messages to the default dialog handling.
        return FALSE;
    }
    default:
        return FALSE;
    }
}

bool RunMidiPortsDialog(COndineMIDI& midi)
{
    // The program registers its control classes at start-up; the dialog needs only the standard
    // ones, so it does not depend on that having happened.
    RegisterStandardControlClasses();
    // The template is found by its id among the registered resources; the dialog has no owner
    // window, and the COndineMIDI object is its creation parameter.
    const INT_PTR result = DialogBoxParam(Registration().Module(), MAKEINTRESOURCE(IDD_MIDI_PORTS), nullptr,
                                          &COndineMIDI::MidiPortsDlgProc, reinterpret_cast<LPARAM>(&midi));
    // Cancel, closing the box, and a failure of DialogBoxParam all give false.
    return result == IDOK;
}

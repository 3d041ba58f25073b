/*
 * Tests the MIDI port settings of the transport: the stored In and Out port ids in the
 * application's registry profile, the two port lists with their preselections, confirming a choice
 * into one connection, and the Select MIDI Ports dialog that Open shows when no probed port
 * answers. Ports are added in a fixed order so that list positions and device ids can be checked.
 * StoredDword reads the registry directly to see what was written. Dialog tests answer the modal
 * dialog from a callback that records what it showed and then presses keys or buttons.
 */
#include <string>
#include <vector>

#include "converter_link/MidiPortsDialog.h"
#include "converter_link/OndineMixerInterface.h"
#include "converter_link/tests/OndineMIDITestSupport.h"
#include "platform/framework/App.h"
#include "platform/registry/Registry.h"
#include "platform/testing/Input.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Focus.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/controls/ComboBox.h"

namespace transport_testing
{
namespace
{

// The fixture's registry key "Tern" and application name together give this path under
// HKEY_CURRENT_USER, where the profile values land.
const char* const APP_KEY = "Software\\Tern\\Tern Ondine Mixer";

// Reads one value straight from the registry and returns 0xDEADBEEF when the key or value is
// missing or is not a REG_DWORD, so an unwritten value is told apart from a stored 0.
DWORD StoredDword(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, APP_KEY, 0, KEY_READ, &key) != ERROR_SUCCESS)
    {
        return 0xDEADBEEF;
    }
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof(value);
    LONG r = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    // The key is closed before returning, so the open-key count checked in the profile test
    // includes only keys left open by the product code.
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD ? value : 0xDEADBEEF;
}

// The program's application object: its profile is where the dialog keeps the ports.
class MidiPortsDialogTest : public MidiTransportFixture
{
protected:
    // SetRegistryKey sends the profile to the registry under that key; m_app is already built when
    // this body runs.
    MidiPortsDialogTest() { m_app.SetRegistryKey("Tern"); }

    CWinApp m_app{"Tern Ondine Mixer"};
};

// Uses no fixture, so no application object exists, and it sets up its own virtual time and
// in-memory registry. The read returns the default 4, the write reports failure, and nothing
// reaches the registry.
TEST(MidiPortsProfile, WithoutAnApplicationThereIsNoProfile)
{
    win::testing::VirtualTime time;
    ScopedMemoryRegistry registry;
    ASSERT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(GetOndineProfileInt("", PROFILE_MIDI_IN, 4), 4);
    EXPECT_FALSE(WriteOndineProfileInt("", PROFILE_MIDI_IN, 3));
    EXPECT_EQ(StoredDword("MIDI In"), 0xDEADBEEF);
}

TEST_F(MidiPortsDialogTest, ProfileValuesLiveUnderTheApplicationKeyWithDefaultZero)
{
    // Nothing is stored yet, so each read returns the default it is given.
    EXPECT_EQ(GetOndineProfileInt("", PROFILE_MIDI_IN, 0), 0);
    EXPECT_EQ(GetOndineProfileInt("", PROFILE_MIDI_OUT, 7), 7);
    ASSERT_TRUE(WriteOndineProfileInt("", PROFILE_MIDI_OUT, 3));
    EXPECT_EQ(StoredDword("MIDI Out"), 3u);
    EXPECT_EQ(GetOndineProfileInt("", PROFILE_MIDI_OUT, 0), 3);
    // The profile calls leave no registry key open.
    EXPECT_EQ(OpenRegistryKeyCount(), 0u);
}

TEST_F(MidiPortsDialogTest, ListsEveryInputAndHardwareOutputAndPreselectsTheStoredPorts)
{
    Ports().AddInput("Keys In");                            // in 0
    Ports().AddOutput("Keys Out", nullptr);                 // out 0
    Ports().AddInput("Loop Virtual MIDI");                  // in 1
    Ports().AddOutput("Loop Virtual MIDI", nullptr);        // out 1
    // MOD_WAVETABLE marks a synthesizer, which the lists leave out.
    Ports().AddOutput("Wavetable", nullptr, MOD_WAVETABLE); // out 2
    Ports().AddInput("Ondine In");                          // in 2
    Ports().AddOutput("Ondine Out", nullptr);               // out 3

    MidiPortsDialogLists lists = BuildMidiPortsDialogLists();
    ASSERT_EQ(lists.inputs.size(), 3u);
    ASSERT_EQ(lists.outputs.size(), 3u);
    EXPECT_EQ(lists.inputs[1].name, "Loop Virtual MIDI");
    EXPECT_EQ(lists.outputs[2].name, "Ondine Out");
    // List positions differ from device ids once the wavetable is skipped: the third listed output
    // is device 3.
    EXPECT_EQ(lists.outputs[2].deviceId, 3u);
    // Nothing stored: the first items.
    EXPECT_EQ(lists.inputSelection, 0);
    EXPECT_EQ(lists.outputSelection, 0);

    // Stored ids are looked up among the listed ids: input 2 is at position 2, and output 3 is at
    // position 2.
    WriteOndineProfileInt("", PROFILE_MIDI_IN, 2);
    WriteOndineProfileInt("", PROFILE_MIDI_OUT, 3);
    lists = BuildMidiPortsDialogLists();
    EXPECT_EQ(lists.inputSelection, 2);
    EXPECT_EQ(lists.outputSelection, 2);

    // A stored port that is gone falls back to the first item.
    WriteOndineProfileInt("", PROFILE_MIDI_OUT, 2); // the wavetable, not listed
    // Output 2 is the wavetable, which is not listed, so the selection falls back to position 0.
    lists = BuildMidiPortsDialogLists();
    EXPECT_EQ(lists.outputSelection, 0);
}

TEST_F(MidiPortsDialogTest, ConfirmingMakesOnePairAndStoresBothIds)
{
    Ports().AddInput("A In");
    Ports().AddInput("B In");
    Ports().AddOutput("A Out", nullptr);
    Ports().AddOutput("B Out", nullptr);
    MidiPortsDialogLists lists = BuildMidiPortsDialogLists();
    COndineMIDI midi;
    // The indices are list positions, input 1 and output 0. The stored values are the chosen
    // device ids, and the connection is named after the output port.
    ASSERT_TRUE(ConfirmMidiPorts(midi, lists, 1, 0));
    WORD count = 0;
    midi.GetNumConnections(&count);
    EXPECT_EQ(count, 1);
    char name[80];
    ASSERT_EQ(midi.GetConnectionName(0, name, sizeof(name)), RESULT_OK);
    EXPECT_STREQ(name, "A Out");
    EXPECT_EQ(StoredDword("MIDI In"), 1u);
    EXPECT_EQ(StoredDword("MIDI Out"), 0u);
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);
    // The chosen input is open once the connection is selected.
    EXPECT_TRUE(Ports().IsInputOpen(1));
    midi.Close();

    // Empty lists: nothing to confirm.
    Ports().Clear();
    COndineMIDI other;
    // With both lists empty, no pair is made and the new object reports no connection.
    EXPECT_FALSE(ConfirmMidiPorts(other, BuildMidiPortsDialogLists(), 0, 0));
    other.GetNumConnections(&count);
    EXPECT_EQ(count, 0);
}

// What the dialog showed in one of its port lists.
struct ShownList
{
    std::vector<std::string> names;
    std::vector<LRESULT> ids;
    // CB_ERR until read, which is also what the combo returns when nothing is selected.
    LRESULT selection = CB_ERR;
};

// Reads a dialog combo's item texts, the device id kept as each item's data, and its current
// selection.
ShownList ListOf(HWND dialog, int id)
{
    ShownList list;
    const LRESULT count = SendDlgItemMessage(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT k = 0; k < count; ++k)
    {
        char text[64] = {};
        SendDlgItemMessage(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(text));
        list.names.push_back(text);
        list.ids.push_back(SendDlgItemMessage(dialog, id, CB_GETITEMDATA, static_cast<WPARAM>(k), 0));
    }
    list.selection = SendDlgItemMessage(dialog, id, CB_GETCURSEL, 0, 0);
    return list;
}

// Ports that hear the probe and never answer, so that Open offers the dialog.
class MidiPortsDialogOpenTest : public MidiPortsDialogTest
{
protected:
    // Each PlugPeer adds an input and output pair. With the loopback and the wavetable in between,
    // the ids are in 0–2 and out 0–3, and neither peer answers.
    MidiPortsDialogOpenTest()
    {
        PlugPeer(nullptr, "Keys In", "Keys Out");               // in 0, out 0
        Ports().AddInput("Loop Virtual MIDI");                  // in 1
        Ports().AddOutput("Loop Virtual MIDI", nullptr);        // out 1
        Ports().AddOutput("Wavetable", nullptr, MOD_WAVETABLE); // out 2
        PlugPeer(nullptr, "Desk In", "Desk Out");               // in 2, out 3
    }
};

TEST_F(MidiPortsDialogOpenTest, ShowsThePortsWithTheStoredOnesChosenAndOkMakesThePair)
{
    // Stored ids in 2 and out 3 both sit at list position 2, so both combos open on the Desk
    // ports.
    WriteOndineProfileInt("", PROFILE_MIDI_IN, 2);
    WriteOndineProfileInt("", PROFILE_MIDI_OUT, 3);

    std::string caption;
    std::vector<std::string> labels;
    ShownList inputs;
    ShownList outputs;
    HWND focus = nullptr;
    HWND inputCombo = nullptr;
    win::testing::DialogAnswerer answerer;
    answerer.OnTemplate(IDD_MIDI_PORTS,
                        [&](HWND dialog)
                        {
                            char text[64] = {};
                            GetWindowText(dialog, text, sizeof(text));
                            caption = text;
                            for (const DialogItemTemplate& item : GetDialogTemplate(dialog)->items)
                            {
                                if (item.className == "Static")
                                {
                                    labels.push_back(item.text);
                                }
                            }
                            inputs = ListOf(dialog, IDC_MIDI_IN_PORT);
                            outputs = ListOf(dialog, IDC_MIDI_OUT_PORT);
                            focus = GetFocus();
                            inputCombo = GetDlgItem(dialog, IDC_MIDI_IN_PORT);
                            // The user takes the loopback ports: one up in each list, then Enter.
                            // Keys posted from here go to the window that has the focus now, so
                            // the focus moves on directly rather than by a Tab still queued.
                            win::testing::PressKey(VK_UP);
                            SetFocus(GetDlgItem(dialog, IDC_MIDI_OUT_PORT));
                            win::testing::PressKey(VK_UP);
                            // Each Up moved its list from position 2 to 1, the loopback ports;
                            // Enter confirms the dialog.
                            win::testing::PressKey(VK_RETURN);
                        });
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    // The answerer records each dialog it answered by caption; exactly one was shown.
    EXPECT_EQ(answerer.Answered(), (std::vector<std::string>{"Select MIDI Ports"}));
    EXPECT_EQ(caption, "Select MIDI Ports");
    EXPECT_EQ(labels, (std::vector<std::string>{"MIDI In Port:", "MIDI Out Port:"}));
    EXPECT_EQ(inputs.names, (std::vector<std::string>{"Keys In", "Loop Virtual MIDI", "Desk In"}));
    EXPECT_EQ(inputs.ids, (std::vector<LRESULT>{0, 1, 2}));
    EXPECT_EQ(inputs.selection, 2);
    // Every hardware output, the loopback too; the synthesizer is not a port.
    EXPECT_EQ(outputs.names, (std::vector<std::string>{"Keys Out", "Loop Virtual MIDI", "Desk Out"}));
    EXPECT_EQ(outputs.ids, (std::vector<LRESULT>{0, 1, 3}));
    EXPECT_EQ(outputs.selection, 2);
    // The input combo has the focus when the dialog appears.
    EXPECT_EQ(focus, inputCombo);

    WORD count = 0;
    midi.GetNumConnections(&count);
    EXPECT_EQ(count, 1);
    // OK stored the loopback ids, 1 and 1, and those ports are opened for the connection.
    EXPECT_EQ(StoredDword("MIDI In"), 1u);
    EXPECT_EQ(StoredDword("MIDI Out"), 1u);
    ASSERT_EQ(midi.SelectConnection(0), RESULT_OK);
    EXPECT_TRUE(Ports().IsInputOpen(1));
    EXPECT_TRUE(Ports().IsOutputOpen(1));
    midi.Close();
}

TEST_F(MidiPortsDialogOpenTest, NothingStoredChoosesTheFirstPortsAndOkTakesThem)
{
    ShownList inputs;
    ShownList outputs;
    win::testing::DialogAnswerer answerer;
    answerer.OnTemplate(IDD_MIDI_PORTS,
                        [&](HWND dialog)
                        {
                            inputs = ListOf(dialog, IDC_MIDI_IN_PORT);
                            outputs = ListOf(dialog, IDC_MIDI_OUT_PORT);
                            EXPECT_TRUE(win::testing::PressDialogButton(dialog, IDOK));
                        });
    COndineMIDI midi;
    ASSERT_EQ(midi.Open(), RESULT_OK);
    EXPECT_EQ(inputs.selection, 0);
    EXPECT_EQ(outputs.selection, 0);
    // Taking the first items stores device ids 0 and 0, and the pair is named after Keys Out.
    EXPECT_EQ(StoredDword("MIDI In"), 0u);
    EXPECT_EQ(StoredDword("MIDI Out"), 0u);
    char name[80];
    ASSERT_EQ(midi.GetConnectionName(0, name, sizeof(name)), RESULT_OK);
    EXPECT_STREQ(name, "Keys Out");
}

TEST_F(MidiPortsDialogOpenTest, CancelLeavesNoPairAndNothingStoredAndTheDialogOnOffer)
{
    // A stored output set beforehand shows that Cancel leaves stored values as they were.
    WriteOndineProfileInt("", PROFILE_MIDI_OUT, 3);
    int shown = 0;
    win::testing::DialogAnswerer answerer;
    answerer.OnTemplate(IDD_MIDI_PORTS,
                        [&](HWND dialog)
                        {
                            ++shown;
                            // A change of the lists does not count until OK.
                            SendDlgItemMessage(dialog, IDC_MIDI_OUT_PORT, CB_SETCURSEL, 0, 0);
                            // The first showing is cancelled with the button and the second with
                            // Escape, so both cancel paths are covered.
                            if (shown == 1)
                            {
                                EXPECT_TRUE(win::testing::PressDialogButton(dialog, IDCANCEL));
                            }
                            else
                            {
                                win::testing::PressKey(VK_ESCAPE);
                            }
                        });
    COndineMIDI midi;
    // Cancelling fails Open with no connection, no MIDI handles left open, no input id written and
    // the output id still 3.
    EXPECT_EQ(midi.Open(), RESULT_FAILED);
    WORD count = 7;
    midi.GetNumConnections(&count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(StoredDword("MIDI In"), 0xDEADBEEF);
    EXPECT_EQ(StoredDword("MIDI Out"), 3u);
    EXPECT_EQ(MidiOpenHandleCount(), 0u);

    // Cancelled, the dialog comes again with the next probe; after a Close it never does.
    EXPECT_EQ(midi.Open(), RESULT_FAILED);
    EXPECT_EQ(shown, 2);
    midi.Close();
    // After Close, Open fails again without showing the dialog, so the count of showings stays at
    // 2.
    EXPECT_EQ(midi.Open(), RESULT_FAILED);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(StoredDword("MIDI Out"), 3u);
}

} // namespace
} // namespace transport_testing

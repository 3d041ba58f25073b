#include <string>

#include "converter_link/MidiPortsDialog.h"
#include "converter_link/OndineMixerInterface.h"
#include "converter_link/tests/OndineMIDITestSupport.h"
#include "platform/registry/Registry.h"

namespace transport_testing
{
namespace
{

const char* const APP_KEY = "Software\\Tern\\Tern Ondine Mixer";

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
    RegCloseKey(key);
    return r == ERROR_SUCCESS && type == REG_DWORD ? value : 0xDEADBEEF;
}

using MidiPortsDialogTest = MidiTransportFixture;

TEST_F(MidiPortsDialogTest, ProfileValuesLiveUnderTheApplicationKeyWithDefaultZero)
{
    EXPECT_EQ(GetOndineProfileInt("", PROFILE_MIDI_IN, 0), 0);
    EXPECT_EQ(GetOndineProfileInt("", PROFILE_MIDI_OUT, 7), 7);
    ASSERT_TRUE(WriteOndineProfileInt("", PROFILE_MIDI_OUT, 3));
    EXPECT_EQ(StoredDword("MIDI Out"), 3u);
    EXPECT_EQ(GetOndineProfileInt("", PROFILE_MIDI_OUT, 0), 3);
    EXPECT_EQ(OpenRegistryKeyCount(), 0u);
}

TEST_F(MidiPortsDialogTest, ListsEveryInputAndHardwareOutputAndPreselectsTheStoredPorts)
{
    Ports().AddInput("Keys In");                            // in 0
    Ports().AddOutput("Keys Out", nullptr);                 // out 0
    Ports().AddInput("Loop Virtual MIDI");                  // in 1
    Ports().AddOutput("Loop Virtual MIDI", nullptr);        // out 1
    Ports().AddOutput("Wavetable", nullptr, MOD_WAVETABLE); // out 2
    Ports().AddInput("Ondine In");                          // in 2
    Ports().AddOutput("Ondine Out", nullptr);               // out 3

    MidiPortsDialogLists lists = BuildMidiPortsDialogLists();
    ASSERT_EQ(lists.inputs.size(), 3u);
    ASSERT_EQ(lists.outputs.size(), 3u);
    EXPECT_EQ(lists.inputs[1].name, "Loop Virtual MIDI");
    EXPECT_EQ(lists.outputs[2].name, "Ondine Out");
    EXPECT_EQ(lists.outputs[2].deviceId, 3u);
    // Nothing stored: the first items.
    EXPECT_EQ(lists.inputSelection, 0);
    EXPECT_EQ(lists.outputSelection, 0);

    WriteOndineProfileInt("", PROFILE_MIDI_IN, 2);
    WriteOndineProfileInt("", PROFILE_MIDI_OUT, 3);
    lists = BuildMidiPortsDialogLists();
    EXPECT_EQ(lists.inputSelection, 2);
    EXPECT_EQ(lists.outputSelection, 2);

    // A stored port that is gone falls back to the first item.
    WriteOndineProfileInt("", PROFILE_MIDI_OUT, 2); // the wavetable, not listed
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
    EXPECT_TRUE(Ports().IsInputOpen(1));
    midi.Close();

    // Empty lists: nothing to confirm.
    Ports().Clear();
    COndineMIDI other;
    EXPECT_FALSE(ConfirmMidiPorts(other, BuildMidiPortsDialogLists(), 0, 0));
    other.GetNumConnections(&count);
    EXPECT_EQ(count, 0);
}

} // namespace
} // namespace transport_testing

// The mixer-API loader against the simulated card's two libraries, and the control cache and
// control reads and writes against a scripted mixer library that shows exactly what a driver
// is asked for.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "converter_link/MixerAPI.h"
#include "converter_link/MixerControl.h"
#include "converter_link/tests/BoxRecorder.h"
#include "platform/mixer/Library.h"
#include "platform/mixer/MixerBackend.h"
#include "platform/testing/VirtualTime.h"
#include "sim/pci_card/PciCardSystem.h"

using namespace win;

namespace
{


// ---------------------------------------------------------------------------------------------
// Loader

struct LoaderCase
{
    const char* name;
    sim::MixerLibraryConfig maker;
    sim::MixerLibraryConfig system;
    // loaded is compared with IsLoaded; makerInUse holds only when the maker library was chosen
    // and loaded.
    bool loaded;
    bool makerInUse;
    // These are the captions of the "GetProcAddress failed" boxes in the order they appear; each
    // caption names a missing entry point.
    std::vector<std::string> boxCaptions;
};

sim::MixerLibraryConfig Present()
{
    // A default config, which the first case shows is loaded and chosen.
    return {};
}
sim::MixerLibraryConfig Absent()
{
    sim::MixerLibraryConfig config;
    config.present = false;
    return config;
}
sim::MixerLibraryConfig Missing(std::string entry)
{
    sim::MixerLibraryConfig config;
    config.missingEntries.insert(std::move(entry));
    return config;
}
sim::MixerLibraryConfig NoDevices()
{
    sim::MixerLibraryConfig config;
    config.reportsNoDevices = true;
    return config;
}

TEST(MixerAPILoader, ChoosesTheLibraryAndNamesAMissingEntryPoint)
{
    sim::MixerLibraryConfig noDevicesAndIncomplete = NoDevices();
    // A maker library that reports no devices and also lacks an entry point, to show which check
    // comes first.
    noDevicesAndIncomplete.missingEntries.insert("QmixerOpen");
    const LoaderCase cases[] = {
        {"maker library present", Present(), Present(), true, true, {}},
        {"maker library absent", Absent(), Present(), true, false, {}},
        {"maker lacks SetControlDetails",
         Missing("QmixerSetControlDetails"),
         Present(),
         true,
         false,
         {"QmixerSetControlDetails"}},
        {"maker lacks GetID", Missing("QmixerGetID"), Present(), true, false, {"QmixerGetID"}},
        {"maker sees no devices", NoDevices(), Present(), true, false, {}},
        // The device count is asked before the later entries are looked for.
        {"maker sees no devices and is incomplete", noDevicesAndIncomplete, Present(), true, false, {}},
        {"system lacks mixerOpen", Absent(), Missing("mixerOpen"), false, false, {"mixerOpen"}},
        {"both incomplete",
         Missing("QmixerClose"),
         Missing("mixerGetLineInfoA"),
         false,
         false,
         {"QmixerClose", "mixerGetLineInfoA"}},
        {"neither library", Absent(), Absent(), false, false, {}},
    };
    // Each case builds its own time, card system and recorder, so boxes and modules from one case
    // do not carry into the next.
    for (const LoaderCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        win::testing::VirtualTime time;
        sim::PciCardSystem system;
        system.AddCard();
        system.SetMakerLibrary(c.maker);
        system.SetSystemLibrary(c.system);
        BoxRecorder recorder;
        {
            CMixerAPI api;
            EXPECT_EQ(api.IsLoaded(), c.loaded);
            // IsMakerLibrary is ANDed with IsLoaded, so a maker flag left by a failed load does
            // not count.
            EXPECT_EQ(api.IsMakerLibrary() && api.IsLoaded(), c.makerInUse);
            std::vector<std::string> captions;
            for (const Box& box : recorder.boxes)
            {
                EXPECT_EQ(box.text, "GetProcAddress failed");
                EXPECT_EQ(box.type, 0u); // no icon, OK button
                captions.push_back(box.caption);
            }
            EXPECT_EQ(captions, c.boxCaptions);
            // A library that failed to load completely is not kept loaded.
            EXPECT_EQ(LoadedModuleCount(), c.loaded ? 1u : 0u);
            if (c.loaded)
            {
                // The system has one card, so a loaded library reports one device.
                EXPECT_EQ(api.GetNumDevs(), 1u);
            }
            else
            {
                // With no library, every call returns 0 or MMSYSERR_NODRIVER instead of calling
                // through.
                EXPECT_EQ(api.GetNumDevs(), 0u);
                MIXERCAPSA caps{};
                EXPECT_EQ(api.GetDevCaps(0, &caps, sizeof(caps)), MMSYSERR_NODRIVER);
                EXPECT_EQ(api.Open(0, 0, 0, 0), MMSYSERR_NODRIVER);
                EXPECT_EQ(api.Close(), MMSYSERR_NODRIVER);
            }
        }
        // Destroying the API must unload whichever library it kept.
        EXPECT_EQ(LoadedModuleCount(), 0u);
    }
}

TEST(MixerAPILoader, CallsReachTheLibraryThatWasChosen)
{
    win::testing::VirtualTime time;
    sim::PciCardSystem system;
    system.AddCard();
    // With the maker library absent, the loader falls back to the system library, WINMM.DLL.
    system.SetMakerLibrary(Absent());
    CMixerAPI api;
    // Clearing after construction drops the loader's own calls, so exactly three library calls
    // remain.
    system.Log()->Clear();
    ASSERT_EQ(api.Open(0, 0, 0, 0), MMSYSERR_NOERROR);
    MIXERLINEA line{};
    ASSERT_TRUE(api.GetLineIDByType(MIXERLINE_COMPONENTTYPE_DST_LINE, &line));
    // GetLineIDByType fills in cbStruct and the component type before it asks the library.
    EXPECT_EQ(line.cbStruct, sizeof(MIXERLINEA));
    EXPECT_EQ(line.dwComponentType, MIXERLINE_COMPONENTTYPE_DST_LINE);
    EXPECT_EQ(api.Close(), MMSYSERR_NOERROR);
    auto calls = system.Log()->Matching([](const sim::CardLogEntry& e)
                                        { return e.kind == sim::CardRequestKind::LibraryCall; });
    ASSERT_EQ(calls.size(), 3u);
    for (const auto& call : calls)
    {
        EXPECT_EQ(call.source, "WINMM.DLL");
    }
    EXPECT_EQ(calls[0].operation, "mixerOpen");
    EXPECT_EQ(calls[1].operation, "mixerGetLineInfoA");
    EXPECT_EQ(calls[2].operation, "mixerClose");
    // Close must have released the handle that mixerOpen gave out.
    EXPECT_EQ(OpenMixerHandleCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// A scripted "WINMM.DLL": one device, the controls a test gives it, and a record of every
// details request.

struct Script
{
    std::vector<MIXERCONTROLA> controls;
    int lineControlsCalls = 0;
    // These record how often GetLineControls was called and the cControls it was asked for;
    // lineControlsResult, when not MMSYSERR_NOERROR, makes that call fail.
    DWORD lineControlsAsked = 0;
    MMRESULT lineControlsResult = MMSYSERR_NOERROR;
    int detailsCalls = 0;
    MIXERCONTROLDETAILS lastDetails{};
    // Reply of a read: list entries, or the value of channel 0 (channel c gets value + c).
    std::vector<DWORD> listReply;
    DWORD valueReply = 0;
    // What a write carried, entry by entry.
    std::vector<DWORD> written;
};

// The fake entry points are plain functions with no context, so they share this global, which
// SetUp resets.
Script g_script;
// A fixed non-null handle that the fake mixerOpen hands out.
HMIXER const FAKE_HANDLE = reinterpret_cast<HMIXER>(static_cast<std::uintptr_t>(0x4D58));

UINT FakeGetNumDevs()
{
    return 1;
}
MMRESULT FakeGetID(HMIXEROBJ, UINT* id, DWORD)
{
    *id = 0;
    return MMSYSERR_NOERROR;
}
MMRESULT FakeGetDevCaps(UINT_PTR, MIXERCAPSA* caps, UINT)
{
    std::memset(caps, 0, sizeof(*caps));
    return MMSYSERR_NOERROR;
}
MMRESULT FakeOpen(HMIXER* mixer, UINT, DWORD_PTR, DWORD_PTR, DWORD)
{
    *mixer = FAKE_HANDLE;
    return MMSYSERR_NOERROR;
}
MMRESULT FakeClose(HMIXER)
{
    return MMSYSERR_NOERROR;
}
MMRESULT FakeGetLineInfo(HMIXEROBJ, MIXERLINEA*, DWORD)
{
    return MMSYSERR_NOERROR;
}
MMRESULT FakeGetLineControls(HMIXEROBJ, MIXERLINECONTROLSA* request, DWORD)
{
    ++g_script.lineControlsCalls;
    g_script.lineControlsAsked = request->cControls;
    if (g_script.lineControlsResult != MMSYSERR_NOERROR)
    {
        return g_script.lineControlsResult;
    }
    // Copies the smaller of the requested count and the scripted controls.
    for (DWORD i = 0; i < request->cControls && i < g_script.controls.size(); ++i)
    {
        request->pamxctrl[i] = g_script.controls[i];
    }
    return MMSYSERR_NOERROR;
}
// Writes what a driver writes: every channel (and every item of a list), at the caller's stride.
MMRESULT FakeGetControlDetails(HMIXEROBJ, MIXERCONTROLDETAILS* details, DWORD)
{
    ++g_script.detailsCalls;
    g_script.lastDetails = *details;
    auto* base = static_cast<BYTE*>(details->paDetails);
    // A cMultipleItems of 0 means one value per channel.
    const DWORD items = details->cMultipleItems == 0 ? 1 : details->cMultipleItems;
    for (DWORD ch = 0; ch < details->cChannels; ++ch)
    {
        for (DWORD item = 0; item < items; ++item)
        {
            // A list gets the same listReply on every channel. A value gets valueReply + ch, so
            // valueReply 40 on four channels gives 40, 41, 42 and 43.
            DWORD value = details->cMultipleItems != 0
                              ? (item < g_script.listReply.size() ? g_script.listReply[item] : 0)
                              : g_script.valueReply + ch;
            // Entries lie channel by channel. With 64 items, channel 1 item 5 is entry 69, found
            // at 69 * cbDetails.
            BYTE* at = base + static_cast<std::size_t>(ch * items + item) * details->cbDetails;
            std::memset(at, 0, details->cbDetails);
            // The whole entry is zeroed and then only its first min(cbDetails, 4) bytes are set. A
            // 450-byte entry holding 40 is therefore 40 followed by zeros.
            std::memcpy(at, &value, std::min<DWORD>(details->cbDetails, sizeof(value)));
        }
    }
    return MMSYSERR_NOERROR;
}
MMRESULT FakeSetControlDetails(HMIXEROBJ, MIXERCONTROLDETAILS* details, DWORD)
{
    ++g_script.detailsCalls;
    g_script.lastDetails = *details;
    g_script.written.clear();
    const DWORD items = details->cMultipleItems == 0 ? 1 : details->cMultipleItems;
    const auto* base = static_cast<const BYTE*>(details->paDetails);
    // One DWORD is taken from each of cChannels * items entries, so written shows every channel
    // and every item.
    for (DWORD i = 0; i < details->cChannels * items; ++i)
    {
        DWORD value = 0;
        std::memcpy(&value, base + static_cast<std::size_t>(i) * details->cbDetails, sizeof(value));
        g_script.written.push_back(value);
    }
    return MMSYSERR_NOERROR;
}

MIXERCONTROLA Control(const char* shortName, DWORD id, DWORD flags = MIXERCONTROL_CONTROLF_UNIFORM,
                      DWORD items = 0)
{
    MIXERCONTROLA control{};
    control.cbStruct = sizeof(control);
    control.dwControlID = id;
    // A nonzero items adds MIXERCONTROL_CONTROLF_MULTIPLE and sets the item count; flags default
    // to uniform.
    control.fdwControl = flags | (items != 0 ? MIXERCONTROL_CONTROLF_MULTIPLE : 0);
    control.cMultipleItems = items;
    // The name is copied up to MIXER_SHORT_NAME_CHARS with no terminator added, so a 16-character
    // name fills its field.
    std::memcpy(control.szShortName, shortName,
                std::min<std::size_t>(std::strlen(shortName), MIXER_SHORT_NAME_CHARS));
    return control;
}

MIXERLINEA Line(DWORD channels, DWORD controls = 0)
{
    MIXERLINEA line{};
    line.cbStruct = sizeof(line);
    line.dwLineID = 7;
    line.cChannels = channels;
    line.cControls = controls;
    return line;
}

class ScriptedMixer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Removing TernWDM.Dll leaves the scripted WINMM.DLL as the library the new CMixerAPI
        // loads.
        g_script = Script{};
        UnregisterLibrary("TernWDM.Dll");
        RegisterLibrary("WINMM.DLL", {
                                         {"mixerGetNumDevs", ToFarProc(&FakeGetNumDevs)},
                                         {"mixerGetID", ToFarProc(&FakeGetID)},
                                         {"mixerGetDevCapsA", ToFarProc(&FakeGetDevCaps)},
                                         {"mixerOpen", ToFarProc(&FakeOpen)},
                                         {"mixerClose", ToFarProc(&FakeClose)},
                                         {"mixerGetLineInfoA", ToFarProc(&FakeGetLineInfo)},
                                         {"mixerGetLineControlsA", ToFarProc(&FakeGetLineControls)},
                                         {"mixerGetControlDetailsA", ToFarProc(&FakeGetControlDetails)},
                                         {"mixerSetControlDetails", ToFarProc(&FakeSetControlDetails)},
                                     });
        // An ASSERT in SetUp only returns early, and TearDown still closes and deletes whatever
        // was created.
        m_api = new CMixerAPI;
        ASSERT_TRUE(m_api->IsLoaded());
        ASSERT_EQ(m_api->Open(0, 0, 0, 0), MMSYSERR_NOERROR);
    }
    void TearDown() override
    {
        if (m_api)
        {
            m_api->Close();
            delete m_api;
        }
        UnregisterLibrary("WINMM.DLL");
    }

    CMixerControl Bound(const MIXERLINEA& line, const MIXERCONTROLA& record)
    {
        CMixerControl control;
        // EXPECT instead of ASSERT, because a function that returns a value cannot use ASSERT.
        EXPECT_TRUE(control.Bind(m_api, &line, &record));
        return control;
    }

    CMixerAPI* m_api = nullptr;
};

TEST_F(ScriptedMixer, FindControlComparesShortNamesExactlyWithinTheirField)
{
    MIXERCONTROLA control;
    EXPECT_FALSE(m_api->FindControl("WideWireIn", &control)); // nothing cached

    // A 16-character short name fills its field without a terminator; the long name follows.
    MIXERCONTROLA full = Control("ABCDEFGHIJKLMNOP", 3);
    // "QRS" sits right after the unterminated 16-byte short name, so a comparison that read past
    // the field would see "ABCDEFGHIJKLMNOPQRS".
    std::memcpy(full.szName, "QRS", 4);
    g_script.controls = {Control("Device ID", 1), Control("WideWireIn", 2), full};
    MIXERLINEA line = Line(1, 3);
    ASSERT_TRUE(m_api->LoadLineControls(&line));
    // The request asks for the line's cControls.
    EXPECT_EQ(g_script.lineControlsAsked, 3u);

    ASSERT_TRUE(m_api->FindControl("WideWireIn", &control));
    EXPECT_EQ(control.dwControlID, 2u);
    // The comparison is case-sensitive and must cover the whole name, so a case change or a prefix
    // does not match.
    EXPECT_FALSE(m_api->FindControl("widewirein", &control));
    EXPECT_FALSE(m_api->FindControl("WideWire", &control));
    ASSERT_TRUE(m_api->FindControl("ABCDEFGHIJKLMNOP", &control));
    EXPECT_EQ(control.dwControlID, 3u);
    // Neither the bytes that follow the field nor a name longer than 16 characters can match the
    // full-width short name.
    EXPECT_FALSE(m_api->FindControl("ABCDEFGHIJKLMNOPQRS", &control));
    EXPECT_FALSE(m_api->FindControl("ABCDEFGHIJKLMNOPQ", &control));
}

TEST_F(ScriptedMixer, ControlTableIsCappedAndFreedOnFailure)
{
    MIXERLINEA huge = Line(1, 0x40000000); // 148 times this overflows 32 bits
    EXPECT_FALSE(m_api->LoadLineControls(&huge));
    // The oversized table is refused before the driver is called, and nothing is cached.
    EXPECT_EQ(g_script.lineControlsCalls, 0);
    EXPECT_EQ(m_api->CachedControlCount(), 0u);

    g_script.controls = {Control("Device ID", 1)};
    MIXERLINEA line = Line(1, 1);
    g_script.lineControlsResult = MIXERR_INVALLINE;
    // The driver's failure leaves the cache empty, so a control from that call cannot be found.
    EXPECT_FALSE(m_api->LoadLineControls(&line));
    MIXERCONTROLA control;
    EXPECT_FALSE(m_api->FindControl("Device ID", &control));

    g_script.lineControlsResult = MMSYSERR_NOERROR;
    // Once the driver succeeds, the same line loads and caches its one control.
    ASSERT_TRUE(m_api->LoadLineControls(&line));
    EXPECT_EQ(m_api->CachedControlCount(), 1u);
}

TEST_F(ScriptedMixer, CloseFreesTheCacheAndSucceedsWithoutADevice)
{
    g_script.controls = {Control("Device ID", 1)};
    MIXERLINEA line = Line(1, 1);
    ASSERT_TRUE(m_api->LoadLineControls(&line));
    EXPECT_EQ(m_api->Close(), MMSYSERR_NOERROR);
    EXPECT_EQ(m_api->CachedControlCount(), 0u);
    MIXERCONTROLA control;
    EXPECT_FALSE(m_api->FindControl("Device ID", &control));
    // Closing a second time, with no device, still succeeds.
    EXPECT_EQ(m_api->Close(), MMSYSERR_NOERROR); // no device open any more
    // Without a device the driver is not asked for a line's controls.
    const int calls = g_script.lineControlsCalls;
    EXPECT_FALSE(m_api->LoadLineControls(&line));
    EXPECT_EQ(g_script.lineControlsCalls, calls);
}

TEST_F(ScriptedMixer, WithoutAnOpenDeviceNothingReachesTheDriver)
{
    MIXERCONTROLA record = Control("PHEnable", 9);
    MIXERLINEA line = Line(1);
    CMixerControl control = Bound(line, record);
    // The control is bound while the device is open and the device is closed afterwards, so the
    // refusal must come from the closed device.
    m_api->Close();
    const int before = g_script.detailsCalls;
    DWORD value = 0;
    EXPECT_FALSE(control.GetValue(&value, sizeof(value)));
    EXPECT_FALSE(control.SetValue(1));
    MIXERLINEA query{};
    EXPECT_FALSE(m_api->GetLineIDByType(MIXERLINE_COMPONENTTYPE_DST_LINE, &query));
    EXPECT_EQ(g_script.detailsCalls, before);
}

TEST_F(ScriptedMixer, UnboundControlDoesNotCallTheLibrary)
{
    CMixerControl control;
    DWORD value = 5;
    EXPECT_FALSE(control.GetValue(&value, sizeof(value)));
    EXPECT_FALSE(control.SetValue(1));
    // A failed read leaves the caller's value as it was.
    EXPECT_EQ(value, 5u);

    MIXERCONTROLA record = Control("PHEnable", 9);
    MIXERLINEA line = Line(1);
    CMixerControl bound = Bound(line, record);
    // After Unbind the control behaves like one that was never bound.
    bound.Unbind();
    EXPECT_FALSE(bound.SetValue(1));
    EXPECT_EQ(g_script.detailsCalls, 0);
}

TEST_F(ScriptedMixer, ListWriteSelectsOneItemAndReadReportsTheFirstSet)
{
    MIXERCONTROLA record = Control("Current Source", 4, MIXERCONTROL_CONTROLF_UNIFORM, 7);
    MIXERLINEA line = Line(1);
    CMixerControl control = Bound(line, record);

    ASSERT_TRUE(control.SetValue(2));
    EXPECT_EQ(g_script.lastDetails.dwControlID, 4u);
    EXPECT_EQ(g_script.lastDetails.cChannels, 1u);
    EXPECT_EQ(g_script.lastDetails.cMultipleItems, 7u);
    // Selecting item 2 of 7 writes 1 at entry 2 and 0 everywhere else.
    EXPECT_EQ(g_script.written, (std::vector<DWORD>{0, 0, 1, 0, 0, 0, 0}));

    // An item the control does not have is refused before the driver sees it.
    const int calls = g_script.detailsCalls;
    // The items are numbered 0-6, so 7 and 300 are out of range.
    EXPECT_FALSE(control.SetValue(7));
    EXPECT_FALSE(control.SetValue(300));
    EXPECT_EQ(g_script.detailsCalls, calls);

    DWORD value = 0xDEADBEEF;
    g_script.listReply = {0, 0, 0, 0, 0, 0, 0};
    EXPECT_TRUE(control.GetValue(&value, sizeof(value)));
    EXPECT_EQ(value, 0xDEADBEEFu); // nothing selected: left as it was
    EXPECT_EQ(g_script.lastDetails.cbDetails, sizeof(DWORD));

    g_script.listReply = {0, 0, 0, 1, 1, 0, 0};
    EXPECT_TRUE(control.GetValue(&value, sizeof(value)));
    // Items 3 and 4 are both set; the read reports the first, 3.
    EXPECT_EQ(value, 3u);
}

TEST_F(ScriptedMixer, ListsStayInsideTheExchangedList)
{
    // 64 items on each of 3 channels need 192 entries: more than the list holds.
    MIXERLINEA wide = Line(3);
    // Flags 0 makes the control per channel, so its items repeat on each of the three channels.
    MIXERCONTROLA perChannel = Control("SourceA", 5, 0, 64);
    CMixerControl control = Bound(wide, perChannel);
    DWORD value = 1;
    EXPECT_FALSE(control.GetValue(&value, sizeof(value)));
    EXPECT_FALSE(control.SetValue(1));
    // A uniform control uses one channel, but 129 items are still one more than the list holds.
    MIXERCONTROLA tooMany = Control("SourceA", 5, MIXERCONTROL_CONTROLF_UNIFORM, 129);
    CMixerControl uniform = Bound(wide, tooMany);
    EXPECT_FALSE(uniform.GetValue(&value, sizeof(value)));
    EXPECT_FALSE(uniform.SetValue(1));
    EXPECT_EQ(g_script.detailsCalls, 0);

    // Two channels fit; each channel's list selects the item.
    MIXERLINEA stereo = Line(2);
    CMixerControl both = Bound(stereo, perChannel);
    ASSERT_TRUE(both.SetValue(5));
    ASSERT_EQ(g_script.written.size(), 128u);
    for (std::size_t i = 0; i < g_script.written.size(); ++i)
    {
        // Item 5 is set on both channels, at entries 5 and 64 + 5 = 69.
        EXPECT_EQ(g_script.written[i], (i == 5 || i == 69) ? 1u : 0u) << i;
    }
}

TEST_F(ScriptedMixer, ValuesOfMultiChannelLinesUseEveryChannel)
{
    MIXERLINEA quad = Line(4);
    MIXERCONTROLA perChannel = Control("VolumeA", 6, 0);
    CMixerControl control = Bound(quad, perChannel);

    // The driver writes four values; the caller's single value is channel 0's.
    g_script.valueReply = 40;
    DWORD value = 0;
    ASSERT_TRUE(control.GetValue(&value, sizeof(value)));
    // The driver wrote 40, 41, 42 and 43, and the caller receives channel 0's value.
    EXPECT_EQ(value, 40u);
    EXPECT_EQ(g_script.lastDetails.cChannels, 4u);

    ASSERT_TRUE(control.SetValue(17));
    // A write sends the same value to every channel.
    EXPECT_EQ(g_script.written, (std::vector<DWORD>{17, 17, 17, 17}));

    // A block of 450 bytes per channel lands in a buffer of one block.
    BYTE block[450];
    std::memset(block, 0xAA, sizeof(block));
    ASSERT_TRUE(control.GetValue(block, sizeof(block)));
    EXPECT_EQ(block[0], 40);
    // The fill pattern is replaced by channel 0's whole block: 40 followed by zeros to its last
    // byte.
    EXPECT_EQ(block[449], 0);

    // A uniform control on the same line is asked for one channel.
    MIXERCONTROLA shared = Control("VolumeB", 8);
    CMixerControl one = Bound(quad, shared);
    ASSERT_TRUE(one.SetValue(3));
    // A uniform control is asked for one channel even on a four-channel line.
    EXPECT_EQ(g_script.lastDetails.cChannels, 1u);
    EXPECT_EQ(g_script.written, (std::vector<DWORD>{3}));
}

TEST_F(ScriptedMixer, BindingAgainReplacesLineAndRecord)
{
    MIXERLINEA quad = Line(4);
    MIXERLINEA mono = Line(1);
    MIXERCONTROLA first = Control("PHEnable", 11, 0);
    MIXERCONTROLA second = Control("PHEnable", 12, 0);
    CMixerControl control = Bound(quad, first);
    ASSERT_TRUE(control.Bind(m_api, &mono, &second));
    ASSERT_TRUE(control.SetValue(1));
    // The request must use the second binding's control ID and mono line, not the first binding's.
    EXPECT_EQ(g_script.lastDetails.dwControlID, 12u);
    EXPECT_EQ(g_script.lastDetails.cChannels, 1u);
}

} // namespace

// The maker's "TernWDM.Dll" and the system's "WINMM.DLL" as a program loads them by name:
// present, absent, missing an entry, without devices, and both reaching the same devices.

#include <gtest/gtest.h>

#include "platform/base/LastError.h"
#include "platform/mixer/Library.h"
#include "platform/testing/VirtualTime.h"
#include "sim/pci_card/PciCardSystem.h"
#include "sim/pci_card/tests/CardTestHelpers.h"

namespace sim
{
namespace
{

using namespace win;
using namespace sim::testing;

// The nine entry points of one library, resolved in the loader's order.
struct MixerEntries
{
    // Chooses the DLL by kind. If the load fails, the constructor returns early, leaving module,
    // every entry and every typed pointer null.
    explicit MixerEntries(MixerLibraryKind kind)
    {
        module = LoadLibraryA(kind == MixerLibraryKind::Maker ? "TernWDM.Dll" : "WINMM.DLL");
        if (!module)
        {
            return;
        }
        const char* const* names = MixerEntryNames(kind);
        // Entries are looked up in MixerEntryNames order, so index i always matches names[i].
        for (int i = 0; i < MIXER_ENTRY_COUNT; ++i)
        {
            entries[i] = GetProcAddress(module, names[i]);
        }
        // Each typed pointer is taken from its fixed index; index 1 has no typed pointer here.
        getNumDevs = reinterpret_cast<PFN_mixerGetNumDevs>(entries[0]);
        getDevCaps = reinterpret_cast<PFN_mixerGetDevCaps>(entries[2]);
        open = reinterpret_cast<PFN_mixerOpen>(entries[3]);
        close = reinterpret_cast<PFN_mixerClose>(entries[4]);
        getLineInfo = reinterpret_cast<PFN_mixerGetLineInfo>(entries[5]);
        getLineControls = reinterpret_cast<PFN_mixerGetLineControls>(entries[6]);
        getDetails = reinterpret_cast<PFN_mixerGetControlDetails>(entries[7]);
        setDetails = reinterpret_cast<PFN_mixerSetControlDetails>(entries[8]);
    }
    // Frees the module only if it was loaded, which keeps loads and frees balanced so
    // LoadedModuleCount returns to zero.
    ~MixerEntries()
    {
        if (module)
        {
            FreeLibrary(module);
        }
    }

    HMODULE module = nullptr;
    FARPROC entries[MIXER_ENTRY_COUNT] = {};
    PFN_mixerGetNumDevs getNumDevs = nullptr;
    PFN_mixerGetDevCaps getDevCaps = nullptr;
    PFN_mixerOpen open = nullptr;
    PFN_mixerClose close = nullptr;
    PFN_mixerGetLineInfo getLineInfo = nullptr;
    PFN_mixerGetLineControls getLineControls = nullptr;
    PFN_mixerGetControlDetails getDetails = nullptr;
    PFN_mixerSetControlDetails setDetails = nullptr;
};

class MixerLibrariesTest : public ::testing::Test
{
protected:
    // Every test starts with one card already added.
    MixerLibrariesTest() { m_card = m_system.AddCard(); }

    win::testing::VirtualTime m_time;
    PciCardSystem m_system;
    std::shared_ptr<PciCard> m_card;
};

TEST_F(MixerLibrariesTest, BothLibrariesExportAllNineEntries)
{
    for (MixerLibraryKind kind : {MixerLibraryKind::Maker, MixerLibraryKind::System})
    {
        MixerEntries lib(kind);
        ASSERT_NE(lib.module, nullptr);
        for (int i = 0; i < MIXER_ENTRY_COUNT; ++i)
        {
            EXPECT_NE(lib.entries[i], nullptr) << MixerEntryNames(kind)[i];
        }
        EXPECT_EQ(lib.getNumDevs(), 1u);
    }
    EXPECT_STREQ(MixerEntryNames(MixerLibraryKind::Maker)[8], "QmixerSetControlDetails");
    EXPECT_STREQ(MixerEntryNames(MixerLibraryKind::System)[2], "mixerGetDevCapsA");
    // Both MixerEntries objects above have freed their modules by this point.
    EXPECT_EQ(LoadedModuleCount(), 0u);
}

TEST_F(MixerLibrariesTest, AbsentMissingEntryAndNoDevices)
{
    // With the first field false, the maker library is absent and its load fails.
    m_system.SetMakerLibrary(MixerLibraryConfig{false, {}, false});
    // The last error is cleared first, so the value read below comes from this load.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("TernWDM.Dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    m_system.SetMakerLibrary(MixerLibraryConfig{true, {"QmixerSetControlDetails"}, false});
    {
        MixerEntries lib(MixerLibraryKind::Maker);
        ASSERT_NE(lib.module, nullptr);
        EXPECT_EQ(lib.entries[8], nullptr);
        // The missing entry is the last one looked up, so its lookup sets the last error and
        // nothing after it changes the error.
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
        EXPECT_NE(lib.entries[7], nullptr);
    }

    m_system.SetMakerLibrary(MixerLibraryConfig{true, {}, true});
    {
        MixerEntries lib(MixerLibraryKind::Maker);
        EXPECT_EQ(lib.getNumDevs(), 0u);
        // The handle starts non-null to show that a failed open clears it.
        HMIXER mixer = reinterpret_cast<HMIXER>(1);
        EXPECT_EQ(lib.open(&mixer, 0, 0, 0, 0), MMSYSERR_BADDEVICEID);
        EXPECT_EQ(mixer, nullptr);
        MixerEntries system(MixerLibraryKind::System);
        EXPECT_EQ(system.getNumDevs(), 1u); // the system still sees the card
    }

    // Gives the system library the same no-device setting, after which the system's functions see
    // no card either.
    m_system.SetSystemLibrary(MixerLibraryConfig{true, {}, true});
    MixerEntries system(MixerLibraryKind::System);
    EXPECT_EQ(system.getNumDevs(), 0u);
    MIXERCAPSA caps{};
    EXPECT_EQ(system.getDevCaps(0, &caps, sizeof(caps)), MMSYSERR_BADDEVICEID);
}

TEST_F(MixerLibrariesTest, MakerEntriesAndSystemFunctionsReachTheSameDevice)
{
    m_card->Converter().SetApplyDelay(0);
    MixerEntries maker(MixerLibraryKind::Maker);
    HMIXER mixer = nullptr;
    ASSERT_EQ(maker.open(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
    MIXERLINEA line{};
    // Fixed structure sizes are passed here, as with cbStruct and cbmxctrl below, not sizeof.
    line.cbStruct = 168;
    line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_LINE;
    ASSERT_EQ(maker.getLineInfo(MixerObject(mixer), &line, MIXER_GETLINEINFOF_COMPONENTTYPE),
              MMSYSERR_NOERROR);
    MIXERLINEA out7{};
    out7.cbStruct = 168;
    out7.dwDestination = line.dwDestination;
    // Source 32 + 7 is the line for output 7.
    out7.dwSource = 32 + 7;
    ASSERT_EQ(maker.getLineInfo(MixerObject(mixer), &out7, MIXER_GETLINEINFOF_SOURCE), MMSYSERR_NOERROR);
    std::vector<MIXERCONTROLA> controls(out7.cControls);
    MIXERLINECONTROLSA request{};
    request.cbStruct = 24;
    request.dwLineID = out7.dwLineID;
    request.cControls = out7.cControls;
    request.cbmxctrl = 148;
    request.pamxctrl = controls.data();
    ASSERT_EQ(maker.getLineControls(MixerObject(mixer), &request, MIXER_GETLINECONTROLSF_ALL),
              MMSYSERR_NOERROR);

    // Write through the maker's entry, read back through the system's function.
    MIXERCONTROLA volumeB = Find(controls, "VolumeB");
    DWORD attenuation = 37;
    MIXERCONTROLDETAILS details = Details(volumeB, &attenuation, 4);
    ASSERT_EQ(maker.setDetails(MixerObject(mixer), &details, 0), MMSYSERR_NOERROR);
    DWORD read = 0;
    ASSERT_EQ(ReadValue(mixer, volumeB, read), MMSYSERR_NOERROR);
    EXPECT_EQ(read, 37u);
    // And the other way round.
    MIXERCONTROLA sourceA = Find(controls, "SourceA");
    ASSERT_EQ(WriteValue(mixer, sourceA, 33), MMSYSERR_NOERROR);
    // The 128-entry array is zeroed so that the single flag the device sets can be counted.
    std::vector<DWORD> list(128, 0);
    details = Details(sourceA, list.data(), 4);
    ASSERT_EQ(maker.getDetails(MixerObject(mixer), &details, 0), MMSYSERR_NOERROR);
    EXPECT_EQ(list[33], 1u);
    EXPECT_EQ(std::count(list.begin(), list.end(), 1u), 1);
    // State is indexed by output and then channel: [7][1] is output 7's B volume, and [7][0] is
    // its A source.
    EXPECT_EQ(m_card->Converter().State().mixerAttenuation[7][1], 37);
    EXPECT_EQ(m_card->Converter().State().mixerSource[7][0], 33);
    EXPECT_EQ(maker.close(mixer), MMSYSERR_NOERROR);

    auto calls = m_system.Log()->Matching([](const CardLogEntry& e)
                                          { return e.kind == CardRequestKind::LibraryCall; });
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().source, "TernWDM.Dll");
    EXPECT_EQ(calls.front().operation, "QmixerOpen");
    EXPECT_EQ(m_system.Log()->CountOperation("QmixerSetControlDetails"), 1u);
    EXPECT_EQ(m_system.Log()->WritesTo("VolumeB"), (std::vector<DWORD>{37}));
}

TEST_F(MixerLibrariesTest, TeardownTakesEverythingOut)
{
    {
        // A second system, built while the fixture's own system still exists, becomes the current
        // one.
        PciCardSystem other;
        other.AddCard();
        EXPECT_EQ(PciCardSystem::Current(), &other);
        HMIXER mixer = nullptr;
        ASSERT_EQ(mixerOpen(&mixer, 0, 0, 0, 0), MMSYSERR_NOERROR);
    }
    // Once the inner system is destroyed with its mixer still open, the mixer functions see no
    // devices and no open handles, and neither library loads, even though the fixture's system
    // still holds its card.
    EXPECT_EQ(mixerGetNumDevs(), 0u);
    EXPECT_EQ(OpenMixerHandleCount(), 0u);
    EXPECT_EQ(LoadLibraryA("TernWDM.Dll"), nullptr);
    EXPECT_EQ(LoadLibraryA("WINMM.DLL"), nullptr);
}

} // namespace
} // namespace sim

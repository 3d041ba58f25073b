/*
 * Checks that a simulated world puts its devices, libraries and MIDI ports into the platform while
 * it lives and takes them out again when destroyed, that only one world is installed at a time,
 * and that bad descriptions fail before anything is installed. Each test first makes a
 * win::testing::TestWorld so it starts on an empty platform. Contents reads every kind of entry
 * back through the same calls the programs use. ExpectEmpty is the check made after a world is
 * gone or refused. Worlds come from WorldBuilder descriptions, MakeDefaultWorld or the
 * PLATFORM_WORLD choice.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>

#include "platform/base/DebugOutput.h"
#include "platform/devices/DeviceNamespace.h"
#include "platform/irda/IrdaBackend.h"
#include "platform/mixer/Library.h"
#include "platform/mixer/MixerApi.h"
#include "platform/mixer/MixerBackend.h"
#include "platform/midi/Midi.h"
#include "platform/registry/Registry.h"
#include "platform/testing/Capture.h"
#include "platform/testing/TestWorld.h"
#include "sim/world/DefaultWorld.h"
#include "sim/world/TestWorldWith.h"
#include "sim/world/WorldEnvironment.h"
#include "sim/world/tests/WorldTestSupport.h"

namespace sim::testing
{
namespace
{

using win::DWORD;

// Everything a world can put into the platform, looked at through the platform.
struct PlatformContents
{
    // MIDI port counts as midiInGetNumDevs and midiOutGetNumDevs report them.
    win::UINT midiInputs = 0;
    win::UINT midiOutputs = 0;
    std::size_t irdaDevices = 0;
    // True when the FireWire driver's control device opens.
    bool controlDevice = false;
    std::size_t interfaces = 0;
    // True when the card's device name opens with OPEN_EXISTING.
    bool cardDevice = false;
    win::UINT mixerDevices = 0;
    // True when LoadLibraryA finds the named library.
    bool makerLibrary = false;
    bool systemLibrary = false;
};

// Loads the library and releases it at once, answering only whether the load succeeded.
bool Loads(const char* name)
{
    win::HMODULE module = win::LoadLibraryA(name);
    win::FreeLibrary(module);
    return module != nullptr;
}

// Takes one snapshot of every kind of entry; the handles opened to test presence are closed again
// before it returns.
PlatformContents Contents()
{
    PlatformContents c;
    c.midiInputs = win::midiInGetNumDevs();
    c.midiOutputs = win::midiOutGetNumDevs();
    c.irdaDevices = win::GetIrdaBackend().Discover().size();
    // OpenControlDevice returns null on failure rather than INVALID_HANDLE_VALUE, so the handle
    // itself is the test.
    if (win::HANDLE device = OpenControlDevice())
    {
        c.controlDevice = true;
        win::CloseHandle(device);
    }
    c.interfaces = DriverInterfacePaths().size();
    // This device is opened directly, so failure shows as INVALID_HANDLE_VALUE instead.
    win::HANDLE card =
        win::CreateFile("\\\\.\\Q2Mixer0", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0, nullptr);
    c.cardDevice = card != win::INVALID_HANDLE_VALUE;
    win::CloseHandle(card);
    c.mixerDevices = win::mixerGetNumDevs();
    c.makerLibrary = Loads("TernWDM.Dll");
    c.systemLibrary = Loads("WINMM.DLL");
    return c;
}

// Non-fatal expectations, so a single run reports every kind of entry a world left behind.
void ExpectEmpty(const PlatformContents& c)
{
    EXPECT_EQ(c.midiInputs, 0u);
    EXPECT_EQ(c.midiOutputs, 0u);
    EXPECT_EQ(c.irdaDevices, 0u);
    EXPECT_FALSE(c.controlDevice);
    EXPECT_EQ(c.interfaces, 0u);
    EXPECT_FALSE(c.cardDevice);
    EXPECT_EQ(c.mixerDevices, 0u);
    EXPECT_FALSE(c.makerLibrary);
    EXPECT_FALSE(c.systemLibrary);
}

// A world with something of every kind.
WorldBuilder FullWorld()
{
    // Converter A reaches the platform by MIDI and B by infrared; the rest adds a plain MIDI
    // input, the FireWire driver, a PCI card and another mixer device, so every field of
    // PlatformContents gets something to count.
    WorldBuilder builder;
    builder.Converter("A", ConverterConfig::Ondine16(), ConverterLink::Midi)
        .Converter("B", ConverterConfig::Ondine8(), ConverterLink::Irda)
        .MidiInput("Keyboard")
        .FireWire()
        .PciCard()
        .OtherMixerDevice();
    return builder;
}

// Counts a full world's entries while it lives, then destroys it and requires that nothing is
// left, including the current-world pointer and the mixer backend.
TEST(WorldLifetimeTest, ARemovedWorldLeavesNothingBehind)
{
    win::testing::TestWorld platform;
    std::unique_ptr<World> world = FullWorld().Build();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(World::Current(), world.get());
    const PlatformContents c = Contents();
    EXPECT_EQ(c.midiInputs, 2u);
    EXPECT_EQ(c.midiOutputs, 1u);
    EXPECT_EQ(c.irdaDevices, 1u);
    EXPECT_TRUE(c.controlDevice);
    EXPECT_EQ(c.interfaces, 2u) << "both converters carry a VX-FW card";
    EXPECT_TRUE(c.cardDevice);
    EXPECT_EQ(c.mixerDevices, 2u);
    EXPECT_TRUE(c.makerLibrary);
    EXPECT_TRUE(c.systemLibrary);

    // Destroying the only owner uninstalls the world, so World::Current must go back to null.
    world.reset();
    EXPECT_EQ(World::Current(), nullptr);
    ExpectEmpty(Contents());
    EXPECT_EQ(win::GetMixerBackend(), nullptr);
}

// A world built after another was destroyed must get its own ports and FireWire options, with
// nothing carried over from the first.
TEST(WorldLifetimeTest, TwoWorldsOneAfterTheOther)
{
    win::testing::TestWorld platform;
    {
        std::unique_ptr<World> first = MakeDefaultWorld();
        ASSERT_NE(first, nullptr);
        // ProbePair answers with the meter register of the output it was sent on, REG_METER plus
        // the output index, so REG_METER here means input 0 and output 0 reach the same converter.
        EXPECT_EQ(ProbePair(0, 0), REG_METER);
    }
    // In these options 13 is the driver's minor version and 0 the device count; both are read back
    // from the control device below.
    WorldBuilder second;
    second.Converter("Left", ConverterConfig::Ondine8(), ConverterLink::Midi)
        .Converter("Right", ConverterConfig::Ondine16(), ConverterLink::Midi)
        .FireWire(FireWireOptions{2, 13, 0});
    std::unique_ptr<World> world = second.Build();
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(MidiInputNames(), (std::vector<std::string>{"Ondine MIDI In", "Ondine MIDI In 2"}));
    EXPECT_EQ(MidiOutputNames(), (std::vector<std::string>{"Ondine MIDI Out", "Ondine MIDI Out 2"}));
    // Output 1 answering REG_METER + 1 on input 1 shows that the second converter owns the second
    // port pair.
    EXPECT_EQ(ProbePair(1, 1), REG_METER + 1);
    EXPECT_EQ(world->Converter("Left")->Config().Name(), "Ondine 8");
    win::HANDLE device = OpenControlDevice();
    ASSERT_NE(device, nullptr);
    _KIV_DRIVER_VERSION version{};
    ASSERT_TRUE(Request(device, IOCTL_KIV_GET_DRIVER_VERSION, version));
    EXPECT_EQ(version.Minor, 13);
    _KIV_DEVICE_ID_LIST list{};
    ASSERT_TRUE(Request(device, IOCTL_KIV_GET_DEVICE_LIST, list));
    EXPECT_EQ(list.Count, 0u) << "devices=0 leaves the cards off the bus";
    win::CloseHandle(device);
}

TEST(WorldLifetimeTest, OneWorldAtATime)
{
    win::testing::TestWorld platform;
    std::unique_ptr<World> world = MakeDefaultWorld();
    ASSERT_NE(world, nullptr);
    std::string error;
    // A second install while one lives is refused with a reason, and the next check shows the
    // first world kept its single MIDI input.
    EXPECT_EQ(MakeDefaultWorld(&error), nullptr);
    EXPECT_EQ(error, "another world is installed");
    EXPECT_EQ(win::midiInGetNumDevs(), 1u) << "the installed world is untouched";
    world.reset();

    // The world owns the MIDI port table, so ports put in beside it are refused.
    win::SimMidiPorts::Instance().AddInput("Stray");
    EXPECT_EQ(MakeDefaultWorld(&error), nullptr);
    EXPECT_EQ(error, "the MIDI port table is not empty");
}

TEST(WorldLifetimeTest, TheCardsOnTheDriverFollowTheConverters)
{
    win::testing::TestWorld platform;
    ConverterConfig madi = ConverterConfig::Ondine16();
    // Only the slot id changes, so this converter has Ondine16's channels but a MADI slot id.
    madi.vslotDeviceId = VSLOT_ID_VX_MADI;
    struct Case
    {
        std::optional<DWORD> devices;
        std::vector<DWORD> channels;
    };
    // With no device count the three converters give two cards of 8 and 16 channels; a count of 1
    // gives one 8-channel card, and a count of 3 gives three cards of 8, 16 and 16.
    const Case cases[] = {
        {std::nullopt, {8, 16}},
        {1, {8}},
        {3, {8, 16, 16}},
    };
    for (const Case& c : cases)
    {
        // 999 marks the case with no count in the failure trace.
        SCOPED_TRACE(c.devices.value_or(999));
        FireWireOptions options;
        options.deviceCount = c.devices;
        std::unique_ptr<World> world =
            WorldBuilder()
                .Converter("Eight", ConverterConfig::Ondine8(), ConverterLink::None)
                .Converter("Madi", madi, ConverterLink::None)
                .Converter("Sixteen", ConverterConfig::Ondine16(), ConverterLink::None)
                .FireWire(options)
                .Build();
        ASSERT_NE(world, nullptr);
        const FireWireConfig config = world->FireWire()->Config();
        ASSERT_EQ(config.devices.size(), c.channels.size());
        for (std::size_t i = 0; i < c.channels.size(); ++i)
        {
            const FireWireDevice& device = config.devices[i];
            EXPECT_EQ(device.inputs.size(), c.channels[i]);
            EXPECT_EQ(device.outputs.size(), c.channels[i]);
            // Card names follow the channel count: 8 channels carry "Ondine 8", any other count
            // "Ondine 16".
            EXPECT_EQ(device.name, c.channels[i] == 8 ? "Ondine 8" : "Ondine 16");
        }
    }
    // The default world's card is the driver's default one.
    std::unique_ptr<World> world = MakeDefaultWorld();
    ASSERT_NE(world, nullptr);
    // at(0) throws rather than reading past the end if either device list is empty.
    const FireWireDevice card = world->FireWire()->Config().devices.at(0);
    const FireWireDevice expected = DefaultFireWireConfig().devices.at(0);
    EXPECT_EQ(card.id, expected.id);
    EXPECT_EQ(card.serialNumber, expected.serialNumber);
    EXPECT_EQ(card.inputs.size(), expected.inputs.size());
}

TEST(WorldLifetimeTest, DescriptionsThatCannotBeBuilt)
{
    win::testing::TestWorld platform;
    struct Case
    {
        WorldBuilder builder;
        const char* error;
    };
    // Each description is wrong in exactly one way. A Converter given no link accepts a MidiPair,
    // as the two-pairs case relies on.
    Case cases[] = {
        {WorldBuilder().Converter("A", {}).Converter("A", {}), "converter \"A\" is described twice"},
        {WorldBuilder().Converter("", {}), "a converter has no name"},
        {WorldBuilder().MidiPair("I", "O", "Z"), "no converter \"Z\""},
        {WorldBuilder().ConverterFaults("Z", {}), "no converter \"Z\""},
        {WorldBuilder().Converter("A", {}, ConverterLink::Irda).MidiPair("I", "O", "A"),
         "converter \"A\" is not linked by MIDI"},
        {WorldBuilder().Converter("A", {}).MidiPair("I", "O", "A").MidiPair("J", "P", "A"),
         "converter \"A\" is on two MIDI port pairs"},
        {WorldBuilder().Converter("A", {}).Irda("A"), "converter \"A\" is not linked by infrared"},
        {WorldBuilder().MidiInput(""), "a MIDI port has an empty name"},
        {WorldBuilder().FireWireRefuseOpens(5), "a FireWire fault in a world without the FireWire driver"},
        {WorldBuilder().FireWire(FireWireOptions{2, 14, std::nullopt, 47000}),
         "the FireWire driver offers no sample rate of 47000"},
    };
    for (Case& c : cases)
    {
        SCOPED_TRACE(c.error);
        // Check and Build must give the same message, and a refused Build must leave the platform
        // as empty as before.
        EXPECT_EQ(c.builder.Check(), c.error);
        std::string error;
        EXPECT_EQ(c.builder.Build(&error), nullptr);
        EXPECT_EQ(error, c.error);
        ExpectEmpty(Contents());
    }
}

TEST(WorldLifetimeTest, TheEnvironmentChoosesTheWorld)
{
    win::testing::TestWorld platform;
    std::string error;
    {
        // A null choice installs the default world, whose only MIDI input is DEFAULT_MIDI_IN_NAME.
        std::unique_ptr<World> world = InstallWorld(nullptr, error);
        ASSERT_NE(world, nullptr) << error;
        EXPECT_EQ(MidiInputNames(), std::vector<std::string>{DEFAULT_MIDI_IN_NAME});
    }
    {
        std::unique_ptr<World> world = InstallWorld("", error);
        // An empty choice must install a world just as a null one does.
        ASSERT_NE(world, nullptr) << "an empty choice is no choice";
    }
    {
        // No simhw runs for this test process: the program is told so and finds no devices.
        win::testing::StderrCapture stderrText;
        // The world still installs and reports itself served; the absent simhw shows only as no
        // devices and a hint on stderr.
        std::unique_ptr<World> world = InstallWorld("simhw", error);
        ASSERT_NE(world, nullptr);
        EXPECT_TRUE(world->IsServed());
        EXPECT_EQ(win::midiInGetNumDevs(), 0u);
        const std::string told = stderrText.Text();
        EXPECT_NE(told.find("PLATFORM_WORLD=simhw: simhw is not running: start it with 'simhw start'"),
                  std::string::npos)
            << told;
    }

    // mkdtemp rewrites the XXXXXX in place, so folder then holds the real directory used for the
    // file and for rmdir.
    char folder[] = "/tmp/world-env-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/w.txt";
    // One converter linked by infrared, so the world has no MIDI port and one infrared device.
    std::ofstream(path) << "converter name=X model=8 link=irda\n";
    ::setenv("PLATFORM_WORLD", path.c_str(), 1);
    {
        std::unique_ptr<World> world = InstallWorldFromEnvironment(error);
        ASSERT_NE(world, nullptr) << error;
        EXPECT_EQ(win::midiInGetNumDevs(), 0u);
        EXPECT_EQ(win::GetIrdaBackend().Discover().size(), 1u);
    }
    // The version value has no minor part, so the error names the file and its line as path:2.
    std::ofstream(path) << "converter name=X\nfirewire version=2\n";
    EXPECT_EQ(InstallWorldFromEnvironment(error), nullptr);
    EXPECT_EQ(error, "PLATFORM_WORLD: " + path +
                         ":2: bad value \"2\" for version: expected major.minor, such as 2.14");
    ::unsetenv("PLATFORM_WORLD");
    std::remove(path.c_str());
    ::rmdir(folder);
}

// A driver that accepts every open, for putting things into the namespace by hand.
class NullDriver final : public win::DeviceDriver
{
public:
    // Refuses every open with ERROR_FILE_NOT_FOUND; the driver only gives namespace entries
    // something to refer to.
    std::shared_ptr<win::DeviceFile> Open(DWORD& error) override
    {
        error = win::ERROR_FILE_NOT_FOUND;
        return nullptr;
    }
};

TEST(TestWorldTest, StartsAndLeavesACleanPlatform)
{
    // Puts one entry into each store: a MIDI pair, the control device, a driver interface and
    // WINMM.DLL.
    const auto fill = []
    {
        win::SimMidiPorts::Instance().AddPair("In", "Out", nullptr);
        win::DeviceNamespace::Instance().RegisterControlDevice(KIV_DRIVER_GUID_TEXT,
                                                               std::make_shared<NullDriver>());
        win::DeviceNamespace::Instance().AddInterface(KIV_DRIVER_GUID, "1394\\CARD",
                                                      std::make_shared<NullDriver>());
        win::RegisterLibrary("WINMM.DLL", {});
    };
    // Filled before the TestWorld exists, so starting it must hide all of these.
    fill();
    {
        win::testing::TestWorld world;
        EXPECT_EQ(win::midiInGetNumDevs(), 0u);
        EXPECT_EQ(DriverInterfacePaths().size(), 0u);
        EXPECT_FALSE(Loads("WINMM.DLL"));
        // Filled again inside the world, so the checks after its scope show that the world's end
        // clears what was added while it lived.
        fill();

        // The registry is the world's own memory store.
        win::HKEY key = nullptr;
        ASSERT_EQ(win::RegCreateKeyEx(win::HKEY_CURRENT_USER, "Software\\Test", 0, nullptr, 0,
                                      win::KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  win::ERROR_SUCCESS);
        win::RegCloseKey(key);

        win::OutputDebugStringA("captured line\n");
        EXPECT_EQ(world.DebugOutput().Text(), "captured line\n");
        // The TestWorld's clock reads 10000 ms at start.
        EXPECT_EQ(world.Time().NowMs(), 10000u);
    }
    EXPECT_EQ(win::midiInGetNumDevs(), 0u);
    EXPECT_EQ(DriverInterfacePaths().size(), 0u);
    EXPECT_FALSE(Loads("WINMM.DLL"));

    // The key created in the previous world must not be found in this one.
    win::testing::TestWorld next;
    win::HKEY key = nullptr;
    EXPECT_NE(win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Software\\Test", 0, win::KEY_READ, &key),
              win::ERROR_SUCCESS)
        << "the next world's registry is empty";
}

} // namespace
} // namespace sim::testing

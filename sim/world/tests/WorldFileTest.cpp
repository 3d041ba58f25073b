/*
 * Tests the world-file parser and loader. Text goes through ParseWorldText into a WorldBuilder,
 * and Build installs the world on the simulated platform. The tests then check it through World's
 * accessors and through the win:: shim: MIDI ports, IrDA discovery, the FireWire control device,
 * the mixer API and library loading. The fixture holds a win::testing::TestWorld for the whole
 * test, and each test body keeps its own World. One table-driven test checks the exact message for
 * each kind of bad line. Others check the size limits and refuse folders, devices and files over
 * 16 MiB before any line is parsed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include "platform/irda/IrdaBackend.h"
#include "platform/mixer/Library.h"
#include "platform/mixer/MixerApi.h"
#include "platform/testing/TestWorld.h"
#include "sim/pci_card/CardProtocol.h"
#include "sim/world/WorldFile.h"
#include "sim/world/tests/WorldTestSupport.h"

namespace sim::testing
{
namespace
{

using win::DWORD;

class WorldFileTest : public ::testing::Test
{
protected:
    // Parses under the source name "world.txt", which the expected error messages use. A parse or
    // build failure fails the test with its message and returns null, so callers ASSERT_NE before
    // using the world.
    std::unique_ptr<World> Load(const std::string& text)
    {
        std::string error;
        std::optional<WorldBuilder> builder = ParseWorldText(text, "world.txt", error);
        EXPECT_TRUE(builder.has_value()) << error;
        if (!builder)
        {
            return nullptr;
        }
        // Build reports through error as well, so a world that parses but cannot be installed
        // still shows why.
        std::unique_ptr<World> world = builder->Build(&error);
        EXPECT_NE(world, nullptr) << error;
        return world;
    }

    // As a fixture member it is constructed before the test body and destroyed after it, so it
    // outlives the World each test holds locally.
    win::testing::TestWorld m_platform;
};

TEST_F(WorldFileTest, ConverterKeysMakeTheConverter)
{
    // This exercises a comment line, a trailing comment after spaces, a blank line, a quoted name
    // with a space, an upper-case edition value and a numeric vslot id.
    auto world =
        Load("# two converters\n"
             "converter name=A model=8 edition=xr vslot=vxfw link=midi serial=0x0A0B0C firmware=19 pcb=4 "
             "vxfw-mode=6 meters=still\n"
             "converter name=B vslot=madi link=none   # the second\n"
             "\n"
             "converter name=\"C 3\" edition=QS vslot=24 link=irda\n");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->ConverterNames(), (std::vector<std::string>{"A", "B", "C 3"}));
    const ConverterConfig& a = world->Converter("A")->Config();
    EXPECT_EQ(a.deviceId, DEVICE_ID_ONDINE_8);
    // model=8 with edition=xr gives the name with an "/XR" suffix.
    EXPECT_EQ(a.Name(), "Ondine 8/XR");
    EXPECT_EQ(a.vslotDeviceId, VSLOT_ID_VX_FW);
    EXPECT_EQ(a.serialLow24, 0x0A0B0Cu);
    EXPECT_EQ(a.firmwareRev, 19);
    EXPECT_EQ(a.pcbRev, 4);
    // The config does not keep the number as written: vxfw-mode=6 is stored as VXFW_MODE_4.
    EXPECT_EQ(a.vxfwMode, VXFW_MODE_4);
    EXPECT_FALSE(a.metersMoving);
    const ConverterConfig& b = world->Converter("B")->Config();
    // B gives neither model, edition nor meters, so it gets the defaults: model 16, the standard
    // edition's name and moving meters.
    EXPECT_EQ(b.Name(), "Ondine 16");
    EXPECT_EQ(b.vslotDeviceId, VSLOT_ID_VX_MADI);
    EXPECT_TRUE(b.metersMoving);
    EXPECT_EQ(world->Converter("C 3")->Config().Name(), "Ondine 16/QS");
    // A number for vslot is taken as a card id; 24 yields VSLOT_ID_VX_HD.
    EXPECT_EQ(world->Converter("C 3")->Config().vslotDeviceId, VSLOT_ID_VX_HD);

    EXPECT_EQ(world->LinkOf("B"), ConverterLink::None);
    EXPECT_FALSE(world->MidiPairOf("B").has_value());
    // A on its own pair, C in infrared range with the default id and name.
    EXPECT_EQ(MidiInputNames(), std::vector<std::string>{"Ondine MIDI In"});
    EXPECT_EQ(ProbePair(0, 0), REG_METER);
    // C has link=irda but no irda-device line, so its device is in range with the default id and
    // name.
    const auto devices = win::GetIrdaBackend().Discover();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].id, 0x4F4E4431u);
    EXPECT_EQ(devices[0].name, "Ondine");
}

TEST_F(WorldFileTest, MidiPortsAreNumberedInFileOrder)
{
    // Inputs in file order: Keyboard In 0, Link In 1, Empty In 2, then B's own In 3. Outputs: Link
    // Out 0, Synth Out 1, Empty Out 2, then B's own Out 3. In-only and out-only lines shift the
    // two lists differently, so A ends up with input 1 and output 0.
    auto world = Load("midi-port in=\"Keyboard In\"\n"
                      "midi-port in=\"Link In\" out=\"Link Out\" converter=A\n"
                      "midi-port out=\"Synth Out\"\n"
                      "midi-port in=\"Empty In\" out=\"Empty Out\"\n"
                      "converter name=A link=midi\n"
                      "converter name=B link=midi\n");
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(MidiInputNames(),
              (std::vector<std::string>{"Keyboard In", "Link In", "Empty In", "Ondine MIDI In"}));
    EXPECT_EQ(MidiOutputNames(),
              (std::vector<std::string>{"Link Out", "Synth Out", "Empty Out", "Ondine MIDI Out"}));
    ASSERT_TRUE(world->MidiPairOf("A").has_value());
    EXPECT_EQ(world->MidiPairOf("A")->input, 1u);
    EXPECT_EQ(world->MidiPairOf("A")->output, 0u);
    EXPECT_EQ(ProbePair(1, 0), REG_METER + 0);
    // B has no midi-port line, so its own pair follows the file's ports at index 3 on both sides.
    EXPECT_EQ(ProbePair(3, 3), REG_METER + 3) << "B on its own pair";
    // Index 2 is the "Empty" pair, which has no converter=.
    EXPECT_EQ(ProbePair(2, 2), -1) << "ports that lead nowhere stay silent";
}

TEST_F(WorldFileTest, IrdaDeviceKeys)
{
    // A is in range with its own id and name; B is written range=out. Each converter gets its own
    // fault line.
    auto world = Load("converter name=A link=irda\n"
                      "converter name=B link=irda\n"
                      "irda-device converter=A id=0x11223344 name=\"Ondine Left\"\n"
                      "irda-device converter=B id=7 range=out\n"
                      "fault irda=A ias-error=10060\n"
                      "fault irda=B refuse-connect=yes no-ircomm=yes\n");
    ASSERT_NE(world, nullptr);
    const auto devices = win::GetIrdaBackend().Discover();
    ASSERT_EQ(devices.size(), 1u) << "B is out of range";
    EXPECT_EQ(devices[0].id, 0x11223344u);
    EXPECT_EQ(devices[0].name, "Ondine Left");
    win::IasAttribute answer;
    // The ias-error value comes back as the result of QueryIas.
    EXPECT_EQ(world->IrdaDeviceOf("A")->QueryIas("IrDA:IrCOMM", "Parameters", answer), 10060);
    EXPECT_FALSE(world->IrdaDeviceOf("B")->InRange());
    // EnterRange brings B into range so it can be queried. Its no-ircomm fault then shows in the
    // answer's type and not as an error.
    world->IrdaDeviceOf("B")->EnterRange();
    EXPECT_EQ(world->IrdaDeviceOf("B")->QueryIas("IrDA:IrCOMM", "Parameters", answer), 0);
    EXPECT_EQ(answer.type, 0x10u) << "no IrCOMM class on B";
}

TEST_F(WorldFileTest, FireWireKeysAndFaults)
{
    // A is model 16 by default and B is model 8; devices=3 adds one card of a converter that is
    // not simulated.
    auto world = Load("converter name=A vslot=vxfw\n"
                      "converter name=B model=8 vslot=vxfw link=none\n"
                      "firewire version=2.13 devices=3 sample-rate=96000\n");
    ASSERT_NE(world, nullptr);
    win::HANDLE device = OpenControlDevice();
    ASSERT_NE(device, nullptr);
    _KIV_DRIVER_VERSION version{};
    ASSERT_TRUE(Request(device, IOCTL_KIV_GET_DRIVER_VERSION, version));
    EXPECT_EQ(version.Minor, 13);
    _KIV_SAMPLE_RATE_INFO rate{};
    ASSERT_TRUE(Request(device, IOCTL_KIV_GET_SAMPLE_RATE_INFO, rate));
    EXPECT_EQ(rate.CurrentSampleRate, 96000u);

    _KIV_DEVICE_ID_LIST list{};
    ASSERT_TRUE(Request(device, IOCTL_KIV_GET_DEVICE_LIST, list));
    ASSERT_EQ(list.Count, 3u) << "two cards of converters and one more";
    // The channels of all cards: the second sits in the Ondine 8.
    _KIV_CHANNEL_ID_LISTS channels{};
    ASSERT_TRUE(Request(device, IOCTL_KIV_GET_CHANNEL_LISTS, channels));
    // 16 for A's card, 8 for B's, and 16 for the extra card.
    EXPECT_EQ(channels.InputCount, 16u + 8u + 16u);
    EXPECT_EQ(channels.OutputCount, 16u + 8u + 16u);
    EXPECT_EQ(DriverInterfacePaths().size(), 3u);
    win::CloseHandle(device);
}

TEST_F(WorldFileTest, FireWireRequestFaultAndRefusedOpens)
{
    {
        // A bare firewire line takes every default. The request fault with times=1 fails only the
        // first matching request.
        auto world = Load("firewire\n"
                          "fault firewire request=0x80882804 error=31 times=1\n");
        ASSERT_NE(world, nullptr);
        win::HANDLE device = OpenControlDevice();
        ASSERT_NE(device, nullptr);
        _KIV_DRIVER_VERSION version{};
        DWORD error = 0;
        EXPECT_FALSE(
            Request(device, IOCTL_KIV_GET_DRIVER_VERSION, version, static_cast<const int*>(nullptr), &error));
        EXPECT_EQ(error, 31u);
        // The repeat succeeds, so times=1 has used up the fault.
        EXPECT_TRUE(Request(device, IOCTL_KIV_GET_DRIVER_VERSION, version)) << "only once";
        _KIV_DEVICE_ID_LIST list{};
        ASSERT_TRUE(Request(device, IOCTL_KIV_GET_DEVICE_LIST, list));
        // The control device opens even with no converter cards on the list.
        EXPECT_EQ(list.Count, 0u) << "no VX-FW card in this world";
        win::CloseHandle(device);
    }
    // The first world was destroyed at the end of the block above. Here the refuse-opens value
    // becomes the error of every open of the control device.
    auto world = Load("firewire version=2.14\nfault firewire refuse-opens=0xE0000047\n");
    ASSERT_NE(world, nullptr);
    DWORD error = 0;
    EXPECT_EQ(OpenControlDevice(&error), nullptr);
    EXPECT_EQ(error, 0xE0000047u);
}

TEST_F(WorldFileTest, PciCardAndMixerKeys)
{
    // Two cards with a mixer-device line between them. The second card has no converter and
    // card-device=no, and the system library loses one export.
    auto world = Load("pci-card model=vega converter=8 edition=xr vslot=none serial=0x000777 firmware=17 "
                      "mixer-name=\"Tern Vega Mixer\"\n"
                      "mixer-device name=\"Onboard Audio\" manufacturer=2\n"
                      "pci-card converter=none card-device=no\n"
                      "mixer-library name=system missing=mixerGetID\n");
    ASSERT_NE(world, nullptr);
    ASSERT_EQ(world->Mixers().CardCount(), 2u);
    const PciCardConfig& card = world->Mixers().Card(0)->Config();
    EXPECT_EQ(card.cardModel, CARD_MODEL_VEGA);
    EXPECT_EQ(card.converter.model, CARD_DEVICE_ID_ONDINE_8);
    EXPECT_TRUE(card.converter.editionXR);
    // vslot=none is stored as id 0.
    EXPECT_EQ(card.converter.vslotDeviceId, 0);
    // The stored serial carries the model id in its top byte above the 24 bits from the file:
    // (CARD_DEVICE_ID_ONDINE_8 << 24) | 0x777.
    EXPECT_EQ(card.converter.serialNumber, (static_cast<DWORD>(CARD_DEVICE_ID_ONDINE_8) << 24) | 0x777u);
    EXPECT_EQ(card.converter.firmwareRev, 17);
    EXPECT_FALSE(world->Mixers().Card(1)->Config().converterPresent);

    // Two card mixers plus one mixer-device line; index 0 is the first card's and index 1 is the
    // mixer-device line's.
    ASSERT_EQ(win::mixerGetNumDevs(), 3u);
    win::MIXERCAPSA caps{};
    ASSERT_EQ(win::mixerGetDevCapsA(0, &caps, sizeof caps), win::MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Tern Vega Mixer");
    ASSERT_EQ(win::mixerGetDevCapsA(1, &caps, sizeof caps), win::MMSYSERR_NOERROR);
    EXPECT_STREQ(caps.szPname, "Onboard Audio");
    EXPECT_EQ(caps.wMid, 2);

    // The first card's device is there, the second's is left out.
    win::HANDLE cardDevice =
        win::CreateFile("\\\\.\\Q2Mixer0", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(cardDevice, win::INVALID_HANDLE_VALUE);
    win::CloseHandle(cardDevice);
    // The second card has card-device=no, so no device opens under the name this test uses for it.
    EXPECT_EQ(
        win::CreateFile("\\\\.\\Q2Mixer2", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0, nullptr),
        win::INVALID_HANDLE_VALUE);

    // With a card the maker's library is there; the system's lacks the entry the file names.
    win::HMODULE maker = win::LoadLibraryA("TernWDM.Dll");
    EXPECT_NE(maker, nullptr);
    win::FreeLibrary(maker);
    win::HMODULE system = win::LoadLibraryA("WINMM.DLL");
    ASSERT_NE(system, nullptr);
    // missing= removes only the named entry; other exports such as mixerOpen stay.
    EXPECT_EQ(win::GetProcAddress(system, "mixerGetID"), nullptr);
    EXPECT_NE(win::GetProcAddress(system, "mixerOpen"), nullptr);
    win::FreeLibrary(system);
}

TEST_F(WorldFileTest, MixerLibraryPresenceAndDevices)
{
    // The maker library's file name works as a name= value. devices=no makes its device count
    // zero, and present=no makes the system library fail to load.
    auto world = Load("pci-card\n"
                      "mixer-library name=TernWDM.Dll devices=no\n"
                      "mixer-library name=system present=no\n");
    ASSERT_NE(world, nullptr);
    EXPECT_TRUE(world->Mixers().MakerLibrary().reportsNoDevices);
    EXPECT_EQ(win::LoadLibraryA("WINMM.DLL"), nullptr);
    win::HMODULE maker = win::LoadLibraryA("TernWDM.Dll");
    ASSERT_NE(maker, nullptr);
    auto getNumDevs = reinterpret_cast<win::PFN_mixerGetNumDevs>(
        win::GetProcAddress(maker, MixerEntryNames(MixerLibraryKind::Maker)[0]));
    ASSERT_NE(getNumDevs, nullptr);
    EXPECT_EQ(getNumDevs(), 0u);
    win::FreeLibrary(maker);
}

TEST_F(WorldFileTest, ConverterFaults)
{
    // The two fault lines for A combine: silent comes from the first and the rest from the second.
    // late=-1 delays every answer.
    auto world = Load("converter name=A\n"
                      "fault converter=A silent=2 late=-1 late-by-ms=700\n"
                      "fault converter=A junk-before=1 foreign-id=3 missing-end=4 joined=5\n"
                      "converter name=B\n"
                      "fault converter=B link=down\n");
    ASSERT_NE(world, nullptr);
    ConverterFaults seen;
    world->Converter("A")->Faults([&](ConverterFaults& f) { seen = f; });
    EXPECT_EQ(seen.silent, 2) << "the second fault line adds to the first";
    EXPECT_EQ(seen.late, -1);
    // late-by-ms=700 is stored as 700'000, a thousand times the millisecond value.
    EXPECT_EQ(seen.lateBy, 700'000);
    EXPECT_EQ(seen.junkBefore, 1);
    EXPECT_EQ(seen.foreignId, 3);
    EXPECT_EQ(seen.missingEnd, 4);
    EXPECT_EQ(seen.joined, 5);
    EXPECT_TRUE(world->Converter("A")->IsLinkUp());
    EXPECT_FALSE(world->Converter("B")->IsLinkUp());
    // B takes the default MIDI link, so its own pair follows A's at index 1; link=down keeps it
    // silent.
    EXPECT_EQ(ProbePair(1, 1), -1) << "B's link is down";
}

// The input text and the whole error message expected for it.
struct BadLine
{
    std::string text;
    std::string error;
};

// The line n times, with its number (from 1) for each # in it.
std::string Lines(const std::string& line, int n)
{
    // Each '#' is replaced with the line's number, and the search starts again from the front
    // after every replacement. This ends because the digits put in hold no '#'. For example,
    // Lines("midi-port in=I#", 2) gives "midi-port in=I1\nmidi-port in=I2\n".
    std::string text;
    for (int i = 1; i <= n; ++i)
    {
        std::string numbered = line;
        for (std::size_t at = numbered.find('#'); at != std::string::npos; at = numbered.find('#'))
        {
            numbered.replace(at, 1, std::to_string(i));
        }
        text += numbered + "\n";
    }
    return text;
}

TEST_F(WorldFileTest, ABadLineRefusesTheFileAndIsNamed)
{
    using namespace std::string_literals;
    const BadLine cases[] = {
        {"converter name=A\n\nconvertor name=B\n", "world.txt:3: unknown line type \"convertor\""},
        {"converter name=A modle=16\n", "world.txt:1: unknown key \"modle\""},
        {"converter model=16\n", "world.txt:1: converter needs name="},
        {"converter name=A model=17\n", "world.txt:1: bad value \"17\" for model: expected 16 or 8"},
        {"converter name=A edition=gold\n",
         "world.txt:1: bad value \"gold\" for edition: expected standard, xr or qs"},
        {"converter name=A vslot=floppy\n",
         "world.txt:1: bad value \"floppy\" for vslot: expected vxfw, madi, hd, usb, none or a card id"},
        {"converter name=A link=usb\n",
         "world.txt:1: bad value \"usb\" for link: expected midi, irda or none"},
        {"converter name=A serial=0x1000000\n",
         "world.txt:1: bad value \"0x1000000\" for serial: expected a number from 0x0 to 0xFFFFFF"},
        {"converter name=A firmware=x1\n",
         "world.txt:1: bad value \"x1\" for firmware: expected a number from 0 to 127"},
        {"converter name=A vxfw-mode=7\n",
         "world.txt:1: bad value \"7\" for vxfw-mode: expected a number from 0 to 6"},
        {"converter name=A model=8 model=16\n", "world.txt:1: key \"model\" given twice"},
        {"converter name=A\nconverter name=A\n",
         "world.txt:2: converter \"A\" is already described on line 1"},
        {"converter name=\"A\n", "world.txt:1: unterminated quote in the value of \"name\""},
        {"converter name=A stray\n", "world.txt:1: expected key=value, found \"stray\""},
        {"midi-port\n", "world.txt:1: midi-port needs in=, out= or both"},
        {"midi-port in=\"An input port with a far too long name\"\n",
         "world.txt:1: in=\"An input port with a far too long name\" is longer than 31 characters"},
        {"midi-port in=I out=O converter=Z\n", "world.txt:1: no converter \"Z\""},
        {"converter name=A link=irda\nmidi-port in=I out=O converter=A\n",
         "world.txt:2: converter \"A\" (line 1) is not link=midi"},
        {"converter name=A\nmidi-port in=I converter=A\n",
         "world.txt:2: a converter's midi-port needs both in= and out="},
        {"converter name=A\nmidi-port in=I out=O converter=A\nmidi-port in=J out=P converter=A\n",
         "world.txt:3: converter \"A\" already has its MIDI ports on line 2"},
        {"converter name=A\nirda-device converter=A\n",
         "world.txt:2: converter \"A\" (line 1) is not link=irda"},
        {"converter name=A link=irda\nconverter name=B link=irda\nirda-device converter=A id=5\n"
         "irda-device converter=B id=5\n",
         "world.txt:4: infrared device id 5 is already used by converter \"A\""},
        {"converter name=A link=irda\nirda-device converter=A range=far\n",
         "world.txt:2: bad value \"far\" for range: expected in or out"},
        {"firewire version=two\n",
         "world.txt:1: bad value \"two\" for version: expected major.minor, such as 2.14"},
        {"firewire devices=65\n",
         "world.txt:1: bad value \"65\" for devices: expected a number from 0 to 64"},
        {"firewire sample-rate=47000\n", "world.txt:1: bad value \"47000\" for sample-rate: expected 44100, "
                                         "48000, 88200, 96000, 176400 or 192000"},
        {"firewire\nfirewire\n", "world.txt:2: firewire is already described on line 1"},
        {"pci-card model=saturn\n", "world.txt:1: bad value \"saturn\" for model: expected vegae, vegae-src, "
                                    "vegae-50, vega, vega-src, castor, "
                                    "pollux-a, pollux-b, pollux-c or a model number"},
        {"pci-card card-device=maybe\n",
         "world.txt:1: bad value \"maybe\" for card-device: expected yes or no"},
        {"mixer-library name=dsound\n",
         "world.txt:1: bad value \"dsound\" for name: expected maker, system, TernWDM.Dll or WINMM.DLL"},
        {"mixer-library name=system missing=mixerFly\n",
         "world.txt:1: the library exports no entry \"mixerFly\""},
        {"mixer-library name=maker\nmixer-library name=TernWDM.Dll\n",
         "world.txt:2: this library is already described on line 1"},
        {"fault converter=Q silent=1\n", "world.txt:1: no converter \"Q\""},
        {"converter name=A\nfault converter=A silent=-2\n",
         "world.txt:2: bad value \"-2\" for silent: expected a number from -1 to 1000000"},
        {"converter name=A\nfault converter=A slow=1\n", "world.txt:2: unknown key \"slow\""},
        {"fault printer\n",
         "world.txt:1: unknown fault target \"printer\": expected converter=, irda= or firewire"},
        {"fault silent=1\n", "world.txt:1: a fault begins with converter=, irda= or firewire"},
        {"fault firewire refuse-opens=5\n", "world.txt:1: a firewire fault needs a firewire line above it"},
        {"firewire\nfault firewire request=0x80882804\n", "world.txt:2: a request= fault needs error="},
        {"firewire\nfault firewire error=5\n",
         "world.txt:2: error=, times= and bytes= belong to a request= fault"},
        {"firewire\nfault firewire\n",
         "world.txt:2: a firewire fault needs refuse-opens=, request=, interface-delay-ms= or interface="},

        // Control bytes are refused in names, and no byte of the file reaches the terminal raw.
        {"converter name=\"A\x1B[2J\"\n", "world.txt:1: name=\"A\\x1B[2J\" holds a control character"},
        {"converter name=A\nmidi-port in=\"X\0Y\" out=O converter=A\n"s,
         "world.txt:2: in=\"X\\x00Y\" holds a control character"},
        {"converter name=A link=irda\nirda-device converter=A name=\"\tB\"\n",
         "world.txt:2: name=\"\\x09B\" holds a control character"},
        {"\x01\x7F\xE9t\xC3\xA9 name=A\n", "world.txt:1: unknown line type \"\\x01\\x7F\\xE9t\\xC3\\xA9\""},
        {"converter name=" + std::string(300, 'n') + "\n",
         "world.txt:1: name=\"" + std::string(64, 'n') + "...\" is longer than 64 characters"},

        // The counts the drivers can list.
        {Lines("converter name=C# link=none", 257), "world.txt:257: too many converters: a world holds at most 256"},
        {Lines("midi-port in=I#", 257), "world.txt:257: too many MIDI input ports: a world lists at most 256"},
        {Lines("midi-port out=O#", 257), "world.txt:257: too many MIDI output ports: a world lists at most 256"},
        {"converter name=A\n" + Lines("midi-port in=I# out=O#", 256),
         "world.txt:1: too many MIDI input ports: a world lists at most 256 (with the own pair of converter \"A\")"},
        {Lines("pci-card", 200) + Lines("mixer-device", 57),
         "world.txt:257: too many mixer devices (PCI cards and mixer-device lines): a world lists at most 256"},
    };
    // The trace is cut to 200 characters because the generated texts run to thousands. Only
    // parsing is checked, so nothing is built.
    for (const BadLine& c : cases)
    {
        SCOPED_TRACE(c.text.substr(0, 200));
        std::string error;
        EXPECT_FALSE(ParseWorldText(c.text, "world.txt", error).has_value());
        EXPECT_EQ(error, c.error);
    }
}

// The converters use link=none, so none of them adds its own MIDI pair; the 256 pairs from
// midi-port lines are exactly the limit.
TEST_F(WorldFileTest, AWorldAsLargeAsTheDriversListIsAccepted)
{
    // 64 FireWire devices of 16 channels each way: the driver lists the first 256 of them.
    std::unique_ptr<World> world = Load("firewire devices=64\n" +
                                        Lines("converter name=C# vslot=vxfw link=none", 64) +
                                        Lines("midi-port in=I# out=O#", 256));
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(win::midiInGetNumDevs(), 256u);
    // One device interface for each of the 64 devices.
    EXPECT_EQ(DriverInterfacePaths().size(), 64u);
}

TEST_F(WorldFileTest, AFolderADeviceAndAHugeFileAreRefusedBeforeTheyAreRead)
{
    char folder[] = "/tmp/world-file-XXXXXX";
    // mkdtemp replaces the XXXXXX in the array in place with a unique folder name.
    ASSERT_NE(::mkdtemp(folder), nullptr);
    // Valid lines, just past 16 MiB.
    const std::string huge = std::string(folder) + "/huge.txt";
    {
        std::ofstream out(huge);
        const std::string lines = "converter name=A\n" + Lines("fault converter=A silent=1", 1000);
        // Whole chunks are written until the count passes 16 MiB; the <= makes the final size
        // strictly larger.
        for (std::size_t written = 0; written <= 16u * 1024 * 1024; written += lines.size())
        {
            out << lines;
        }
    }
    // The folder and /dev/zero, which has no end, must be refused with these messages without
    // their contents being parsed.
    const struct
    {
        std::string path;
        std::string error;
    } cases[] = {
        {folder, std::string(folder) + " is a folder"},
        {"/dev/zero", "/dev/zero: the world file is larger than 16 MiB"},
        {huge, huge + ": the world file is larger than 16 MiB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_EQ(LoadWorldFile(c.path, error), nullptr);
        EXPECT_EQ(error, c.error);
    }
    std::remove(huge.c_str());
    ::rmdir(folder);
}

TEST_F(WorldFileTest, FilesAreReadFromDiskAndRefusedWhole)
{
    char folder[] = "/tmp/world-file-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string good = std::string(folder) + "/good.txt";
    const std::string bad = std::string(folder) + "/bad.txt";
    // Each temporary stream is flushed and closed at the end of its statement, so both files are
    // complete before loading.
    std::ofstream(good) << "converter name=A model=8\nfirewire\n";
    std::ofstream(bad) << "converter name=A\nmidi-port in=X out=Y\nconverter name=B modle=8\n";

    std::string error;
    EXPECT_EQ(LoadWorldFile(bad, error), nullptr);
    EXPECT_EQ(error, bad + ":3: unknown key \"modle\"");
    EXPECT_EQ(win::midiInGetNumDevs(), 0u) << "nothing of a refused file is installed";
    // A refused file leaves no current world.
    EXPECT_EQ(World::Current(), nullptr);

    std::unique_ptr<World> world = LoadWorldFile(good, error);
    ASSERT_NE(world, nullptr) << error;
    EXPECT_EQ(world->Converter(0)->Config().Name(), "Ondine 8");
    EXPECT_EQ(DriverInterfacePaths().size(), 1u);
    // The good world is uninstalled before the next load.
    world.reset();

    EXPECT_EQ(LoadWorldFile(std::string(folder) + "/missing.txt", error), nullptr);
    // Only the prefix is compared, since the rest of the message may vary.
    EXPECT_EQ(error.rfind(std::string(folder) + "/missing.txt: cannot open the world file", 0), 0u) << error;

    std::remove(good.c_str());
    std::remove(bad.c_str());
    ::rmdir(folder);
}

} // namespace
} // namespace sim::testing

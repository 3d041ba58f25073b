/*
 * Checks the world a TestWorldWith builds when given nothing: one converter on its own MIDI pair,
 * a FireWire driver holding that converter's VX-FW card, and none of the infrared, mixer or card
 * devices a world file could add. Each test makes its own TestWorldWith and then queries the
 * simulated platform through the win:: shim and the WorldTestSupport helpers, so every query must
 * come while that object is alive.
 */
#include <gtest/gtest.h>

#include "platform/irda/IrdaBackend.h"
#include "platform/mixer/Library.h"
#include "platform/mixer/MixerApi.h"
#include "sim/world/DefaultWorld.h"
#include "sim/world/TestWorldWith.h"
#include "sim/world/tests/WorldTestSupport.h"

namespace sim::testing
{
namespace
{

using win::DWORD;

TEST(DefaultWorldTest, TheConverterAnswersTheProbeOnItsMidiPair)
{
    TestWorldWith world;
    ASSERT_TRUE(world.HasWorld());
    EXPECT_EQ(MidiInputNames(), std::vector<std::string>{DEFAULT_MIDI_IN_NAME});
    EXPECT_EQ(MidiOutputNames(), std::vector<std::string>{DEFAULT_MIDI_OUT_NAME});
    // ProbePair answers -1 when nothing replies on the pair; here input 0 and output 0 are the
    // default converter's own pair, so it answers with REG_METER.
    EXPECT_EQ(ProbePair(0, 0), REG_METER + 0);

    std::shared_ptr<SimConverter> converter = world.World().Converter(DEFAULT_CONVERTER_NAME);
    ASSERT_NE(converter, nullptr);
    EXPECT_EQ(converter->Config().Name(), "Ondine 16");
    EXPECT_TRUE(converter->Config().HasVxfw());
    // The register read through the converter agrees with Config().HasVxfw(), so the card's id is
    // in its V-slot register and not only in the config.
    EXPECT_EQ(converter->Register(REG_VSLOT_DEVICE_ID), VSLOT_ID_VX_FW);
}

TEST(DefaultWorldTest, TheFireWireDriverHoldsTheConvertersCard)
{
    TestWorldWith world;
    win::HANDLE device = OpenControlDevice();
    ASSERT_NE(device, nullptr);

    _KIV_DRIVER_VERSION version{};
    ASSERT_TRUE(Request(device, IOCTL_KIV_GET_DRIVER_VERSION, version));
    EXPECT_EQ(version.Major, 2);
    EXPECT_EQ(version.Minor, 14);

    _KIV_DEVICE_ID_LIST list{};
    ASSERT_TRUE(Request(device, IOCTL_KIV_GET_DEVICE_LIST, list));
    // The driver lists one device per VX-FW card of the world's converters by default, and the
    // default world has exactly one such converter.
    ASSERT_EQ(list.Count, 1u);

    _KIV_DEVICE_PROPERTIES query{};
    query.DeviceID = list.DeviceIDs[0];
    _KIV_DEVICE_PROPERTIES properties{};
    ASSERT_TRUE(Request(device, IOCTL_KIV_GET_DEVICE_PROPERTIES, properties, &query));
    EXPECT_STREQ(properties.Name, "Ondine 16");

    // The card carries the converter's channels.
    _KIV_CHANNEL_ID_LISTS channels{};
    ASSERT_TRUE(Request(device, IOCTL_KIV_GET_CHANNEL_LISTS, channels));
    // With a single card on the list, the channel lists hold exactly that converter's channels in
    // each direction.
    const auto converterChannels = static_cast<DWORD>(world.World().Converter(0)->Config().Channels());
    EXPECT_EQ(channels.InputCount, converterChannels);
    EXPECT_EQ(channels.OutputCount, converterChannels);
    win::CloseHandle(device);

    // Its own device interface is listed and opens.
    const std::vector<std::string> paths = DriverInterfacePaths();
    // One device interface per listed device, matching the count of 1 above.
    ASSERT_EQ(paths.size(), 1u);
    win::HANDLE card = win::CreateFile(paths[0].c_str(), win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING,
                                       win::FILE_FLAG_OVERLAPPED, nullptr);
    EXPECT_NE(card, win::INVALID_HANDLE_VALUE);
    win::CloseHandle(card);
}

TEST(DefaultWorldTest, NothingElseIsThere)
{
    TestWorldWith world;
    EXPECT_TRUE(win::GetIrdaBackend().Discover().empty()) << "nothing in infrared range";
    EXPECT_EQ(win::mixerGetNumDevs(), 0u) << "no PCI card, no other mixer device";
    // Cleared first so that the expected error code can only have been set by the failed load
    // below.
    win::SetLastError(0);
    // The maker's library is present only when the world has a PCI card, and this world has none.
    EXPECT_EQ(win::LoadLibraryA("TernWDM.Dll"), nullptr) << "the maker's library comes with a card";
    EXPECT_EQ(win::GetLastError(), 126u);
    win::HMODULE system = win::LoadLibraryA("WINMM.DLL");
    EXPECT_NE(system, nullptr);
    win::FreeLibrary(system);
    DWORD error = 0;
    EXPECT_EQ(
        win::CreateFile("\\\\.\\Q2Mixer0", win::GENERIC_READ, 0, nullptr, win::OPEN_EXISTING, 0, nullptr),
        win::INVALID_HANDLE_VALUE);
    // Read right after CreateFile, before any other shim call could replace the last error.
    error = win::GetLastError();
    EXPECT_EQ(error, 2u);
}

} // namespace
} // namespace sim::testing

// Ondine running on the shared machine, then an ASIO host starts the extension: a host the
// extension honours closes Ondine by its window and takes the converter's MIDI ports; any other
// host leaves Ondine alone and opens only the card.

#include <gtest/gtest.h>

#include "tools/e2e/SharedMachine.h"

namespace e2e
{
namespace
{

using OndineAndHostTest = SharedMachine;

constexpr auto npos = std::string::npos;

TEST_F(OndineAndHostTest, AnHonouredHostClosesOndineAndTakesTheConverter)
{
    RunningProgram& ondine = StartOndine();
    ASSERT_TRUE(WaitForWindow(ONDINE_TITLE)) << ondine.Errors();
    ASSERT_TRUE(WaitUntil([&] { return ClientStatus("Ondine").find("MIDI out") != npos; })) << SimhwStatus();

    RunningProgram& host = StartAsioHost(HONOURED_HOST);
    host.WriteLine("init");
    ASSERT_TRUE(host.WaitForOutput("AE_Init = ")) << host.Output() << host.Errors();
    EXPECT_NE(host.Output().find("AE_Init = 0"), npos) << host.Output();
    // Ondine was asked to close and had let go of its ports before the extension opened them.
    EXPECT_TRUE(WindowsTitled(ONDINE_TITLE).empty());
    EXPECT_EQ(std::optional<int>(0), ondine.WaitExit()) << ondine.Errors();
    const std::string held = ClientStatus("asio_host");
    EXPECT_NE(held.find("MIDI in 0"), npos) << SimhwStatus() << host.Errors() << SimhwLog();
    EXPECT_NE(held.find("MIDI out 0"), npos) << SimhwStatus();
    EXPECT_EQ("", ClientStatus("Ondine"));

    host.WriteLine("quit");
    EXPECT_EQ(std::optional<int>(0), host.WaitExit()) << host.Errors();
    EXPECT_TRUE(WaitUntil([&] { return SimhwStatus().find("ports in use: none") != npos; })) << SimhwStatus();
}

TEST_F(OndineAndHostTest, AnotherHostLeavesOndineRunningWithItsPorts)
{
    RunningProgram& ondine = StartOndine();
    ASSERT_TRUE(WaitForWindow(ONDINE_TITLE)) << ondine.Errors();
    ASSERT_TRUE(WaitUntil([&] { return ClientStatus("Ondine").find("MIDI out") != npos; })) << SimhwStatus();

    RunningProgram& host = StartAsioHost(OTHER_HOST);
    host.WriteLine("init");
    ASSERT_TRUE(host.WaitForOutput("AE_Init = ")) << host.Output() << host.Errors();
    host.WriteLine("quit");
    EXPECT_EQ(std::optional<int>(0), host.WaitExit()) << host.Errors();

    EXPECT_TRUE(ondine.Running());
    EXPECT_EQ(1u, WindowsTitled(ONDINE_TITLE).size());
    EXPECT_NE(ClientStatus("Ondine").find("MIDI out 0"), npos) << SimhwStatus();

    // Closed as its user closes it: the window goes, the program ends well.
    std::optional<win::DesktopWindowInfo> window = WaitForWindow(ONDINE_TITLE);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PostTo(window->handle, win::WM_CLOSE, 0));
    EXPECT_EQ(std::optional<int>(0), ondine.WaitExit()) << ondine.Errors();
}

} // namespace
} // namespace e2e

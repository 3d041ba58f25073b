// simhw killed under running programs and started again: Ondine's link loses its ports and takes
// them again once simhw is back, as after a MIDI cable pulled out and plugged in; KIV_CPL, run by
// the test process, finds no driver while simhw is away and lists the devices again when they
// arrive, without anyone refreshing it.

#include <gtest/gtest.h>

#include "driver_client/KivDriverDefs.h"
#include "platform/devices/DeviceNamespace.h"
#include "tools/e2e/PanelInThisProcess.h"
#include "tools/e2e/SharedMachine.h"

namespace e2e
{
namespace
{

using SimhwRestartTest = SharedMachine;

constexpr auto npos = std::string::npos;

bool HoldsBothPorts(const std::string& status)
{
    return status.find("MIDI in 0") != npos && status.find("MIDI out 0") != npos;
}

TEST_F(SimhwRestartTest, ProgramsHaveTheirDevicesBack)
{
    PanelInThisProcess panel;
    ASSERT_TRUE(panel.Start());
    CKIV_CPLView& view = *panel.View();
    CListCtrlEx& devices = view.m_pgDevices.m_lstDevices;
    EXPECT_EQ(1, devices.GetItemCount());

    RunningProgram& ondine = StartOndine();
    ASSERT_TRUE(WaitForWindow(ONDINE_TITLE)) << ondine.Errors();
    ASSERT_TRUE(PumpUntil([&] { return HoldsBothPorts(ClientStatus("Ondine")); })) << SimhwStatus();

    KillSimhw();
    ASSERT_TRUE(PumpUntil([] { return win::DeviceNamespace::Instance().InterfacePaths(KIV_DRIVER_GUID).empty(); }));
    // While simhw is away every request fails at once: a refresh finds the driver empty.
    view.RefreshAllPages();
    EXPECT_EQ(0, devices.GetItemCount());
    EXPECT_TRUE(ondine.Running());

    StartSimhw();
    EXPECT_TRUE(PumpUntil([&] { return devices.GetItemCount() == 1; }));
    EXPECT_TRUE(PumpUntil([&] { return HoldsBothPorts(ClientStatus("Ondine")); }))
        << SimhwStatus() << ondine.Errors();
    EXPECT_EQ(1u, Count(ondine.Errors(), "simhw went away; waiting for it to come back")) << ondine.Errors();

    std::optional<win::DesktopWindowInfo> window = WaitForWindow(ONDINE_TITLE);
    ASSERT_TRUE(window);
    ASSERT_TRUE(PostTo(window->handle, win::WM_CLOSE, 0));
    EXPECT_EQ(std::optional<int>(0), ondine.WaitExit()) << ondine.Errors();
    panel.Quit();
}

} // namespace
} // namespace e2e

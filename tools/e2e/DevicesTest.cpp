// Ondine's card set-up names every device of the FireWire driver "Ondine"; KIV_CPL, run by the
// test process on the same simhw, shows the new name on its Devices page once it refreshes.

#include <gtest/gtest.h>

#include "tools/e2e/PanelInThisProcess.h"
#include "tools/e2e/SharedMachine.h"

namespace e2e
{
namespace
{

using DevicesTest = SharedMachine;

std::string FirstDeviceName(CKIV_CPLView& view)
{
    CListCtrlEx& list = view.m_pgDevices.m_lstDevices;
    return list.GetItemCount() > 0 ? list.GetItemText(0, 0).Str() : std::string("(no device)");
}

TEST_F(DevicesTest, OndinesCardSetUpRenamesTheDeviceKivCplShows)
{
    PanelInThisProcess panel;
    ASSERT_TRUE(panel.Start());
    CKIV_CPLView& view = *panel.View();
    // The default world's card, as the driver first names it.
    EXPECT_EQ("Ondine 16", FirstDeviceName(view));

    RunningProgram& ondine = StartOndine();
    ASSERT_TRUE(PumpUntil([&] { return SimhwLog().find("SetDeviceProperties") != std::string::npos; }))
        << ondine.Errors();
    // Nothing the driver announces follows a rename: the page shows the old name until it
    // refreshes, as it does on the driver's configuration events.
    EXPECT_EQ("Ondine 16", FirstDeviceName(view));
    view.RefreshAllPages();
    EXPECT_EQ("Ondine", FirstDeviceName(view));

    std::optional<win::DesktopWindowInfo> frame = WaitForWindow(ONDINE_TITLE);
    ASSERT_TRUE(frame);
    ASSERT_TRUE(PostTo(frame->handle, win::WM_CLOSE, 0));
    EXPECT_EQ(std::optional<int>(0), ondine.WaitExit()) << ondine.Errors();
    panel.Quit();
}

} // namespace
} // namespace e2e

// The driver's one ASIO buffer depth, set on KIV_CPL's Settings page, as the two other panels
// show it. KIV_CPL runs in the test process, so its slider can be moved with the keys; the
// extension (inside a real asio_host) and Ondine are real processes. What another process's
// panel shows cannot be read from here, so each is made to write back what its slider holds:
// the extension's panel on its close, Ondine's VX-FW dialog on its ASIO "Apply". Neither moves
// its slider, so the depth each writes is the one it read and showed.

#include <gtest/gtest.h>

#include "control_panel/res/Resource.h"
#include "platform/testing/Input.h"
#include "platform/ui/Focus.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Window.h"
#include "tools/e2e/PanelInThisProcess.h"
#include "tools/e2e/SharedMachine.h"

namespace e2e
{
namespace
{

constexpr auto npos = std::string::npos;

// The default world's driver: ASIO depth 4000 us in steps of 250 us. Four steps to the right
// give 5000 us, which the log shows as the record's first field, little-endian.
constexpr int STEPS = 4;
constexpr char SET_TO_5000[] = "SetAsioBufferDepth in: 88 13 00 00";

class DepthTest : public SharedMachine
{
protected:
    // KIV_CPL started on its Settings page; the user moves the ASIO slider and applies it,
    // then quits: the depth now lives in the driver only.
    void ApplyDepthInKivCpl()
    {
        PanelInThisProcess panel;
        ASSERT_TRUE(panel.Start({"-asio"}));
        CDlgPgASIOSettings& page = panel.View()->m_pgAsioSettings;
        win::HWND slider = win::GetDlgItem(page.m_hWnd, IDC_ASIO_DEPTH_SLIDER);
        ASSERT_TRUE(win::IsWindowVisible(slider));
        win::SetFocus(slider);
        for (int i = 0; i < STEPS; ++i)
        {
            win::testing::PressKey(win::VK_RIGHT);
        }
        win::testing::ClickWindow(win::GetDlgItem(page.m_hWnd, IDC_APPLY_ASIO_DEPTH));
        ASSERT_TRUE(PumpUntil([&] { return Count(SimhwLog(), SET_TO_5000) == 1; })) << SimhwLog();
        panel.Quit();
    }
};

TEST_F(DepthTest, ADepthSetInKivCplShowsInTheExtensionsPanel)
{
    ApplyDepthInKivCpl();
    ASSERT_FALSE(HasFatalFailure());

    RunningProgram& host = StartAsioHost(OTHER_HOST);
    host.WriteLine("init");
    host.WriteLine("panel");
    std::optional<win::DesktopWindowInfo> panel = WaitForWindow(ASIO_PANEL_TITLE);
    ASSERT_TRUE(panel) << host.Output() << host.Errors();
    ASSERT_TRUE(PostTo(panel->handle, win::WM_COMMAND, win::IDOK));
    ASSERT_TRUE(host.WaitForOutput("AE_ControlPanel = ASE_SUCCESS")) << host.Output();
    EXPECT_EQ(2u, Count(SimhwLog(), SET_TO_5000)) << SimhwLog();

    host.WriteLine("quit");
    EXPECT_EQ(std::optional<int>(0), host.WaitExit()) << host.Errors();
}

TEST_F(DepthTest, ADepthSetInKivCplShowsInOndinesVxFwDialog)
{
    ApplyDepthInKivCpl();
    ASSERT_FALSE(HasFatalFailure());

    RunningProgram& ondine = StartOndine();
    std::optional<win::DesktopWindowInfo> frame = WaitForWindow(ONDINE_TITLE);
    ASSERT_TRUE(frame) << ondine.Errors();
    // The "VX-FW" menu's "Control Panel...", as a command the menu bar would send.
    ASSERT_TRUE(PostTo(frame->handle, win::WM_COMMAND, ONDINE_VXFW_CONTROL_PANEL_COMMAND));
    std::optional<win::DesktopWindowInfo> dialog = WaitForWindow(VXFW_DIALOG_TITLE);
    ASSERT_TRUE(dialog) << ondine.Errors();
    ASSERT_TRUE(PostTo(dialog->handle, win::WM_COMMAND, ONDINE_APPLY_ASIO_DEPTH_COMMAND));
    EXPECT_TRUE(WaitUntil([&] { return Count(SimhwLog(), SET_TO_5000) == 2; })) << SimhwLog();

    ASSERT_TRUE(PostTo(dialog->handle, win::WM_CLOSE, 0));
    EXPECT_TRUE(WaitWindowGone(VXFW_DIALOG_TITLE));
    ASSERT_TRUE(PostTo(frame->handle, win::WM_CLOSE, 0));
    EXPECT_EQ(std::optional<int>(0), ondine.WaitExit()) << ondine.Errors();
}

} // namespace
} // namespace e2e

// KIV_CPL started as real processes on the shared machine: by the Control Panel applet, and a
// second time while one runs.

#include <gtest/gtest.h>

#include "tools/e2e/SharedMachine.h"

namespace e2e
{
namespace
{

using PanelStartTest = SharedMachine;

TEST_F(PanelStartTest, TheAppletStartsKivCplAndMinusExitEndsIt)
{
    // Applet 0 double-clicked: the applet starts KIV_CPL from its own folder and returns.
    FinishedProgram host =
        Run("control_panel_host", {CONTROL_PANEL_HOST_PROGRAM, "--open", "0", CPL_APPLET_LIBRARY});
    EXPECT_EQ(std::optional<int>(0), host.status) << host.out << host.err;
    std::optional<win::DesktopWindowInfo> window = WaitForWindow(PANEL_TITLE);
    ASSERT_TRUE(window) << host.out << host.err;
    const pid_t panel = static_cast<pid_t>(window->processId);
    Adopt(panel);
    // Listed from its creation on; shown once its start-up is done.
    EXPECT_TRUE(WaitUntil(
        [&] { return WindowsTitled(PANEL_TITLE).size() == 1 && WindowsTitled(PANEL_TITLE)[0].visible; }));
    EXPECT_NE(std::string::npos, ClientStatus("KIV_CPL").find("device handle")) << SimhwStatus();

    FinishedProgram exit = Run("KIV_CPL", {KIV_CPL_PROGRAM, "-exit"});
    EXPECT_EQ(std::optional<int>(0), exit.status) << exit.err;
    EXPECT_EQ(std::optional<int>(0), WaitAdoptedExit(panel));
    EXPECT_TRUE(WindowsTitled(PANEL_TITLE).empty());
}

TEST_F(PanelStartTest, RegisteredOnAFreshMachine)
{
    // Nothing has written the machine's settings yet: the Control Panel's list is there all the
    // same, as on the system it stands in for.
    FinishedProgram reg = Run("control_panel_host", {CONTROL_PANEL_HOST_PROGRAM, "--register", CPL_APPLET_LIBRARY});
    EXPECT_EQ(std::optional<int>(0), reg.status) << reg.out << reg.err;
    FinishedProgram listed = Run("control_panel_host", {CONTROL_PANEL_HOST_PROGRAM});
    EXPECT_EQ(std::optional<int>(0), listed.status) << listed.err;
    EXPECT_NE(std::string::npos, listed.out.find("applet 0: name \"Ostrand 1394 Audio\"")) << listed.out;

    FinishedProgram unreg =
        Run("control_panel_host", {CONTROL_PANEL_HOST_PROGRAM, "--unregister", CPL_APPLET_LIBRARY});
    EXPECT_EQ(std::optional<int>(0), unreg.status) << unreg.out << unreg.err;
    FinishedProgram none = Run("control_panel_host", {CONTROL_PANEL_HOST_PROGRAM});
    EXPECT_NE(std::string::npos, none.out.find("no applets registered")) << none.out;
}

TEST_F(PanelStartTest, ASecondKivCplHandsOverToTheFirstAndEnds)
{
    RunningProgram& first = Start("KIV_CPL", {KIV_CPL_PROGRAM, "-hide"});
    std::optional<win::DesktopWindowInfo> hidden = WaitForWindow(PANEL_TITLE);
    ASSERT_TRUE(hidden) << first.Errors();
    EXPECT_FALSE(hidden->visible);

    FinishedProgram second = Run("KIV_CPL", {KIV_CPL_PROGRAM});
    EXPECT_EQ(std::optional<int>(0), second.status) << second.err;
    EXPECT_TRUE(WaitUntil(
        [&]
        {
            std::vector<win::DesktopWindowInfo> windows = WindowsTitled(PANEL_TITLE);
            return windows.size() == 1 && windows[0].visible &&
                   windows[0].processId == static_cast<win::DWORD>(first.Pid());
        }));
    EXPECT_TRUE(first.Running());

    FinishedProgram exit = Run("KIV_CPL", {KIV_CPL_PROGRAM, "-exit"});
    EXPECT_EQ(std::optional<int>(0), exit.status) << exit.err;
    EXPECT_EQ(std::optional<int>(0), first.WaitExit()) << first.Errors();
}

} // namespace
} // namespace e2e

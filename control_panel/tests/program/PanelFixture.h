#pragma once

// Runs the panel in the test's own process on a simulated world: the application object's
// start-up with a command line, then the message loop driven by the test on the virtual clock.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_panel/KIV_CPL.h"
#include "control_panel/KIV_CPLView.h"
#include "control_panel/MainFrm.h"
#include "sim/world/TestWorldWith.h"

class PanelTest : public ::testing::Test
{
protected:
    PanelTest();
    ~PanelTest() override;

    // Start-up as `KIV_CPL <args>`; the result of InitInstance.
    bool Start(const std::vector<std::string>& args = {});
    // File "&Quit", then the loop until the frame is gone.
    void Quit();

    CMainFrame* Frame() const;
    CKIV_CPLView* View() const;
    sim::FireWireDriver& Driver() { return *m_world.World().FireWire(); }
    // The page the view shows, null when none or several are visible.
    CDialogPage* VisiblePage() const;
    CString PaneText(int pane) const;

    sim::TestWorldWith m_world;
};

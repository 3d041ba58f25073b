#pragma once

// KIV_CPL run by the test process itself, as its main() runs it but on the simhw of the test:
// the window's pages can then be driven and read, which no other process can do. It runs on the
// real clock, as the programs beside it do, and its loop is pumped by the test.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control_panel/KIV_CPLView.h"
#include "control_panel/MainFrm.h"
#include "sim/world/World.h"
#include "tools/e2e/RunningProgram.h"

namespace e2e
{

// Pumps this thread's messages until condition() holds or limit has passed.
bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit = WAIT_LIMIT);

class PanelInThisProcess
{
public:
    PanelInThisProcess();
    ~PanelInThisProcess();
    PanelInThisProcess(const PanelInThisProcess&) = delete;
    PanelInThisProcess& operator=(const PanelInThisProcess&) = delete;

    // The program's start-up as `KIV_CPL <args>`: true when it put its window up.
    bool Start(const std::vector<std::string>& args = {});
    // File "&Quit", then the loop until the window is gone.
    void Quit();

    CMainFrame* Frame() const;
    CKIV_CPLView* View() const;

private:
    std::unique_ptr<sim::World> m_world;
};

} // namespace e2e

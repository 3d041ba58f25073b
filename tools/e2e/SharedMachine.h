#pragma once

// The fixture of every end-to-end test: a folder of the test's own (runtime and state folders,
// the programs' output), simhw serving the default world in it, and this process on the same
// shared desktop. Programs started through it run on that simhw, offscreen; everything started
// is ended and reaped in TearDown, simhw last.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/DesktopBackend.h"
#include "tools/e2e/RunningProgram.h"

namespace e2e
{

inline constexpr char ONDINE_TITLE[] = "Tern Ondine Remote Control";
inline constexpr char PANEL_TITLE[] = "Ostrand 1394 Driver Control Panel";
inline constexpr char ASIO_PANEL_TITLE[] = "VX-FW ASIO Control Panel";
inline constexpr char VXFW_DIALOG_TITLE[] = "VX-FW Control Panel";
// A host the extension honours: it closes Ondine and takes the converter.
inline constexpr char HONOURED_HOST[] = "Cubase4";
// A host it does not: it opens the card alone and leaves Ondine be.
inline constexpr char OTHER_HOST[] = "wavelab";

// Ondine's commands as its menu and its VX-FW dialog send them (WM_COMMAND, no control).
extern const win::UINT ONDINE_VXFW_CONTROL_PANEL_COMMAND;
extern const win::UINT ONDINE_APPLY_ASIO_DEPTH_COMMAND;

class SharedMachine : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Starts one of the programs on this simhw; argv[0] is the executable.
    RunningProgram& Start(const std::string& name, const std::vector<std::string>& argv);
    FinishedProgram Run(const std::string& name, const std::vector<std::string>& argv);
    // Ondine, with its snapshot kept in the test's folder.
    RunningProgram& StartOndine();
    // asio_host as host, reading its commands from standard input.
    RunningProgram& StartAsioHost(const std::string& host);

    // simhw killed as a crash kills it (its socket file stays behind), and started anew.
    void KillSimhw();
    void StartSimhw();

    std::string SimhwStatus();
    std::string SimhwLog();
    // The part of the status about the client of that program name ("" when not connected).
    std::string ClientStatus(const std::string& program);

    // The top-level windows of every process with that exact title.
    std::vector<win::DesktopWindowInfo> WindowsTitled(const std::string& title);
    std::optional<win::DesktopWindowInfo> WaitForWindow(const std::string& title);
    bool WaitWindowGone(const std::string& title);
    // Posts a message to another process's window (one of those the desktop lets through).
    bool PostTo(win::HWND window, win::UINT message, win::WPARAM wParam);
    // A process that a program of the test started and left running (it is killed at the end).
    void Adopt(pid_t pid) { m_adopted.push_back(pid); }

    // The environment every program of the test gets; m_display's entries replace its own
    // (DISPLAY and PLATFORM_DISPLAY for a test on an X display).
    std::map<std::string, std::string> ProgramEnvironment() const;

    std::string m_folder;
    std::map<std::string, std::string> m_display;

private:
    std::unique_ptr<RunningProgram> m_simhw;
    std::vector<std::unique_ptr<RunningProgram>> m_programs;
    std::vector<pid_t> m_adopted;
    int m_runs = 0;
};

// How often text occurs in where.
std::size_t Count(const std::string& where, const std::string& text);

} // namespace e2e

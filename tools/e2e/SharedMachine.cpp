/*
 * Sets up and tears down each end-to-end test: a folder per test, a simhw process started in it,
 * and this process joined to the shared desktop. Programs are started through Start or Run with
 * ProgramEnvironment, which points them at the same folders and simhw. m_runs numbers every
 * program's output files, and m_programs and m_adopted collect what TearDown must end. TearDown
 * stops simhw only after every program is gone. The status and window helpers read simhw's status
 * text or the desktop's top-level windows.
 */
#include "tools/e2e/SharedMachine.h"

#include <sys/prctl.h>

#include <csignal>
#include <cstdlib>
#include <sstream>

#include "platform/base/Paths.h"
#include "platform/ui/DesktopService.h"
#include "remote_app/res/MixerIds.h"
#include "remote_app/res/ProgramIds.h"

namespace e2e
{

// Defined where Ondine's resource headers are included, so tests see only the declarations in
// SharedMachine.h.
const win::UINT ONDINE_VXFW_CONTROL_PANEL_COMMAND = ID_VXFW_CONTROL_PANEL;
const win::UINT ONDINE_APPLY_ASIO_DEPTH_COMMAND = IDC_APPLY_ASIO_DEPTH;

// Counts occurrences that do not overlap, since each search resumes past the match: "aa" occurs
// once in "aaa" and twice in "aaaa".
std::size_t Count(const std::string& where, const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t at = where.find(text); at != std::string::npos; at = where.find(text, at + text.size()))
    {
        ++count;
    }
    return count;
}

// An ASSERT failure here returns from SetUp only; gtest then skips the test body but still runs
// TearDown.
void SharedMachine::SetUp()
{
    // A program that the applet (or any program of the test) starts and leaves behind becomes
    // this process's child when its parent ends, so the test can wait for it and reap it.
    ASSERT_EQ(0, ::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0));
    // A write to a program that has ended then fails with EPIPE instead of killing the test
    // process.
    std::signal(SIGPIPE, SIG_IGN);

    // The test main gave this process a folder; each test takes one of its own inside it, so
    // runs of single tests in parallel and tests of one run never share a socket or a mutex.
    static const std::string processFolder = win::RuntimeDir();
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    m_folder = processFolder + "/" + test->name();
    // The run and state folders used both by this process and by every program of the test: the
    // setenv calls below point this process at them, ProgramEnvironment points the programs at
    // them.
    ASSERT_TRUE(win::MakeDirs(m_folder + "/run", 0700));
    ASSERT_TRUE(win::MakeDirs(m_folder + "/state", 0700));
    ::setenv("PLATFORM_RUNTIME_DIR", (m_folder + "/run").c_str(), 1);
    ::setenv("PLATFORM_STATE_DIR", (m_folder + "/state").c_str(), 1);

    // A failed start records a failure and leaves m_simhw null, which the next line turns into a
    // fatal one.
    StartSimhw();
    ASSERT_TRUE(m_simhw != nullptr);

    // Joining the shared desktop is what lets WindowsTitled and PostTo see and reach other
    // processes' windows.
    std::unique_ptr<win::DesktopBackend> desktop = win::CreateSharedDesktop();
    ASSERT_NE(nullptr, desktop);
    win::SelectDesktop(std::move(desktop));
}

void SharedMachine::TearDown()
{
    // Programs are killed newest first, then the adopted ones. A program started by a test's
    // program becomes this process's child only once its parent has ended.
    for (auto it = m_programs.rbegin(); it != m_programs.rend(); ++it)
    {
        (*it)->Kill();
    }
    m_programs.clear();
    EndAdoptedProcesses(m_adopted);
    win::SelectDesktop(win::CreateProcessDesktop());
    // m_simhw is null when its start failed or after KillSimhw without a restart; then no stop is
    // sent.
    if (m_simhw != nullptr)
    {
        // A stop through simhw's own command, after which simhw itself must exit with 0; Run still
        // works here because m_folder and the environment are unchanged.
        FinishedProgram stop = Run("simhw-stop", {SIMHW_PROGRAM, "stop"});
        EXPECT_EQ(std::optional<int>(0), stop.status) << stop.err;
        EXPECT_EQ(std::optional<int>(0), m_simhw->WaitExit()) << m_simhw->Errors();
        m_simhw.reset();
    }
    // With an empty list this only reaps children that have ended since the first sweep.
    EndAdoptedProcesses({});
}

void SharedMachine::StartSimhw()
{
    // The run counter keeps every start's files apart: a restart after KillSimhw writes
    // simhw-4.out instead of overwriting simhw-1.out. m_runs is shared with Start and Run, so the
    // numbers are unique across all programs of one test.
    m_simhw = std::make_unique<RunningProgram>(
        m_folder, "simhw-" + std::to_string(++m_runs),
        std::vector<std::string>{SIMHW_PROGRAM, "start", "--foreground"}, ProgramEnvironment());
    // Bounded by WAIT_LIMIT; on failure the RunningProgram's destructor kills and reaps the
    // process.
    if (!m_simhw->WaitForOutput("serving the default world"))
    {
        ADD_FAILURE() << "simhw did not start: " << m_simhw->Errors();
        m_simhw.reset();
    }
}

void SharedMachine::KillSimhw()
{
    // Kill sends SIGKILL with no stop command; m_simhw stays null until StartSimhw, and TearDown
    // then sends no stop.
    ASSERT_NE(nullptr, m_simhw);
    m_simhw->Kill();
    m_simhw.reset();
}

std::map<std::string, std::string> SharedMachine::ProgramEnvironment() const
{
    // An empty value takes the variable out: no X display, no snapshots of every window. The
    // programs' traces go to their error files, for the messages of a failed test.
    std::map<std::string, std::string> environment{{"PLATFORM_WORLD", "simhw"},
                                                   {"PLATFORM_DISPLAY", "offscreen"},
                                                   {"PLATFORM_DESKTOP", "shared"},
                                                   {"PLATFORM_RUNTIME_DIR", m_folder + "/run"},
                                                   {"PLATFORM_STATE_DIR", m_folder + "/state"},
                                                   {"PLATFORM_SNAPSHOT", ""},
                                                   {"PLATFORM_DEBUG_OUTPUT", "1"},
                                                   {"DISPLAY", ""}};
    // m_display's entries are copied last, so they override the defaults above.
    for (const auto& [name, value] : m_display)
    {
        environment[name] = value;
    }
    return environment;
}

RunningProgram& SharedMachine::Start(const std::string& name, const std::vector<std::string>& argv)
{
    // m_programs owns the object until TearDown; the returned reference stays valid as the vector
    // grows, since only the unique_ptrs move.
    m_programs.push_back(std::make_unique<RunningProgram>(m_folder, name + "-" + std::to_string(++m_runs),
                                                          argv, ProgramEnvironment()));
    // Started() is false when the pipe, an output file or fork failed; the failure is recorded and
    // the object is still returned.
    EXPECT_TRUE(m_programs.back()->Started()) << argv.front();
    return *m_programs.back();
}

FinishedProgram SharedMachine::Run(const std::string& name, const std::vector<std::string>& argv)
{
    // Blocks for at most WAIT_LIMIT; a program still running then is killed and its status is
    // nullopt.
    return RunToEnd(m_folder, name + "-" + std::to_string(++m_runs), argv, ProgramEnvironment());
}

RunningProgram& SharedMachine::StartOndine()
{
    return Start("Ondine", {ONDINE_PROGRAM, "--snapshot", m_folder + "/ondine.png"});
}

RunningProgram& SharedMachine::StartAsioHost(const std::string& host)
{
    return Start("asio_host", {ASIO_HOST_PROGRAM, "--as", host, VXFW_RAVADAR_LIBRARY});
}

std::string SharedMachine::SimhwStatus()
{
    FinishedProgram status = Run("simhw-status", {SIMHW_PROGRAM, "status"});
    EXPECT_EQ(std::optional<int>(0), status.status) << status.err;
    return status.out;
}

std::string SharedMachine::SimhwLog()
{
    FinishedProgram log = Run("simhw-log", {SIMHW_PROGRAM, "log"});
    EXPECT_EQ(std::optional<int>(0), log.status) << log.err;
    return log.out;
}

// Extracts one client's block. A line starting with "client #" opens a block, kept when it holds
// "(<program>, pid". Lines indented by two spaces belong to the current block, and any other line
// closes it. With "client #2 (Ondine, pid 40)" followed by "  MIDI in 0", ClientStatus("Ondine")
// returns both lines.
std::string SharedMachine::ClientStatus(const std::string& program)
{
    std::istringstream lines(SimhwStatus());
    std::string line;
    std::string part;
    bool inside = false;
    while (std::getline(lines, line))
    {
        if (line.rfind("client #", 0) == 0)
        {
            inside = line.find("(" + program + ", pid") != std::string::npos;
        }
        else if (line.rfind("  ", 0) != 0)
        {
            inside = false;
        }
        if (inside)
        {
            part += line + "\n";
        }
    }
    return part;
}

std::vector<win::DesktopWindowInfo> SharedMachine::WindowsTitled(const std::string& title)
{
    std::vector<win::DesktopWindowInfo> found;
    // Reads the desktop selected in SetUp, so windows of every process on the shared desktop are
    // included.
    for (const win::DesktopWindowInfo& window : win::Desktop().TopLevelWindows())
    {
        if (window.title == title)
        {
            found.push_back(window);
        }
    }
    return found;
}

// The first match in TopLevelWindows' order; nullopt when none appeared within WAIT_LIMIT.
std::optional<win::DesktopWindowInfo> SharedMachine::WaitForWindow(const std::string& title)
{
    std::optional<win::DesktopWindowInfo> window;
    WaitUntil(
        [&]
        {
            std::vector<win::DesktopWindowInfo> found = WindowsTitled(title);
            if (!found.empty())
            {
                window = found.front();
            }
            return window.has_value();
        });
    return window;
}

bool SharedMachine::WaitWindowGone(const std::string& title)
{
    return WaitUntil([&] { return WindowsTitled(title).empty(); });
}

// lParam is always 0 and the message's result is dropped; only whether Call succeeded is returned.
bool SharedMachine::PostTo(win::HWND window, win::UINT message, win::WPARAM wParam)
{
    win::LRESULT result = 0;
    return win::Desktop().Call(window, win::RemoteOp::Post, message, wParam, 0, &result);
}

} // namespace e2e

// One panel per user: the built program started as separate processes on the shared desktop,
// with the hand-over of a second start and the three options.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/testing/ChildProcess.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/DesktopBackend.h"
#include "platform/ui/DesktopService.h"

namespace
{

constexpr char PANEL_TITLE[] = "Ostrand 1394 Driver Control Panel";
// Every wait on another process is bounded, so a fault fails the test instead of hanging it.
constexpr int WAIT_STEPS = 500;
constexpr useconds_t WAIT_STEP_US = 10'000;

class Panel
{
public:
    explicit Panel(const std::vector<std::string>& args)
    {
        std::vector<std::string> argv{KIV_CPL_PROGRAM_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        const win::testing::ChildCommand command(std::move(argv),
                                                 {{"PLATFORM_DESKTOP", "shared"}, {"PLATFORM_DISPLAY", "offscreen"}},
                                                 {"PLATFORM_WORLD", "PLATFORM_SNAPSHOT"});
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::execve(command.Program(), command.Argv(), command.Envp());
            ::_exit(127);
        }
    }
    ~Panel()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // The exit code once the process has ended by itself; nullopt when it still runs.
    std::optional<int> WaitExit()
    {
        for (int i = 0; i < WAIT_STEPS; ++i)
        {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
            {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            ::usleep(WAIT_STEP_US);
        }
        return std::nullopt;
    }
    bool Running() const { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }

private:
    pid_t m_pid = -1;
};

// Runs a start that hands over and ends; its exit code.
std::optional<int> RunToEnd(const std::vector<std::string>& args)
{
    Panel panel(args);
    return panel.WaitExit();
}

class PanelInstancesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto desktop = win::CreateSharedDesktop();
        ASSERT_NE(nullptr, desktop);
        win::SelectDesktop(std::move(desktop));
    }
    void TearDown() override { win::SelectDesktop(win::CreateProcessDesktop()); }

    // Every top-level window titled as the panel, on the whole desktop.
    static std::vector<win::DesktopWindowInfo> PanelWindows()
    {
        std::vector<win::DesktopWindowInfo> found;
        for (const win::DesktopWindowInfo& window : win::Desktop().TopLevelWindows())
        {
            if (window.title == PANEL_TITLE)
            {
                found.push_back(window);
            }
        }
        return found;
    }
    template <class Condition> static bool WaitFor(Condition condition)
    {
        for (int i = 0; i < WAIT_STEPS; ++i)
        {
            if (condition())
            {
                return true;
            }
            ::usleep(WAIT_STEP_US);
        }
        return false;
    }
    static bool PanelShown(bool visible)
    {
        auto windows = PanelWindows();
        return windows.size() == 1 && windows[0].visible == visible && !windows[0].iconic;
    }
};

} // namespace

TEST_F(PanelInstancesTest, SecondStartsShowTheHiddenFirstAndEnd)
{
    Panel first({"-hide"});
    ASSERT_TRUE(WaitFor([] { return PanelShown(false); }));

    // "-hide" is not looked at on a later start: the running window shows all the same.
    EXPECT_EQ(std::optional<int>(0), RunToEnd({"-hide"}));
    EXPECT_TRUE(WaitFor([] { return PanelShown(true); }));

    // Hidden again by its close box, then brought back by a start with "-asio".
    auto windows = PanelWindows();
    ASSERT_EQ(1u, windows.size());
    win::LRESULT result = 0;
    ASSERT_TRUE(
        win::Desktop().Call(windows[0].handle, win::RemoteOp::Post, win::WM_COMMAND, 32773, 0, &result));
    ASSERT_TRUE(WaitFor([] { return PanelShown(false); }));
    EXPECT_EQ(std::optional<int>(0), RunToEnd({"-asio"}));
    EXPECT_TRUE(WaitFor([] { return PanelShown(true); }));
    EXPECT_TRUE(first.Running());
}

TEST_F(PanelInstancesTest, ExitInAnyCaseEndsTheRunningPanelOnly)
{
    Panel first({});
    ASSERT_TRUE(WaitFor([] { return PanelShown(true); }));
    // Together with "-asio" only the quit happens; this start itself never becomes a panel.
    EXPECT_EQ(std::optional<int>(0), RunToEnd({"-asio", "-EXIT"}));
    EXPECT_EQ(std::optional<int>(0), first.WaitExit());
    EXPECT_TRUE(PanelWindows().empty());
}

TEST_F(PanelInstancesTest, ExitWithoutARunningPanelEndsQuietlyAndLeavesNoMarker)
{
    EXPECT_EQ(std::optional<int>(0), RunToEnd({"-Exit"}));
    // No mutex was left behind: the next start is a first instance with its window.
    Panel first({});
    EXPECT_TRUE(WaitFor([] { return PanelShown(true); }));
    EXPECT_EQ(std::optional<int>(0), RunToEnd({"-exit"}));
    EXPECT_EQ(std::optional<int>(0), first.WaitExit());
}

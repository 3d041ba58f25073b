// KIV_CPL's full refresh, all six pages as after a driver event, on a driver with 64 devices and
// channel lists as long as the driver's records hold (256 inputs, 256 outputs): once with the
// driver in this process on the virtual clock (the panel's own work), once against simhw in a
// process of its own on the real clock, where every driver request is a round trip on simhw's
// socket. Both report the requests of one refresh and the time per request; the bare round trip
// between two processes on a Unix socket is measured beside them as the floor of the latter.

#include <benchmark/benchmark.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control_panel/Drv.h"
#include "control_panel/KIV_CPL.h"
#include "control_panel/KIV_CPLView.h"
#include "control_panel/MainFrm.h"
#include "control_panel/res/ProgramResources.h"
#include "control_panel/res/Strings.h"
#include "platform/base/Handles.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/TestWorld.h"
#include "platform/ui/Resources.h"
#include "sim/simhw/SimHwSocket.h"
#include "sim/world/WorldEnvironment.h"
#include "sim/world/WorldFile.h"

extern char** environ;

namespace
{

// One VX-FW converter and 63 further cards: 64 devices of 16 inputs and 16 outputs each, more
// than the channel lists hold.
constexpr char BIG_WORLD[] = "converter name=A vslot=vxfw link=midi\nfirewire devices=64\n";

// KIV_CPL started in this process, as its main() starts it.
class Panel
{
public:
    Panel()
    {
        // The strings and the program's own tables share one module; naming the tables links
        // them in, as the program's whole-archive link does.
        m_started = KivCplResourceModule() == KivCplProgramResourceModule();
        win::SetMainResourceModule(KivCplResourceModule());
        theApp.m_hInstance = KivCplResourceModule();
        char name[] = "KIV_CPL";
        char* argv[] = {name, nullptr};
        AfxWinInit(&theApp, 1, argv);
        m_started = theApp.InitInstance() != win::FALSE && m_started;
        win::testing::RunPending();
    }
    ~Panel()
    {
        if (auto* frame = dynamic_cast<CMainFrame*>(theApp.m_pMainWnd))
        {
            win::testing::ChooseMenuCommand(frame->m_hWnd, ID_APP_EXIT);
            win::testing::RunUntil([] { return theApp.m_pMainWnd == nullptr; }, 20'000);
        }
        win::testing::RunPending();
        g_Drv.Close();
        if (theApp.m_hSingleInstanceMutex != nullptr)
        {
            win::CloseHandle(theApp.m_hSingleInstanceMutex);
            theApp.m_hSingleInstanceMutex = nullptr;
        }
    }

    CKIV_CPLView* View() const
    {
        auto* frame = dynamic_cast<CMainFrame*>(theApp.m_pMainWnd);
        return m_started && frame != nullptr ? dynamic_cast<CKIV_CPLView*>(frame->GetActiveView()) : nullptr;
    }

private:
    bool m_started = false;
};

// Folders of this run's own, so the panel's single-instance mutex and simhw's socket meet no
// other program of the user.
class PrivateFolders
{
public:
    PrivateFolders()
    {
        char pattern[] = "/tmp/panel-refresh-bench-XXXXXX";
        m_root = ::mkdtemp(pattern) != nullptr ? pattern : "/tmp";
        ::setenv("PLATFORM_RUNTIME_DIR", (m_root + "/run").c_str(), 1);
        ::setenv("PLATFORM_STATE_DIR", (m_root + "/state").c_str(), 1);
        ::setenv("PLATFORM_DISPLAY", "offscreen", 1);
        std::ofstream(m_root + "/world.txt") << BIG_WORLD;
    }
    ~PrivateFolders()
    {
        std::string command = "rm -rf '" + m_root + "'";
        [[maybe_unused]] int removed = std::system(command.c_str());
    }
    std::string WorldFile() const { return m_root + "/world.txt"; }

private:
    std::string m_root;
};

PrivateFolders& Folders()
{
    static PrivateFolders folders;
    return folders;
}

// simhw serving the big world, for as long as the object lives.
class Simhw
{
public:
    Simhw()
    {
        std::vector<std::string> args{SIMHW_PROGRAM, "start", "--foreground", Folders().WorldFile()};
        std::vector<char*> argv;
        for (std::string& arg : args)
        {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0)
        {
            ::execve(argv[0], argv.data(), environ);
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            std::string error;
            const int fd = sim::simhw::ConnectSocket(sim::simhw::SocketPath(), error);
            if (fd >= 0)
            {
                ::close(fd);
                m_ready = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~Simhw()
    {
        if (m_pid > 0)
        {
            ::kill(m_pid, SIGTERM);
            int status = 0;
            ::waitpid(m_pid, &status, 0);
        }
    }
    bool Ready() const { return m_ready; }

private:
    pid_t m_pid = -1;
    bool m_ready = false;
};

// The requests of one refresh, counted by the driver in this process.
std::size_t g_requestsPerRefresh = 0;

void Report(benchmark::State& state)
{
    state.counters["requests_per_refresh"] = static_cast<double>(g_requestsPerRefresh);
    if (g_requestsPerRefresh != 0)
    {
        state.counters["per_request"] = benchmark::Counter(
            static_cast<double>(state.iterations() * g_requestsPerRefresh),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
}

// KIV_CPL on the installed world, refreshed once per iteration; before() runs once first.
void RefreshRepeatedly(benchmark::State& state, const std::function<void(CKIV_CPLView&)>& before)
{
    {
        Panel panel;
        CKIV_CPLView* view = panel.View();
        if (view == nullptr)
        {
            state.SkipWithError("KIV_CPL did not start");
            return;
        }
        before(*view);
        for (auto _ : state)
        {
            view->RefreshAllPages();
        }
    }
    Report(state);
}

void BM_FullRefreshInProcess(benchmark::State& state)
{
    Folders();
    win::testing::TestWorld platform;
    std::string error;
    std::unique_ptr<sim::World> world = sim::LoadWorldFile(Folders().WorldFile(), error);
    if (!world)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    RefreshRepeatedly(state,
                      [&](CKIV_CPLView& view)
                      {
                          sim::FireWireDriver& driver = *world->FireWire();
                          driver.ClearRequests();
                          view.RefreshAllPages();
                          g_requestsPerRefresh = driver.Requests().size();
                      });
}

void BM_FullRefreshThroughSimhw(benchmark::State& state)
{
    Folders();
    Simhw simhw;
    if (!simhw.Ready())
    {
        state.SkipWithError("simhw did not start");
        return;
    }
    std::string error;
    std::unique_ptr<sim::World> world = sim::InstallWorld(sim::SHARED_WORLD_CHOICE, error);
    if (!world)
    {
        state.SkipWithError(error.c_str());
        return;
    }
    RefreshRepeatedly(state, [](CKIV_CPLView&) {});
}

// The floor of a request through simhw on this machine: one frame's worth of bytes to another
// process and back on a Unix stream socket, with no work on either side.
void BM_BareSocketRoundTrip(benchmark::State& state)
{
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0)
    {
        state.SkipWithError("socketpair failed");
        return;
    }
    const pid_t echo = ::fork();
    if (echo == 0)
    {
        ::close(pair[0]);
        char bytes[64];
        ssize_t n = 0;
        while ((n = ::recv(pair[1], bytes, sizeof bytes, 0)) > 0)
        {
            ::send(pair[1], bytes, static_cast<std::size_t>(n), 0);
        }
        ::_exit(0);
    }
    ::close(pair[1]);
    char bytes[64] = {};
    for (auto _ : state)
    {
        ::send(pair[0], bytes, 48, 0);
        benchmark::DoNotOptimize(::recv(pair[0], bytes, sizeof bytes, 0));
    }
    ::close(pair[0]);
    int status = 0;
    ::waitpid(echo, &status, 0);
}

} // namespace

BENCHMARK(BM_BareSocketRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_FullRefreshInProcess)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRefreshThroughSimhw)->Unit(benchmark::kMillisecond)->UseRealTime();

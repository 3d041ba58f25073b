// Ondine's main window on the default simulated world, with the analog page visible: one tick
// of the 16-ms timer (the converter's Service, the 64 meter and lamp updates and the visible
// monitor-mixer page), with warm and with emptied caches and after a real sleep, and a full
// repaint of the window. The clock is virtual, so only the program's own work is measured.

#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/framework/App.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/TestWorld.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Surface.h"
#include "remote_app/MainFrm.h"
#include "remote_app/OndineApp.h"
#include "remote_app/OndineView.h"
#include "sim/world/DefaultWorld.h"

namespace
{

// Ondine started on the default world and run long enough for the first poll round.
class RunningOndine
{
public:
    RunningOndine() : m_world(sim::MakeDefaultWorld())
    {
        char name[] = "Ondine";
        char* argv[] = {name, nullptr};
        m_started = m_world != nullptr && AfxWinInit(&m_app, 1, argv) && m_app.InitInstance();
        if (m_started)
        {
            win::testing::RunFor(3000);
        }
    }
    ~RunningOndine()
    {
        if (CWnd* main = AfxGetMainWnd(); main != nullptr && main->GetSafeHwnd() != nullptr)
        {
            main->DestroyWindow();
        }
        win::testing::RunPending();
    }
    bool Started() const { return m_started; }
    // The main view, or null after marking the benchmark skipped when Ondine did not start.
    COndineView* ViewOrSkip(benchmark::State& state) const
    {
        if (!m_started || Frame()->m_pView == nullptr)
        {
            state.SkipWithError("Ondine did not start on the default world");
            return nullptr;
        }
        return Frame()->m_pView;
    }
    CMainFrame* Frame() const { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

private:
    win::testing::TestWorld m_platform;
    std::unique_ptr<sim::World> m_world;
    COndineApp m_app;
    bool m_started = false;
};

void BM_FastTickWithAnalogPageVisible(benchmark::State& state)
{
    RunningOndine ondine;
    COndineView* view = ondine.ViewOrSkip(state);
    if (view == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        view->SendMessage(win::WM_TIMER, ID_TIMER_FAST);
        // The painting the tick asked for, as the message loop does it next.
        win::testing::RunPending();
    }
}
BENCHMARK(BM_FastTickWithAnalogPageVisible);

// The same tick with the processor's caches emptied first, as they are on the real clock after
// the 16 ms the program sleeps between two ticks: what it costs is then mostly the memory, code
// and data, that it touches. Run under callgrind --cache-sim=yes --toggle-collect='*OneColdTick*'
// to count the tick's cache misses.
__attribute__((noinline)) void OneColdTick(COndineView* view)
{
    view->SendMessage(win::WM_TIMER, ID_TIMER_FAST);
    win::testing::RunPending();
}

void BM_FastTickWithColdCaches(benchmark::State& state)
{
    RunningOndine ondine;
    COndineView* view = ondine.ViewOrSkip(state);
    if (view == nullptr)
    {
        return;
    }
    // Larger than a processor's last-level cache.
    std::vector<char> other(64 << 20);
    for (auto _ : state)
    {
        for (std::size_t i = 0; i < other.size(); i += 64)
        {
            ++other[i];
        }
        benchmark::DoNotOptimize(other.data());
        const auto start = std::chrono::steady_clock::now();
        OneColdTick(view);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_FastTickWithColdCaches)->UseManualTime()->Iterations(200);

// The same tick after a real 16-ms sleep, as Ondine's thread sleeps between two ticks: on a host
// that gives an idle processor to other work meanwhile, what the tick costs then is what the
// idle-cost benchmark sees. Timed by the thread's own CPU clock, so the sleep is not counted.
void BM_FastTickAfterARealSleep(benchmark::State& state)
{
    RunningOndine ondine;
    COndineView* view = ondine.ViewOrSkip(state);
    if (view == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
        timespec before{};
        timespec after{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
        OneColdTick(view);
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
        state.SetIterationTime(static_cast<double>(after.tv_sec - before.tv_sec) +
                               static_cast<double>(after.tv_nsec - before.tv_nsec) * 1e-9);
    }
}
BENCHMARK(BM_FastTickAfterARealSleep)->UseManualTime()->Iterations(300);

void BM_FullRepaintOfTheMainWindow(benchmark::State& state)
{
    RunningOndine ondine;
    if (!ondine.Started())
    {
        state.SkipWithError("Ondine did not start on the default world");
        return;
    }
    const win::HWND frame = ondine.Frame()->GetSafeHwnd();
    for (auto _ : state)
    {
        win::RedrawWindow(frame, nullptr, nullptr,
                          win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
    }
}
BENCHMARK(BM_FullRepaintOfTheMainWindow);

// The yardstick of the repaint: clearing the window's framebuffer once, what no drawing can
// beat. The repaint is to stay within 20 times this.
void BM_ClearTheMainWindowsFramebuffer(benchmark::State& state)
{
    RunningOndine ondine;
    if (!ondine.Started())
    {
        state.SkipWithError("Ondine did not start on the default world");
        return;
    }
    const auto surface = win::GetWindowSurface(ondine.Frame()->GetSafeHwnd());
    for (auto _ : state)
    {
        surface->Fill(0x00C0C0C0u);
        benchmark::DoNotOptimize(surface->Data());
    }
}
BENCHMARK(BM_ClearTheMainWindowsFramebuffer);

} // namespace

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/display/Presenter.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/time/Clock.h"
#include "platform/ui/Caret.h"
#include "platform/ui/Display.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Surface.h"
#include "platform/ui/tests/RedChild.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{
namespace
{

using testing::RunPending;

COLORREF PixelAt(HWND top, int x, int y) { return gdi::ColorFromPixel(GetWindowSurface(top)->Get(x, y)); }

TEST(Painting, InvalidationGivesOnePaintClippedToTheChild)
{
    testing::VirtualTime time;
    TestWindow top(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 100, 100);
    RedChild child(WS_CHILD | WS_VISIBLE, top.hwnd, 10, 10, 20, 20);
    RunPending();
    EXPECT_EQ(child.paints, 1);
    InvalidateRect(child.hwnd, nullptr, TRUE);
    InvalidateRect(child.hwnd, nullptr, TRUE);
    RunPending();
    EXPECT_EQ(child.paints, 2);
    // The child filled far beyond its size; only its own 20 x 20 pixels changed.
    EXPECT_EQ(PixelAt(top.hwnd, 10, 10), RED);
    EXPECT_EQ(PixelAt(top.hwnd, 29, 29), RED);
    EXPECT_NE(PixelAt(top.hwnd, 30, 30), RED);
    EXPECT_NE(PixelAt(top.hwnd, 9, 10), RED);
    RECT update;
    EXPECT_FALSE(GetUpdateRect(child.hwnd, &update, FALSE));
}

TEST(Painting, OverlappingInvalidationsPaintEachPixelOnce)
{
    testing::VirtualTime time;
    TestWindow top(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 60, 40);
    // Each paint inverts its whole client area: a pixel the clip held twice would come back.
    top.onPaint = [&top] {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(top.hwnd, &ps);
        RECT all{0, 0, 60, 40};
        InvertRect(dc, &all);
        EndPaint(top.hwnd, &ps);
        return LRESULT{0};
    };
    RunPending();
    const COLORREF before = PixelAt(top.hwnd, 20, 20);
    const RECT areas[] = {{0, 0, 40, 30}, {10, 10, 50, 40}, {10, 10, 50, 40}, {15, 5, 25, 35}};
    for (const RECT& area : areas)
    {
        InvalidateRect(top.hwnd, &area, FALSE);
    }
    RunPending();
    // Inside the union every pixel was inverted once; outside it none was.
    EXPECT_NE(PixelAt(top.hwnd, 20, 20), before);
    EXPECT_EQ(PixelAt(top.hwnd, 20, 20), PixelAt(top.hwnd, 1, 1));
    EXPECT_EQ(PixelAt(top.hwnd, 45, 35), PixelAt(top.hwnd, 1, 1));
    EXPECT_EQ(PixelAt(top.hwnd, 55, 5), before);
}

TEST(Painting, ChildrenInsideAnUpdateRegionWidenedToItsBoundsPaintAgain)
{
    // Hiding many small children leaves so many rectangles to paint that the parent paints their
    // bounds instead: a child that was never hidden but lies within those bounds is painted over
    // by the parent and must paint itself again (a page's meters when it hides half its channels).
    testing::VirtualTime time;
    TestWindow top(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 200, 40);
    top.onPaint = [&top] {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(top.hwnd, &ps);
        RECT all{0, 0, 200, 40};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(top.hwnd, &ps);
        return LRESULT{0};
    };
    RedChild kept(WS_CHILD | WS_VISIBLE, top.hwnd, 95, 10, 10, 10);
    std::vector<std::unique_ptr<RedChild>> hidden;
    for (int i = 0; i < 20; ++i)
    {
        hidden.push_back(std::make_unique<RedChild>(WS_CHILD | WS_VISIBLE, top.hwnd, 4 * i, 10, 2, 10));
        hidden.push_back(std::make_unique<RedChild>(WS_CHILD | WS_VISIBLE, top.hwnd, 120 + 4 * i, 10, 2, 10));
    }
    RunPending();
    ASSERT_EQ(kept.paints, 1);
    for (const auto& child : hidden)
    {
        ShowWindow(child->hwnd, SW_HIDE);
    }
    RunPending();
    EXPECT_EQ(PixelAt(top.hwnd, 0, 15), RGB(255, 255, 255));
    EXPECT_EQ(kept.paints, 2);
    EXPECT_EQ(PixelAt(top.hwnd, 100, 15), RED);
}

TEST(Painting, HiddenWindowsPaintNothing)
{
    testing::VirtualTime time;
    TestWindow top(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 100, 100);
    RedChild child(WS_CHILD, top.hwnd, 10, 10, 20, 20);
    RunPending();
    InvalidateRect(child.hwnd, nullptr, TRUE);
    RunPending();
    EXPECT_EQ(child.paints, 0);
    HDC dc = GetDC(child.hwnd);
    HBRUSH brush = CreateSolidBrush(RED);
    RECT all{0, 0, 20, 20};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(child.hwnd, dc);
    EXPECT_NE(PixelAt(top.hwnd, 15, 15), RED);
    ShowWindow(child.hwnd, SW_SHOW);
    RunPending();
    EXPECT_EQ(child.paints, 1);
    EXPECT_EQ(PixelAt(top.hwnd, 15, 15), RED);
}

TEST(Painting, ClipSiblingsKeepsAnOverlappedSiblingIntact)
{
    testing::VirtualTime time;
    TestWindow top(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, nullptr, 0, 0, 100, 100);
    RedChild upper(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, top.hwnd, 0, 0, 50, 50);
    TestWindow lower(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, top.hwnd, 25, 25, 50, 50);
    RunPending();
    HDC dc = GetDC(lower.hwnd);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    RECT all{0, 0, 50, 50};
    FillRect(dc, &all, blue);
    DeleteObject(blue);
    ReleaseDC(lower.hwnd, dc);
    EXPECT_EQ(PixelAt(top.hwnd, 30, 30), RED);              // the upper sibling covers it
    EXPECT_EQ(PixelAt(top.hwnd, 60, 60), RGB(0, 0, 255)); // the lower one's own part
}

// Where a fill of a window's whole client area through GetDC lands on its top-level window's
// surface: the bounds of the pixels of that colour, and how many there are.
struct Landed
{
    RECT bounds{0, 0, 0, 0};
    int pixels = 0;
};

Landed FillThroughGetDC(HWND hwnd, HWND top, COLORREF color)
{
    if (HDC dc = GetDC(hwnd))
    {
        HBRUSH brush = CreateSolidBrush(color);
        RECT all{0, 0, 1000, 1000};
        FillRect(dc, &all, brush);
        DeleteObject(brush);
        ReleaseDC(hwnd, dc);
    }
    Landed landed;
    const auto surface = GetWindowSurface(top);
    for (int y = 0; y < surface->Height(); ++y)
    {
        for (int x = 0; x < surface->Width(); ++x)
        {
            if (gdi::ColorFromPixel(surface->Get(x, y)) == color)
            {
                const RECT pixel{x, y, x + 1, y + 1};
                if (landed.pixels++ == 0)
                {
                    landed.bounds = pixel;
                }
                UnionRect(&landed.bounds, &landed.bounds, &pixel);
            }
        }
    }
    return landed;
}

// A control drawn through GetDC again and again lands where the windows stand at each draw,
// whatever changed in between: its place, an ancestor's, a sibling shown or raised above it,
// an ancestor hidden, a new parent.
TEST(Painting, AWindowContextFollowsEveryChangeOfTheLayout)
{
    testing::VirtualTime time;
    TestWindow top(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 100, 100);
    TestWindow panel(WS_CHILD | WS_VISIBLE, 0, top.hwnd, 10, 10, 60, 60);
    // Made first, so it lies above the meter once shown.
    TestWindow cover(WS_CHILD | WS_CLIPSIBLINGS, 0, panel.hwnd, 0, 0, 15, 60);
    TestWindow meter(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, panel.hwnd, 5, 5, 20, 10);
    RunPending();

    struct Step
    {
        const char* change;
        std::function<void()> make;
        RECT bounds;
        int pixels;
    };
    const Step steps[] = {
        {"nothing", [] {}, {15, 15, 35, 25}, 200},
        {"the meter moved", [&] { SetWindowPos(meter.hwnd, nullptr, 20, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
         {30, 30, 50, 40}, 200},
        {"its parent moved", [&] { SetWindowPos(panel.hwnd, nullptr, 5, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER); },
         {25, 20, 45, 30}, 200},
        {"it was resized", [&] { SetWindowPos(meter.hwnd, nullptr, 0, 0, 30, 10, SWP_NOMOVE | SWP_NOZORDER); },
         {25, 20, 55, 30}, 300},
        {"a sibling above it was shown", [&] { ShowWindow(cover.hwnd, SW_SHOW); }, {25, 20, 55, 30}, 300},
        {"the sibling grew over it", [&] { SetWindowPos(cover.hwnd, nullptr, 0, 0, 30, 60, SWP_NOMOVE | SWP_NOZORDER); },
         {35, 20, 55, 30}, 200},
        {"it was raised", [&] { SetWindowPos(meter.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); },
         {25, 20, 55, 30}, 300},
        {"its parent was hidden", [&] { ShowWindow(panel.hwnd, SW_HIDE); }, {0, 0, 0, 0}, 0},
        {"its parent was shown", [&] { ShowWindow(panel.hwnd, SW_SHOW); }, {25, 20, 55, 30}, 300},
        {"it went to the top-level window", [&] { SetParent(meter.hwnd, top.hwnd); }, {20, 20, 50, 30}, 300},
        {"its old parent was raised over it",
         [&] { SetWindowPos(panel.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }, {0, 0, 0, 0}, 0},
        {"its old parent moved half off it",
         [&] { SetWindowPos(panel.hwnd, nullptr, 40, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }, {20, 20, 40, 30}, 200},
        {"it stopped clipping its siblings",
         [&] { SetWindowLongPtr(meter.hwnd, GWL_STYLE, GetWindowLongPtr(meter.hwnd, GWL_STYLE) & ~WS_CLIPSIBLINGS); },
         {20, 20, 50, 30}, 300},
    };
    int shade = 0;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.change);
        step.make();
        // Drawn twice: the first draw of a changed layout and the next one agree.
        for (int draw = 0; draw < 2; ++draw)
        {
            const Landed landed = FillThroughGetDC(meter.hwnd, top.hwnd, RGB(0, 0, 100 + ++shade));
            EXPECT_EQ(landed.pixels, step.pixels);
            if (step.pixels > 0)
            {
                EXPECT_TRUE(rects::Equal(landed.bounds, step.bounds))
                    << landed.bounds.left << ',' << landed.bounds.top << ' ' << landed.bounds.right << ','
                    << landed.bounds.bottom;
            }
        }
    }
    DestroyWindow(meter.hwnd);
    EXPECT_EQ(GetDC(meter.hwnd), nullptr);
}

TEST(Painting, CaretIsHiddenWhilePaintingAndCountsHides)
{
    testing::VirtualTime time;
    TestWindow top(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 100, 100);
    RunPending();
    ASSERT_TRUE(CreateCaret(top.hwnd, nullptr, 2, 10));
    EXPECT_EQ(GetCaretState().hideCount, 1);
    ShowCaret(top.hwnd);
    EXPECT_TRUE(GetCaretState().drawn);
    int hideCountInPaint = -1;
    top.onPaint = [&] {
        PAINTSTRUCT ps;
        BeginPaint(top.hwnd, &ps);
        hideCountInPaint = GetCaretState().hideCount;
        EndPaint(top.hwnd, &ps);
        return LRESULT{0};
    };
    InvalidateRect(top.hwnd, nullptr, FALSE);
    RunPending();
    EXPECT_EQ(hideCountInPaint, 1);
    EXPECT_TRUE(GetCaretState().drawn);
    HideCaret(top.hwnd);
    HideCaret(top.hwnd);
    ShowCaret(top.hwnd);
    EXPECT_FALSE(GetCaretState().drawn);
    ShowCaret(top.hwnd);
    EXPECT_TRUE(GetCaretState().drawn);
    EXPECT_FALSE(ShowCaret(top.hwnd));
    DestroyCaret();
}

// A display that records what each present sent: one entry per present, its changed parts
// (none: the whole window).
struct RecordingDisplay final : display::Presenter
{
    struct Window final : display::DisplayWindow
    {
        explicit Window(std::vector<std::vector<RECT>>& log) : presents(log) {}
        void SetTitle(const std::string&) override {}
        void SetPlacement(int, int, int, int) override {}
        void Show(bool) override {}
        void Present(const gdi::Surface&, const RECT* dirty) override
        {
            presents.push_back(dirty ? std::vector<RECT>{*dirty} : std::vector<RECT>{});
        }
        void PresentParts(const gdi::Surface&, const RECT* dirty, std::size_t count) override
        {
            presents.emplace_back(dirty, dirty + count);
        }
        std::vector<std::vector<RECT>>& presents;
    };

    explicit RecordingDisplay(std::vector<std::vector<RECT>>& log) : presents(log) {}
    const char* Name() const override { return "recording"; }
    std::unique_ptr<display::DisplayWindow> CreateDisplayWindow(const display::DisplayWindowSpec&,
                                                                display::InputSink*) override
    {
        return std::make_unique<Window>(presents);
    }
    int PumpEvents() override { return 0; }
    std::vector<std::vector<RECT>>& presents;
};

void FillPart(HWND hwnd, const RECT& part)
{
    HDC dc = GetDC(hwnd);
    FillRect(dc, &part, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(hwnd, dc);
}

TEST(Painting, AReleasedContextPresentsWhatItChangedOnceItsHandlerIsDone)
{
    testing::VirtualTime time;
    std::vector<std::vector<RECT>> presents;
    SetPresenter(std::make_unique<RecordingDisplay>(presents));
    {
        TestWindow top(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 100, 100);
        TestWindow meter(WS_CHILD | WS_VISIBLE, 0, top.hwnd, 10, 10, 40, 40);
        TestWindow lamp(WS_CHILD | WS_VISIBLE, 0, top.hwnd, 60, 10, 20, 20);
        RunPending();
        presents.clear();

        // Outside any handler at once, only the pixels that changed; a context that drew
        // nothing, or only what was there already, sends nothing.
        FillPart(meter.hwnd, RECT{2, 4, 30, 6});
        ReleaseDC(lamp.hwnd, GetDC(lamp.hwnd));
        FillPart(meter.hwnd, RECT{2, 4, 30, 6});
        ASSERT_EQ(presents.size(), 1u);
        ASSERT_EQ(presents[0].size(), 1u);
        const RECT changed{12, 14, 40, 16};
        EXPECT_TRUE(EqualRect(&presents[0][0], &changed));

        // A handler drawing several controls presents them together when it returns, and
        // before it blocks; the lamp filled again with its own colour adds nothing.
        presents.clear();
        std::size_t seenWhileDrawing = 99;
        std::size_t seenAfterSleep = 99;
        meter.onMessage = [&](UINT message, WPARAM, LPARAM) {
            if (message != WM_USER)
            {
                return;
            }
            FillPart(meter.hwnd, RECT{0, 0, 5, 5});
            FillPart(lamp.hwnd, RECT{2, 2, 18, 18});
            FillPart(lamp.hwnd, RECT{2, 2, 18, 18});
            seenWhileDrawing = presents.size();
            Sleep(1);
            seenAfterSleep = presents.size();
            FillPart(meter.hwnd, RECT{0, 30, 40, 32});
        };
        SendMessage(meter.hwnd, WM_USER, 0, 0);
        EXPECT_EQ(seenWhileDrawing, 0u);
        ASSERT_EQ(seenAfterSleep, 1u);
        ASSERT_EQ(presents.size(), 2u);
        const std::vector<RECT> first{RECT{10, 10, 15, 15}, RECT{62, 12, 78, 28}};
        ASSERT_EQ(presents[0].size(), first.size());
        for (std::size_t k = 0; k < first.size(); ++k)
        {
            EXPECT_TRUE(EqualRect(&presents[0][k], &first[k])) << "part " << k;
        }
        ASSERT_EQ(presents[1].size(), 1u);
        const RECT last{10, 40, 50, 42};
        EXPECT_TRUE(EqualRect(&presents[1][0], &last));
    }
    SetPresenter(nullptr);
}

// Every dialog and menu a long run opens is a top-level window: once closed, its picture stays
// only for the snapshots at the end of the run, and only when they were asked for.
TEST(Painting, AClosedWindowKeepsItsLastPictureOnlyForRequestedSnapshots)
{
    testing::VirtualTime time;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("ui_snap_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto openAndClose = []
    {
        TestWindow top(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 50, 40, nullptr, "About");
        RunPending();
    };
    ::unsetenv("PLATFORM_SNAPSHOT");
    const int before = WriteWindowSnapshots(folder.string());
    for (int i = 0; i < 3; ++i)
    {
        openAndClose();
    }
    EXPECT_EQ(WriteWindowSnapshots(folder.string()), before);

    ::setenv("PLATFORM_SNAPSHOT", folder.c_str(), 1);
    openAndClose();
    ::unsetenv("PLATFORM_SNAPSHOT");
    EXPECT_EQ(WriteWindowSnapshots(folder.string()), before + 1);
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace win

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/ScrollWindow.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Surface.h"
#include "platform/ui/tests/RedChild.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{
namespace
{

using testing::RunPending;

constexpr int WIDTH = 200;
constexpr int HEIGHT = 100;

// Every pixel of the pattern tells where it was drawn, so a pixel that was moved shows another
// place's colour than one painted anew.
COLORREF PatternAt(int x, int y) { return RGB(x, 2 * y, 128); }

std::array<LONG, 4> Sides(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// A popup at the screen's origin (client, window and surface coordinates are one) that paints
// the pattern over what it is asked to and keeps each paint's rectangle.
struct PatternWindow : TestWindow
{
    explicit PatternWindow(DWORD style = 0)
        : TestWindow(WS_POPUP | WS_VISIBLE | style, 0, nullptr, 0, 0, WIDTH, HEIGHT)
    {
        onPaint = [this] {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(hwnd, &ps);
            painted.push_back(ps.rcPaint);
            for (int y = ps.rcPaint.top; y < ps.rcPaint.bottom; ++y)
            {
                for (int x = ps.rcPaint.left; x < ps.rcPaint.right; ++x)
                {
                    SetPixel(dc, x, y, PatternAt(x, y));
                }
            }
            EndPaint(hwnd, &ps);
            return LRESULT{0};
        };
    }
    COLORREF PixelAt(int x, int y) const { return gdi::ColorFromPixel(GetWindowSurface(hwnd)->Get(x, y)); }
    RECT UpdateBounds() const
    {
        RECT update{};
        GetUpdateRect(hwnd, &update, FALSE);
        return update;
    }

    std::vector<RECT> painted;
};

// The whole client area scrolled with its children: every pixel the move could bring along
// shows what stood dx, dy away, the children stand moved over what they drew without
// painting again, and only the strip the move uncovered is invalid and painted.
TEST(ScrollWindow, WholeClientAreaMovesItsPixelsAndChildrenAndInvalidatesOnlyWhatItUncovers)
{
    const struct
    {
        int dx;
        int dy;
        RECT uncovered; // its bounds
        int region;
    } cases[] = {
        {0, -15, {0, 85, WIDTH, HEIGHT}, SIMPLEREGION},  // contents up: a strip at the bottom
        {0, 15, {0, 0, WIDTH, 15}, SIMPLEREGION},        // down: at the top
        {-30, 0, {170, 0, WIDTH, HEIGHT}, SIMPLEREGION}, // left: at the right
        {10, 10, {0, 0, WIDTH, HEIGHT}, COMPLEXREGION},  // both ways: the top and left edges
        {0, -HEIGHT, {0, 0, WIDTH, HEIGHT}, SIMPLEREGION}, // a whole page: nothing to bring along
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "dx " << c.dx << " dy " << c.dy);
        testing::VirtualTime time;
        PatternWindow window;
        RedChild child(WS_CHILD | WS_VISIBLE, window.hwnd, 20, 40, 30, 20);
        RunPending();
        window.painted.clear();
        child.log.clear();
        ASSERT_EQ(child.paints, 1);

        RECT update{};
        EXPECT_EQ(ScrollWindowEx(window.hwnd, c.dx, c.dy, nullptr, nullptr, nullptr, &update,
                                 SW_SCROLLCHILDREN | SW_INVALIDATE | SW_ERASE),
                  c.region);
        EXPECT_EQ(Sides(update), Sides(c.uncovered));
        EXPECT_EQ(Sides(window.UpdateBounds()), Sides(c.uncovered));
        EXPECT_EQ(Sides(child.Place()), Sides(RECT{20 + c.dx, 40 + c.dy, 50 + c.dx, 60 + c.dy}));
        EXPECT_EQ(child.Count(WM_MOVE), 1u);
        // Before any repaint: moved pixels, the child's red among them.
        const RECT client{0, 0, WIDTH, HEIGHT};
        const RECT moved = child.Place();
        const POINT probes[] = {{100, 50}, {60, 30}, {150, 70}, {25 + c.dx, 45 + c.dy}};
        for (const POINT& p : probes)
        {
            if (!PtInRect(&client, p) || !PtInRect(&client, POINT{p.x - c.dx, p.y - c.dy}))
            {
                continue; // uncovered: nothing was brought there
            }
            const COLORREF expected = PtInRect(&moved, p) ? RED : PatternAt(p.x - c.dx, p.y - c.dy);
            EXPECT_EQ(window.PixelAt(p.x, p.y), expected) << p.x << "," << p.y;
        }

        RunPending();
        EXPECT_EQ(child.paints, 1);
        ASSERT_FALSE(window.painted.empty());
        EXPECT_EQ(Sides(rects::Bounds(window.painted)), Sides(c.uncovered));
        EXPECT_EQ(window.PixelAt(c.uncovered.left, c.uncovered.top),
                  PatternAt(c.uncovered.left, c.uncovered.top));
    }
}

// What was invalid moves with its pixels and stays invalid where it went; pixels whose source
// a sibling covered cannot be brought along and are invalid too.
TEST(ScrollWindow, TheUpdateRegionMovesWithThePixelsAndCoveredSourcesBecomeInvalid)
{
    testing::VirtualTime time;
    PatternWindow window;
    RunPending();
    const RECT stale{0, 50, WIDTH, 60};
    InvalidateRect(window.hwnd, &stale, FALSE);
    RECT update{};
    EXPECT_EQ(ScrollWindowEx(window.hwnd, 0, -20, nullptr, nullptr, nullptr, &update, SW_INVALIDATE),
              SIMPLEREGION);
    EXPECT_EQ(Sides(update), Sides(RECT{0, 80, WIDTH, HEIGHT}));
    // The stale strip now lies 20 higher, beside the uncovered one.
    EXPECT_EQ(Sides(window.UpdateBounds()), Sides(RECT{0, 30, WIDTH, HEIGHT}));
    RunPending();
    EXPECT_EQ(window.PixelAt(5, 35), PatternAt(5, 35));
    EXPECT_EQ(window.PixelAt(5, 55), PatternAt(5, 75)); // moved pixels, not painted again
    EXPECT_EQ(window.PixelAt(5, 25), PatternAt(5, 45));

    // A child clipped by a sibling above it: what lay under the sibling did not show, so the
    // pixels it would bring are painted instead.
    TestWindow parent(WS_POPUP | WS_VISIBLE, 0, nullptr, 300, 0, 100, 100);
    RedChild cover(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, parent.hwnd, 0, 0, 100, 20);
    TestWindow scrolled(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, parent.hwnd, 0, 0, 100, 100);
    RunPending();
    EXPECT_EQ(ScrollWindowEx(scrolled.hwnd, 0, 30, nullptr, nullptr, nullptr, &update, SW_INVALIDATE),
              SIMPLEREGION);
    // The top 30 rows were uncovered; rows 30-50 would have come from under the cover.
    EXPECT_EQ(Sides(update), Sides(RECT{0, 0, 100, 50}));
}

// A scroll rectangle keeps the move inside it and leaves the children in place; a clip
// rectangle bounds the pixels that change; without SW_INVALIDATE the uncovered part is only
// told.
TEST(ScrollWindow, ScrollAndClipRectanglesBoundWhatChanges)
{
    testing::VirtualTime time;
    PatternWindow window;
    RedChild child(WS_CHILD | WS_VISIBLE, window.hwnd, 120, 40, 30, 20);
    RunPending();
    const RECT part{0, 20, 100, 80};
    ASSERT_TRUE(ScrollWindow(window.hwnd, 0, -10, &part, nullptr));
    EXPECT_EQ(Sides(child.Place()), Sides(RECT{120, 40, 150, 60}));
    EXPECT_EQ(Sides(window.UpdateBounds()), Sides(RECT{0, 70, 100, 80}));
    EXPECT_EQ(window.PixelAt(50, 20), PatternAt(50, 30));
    EXPECT_EQ(window.PixelAt(50, 19), PatternAt(50, 19));  // above the part: untouched
    EXPECT_EQ(window.PixelAt(100, 40), PatternAt(100, 40)); // right of it
    RunPending();

    const RECT clip{0, 0, WIDTH, 50};
    RECT update{};
    EXPECT_EQ(ScrollWindowEx(window.hwnd, 0, 10, nullptr, &clip, nullptr, &update, 0), SIMPLEREGION);
    EXPECT_EQ(Sides(update), Sides(RECT{0, 0, WIDTH, 10}));
    EXPECT_FALSE(GetUpdateRect(window.hwnd, nullptr, FALSE));
    EXPECT_EQ(window.PixelAt(150, 49), PatternAt(150, 39));
    EXPECT_EQ(window.PixelAt(150, 50), PatternAt(150, 50)); // below the clip: untouched
    EXPECT_EQ(window.PixelAt(125, 55), RED);                 // the child below the clip
    EXPECT_EQ(Sides(child.Place()), Sides(RECT{120, 40, 150, 60}));

    EXPECT_EQ(ScrollWindowEx(window.hwnd, 0, 0, nullptr, nullptr, nullptr, &update, SW_INVALIDATE), NULLREGION);
    EXPECT_EQ(ScrollWindowEx(nullptr, 0, 5, nullptr, nullptr, nullptr, nullptr, SW_INVALIDATE), ERROR);
}

} // namespace
} // namespace win

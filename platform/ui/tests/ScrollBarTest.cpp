#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Message.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Surface.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{
namespace
{

constexpr int WIDTH = 200;
constexpr int HEIGHT = 150;

// A window at the screen's origin (window, screen and bar coordinates are one) with both bars,
// each over positions 0-99 with a page of 20. It moves a bar's position as a program does on
// each step it hears and keeps the codes.
struct ScrollingWindow : TestWindow
{
    ScrollingWindow()
        : TestWindow(WS_POPUP | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL, 0, nullptr, 0, 0, WIDTH, HEIGHT)
    {
        for (int bar : {SB_HORZ, SB_VERT})
        {
            SCROLLINFO info;
            info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
            info.nMax = 99;
            info.nPage = 20;
            info.nPos = 40;
            SetScrollInfo(hwnd, bar, &info, TRUE);
        }
        onMessage = [this](UINT message, WPARAM wParam, LPARAM)
        {
            if (message != WM_HSCROLL && message != WM_VSCROLL)
            {
                return;
            }
            const int bar = message == WM_HSCROLL ? SB_HORZ : SB_VERT;
            codes[bar].push_back(LOWORD(wParam));
            int pos = Pos(bar);
            switch (LOWORD(wParam))
            {
            case SB_LINELEFT:
                --pos;
                break;
            case SB_LINERIGHT:
                ++pos;
                break;
            case SB_PAGELEFT:
                pos -= 20;
                break;
            case SB_PAGERIGHT:
                pos += 20;
                break;
            case SB_THUMBTRACK:
            case SB_THUMBPOSITION:
                pos = HIWORD(wParam);
                break;
            default:
                return;
            }
            SCROLLINFO info;
            info.fMask = SIF_POS;
            info.nPos = pos;
            SetScrollInfo(hwnd, bar, &info, TRUE);
        };
    }
    int Pos(int bar) const
    {
        SCROLLINFO info;
        info.fMask = SIF_POS;
        GetScrollInfo(hwnd, bar, &info);
        return info.nPos;
    }
    COLORREF PixelAt(POINT p) const { return gdi::ColorFromPixel(GetWindowSurface(hwnd)->Get(p.x, p.y)); }

    std::vector<WORD> codes[2];
};

// A rectangle's sides, to compare and print.
std::array<LONG, 4> Sides(const RECT& r)
{
    return {r.left, r.top, r.right, r.bottom};
}

// A point along a bar (from its start: left or top) in the middle of its thickness.
POINT Along(int bar, const RECT& r, int offset)
{
    return bar == SB_HORZ ? POINT{r.left + offset, (r.top + r.bottom) / 2}
                          : POINT{(r.left + r.right) / 2, r.top + offset};
}

// The bars stand right of and below the client area, which gives them room; the square where they
// meet is neither. Taking one bar away gives its room back and lengthens the other.
TEST(ScrollBar, BothBarsTakeTheirRoomFromTheClientAreaAndAnswerTheirHitTests)
{
    testing::VirtualTime time;
    ScrollingWindow window;
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int cy = GetSystemMetrics(SM_CYHSCROLL);
    RECT client{};
    GetClientRect(window.hwnd, &client);
    EXPECT_EQ(Sides(client), Sides(RECT{0, 0, WIDTH - cx, HEIGHT - cy}));
    EXPECT_EQ(Sides(ScrollBarRect(window.hwnd, SB_HORZ)), Sides(RECT{0, HEIGHT - cy, WIDTH - cx, HEIGHT}));
    EXPECT_EQ(Sides(ScrollBarRect(window.hwnd, SB_VERT)), Sides(RECT{WIDTH - cx, 0, WIDTH, HEIGHT - cy}));

    auto hit = [&](int x, int y) { return SendMessage(window.hwnd, WM_NCHITTEST, 0, MAKELPARAM(x, y)); };
    EXPECT_EQ(hit(50, HEIGHT - 2), HTHSCROLL);
    EXPECT_EQ(hit(WIDTH - 2, 50), HTVSCROLL);
    EXPECT_EQ(hit(50, 50), HTCLIENT);
    const LRESULT corner = hit(WIDTH - 2, HEIGHT - 2);
    EXPECT_NE(corner, HTHSCROLL);
    EXPECT_NE(corner, HTVSCROLL);

    // Each bar keeps its own range and position; SB_BOTH names no one bar.
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = 7;
    EXPECT_EQ(SetScrollInfo(window.hwnd, SB_HORZ, &info, TRUE), 7);
    EXPECT_EQ(window.Pos(SB_VERT), 40);
    EXPECT_EQ(SetScrollInfo(window.hwnd, SB_BOTH, &info, TRUE), 0);
    EXPECT_FALSE(GetScrollInfo(window.hwnd, SB_BOTH, &info));

    ASSERT_TRUE(ShowScrollBar(window.hwnd, SB_HORZ, FALSE));
    GetClientRect(window.hwnd, &client);
    EXPECT_EQ(Sides(client), Sides(RECT{0, 0, WIDTH - cx, HEIGHT}));
    EXPECT_TRUE(rects::Empty(ScrollBarRect(window.hwnd, SB_HORZ)));
    EXPECT_EQ(Sides(ScrollBarRect(window.hwnd, SB_VERT)), Sides(RECT{WIDTH - cx, 0, WIDTH, HEIGHT}));
    EXPECT_EQ(hit(50, HEIGHT - 2), HTCLIENT);
    ASSERT_TRUE(ShowScrollBar(window.hwnd, SB_BOTH, FALSE));
    GetClientRect(window.hwnd, &client);
    EXPECT_EQ(Sides(client), Sides(RECT{0, 0, WIDTH, HEIGHT}));
    ASSERT_TRUE(ShowScrollBar(window.hwnd, SB_BOTH, TRUE));
    EXPECT_EQ(GetWindowLongPtr(window.hwnd, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
}

// Where the left button is let go by the timer of the held press below.
POINT g_releaseAt{};

// Each bar worked by the mouse tells its own window message only: an arrow a line, the track a
// page towards the press, the thumb its dragged positions, a held arrow line after line.
TEST(ScrollBar, EachBarIsWorkedByTheMouseAndReportsOnItsOwnMessage)
{
    for (int bar : {SB_HORZ, SB_VERT})
    {
        SCOPED_TRACE(bar == SB_HORZ ? "horizontal" : "vertical");
        testing::VirtualTime time;
        ScrollingWindow window;
        const int other = bar == SB_HORZ ? SB_VERT : SB_HORZ;
        const RECT r = ScrollBarRect(window.hwnd, bar);
        const int length = bar == SB_HORZ ? rects::Width(r) : rects::Height(r);
        const int arrow = GetSystemMetrics(SM_CXVSCROLL);
        // The track of 183 - 2 * 17 pixels has a thumb of 149 * 20 / 100 = 29 at 40 of 80.
        const int track = length - 2 * arrow;
        const int thumbLength = track * 20 / 100;
        auto thumbStart = [&] { return arrow + (track - thumbLength) * window.Pos(bar) / 80; };
        const std::vector<WORD> lineAndEnd[] = {{SB_LINELEFT, SB_ENDSCROLL}, {SB_LINERIGHT, SB_ENDSCROLL}};

        testing::ClickAt(Along(bar, r, arrow / 2));
        EXPECT_EQ(window.codes[bar], lineAndEnd[0]);
        EXPECT_EQ(window.Pos(bar), 39);
        window.codes[bar].clear();
        testing::ClickAt(Along(bar, r, length - arrow / 2));
        EXPECT_EQ(window.codes[bar], lineAndEnd[1]);
        EXPECT_EQ(window.Pos(bar), 40);
        window.codes[bar].clear();
        testing::ClickAt(Along(bar, r, thumbStart() + thumbLength + 3));
        EXPECT_EQ(window.codes[bar], (std::vector<WORD>{SB_PAGERIGHT, SB_ENDSCROLL}));
        EXPECT_EQ(window.Pos(bar), 60);
        window.codes[bar].clear();
        testing::ClickAt(Along(bar, r, thumbStart() - 3));
        EXPECT_EQ(window.codes[bar], (std::vector<WORD>{SB_PAGELEFT, SB_ENDSCROLL}));
        EXPECT_EQ(window.Pos(bar), 40);

        // The thumb taken at its middle and dragged onto the far arrow, then onto the near one
        // (input queued ahead goes to the window under it, so the pointer stays on the bar).
        window.codes[bar].clear();
        testing::QueueMouseDownAt(Along(bar, r, thumbStart() + thumbLength / 2));
        testing::QueueMouseMoveTo(Along(bar, r, length - 1));
        testing::QueueMouseUpAt(Along(bar, r, length - 1));
        testing::PumpInput();
        EXPECT_EQ(window.codes[bar], (std::vector<WORD>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
        EXPECT_EQ(window.Pos(bar), 80);
        testing::QueueMouseDownAt(Along(bar, r, thumbStart() + thumbLength / 2));
        testing::QueueMouseMoveTo(Along(bar, r, 0));
        testing::QueueMouseUpAt(Along(bar, r, 0));
        testing::PumpInput();
        EXPECT_EQ(window.Pos(bar), 0);

        // Held on the forward arrow for 600 ms: a line at the press, more while held (after the
        // first delay), none after the release.
        window.codes[bar].clear();
        g_releaseAt = Along(bar, r, length - arrow / 2);
        testing::QueueMouseDownAt(g_releaseAt);
        ASSERT_NE(SetTimer(nullptr, 0, 600,
                           [](HWND, UINT, UINT_PTR id, DWORD)
                           {
                               KillTimer(nullptr, id);
                               testing::QueueMouseUpAt(g_releaseAt);
                           }),
                  0u);
        testing::PumpInput();
        const int afterHold = window.Pos(bar);
        EXPECT_GT(afterHold, 2);
        EXPECT_LT(afterHold, 10);
        EXPECT_EQ(window.codes[bar].back(), SB_ENDSCROLL);
        testing::RunFor(1000);
        EXPECT_EQ(window.Pos(bar), afterHold);
        EXPECT_TRUE(window.codes[other].empty());
    }
}

// The horizontal bar drawn: its arrows point left and right, its thumb stands where its position
// puts it, and the square where the bars meet is plain.
TEST(ScrollBar, TheHorizontalBarIsDrawnWithItsArrowsThumbAndTheSquareBesideIt)
{
    testing::VirtualTime time;
    ScrollingWindow window;
    SCROLLINFO info;
    info.fMask = SIF_POS;
    info.nPos = 80;
    SetScrollInfo(window.hwnd, SB_HORZ, &info, TRUE);
    testing::RunPending();
    const RECT r = ScrollBarRect(window.hwnd, SB_HORZ);
    const int arrow = GetSystemMetrics(SM_CYHSCROLL);
    const COLORREF ink = GetSysColor(COLOR_BTNTEXT);

    // A triangle is widest at its base: the left arrow's base is on its right, and so on.
    auto inkIn = [&](int left, int right)
    {
        int n = 0;
        for (int x = left; x < right; ++x)
        {
            for (int y = r.top + 2; y < r.bottom - 2; ++y)
            {
                n += window.PixelAt({x, y}) == ink;
            }
        }
        return n;
    };
    const int middleLeft = r.left + arrow / 2;
    const int middleRight = r.right - arrow / 2;
    EXPECT_GT(inkIn(middleLeft, r.left + arrow - 2), inkIn(r.left + 2, middleLeft));
    EXPECT_GT(inkIn(r.right - arrow + 2, middleRight), inkIn(middleRight, r.right - 2));
    EXPECT_GT(inkIn(r.left + 2, middleLeft), 0);

    // At the end of the range the thumb's dark right edge meets the right arrow.
    std::vector<int> dark;
    const int y = (r.top + r.bottom) / 2;
    for (int x = r.left + arrow; x < r.right - arrow; ++x)
    {
        if (window.PixelAt({x, y}) == GetSysColor(COLOR_3DDKSHADOW))
        {
            dark.push_back(x);
        }
    }
    EXPECT_EQ(dark, std::vector<int>{r.right - arrow - 1});

    const RECT vertical = ScrollBarRect(window.hwnd, SB_VERT);
    for (int x = vertical.left; x < vertical.right; ++x)
    {
        for (int yy = r.top; yy < r.bottom; ++yy)
        {
            ASSERT_EQ(window.PixelAt({x, yy}), GetSysColor(COLOR_BTNFACE)) << x << "," << yy;
        }
    }
}

} // namespace
} // namespace win

/*
 * Tests window geometry, message sending, hit testing, focus, z-order and MulDiv rounding, each on
 * a fresh VirtualTime. Each TestWindow logs the messages it gets, and Count and Last read that
 * log, so a test clears the log when it wants to count only what follows. Sizes and points are
 * given in screen pixels and traced by hand against the expected values.
 */
#include <gtest/gtest.h>

#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{
namespace
{

using testing::RunPending;

TEST(Geometry, FrameWithCaptionMenuAndClientEdgeHasTheSystemSizes)
{
    testing::VirtualTime time;
    HMENU menu = CreateMenu();
    AppendMenu(menu, MF_STRING, 1, "&Mixer");
    TestWindow frame(WS_OVERLAPPEDWINDOW, WS_EX_CLIENTEDGE, nullptr, 10, 20, 938, 596, menu);
    RECT client;
    GetClientRect(frame.hwnd, &client);
    // 2 x (frame 4 + edge 2) across; frame 4 + caption 26 + menu 20 + edge 2 above, frame 4 +
    // edge 2 below.
    EXPECT_EQ(client.right, 938 - 12);
    EXPECT_EQ(client.bottom, 596 - 58);
    RECT back{0, 0, client.right, client.bottom};
    // Going back from the client size with the menu flag set has to give the 938 x 596 window the
    // test started from.
    AdjustWindowRectEx(&back, WS_OVERLAPPEDWINDOW, TRUE, WS_EX_CLIENTEDGE);
    EXPECT_EQ(back.right - back.left, 938);
    EXPECT_EQ(back.bottom - back.top, 596);
    POINT origin{0, 0};
    ClientToScreen(frame.hwnd, &origin);
    // The client origin is frame 4 + edge 2 = 6 in from the left, and 4 + 26 + 20 + 2 = 52 down
    // from the top.
    EXPECT_EQ(origin.x, 10 + 6);
    EXPECT_EQ(origin.y, 20 + 52);
}

TEST(Geometry, SizeIsSentOnlyWhenTheClientSizeChanges)
{
    testing::VirtualTime time;
    TestWindow top(WS_OVERLAPPEDWINDOW, 0, nullptr, 0, 0, 300, 200);
    TestWindow child(WS_CHILD | WS_VISIBLE, 0, top.hwnd, 5, 5, 50, 40);
    EXPECT_EQ(child.Count(WM_SIZE), 1u); // at creation
    // Emptied so the counts below see only the moves, not the creation's WM_SIZE.
    child.log.clear();
    SetWindowPos(child.hwnd, nullptr, 10, 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(child.Count(WM_SIZE), 0u);
    EXPECT_EQ(child.Count(WM_MOVE), 1u);
    // No SWP_NOSIZE here, but 50 x 40 is the size the child already has, so there is still no
    // WM_SIZE.
    SetWindowPos(child.hwnd, nullptr, 10, 10, 50, 40, SWP_NOZORDER);
    EXPECT_EQ(child.Count(WM_SIZE), 0u);
    MoveWindow(child.hwnd, 10, 10, 60, 40, TRUE);
    ASSERT_EQ(child.Count(WM_SIZE), 1u);
    // The child has no border, so its client size is the new 60 x 40 window size.
    EXPECT_EQ(child.Last(WM_SIZE).lParam, MAKELPARAM(60, 40));
}

TEST(Geometry, ShowWindowSendsShowWindowOnlyOnAChange)
{
    testing::VirtualTime time;
    TestWindow top(WS_OVERLAPPEDWINDOW, 0, nullptr, 0, 0, 300, 200);
    // ShowWindow returns the earlier visibility: FALSE here because the window was made without
    // WS_VISIBLE, then TRUE on the second call.
    EXPECT_FALSE(ShowWindow(top.hwnd, SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(top.hwnd));
    EXPECT_TRUE(ShowWindow(top.hwnd, SW_SHOW));
    // Only the first, changing call sent WM_SHOWWINDOW.
    EXPECT_EQ(top.Count(WM_SHOWWINDOW), 1u);
    EXPECT_EQ(GetActiveWindow(), top.hwnd);
    ShowWindow(top.hwnd, SW_HIDE);
    EXPECT_FALSE(IsWindowVisible(top.hwnd));
    EXPECT_EQ(top.Count(WM_SHOWWINDOW), 2u);
}

TEST(Geometry, WindowFromPointSkipsHiddenDisabledAndTransparentChildren)
{
    testing::VirtualTime time;
    TestWindow top(WS_POPUP | WS_VISIBLE, 0, nullptr, 100, 100, 200, 200);
    TestWindow hidden(WS_CHILD, 0, top.hwnd, 0, 0, 50, 50);
    TestWindow disabled(WS_CHILD | WS_VISIBLE | WS_DISABLED, 0, top.hwnd, 50, 0, 50, 50);
    TestWindow below(WS_CHILD | WS_VISIBLE, 0, top.hwnd, 100, 0, 50, 50);
    TestWindow label(WS_CHILD | WS_VISIBLE, 0, top.hwnd, 0, 100, 100, 50);
    label.hitTest = HTTRANSPARENT;
    TestWindow button(WS_CHILD | WS_VISIBLE, 0, top.hwnd, 0, 100, 100, 50); // under the label
    SetWindowPos(below.hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // The popup has no border, so screen 110,110 is client 10,10 in the hidden child and falls
    // through to top; 160,110 lands in the disabled child the same way.
    EXPECT_EQ(WindowFromPoint(POINT{110, 110}), top.hwnd);
    EXPECT_EQ(WindowFromPoint(POINT{160, 110}), top.hwnd);
    EXPECT_EQ(WindowFromPoint(POINT{210, 110}), below.hwnd);
    // At client 10,110 the label answers HTTRANSPARENT, so the button created after it, at the
    // same place, is found.
    EXPECT_EQ(WindowFromPoint(POINT{110, 210}), button.hwnd);
    EXPECT_EQ(WindowFromPoint(POINT{99, 99}), nullptr);
    // ChildWindowFromPoint takes client coordinates and skips no hidden child unless
    // CWP_SKIPINVISIBLE is given.
    EXPECT_EQ(ChildWindowFromPoint(top.hwnd, POINT{10, 10}), hidden.hwnd);
    EXPECT_EQ(ChildWindowFromPointEx(top.hwnd, POINT{10, 10}, CWP_SKIPINVISIBLE), top.hwnd);
    EXPECT_EQ(ChildWindowFromPoint(top.hwnd, POINT{300, 10}), nullptr);

    // A child reaching beyond its parent's client area (a scrolled form's control under its
    // bar) shows only inside it, and is found only there: over the bar the parent is.
    TestWindow scrolled(WS_CHILD | WS_VISIBLE | WS_VSCROLL, 0, top.hwnd, 150, 150, 50, 50);
    TestWindow wide(WS_CHILD | WS_VISIBLE, 0, scrolled.hwnd, 0, 0, 50, 50);
    // Screen 260,260 is 10,10 inside scrolled and inside wide; at 295 it is 45 pixels in, which
    // lies over the scroll bar.
    EXPECT_EQ(WindowFromPoint(POINT{260, 260}), wide.hwnd);
    EXPECT_EQ(WindowFromPoint(POINT{295, 260}), scrolled.hwnd);
}

TEST(Geometry, FocusMessagesNameTheOtherWindowAndHidingMovesFocusToParent)
{
    testing::VirtualTime time;
    TestWindow top(WS_POPUP | WS_VISIBLE, 0, nullptr, 0, 0, 200, 200);
    TestWindow a(WS_CHILD | WS_VISIBLE, 0, top.hwnd, 0, 0, 50, 50);
    TestWindow b(WS_CHILD | WS_VISIBLE, 0, top.hwnd, 50, 0, 50, 50);
    SetFocus(a.hwnd);
    HWND seenInKill = nullptr;
    a.onMessage = [&](UINT m, WPARAM, LPARAM) {
        if (m == WM_KILLFOCUS)
        {
            // Records the focus as seen while WM_KILLFOCUS is handled, and the test expects it to
            // be b by then.
            seenInKill = GetFocus();
        }
    };
    // SetFocus returns the window that had the focus before.
    EXPECT_EQ(SetFocus(b.hwnd), a.hwnd);
    EXPECT_EQ(seenInKill, b.hwnd);
    EXPECT_EQ(a.Last(WM_KILLFOCUS).wParam, reinterpret_cast<WPARAM>(b.hwnd));
    EXPECT_EQ(b.Last(WM_SETFOCUS).wParam, reinterpret_cast<WPARAM>(a.hwnd));
    ShowWindow(b.hwnd, SW_HIDE);
    EXPECT_EQ(GetFocus(), top.hwnd);
    EnableWindow(a.hwnd, FALSE);
    // A disabled window gets no focus: the call returns nullptr and the focus stays on top.
    EXPECT_EQ(SetFocus(a.hwnd), nullptr);
    EXPECT_EQ(GetFocus(), top.hwnd);
}

TEST(Geometry, ZOrderAndGetWindowFollowCreationOrder)
{
    testing::VirtualTime time;
    TestWindow top(WS_POPUP, 0, nullptr, 0, 0, 200, 200);
    TestWindow first(WS_CHILD, 0, top.hwnd, 0, 0, 5, 5);
    TestWindow second(WS_CHILD, 0, top.hwnd, 0, 0, 5, 5);
    // The first child created is at the top of its siblings, and the next one follows it.
    EXPECT_EQ(GetTopWindow(top.hwnd), first.hwnd);
    EXPECT_EQ(GetWindow(first.hwnd, GW_HWNDNEXT), second.hwnd);
    SetWindowPos(second.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(top.hwnd), second.hwnd);
    TestWindow other(WS_POPUP, 0, nullptr, 0, 0, 10, 10);
    // A newly created top-level popup goes above top.
    EXPECT_EQ(GetTopWindow(nullptr), other.hwnd);
    BringWindowToTop(top.hwnd);
    EXPECT_EQ(GetTopWindow(nullptr), top.hwnd);
}

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero)
{
    struct Case
    {
        int a, b, c, expected;
    } cases[] = {{1, 6, 4, 2}, {2, 6, 4, 3}, {3, 6, 4, 5}, {-1, 6, 4, -2}, {-3, 6, 4, -5}, {1, 13, 8, 2},
                 {4, 13, 8, 7}, {12, 13, 8, 20}, {5, 13, 8, 8}, {7, 1, 0, -1}, {10, -3, 4, -8}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.a << "*" << c.b << "/" << c.c);
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected);
    }
}

} // namespace
} // namespace win

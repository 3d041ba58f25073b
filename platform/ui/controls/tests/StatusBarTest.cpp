/*
 * Checks that a status bar created as a child lines itself up along the bottom of its parent's
 * client area, and keeps doing so when it is sent the parent's WM_SIZE, while a CCS_NORESIZE bar
 * keeps the rectangle it was created with. The second test covers the parts: right edges set by
 * SB_SETPARTS, a text and drawing type for each part, part rectangles that leave room for the size
 * grip, the pixels painted for sunken and popped-out panes, and simple mode. Both tests run under
 * VirtualTime with a Parent that collects what its children send it, and both end by requiring
 * that nothing arrived.
 */
#include "platform/ui/controls/tests/ControlTestSupport.h"

namespace win
{
namespace
{

using namespace testsupport;

// GetWindowRect gives screen coordinates. Passing nullptr as the source to MapWindowPoints maps
// from the screen, and a count of 2 converts the RECT's left/top and right/bottom pairs as two
// POINTs into the parent's client coordinates.
RECT RectInParent(HWND child, HWND parent)
{
    RECT r;
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST(StatusBar, SitsAtTheBottomOfItsParentAndFollowsItsSize)
{
    testing::VirtualTime time;
    Parent parent;
    // The bar is created with zero size and places itself, so the checks below expect it to span
    // the parent's full width and sit on the bottom edge.
    HWND bar = CreateWindowEx(0, STATUSCLASSNAME, "Ready", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                              parent.hwnd, reinterpret_cast<HMENU>(0xE801), nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    RECT pc;
    GetClientRect(parent.hwnd, &pc);
    RECT r = RectInParent(bar, parent.hwnd);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.right, pc.right);
    EXPECT_EQ(r.bottom, pc.bottom);
    // The bar's height is not fixed; the test only requires it to fall between 16 and 30 pixels,
    // and it reuses this height after the resize.
    int height = r.bottom - r.top;
    EXPECT_GE(height, 16);
    EXPECT_LE(height, 30);

    // The parent passes its WM_SIZE on, as frames do.
    SetWindowPos(parent.hwnd, nullptr, 0, 0, 520, 240, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(parent.hwnd, &pc);
    // The low word of lParam is the new client width and the high word is the height; the bar
    // realigns to them when this message arrives.
    SendMessage(bar, WM_SIZE, SIZE_RESTORED,
                MAKELPARAM(static_cast<WORD>(pc.right), static_cast<WORD>(pc.bottom)));
    r = RectInParent(bar, parent.hwnd);
    EXPECT_EQ(r.right - r.left, pc.right);
    EXPECT_EQ(r.bottom, pc.bottom);
    // A change of width alone must leave the height found at creation unchanged.
    EXPECT_EQ(r.bottom - r.top, height);

    // An explicit move is undone at the next alignment; CCS_NORESIZE bars stay where they are put.
    HWND free = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE | CCS_NORESIZE, 10, 10, 100, 30,
                               parent.hwnd, nullptr, nullptr, nullptr);
    // A normal bar would realign on this WM_SIZE; with CCS_NORESIZE it stays at 10,10 with height
    // 30, so its bottom is 10 + 30 = 40.
    SendMessage(free, WM_SIZE, 0, 0);
    r = RectInParent(free, parent.hwnd);
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.bottom, 40);
    EXPECT_TRUE(parent.notices.empty());
}

TEST(StatusBar, PartsTextsAndRectangles)
{
    testing::VirtualTime time;
    Parent parent;
    HWND bar = CreateWindowEx(0, STATUSCLASSNAME, "Ready", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                              parent.hwnd, nullptr, nullptr, nullptr);
    // One part at first, holding the window text.
    EXPECT_EQ(SendMessage(bar, SB_GETPARTS, 0, 0), 1);
    char text[64] = {};
    // SB_GETTEXT returns the text length in the low word and the drawing type in the high word;
    // plain text gives just 5 for "Ready".
    EXPECT_EQ(SendMessage(bar, SB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "Ready");

    // Each entry is the right edge of one part in bar coordinates; -1 makes the last part run to
    // the bar's right end.
    const int edges[4] = {120, 240, 330, -1};
    EXPECT_TRUE(SendMessage(bar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(edges)));
    // A count of zero is refused, and the four parts just set stay in place, as the read-back
    // below shows.
    EXPECT_FALSE(SendMessage(bar, SB_SETPARTS, 0, reinterpret_cast<LPARAM>(edges)));
    int back[4] = {};
    EXPECT_EQ(SendMessage(bar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(back)), 4);
    EXPECT_EQ(back[1], 240);
    EXPECT_EQ(back[3], -1);

    EXPECT_TRUE(SendMessage(bar, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("2 Device(s) connected.")));
    EXPECT_TRUE(SendMessage(bar, SB_SETTEXT, 3 | SBT_POPOUT, reinterpret_cast<LPARAM>("streaming")));
    // Index 4 is past the fourth part (indices 0 to 3), so the text is rejected.
    EXPECT_FALSE(SendMessage(bar, SB_SETTEXT, 4, reinterpret_cast<LPARAM>("nowhere")));
    EXPECT_EQ(SendMessage(bar, SB_GETTEXTLENGTH, 1, 0), 22);
    // The length of "streaming" (9) is in the low word and SBT_POPOUT in the high word.
    EXPECT_EQ(SendMessage(bar, SB_GETTEXT, 3, reinterpret_cast<LPARAM>(text)), MAKELONG(9, SBT_POPOUT));
    EXPECT_STREQ(text, "streaming");
    // Part 0's text follows the window text, so setting the window text changes what SB_GETTEXT
    // returns for index 0.
    SetWindowText(bar, "Devices");
    EXPECT_EQ(SendMessage(bar, SB_GETTEXT, 0, reinterpret_cast<LPARAM>(text)), 7);
    EXPECT_STREQ(text, "Devices");

    RECT client;
    GetClientRect(bar, &client);
    RECT part[4];
    for (int i = 0; i < 4; ++i)
    {
        // SB_GETRECT fills each part's rectangle in the bar's client coordinates; it fails for
        // index 4 just below.
        ASSERT_TRUE(SendMessage(bar, SB_GETRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&part[i])));
    }
    EXPECT_FALSE(SendMessage(bar, SB_GETRECT, 4, reinterpret_cast<LPARAM>(&part[0])));
    EXPECT_EQ(part[0].left, 0);
    EXPECT_EQ(part[0].right, 120);
    // Part 1 begins strictly after 120, so there is a gap between neighbouring panes.
    EXPECT_GT(part[1].left, 120);
    EXPECT_EQ(part[1].right, 240);
    EXPECT_EQ(part[0].bottom, client.bottom);
    // The last part stops short of the size grip.
    EXPECT_LT(part[3].right, client.right);
    // The grip takes under 24 pixels at the right end.
    EXPECT_GT(part[3].right, client.right - 24);

    // Sunken panes: shadow on the top left edge, text inside.
    testing::RunPending();
    // Pixels are read from the parent, so part rectangles are shifted by the bar's offset inside
    // the parent before sampling.
    RECT inParent = RectInParent(bar, parent.hwnd);
    // The sample sits 5 pixels in from the pane's left edge on its top row, which must be the
    // shadow colour.
    EXPECT_EQ(PixelAt(parent.hwnd, inParent.left + part[1].left + 5, inParent.top + part[1].top),
              GetSysColor(COLOR_BTNSHADOW));
    RECT pane1 = rects::Offset(part[1], inParent.left, inParent.top);
    // More than 20 pixels in the text colour inside pane 1 show that its text was drawn.
    EXPECT_GT(CountColor(parent.hwnd, pane1, GetSysColor(COLOR_BTNTEXT)), 20);
    // A popped-out pane is lit on its top left edge instead.
    EXPECT_EQ(PixelAt(parent.hwnd, inParent.left + part[3].left + 5, inParent.top + part[3].top),
              GetSysColor(COLOR_3DHILIGHT));

    // Simple mode shows one pane across the bar with its own text; the parts come back after.
    SendMessage(bar, SB_SIMPLE, TRUE, 0);
    // SB_SIMPLEID addresses the single simple-mode pane, not a part index.
    EXPECT_TRUE(SendMessage(bar, SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>("Menu help")));
    RECT simple;
    ASSERT_TRUE(SendMessage(bar, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&simple)));
    EXPECT_FALSE(SendMessage(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&simple)));
    // The simple pane ends where the last part did, short of the grip.
    EXPECT_EQ(simple.right, part[3].right);
    SendMessage(bar, SB_SIMPLE, FALSE, 0);
    // Leaving simple mode brings back part 1 with its 22-character text.
    EXPECT_EQ(SendMessage(bar, SB_GETTEXTLENGTH, 1, 0), 22);
    EXPECT_TRUE(parent.notices.empty());
}

} // namespace
} // namespace win

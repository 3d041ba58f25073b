/*
 * Tests a tab control built by MakeTabs. TCM_SETCURSEL changes the selection silently, while a
 * click on another tab sends TCN_SELCHANGING, TCN_SELCHANGE and NM_CLICK to the parent, and
 * deleting items shifts or clears the current index. TCM_ADJUSTRECT is checked to shrink a window
 * rectangle to the display area and to grow it back exactly.
 */
#include "platform/ui/controls/tests/ControlTestSupport.h"

namespace win
{
namespace
{

using namespace testsupport;

// Creates a 300 x 200 tab control with id 100 at the parent's origin and inserts each label at the
// next index, expecting TCM_INSERTITEM to return that index.
HWND MakeTabs(Parent& parent, std::initializer_list<const char*> labels)
{
    HWND tabs = parent.Child(WC_TABCONTROL, 0, 0, 0, 300, 200, 100, "Tab1");
    int i = 0;
    for (const char* label : labels)
    {
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(label);
        EXPECT_EQ(SendMessage(tabs, TCM_INSERTITEM, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item)), i);
        ++i;
    }
    return tabs;
}

TEST(TabControl, ClicksOnAnotherTabNotifyButSetCurSelDoesNot)
{
    testing::VirtualTime time;
    Parent parent;
    HWND tabs = MakeTabs(parent, {"Analog", "Digital", "ADAT"});
    EXPECT_EQ(SendMessage(tabs, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
    // TCM_SETCURSEL returns the previous selection, 0 here.
    EXPECT_EQ(SendMessage(tabs, TCM_SETCURSEL, 2, 0), 0);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_TRUE(parent.notices.empty());

    RECT second;
    ASSERT_TRUE(SendMessage(tabs, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second)));
    // The click lands at the centre of tab 1's rectangle.
    Click(tabs, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(parent.Codes(WM_NOTIFY), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));

    // A click on the current tab changes nothing.
    parent.notices.clear();
    Click(tabs, (second.left + second.right) / 2, (second.top + second.bottom) / 2);
    EXPECT_EQ(parent.Codes(WM_NOTIFY), (std::vector<UINT>{NM_CLICK}));

    // Deleting the current tab leaves none current; deleting before it shifts it.
    SendMessage(tabs, TCM_DELETEITEM, 0, 0);
    // The current tab was 1, so removing item 0 shifts it to 0. Removing item 0 again removes the
    // current tab itself.
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), 0);
    SendMessage(tabs, TCM_DELETEITEM, 0, 0);
    EXPECT_EQ(SendMessage(tabs, TCM_GETCURSEL, 0, 0), -1);
}

TEST(TabControl, AdjustRectRoundTrips)
{
    testing::VirtualTime time;
    Parent parent;
    HWND tabs = MakeTabs(parent, {"One"});
    RECT rc{0, 0, 300, 200};
    SendMessage(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
    EXPECT_GT(rc.top, 20);
    EXPECT_GT(rc.left, 0);
    EXPECT_LT(rc.right, 300);
    SendMessage(tabs, TCM_ADJUSTRECT, TRUE, reinterpret_cast<LPARAM>(&rc));
    EXPECT_TRUE(rects::Equal(rc, RECT{0, 0, 300, 200}));
}

} // namespace
} // namespace win

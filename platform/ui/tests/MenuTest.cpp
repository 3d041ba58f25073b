/*
 * Tests menus: lookup by command through nested popups, TrackPopupMenu posting or returning its
 * command, walking the bar and popups by mouse and keyboard, painting, placement on the screen,
 * and how the menu loop ends. Each test drives an open menu through testing::MenuUser, a list of
 * steps that are called with the MenuTrackingState while the menu is tracking. A step returns true
 * when it is used up and false when it must be called again later, and Done() tells whether every
 * step ran. Helpers read a TestWindow's message log to report which commands, selections and
 * messages the owner received, and in what order.
 */
#include <gtest/gtest.h>

#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Focus.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuDrawing.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{
namespace
{

std::vector<MenuTemplateItem> NestedItems()
{
    // Each item is text, id, flags and children. On the bar, View is position 0 and Help is 1.
    // Within View the separator takes position 1, so Rate is position 2, and 48 kHz (202) is
    // position 1 of Rate.
    return {
        {"&View", 0, MF_POPUP,
         {{"&Meters", 100, 0, {}},
          {"", 0, MF_SEPARATOR, {}},
          {"&Rate", 0, MF_POPUP, {{"44.1 kHz", 201, 0, {}}, {"48 kHz", 202, 0, {}}, {"96 kHz", 203, MF_GRAYED, {}}}}}},
        {"&Help", 0, MF_POPUP, {{"&About", 300, 0, {}}}},
    };
}

std::vector<UINT> Commands(const TestWindow& window)
{
    std::vector<UINT> ids;
    for (const MSG& m : window.log)
    {
        if (m.message == WM_COMMAND)
        {
            // Takes the low word of wParam, which holds the command id, keeping log order and
            // duplicates.
            ids.push_back(LOWORD(static_cast<DWORD_PTR>(m.wParam)));
        }
    }
    return ids;
}

// The item named by the last WM_MENUSELECT of the menu loop: (id or position, flags).
std::pair<UINT, UINT> LastSelected(const TestWindow& window)
{
    // Searches from the newest entry back, so the latest selection wins.
    for (auto m = window.log.rbegin(); m != window.log.rend(); ++m)
    {
        if (m->message == WM_MENUSELECT)
        {
            return {LOWORD(static_cast<DWORD_PTR>(m->wParam)), HIWORD(static_cast<DWORD_PTR>(m->wParam))};
        }
    }
    // {0, 0} when the owner got no WM_MENUSELECT at all.
    return {0, 0};
}

TEST(Menu, ByCommandReachesNestedPopups)
{
    HMENU bar = LoadMenuFromTemplate(NestedItems(), false);
    // By command, 202 is found two levels down, and the call returns the item's earlier state.
    EXPECT_EQ(CheckMenuItem(bar, 202, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    HMENU rate = GetSubMenu(GetSubMenu(bar, 0), 2);
    // The check set through the bar shows on Rate's item at position 1, which is 202.
    EXPECT_TRUE(GetMenuState(rate, 1, MF_BYPOSITION) & MF_CHECKED);
    // Checking 201 within the range 201 to 203 clears the check on 202.
    EXPECT_TRUE(CheckMenuRadioItem(bar, 201, 203, 201, MF_BYCOMMAND));
    EXPECT_TRUE(GetMenuState(bar, 201, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(bar, 202, MF_BYCOMMAND) & MF_CHECKED);
    // EnableMenuItem returns the earlier state, here MF_GRAYED from the template.
    EXPECT_EQ(EnableMenuItem(bar, 203, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    char text[32];
    // The returned length, 6, counts the ampersand of "&About".
    EXPECT_EQ(GetMenuString(bar, 300, text, sizeof text, MF_BYCOMMAND), 6);
    EXPECT_STREQ(text, "&About");
    // An id found nowhere gives -1.
    EXPECT_EQ(GetMenuState(bar, 999, MF_BYCOMMAND), static_cast<UINT>(-1));
    DestroyMenu(bar);
}

TEST(Menu, TrackedPopupPostsItsCommandAfterClosing)
{
    testing::VirtualTime time;
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    HMENU bar = LoadMenuFromTemplate(NestedItems(), false);
    HMENU view = GetSubMenu(bar, 0);
    {
        testing::MenuCommandChooser chooser(202);
        // Without TPM_RETURNCMD the call returns nonzero and the command is only posted.
        EXPECT_TRUE(TrackPopupMenu(view, TPM_LEFTALIGN, 50, 50, 0, owner.hwnd, nullptr));
        EXPECT_TRUE(chooser.Chosen());
    }
    // Both popups were prepared by the owner, and the command waits in the queue until the
    // menu is gone.
    EXPECT_EQ(owner.Count(WM_INITMENUPOPUP), 2u);
    // Nothing has been dispatched yet; RunPending delivers the posted WM_COMMAND.
    EXPECT_TRUE(Commands(owner).empty());
    testing::RunPending();
    EXPECT_EQ(Commands(owner), std::vector<UINT>{202});

    // TPM_RETURNCMD gives the command back instead.
    {
        testing::MenuCommandChooser chooser(100);
        // With TPM_RETURNCMD the id comes back from the call and nothing is posted, so the list
        // below is still only 202.
        EXPECT_EQ(TrackPopupMenu(view, TPM_RETURNCMD, 50, 50, 0, owner.hwnd, nullptr), 100);
    }
    testing::RunPending();
    EXPECT_EQ(Commands(owner), std::vector<UINT>{202});
    DestroyMenu(bar);
}

TEST(Menu, ChooseMenuCommandWalksTheBar)
{
    testing::VirtualTime time;
    HMENU bar = LoadMenuFromTemplate(NestedItems(), false);
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300, bar);
    EXPECT_TRUE(testing::ChooseMenuCommand(frame.hwnd, 300));
    EXPECT_TRUE(testing::ChooseMenuCommand(frame.hwnd, 201));
    // A grey item and an unknown id both give false, and neither adds a command.
    EXPECT_FALSE(testing::ChooseMenuCommand(frame.hwnd, 203)); // grayed
    EXPECT_FALSE(testing::ChooseMenuCommand(frame.hwnd, 999));
    EXPECT_EQ(Commands(frame), (std::vector<UINT>{300, 201}));
}

RECT ItemRect(HWND hwnd, HMENU menu, UINT position)
{
    RECT r{};
    // For a bar item, hwnd is the frame; popup items are asked for with a null hwnd. The rectangle
    // is in screen coordinates, as PixelAt and CountColour expect.
    EXPECT_TRUE(GetMenuItemRect(hwnd, menu, position, &r));
    return r;
}

// A pixel of a window, at a screen point.
COLORREF PixelAt(HWND hwnd, POINT screen)
{
    RECT window;
    GetWindowRect(hwnd, &window);
    HDC dc = GetWindowDC(hwnd);
    // A window DC has its origin at the window's top-left corner, so with the window at 100,80 the
    // screen point 110,90 is read at 10,10.
    COLORREF c = GetPixel(dc, screen.x - window.left, screen.y - window.top);
    ReleaseDC(hwnd, dc);
    return c;
}
// How many pixels of a colour a window shows inside a screen rectangle.
int CountColour(HWND hwnd, const RECT& screen, int sysColour)
{
    int n = 0;
    // Half-open rectangle: the right and bottom edges are not counted.
    for (int y = screen.top; y < screen.bottom; ++y)
    {
        for (int x = screen.left; x < screen.right; ++x)
        {
            // Compares each pixel with the system colour as it stands at the time of the call.
            n += PixelAt(hwnd, POINT{x, y}) == GetSysColor(sysColour);
        }
    }
    return n;
}

std::size_t IndexOf(const TestWindow& window, UINT message)
{
    for (std::size_t i = 0; i < window.log.size(); ++i)
    {
        if (window.log[i].message == message)
        {
            return i;
        }
    }
    // Returns the log's size when the message is absent, so an absent message sorts after all
    // present ones.
    return window.log.size();
}

std::vector<UINT> HighlightedCommands(const TestWindow& window)
{
    std::vector<UINT> ids;
    for (const MSG& m : window.log)
    {
        // A high word of 0xFFFF marks the menu closing, and MF_POPUP marks items that open
        // submenus; both are left out, leaving the command items that were highlighted, with
        // repeats.
        if (m.message == WM_MENUSELECT && HIWORD(static_cast<DWORD_PTR>(m.wParam)) != 0xFFFF &&
            !(HIWORD(static_cast<DWORD_PTR>(m.wParam)) & MF_POPUP))
        {
            ids.push_back(LOWORD(static_cast<DWORD_PTR>(m.wParam)));
        }
    }
    return ids;
}

TEST(MenuMouse, PressOnTheBarDragIntoASubmenuAndReleaseChooses)
{
    testing::VirtualTime time;
    HMENU bar = LoadMenuFromTemplate(NestedItems(), false);
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 100, 80, 400, 300, bar);
    const RECT view = ItemRect(frame.hwnd, bar, 0);
    RECT dropDown{};
    RECT rateItem{};
    HWND popups[2] = {};
    testing::MenuUser user({
        [&](const MenuTrackingState& s)
        {
            // The drop-down is a captionless top-level window right below its bar item, which is
            // drawn pressed (a sunken edge) while it is open.
            EXPECT_EQ(s.levels.size(), 2u);
            // levels[0] is the bar and levels[1] the drop-down, with levels[2] once Rate's submenu
            // is open.
            popups[0] = s.levels[1].window;
            EXPECT_EQ(GetParent(popups[0]), nullptr);
            DWORD style = static_cast<DWORD>(GetWindowLongPtr(popups[0], GWL_STYLE));
            EXPECT_TRUE((style & WS_POPUP) && (style & WS_VISIBLE));
            EXPECT_NE(style & WS_CAPTION, WS_CAPTION);
            GetWindowRect(popups[0], &dropDown);
            EXPECT_EQ(dropDown.left, view.left);
            EXPECT_EQ(dropDown.top, view.bottom);
            // The shadow colour at the bar item's top-left corner is the sunken edge of the
            // pressed item.
            EXPECT_EQ(PixelAt(frame.hwnd, POINT{view.left, view.top}), GetSysColor(COLOR_BTNSHADOW));
            // Position 2 of View is Rate, as the separator counts as a position.
            rateItem = ItemRect(nullptr, s.levels[1].menu, 2);
            testing::MouseMoveTo(testing::CentreOf(rateItem));
            return true;
        },
        [&](const MenuTrackingState& s)
        {
            // The pointer rests on "Rate" until its submenu opens beside it.
            if (s.levels.size() < 3)
            {
                return false;
            }
            popups[1] = s.levels[2].window;
            RECT sub;
            GetWindowRect(popups[1], &sub);
            // The submenu may overlap the drop-down's right side by up to 4 pixels, but it never
            // starts beyond that side.
            EXPECT_GE(sub.left, dropDown.right - 4);
            EXPECT_LE(sub.left, dropDown.right);
            EXPECT_EQ(ItemRect(nullptr, s.levels[2].menu, 0).top, rateItem.top);
            // Level 2, item 1 is 48 kHz, command 202.
            testing::MouseMoveTo(testing::MenuItemCentre(s, 2, 1));
            return true;
        },
        [&](const MenuTrackingState& s)
        {
            EXPECT_EQ(s.levels[2].highlight, 1);
            testing::MouseUpAt(testing::MenuItemCentre(s, 2, 1));
            return true;
        },
    });
    // The menu loop and all three steps have run by the time this press returns, so the checks
    // below see the closed menu.
    testing::MouseDownAt(testing::CentreOf(view));
    EXPECT_TRUE(user.Done());
    EXPECT_FALSE(IsWindow(popups[0]) || IsWindow(popups[1]));
    // Back to the menu colour: the bar item is no longer drawn pressed.
    EXPECT_EQ(PixelAt(frame.hwnd, POINT{view.left, view.top}), GetSysColor(COLOR_MENU));
    EXPECT_EQ(frame.Count(WM_ENTERMENULOOP), 1u);
    EXPECT_EQ(frame.Count(WM_INITMENUPOPUP), 2u);
    EXPECT_EQ(frame.Count(WM_UNINITMENUPOPUP), 2u);
    EXPECT_EQ(HighlightedCommands(frame).back(), 202u);
    testing::RunPending();
    EXPECT_EQ(Commands(frame), std::vector<UINT>{202});
    // WM_EXITMENULOOP comes before the posted WM_COMMAND is dispatched.
    EXPECT_LT(IndexOf(frame, WM_EXITMENULOOP), IndexOf(frame, WM_COMMAND));
}

TEST(MenuMouse, AClickOpensTheBarItemAClickOnAnItemChoosesAClickOutsideCloses)
{
    testing::VirtualTime time;
    HMENU bar = LoadMenuFromTemplate(NestedItems(), false);
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 100, 80, 400, 300, bar);
    const POINT view = testing::CentreOf(ItemRect(frame.hwnd, bar, 0));
    const POINT help = testing::CentreOf(ItemRect(frame.hwnd, bar, 1));
    POINT client{200, 200};
    ClientToScreen(frame.hwnd, &client);
    {
        // Click "View", move along the bar to "Help": its drop-down follows at once; click
        // its item.
        testing::MenuUser user({
            [&](const MenuTrackingState&)
            {
                // Only a move, no click: with View open, hovering over Help switches the drop-down
                // to Help's.
                testing::MouseMoveTo(help);
                return true;
            },
            [&](const MenuTrackingState& s)
            {
                EXPECT_EQ(s.levels[0].highlight, 1);
                EXPECT_EQ(s.levels.size(), 2u);
                // Level 1, item 0 of Help is About, command 300, the only command this test
                // expects.
                testing::ClickAt(testing::MenuItemCentre(s, 1, 0));
                return true;
            },
        });
        testing::ClickAt(view);
        EXPECT_TRUE(user.Done());
    }
    {
        // A grey item takes no click; a click outside closes the menu and is not passed on.
        testing::MenuUser user({
            [&](const MenuTrackingState& s)
            {
                testing::ClickAt(testing::MenuItemCentre(s, 1, 2)); // "Rate" opens at once
                return true;
            },
            [&](const MenuTrackingState& s)
            {
                // Clicking Rate opened its submenu without a wait, so three levels are open.
                EXPECT_EQ(s.levels.size(), 3u);
                testing::ClickAt(testing::MenuItemCentre(s, 2, 2)); // "96 kHz", grey
                return true;
            },
            [&](const MenuTrackingState& s)
            {
                // Still three levels: the click on the grey 96 kHz neither chose nor closed.
                EXPECT_EQ(s.levels.size(), 3u);
                testing::ClickAt(client);
                return true;
            },
        });
        testing::ClickAt(view);
        EXPECT_TRUE(user.Done());
        // The click outside closed the menu and never reached the frame as WM_LBUTTONDOWN.
        EXPECT_EQ(frame.Count(WM_LBUTTONDOWN), 0u);
    }
    {
        // A click on the open bar item closes it again.
        testing::MenuUser user({[&](const MenuTrackingState&)
                       {
                           testing::ClickAt(view);
                           return true;
                       }});
        testing::ClickAt(view);
        EXPECT_TRUE(user.Done());
    }
    testing::RunPending();
    EXPECT_EQ(Commands(frame), std::vector<UINT>{300});
    // One menu loop for each of the three blocks, whether it ended by choosing or by closing.
    EXPECT_EQ(frame.Count(WM_EXITMENULOOP), 3u);
}

TEST(MenuDrawing, ItemsMarksGreyAcceleratorsArrowAndHighlightArePainted)
{
    testing::VirtualTime time;
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    HMENU menu = LoadMenuFromTemplate(
        {
            {"&Checked\tCtrl+K", 1, MF_CHECKED, {}},
            {"&Radio", 2, 0, {}},
            {"", 0, MF_SEPARATOR, {}},
            {"&Grey", 3, MF_GRAYED, {}},
            {"&More", 0, MF_POPUP, {{"Inner", 4, 0, {}}}},
        },
        true);
    // A range of one item, 2 to 2, gives item 2 a radio mark.
    CheckMenuRadioItem(menu, 2, 2, 2, MF_BYCOMMAND);
    // The width of the accelerator text sets the column tested to the left of the arrow column.
    const int accelerator = MeasureMenuText("Ctrl+K").cx;
    auto column = [](RECT r, int left, int right)
    {
        // Keeps offsets left to right from the item's left, e.g. column(r, 0, 17) keeps its first
        // 17 pixels.
        r.right = r.left + right;
        r.left += left;
        return r;
    };
    testing::MenuUser user({
        [&](const MenuTrackingState& s)
        {
            HWND w = s.levels[0].window;
            const RECT checked = ItemRect(nullptr, menu, 0);
            const RECT radio = ItemRect(nullptr, menu, 1);
            const RECT separator = ItemRect(nullptr, menu, 2);
            const RECT grey = ItemRect(nullptr, menu, 3);
            const RECT more = ItemRect(nullptr, menu, 4);
            const int width = checked.right - checked.left;
            // Marks in the check column of the checked items only.
            EXPECT_GT(CountColour(w, column(checked, 0, 17), COLOR_MENUTEXT), 8);
            // The radio dot has more than 20 text-coloured pixels, against more than 8 for the
            // check mark; the check below compares the two counts directly.
            EXPECT_GT(CountColour(w, column(radio, 0, 17), COLOR_MENUTEXT), 20);
            EXPECT_EQ(CountColour(w, column(more, 0, 17), COLOR_MENUTEXT), 0);
            // The radio mark is a round dot, the check mark not.
            EXPECT_NE(CountColour(w, column(radio, 0, 17), COLOR_MENUTEXT),
                      CountColour(w, column(checked, 0, 17), COLOR_MENUTEXT));
            // The accelerator text stands in its own column before the arrow's.
            EXPECT_GT(CountColour(w, column(checked, width - 17 - accelerator, width - 17), COLOR_MENUTEXT), 10);
            // The radio item has no accelerator, so its accelerator column stays empty.
            EXPECT_EQ(CountColour(w, column(radio, width - 17 - accelerator, width - 17), COLOR_MENUTEXT), 0);
            // The submenu's arrow, at the right.
            EXPECT_GT(CountColour(w, column(more, width - 17, width), COLOR_MENUTEXT), 10);
            // The checked item opens no submenu, so its arrow column stays empty.
            EXPECT_EQ(CountColour(w, column(checked, width - 17, width), COLOR_MENUTEXT), 0);
            // Grey text is etched, never black.
            EXPECT_EQ(CountColour(w, grey, COLOR_MENUTEXT), 0);
            EXPECT_GT(CountColour(w, grey, COLOR_GRAYTEXT), 20);
            EXPECT_GT(CountColour(w, grey, COLOR_3DHILIGHT), 10);
            // The separator's etched line.
            EXPECT_GT(CountColour(w, separator, COLOR_3DSHADOW), width / 2);
            // Nothing highlighted yet.
            EXPECT_EQ(CountColour(w, checked, COLOR_HIGHLIGHT), 0);
            testing::MouseMoveTo(testing::CentreOf(checked));
            return true;
        },
        [&](const MenuTrackingState& s)
        {
            HWND w = s.levels[0].window;
            const RECT checked = ItemRect(nullptr, menu, 0);
            const RECT radio = ItemRect(nullptr, menu, 1);
            // Hovering paints the whole item, corner included, in the highlight colour.
            EXPECT_EQ(PixelAt(w, POINT{checked.left, checked.top}), GetSysColor(COLOR_HIGHLIGHT));
            EXPECT_GT(CountColour(w, column(checked, 0, 17), COLOR_HIGHLIGHTTEXT), 8);
            // Once highlighted, the item's text and mark use the highlight text colour, leaving no
            // menu-text pixels.
            EXPECT_EQ(CountColour(w, checked, COLOR_MENUTEXT), 0);
            EXPECT_EQ(CountColour(w, radio, COLOR_HIGHLIGHT), 0);
            testing::PressKey(VK_ESCAPE);
            return true;
        },
    });
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN, 50, 50, 0, owner.hwnd, nullptr));
    EXPECT_TRUE(user.Done());
    DestroyMenu(menu);
}

TEST(MenuPlacement, PopupsStayOnTheScreen)
{
    testing::VirtualTime time;
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    HMENU menu = LoadMenuFromTemplate(NestedItems(), false);
    HMENU view = GetSubMenu(menu, 0);
    const int sw = GetSystemMetrics(SM_CXSCREEN);
    const int sh = GetSystemMetrics(SM_CYSCREEN);
    struct Case
    {
        POINT at;
        UINT flags;
        // Expected left and top, from the popup's width and height.
        std::function<POINT(int, int)> expected;
    };
    const Case cases[] = {
        {{100, 120}, TPM_LEFTALIGN, [](int, int) { return POINT{100, 120}; }},
        {{100, 120}, TPM_CENTERALIGN, [](int w, int) { return POINT{100 - w / 2, 120}; }},
        {{300, 300}, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, [](int w, int h) { return POINT{300 - w, 300 - h}; }},
        // No room on the right or below: the other side of the point.
        {{sw - 5, sh - 5}, TPM_LEFTALIGN, [&](int w, int h) { return POINT{sw - 5 - w, sh - 5 - h}; }},
        {{4, 3}, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, [](int, int) { return POINT{4, 3}; }},
        // Room on neither side: shifted inside the screen.
        {{5, 100}, TPM_CENTERALIGN, [](int, int) { return POINT{0, 100}; }},
    };
    for (const Case& c : cases)
    {
        // Packs the point into one number, e.g. {100, 120} traces as 1000120.
        SCOPED_TRACE(c.at.x * 10000 + c.at.y);
        testing::MenuUser user({[&](const MenuTrackingState& s)
                       {
                           RECT r;
                           GetWindowRect(s.levels[0].window, &r);
                           POINT want = c.expected(r.right - r.left, r.bottom - r.top);
                           EXPECT_EQ(r.left, want.x);
                           EXPECT_EQ(r.top, want.y);
                           testing::PressKey(VK_ESCAPE);
                           return true;
                       }});
        TrackPopupMenu(view, c.flags, c.at.x, c.at.y, 0, owner.hwnd, nullptr);
        EXPECT_TRUE(user.Done());
    }
    // A submenu with no room on the right opens on the left of its parent.
    testing::MenuUser user({
        [&](const MenuTrackingState& s)
        {
            // Level 0, item 2 is Rate, whose submenu opens on the click.
            testing::ClickAt(testing::MenuItemCentre(s, 0, 2));
            return true;
        },
        [&](const MenuTrackingState& s)
        {
            RECT parent;
            RECT sub;
            GetWindowRect(s.levels[0].window, &parent);
            GetWindowRect(s.levels[1].window, &sub);
            // The submenu ends within 3 pixels to the right of the parent's left side.
            EXPECT_LE(sub.right, parent.left + 3);
            EXPECT_GE(sub.right, parent.left);
            testing::PressKey(VK_ESCAPE);
            // The first Escape closes the submenu, the second the popup.
            testing::PressKey(VK_ESCAPE);
            return true;
        },
    });
    // Right-aligned at sw - 1, the popup ends at the screen's right edge, leaving no room for a
    // submenu on that side.
    TrackPopupMenu(view, TPM_RIGHTALIGN, sw - 1, 100, 0, owner.hwnd, nullptr);
    EXPECT_TRUE(user.Done());

    // A drop-down with no room below the bar opens above it.
    TestWindow low(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 100, sh - 60, 400, 300, menu);
    const RECT barItem = ItemRect(low.hwnd, menu, 0);
    testing::MenuUser above({[&](const MenuTrackingState& s)
                    {
                        RECT r;
                        GetWindowRect(s.levels[1].window, &r);
                        // The drop-down's bottom meets the bar item's top.
                        EXPECT_EQ(r.bottom, barItem.top);
                        testing::PressKey(VK_ESCAPE);
                        testing::PressKey(VK_ESCAPE);
                        return true;
                    }});
    testing::ClickAt(testing::CentreOf(barItem));
    EXPECT_TRUE(above.Done());
}

TEST(MenuKeyboard, AltArrowsEscapeAndMnemonicsWalkTheMenus)
{
    testing::VirtualTime time;
    HMENU bar = LoadMenuFromTemplate(NestedItems(), false);
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 100, 80, 400, 300, bar);
    SetFocus(frame.hwnd);
    const RECT view = ItemRect(frame.hwnd, bar, 0);
    auto keys = [](std::vector<int> vks)
    {
        for (int vk : vks)
        {
            testing::PressKey(vk);
        }
    };
    testing::MenuUser user({
        [&](const MenuTrackingState& s)
        {
            // Alt alone: the bar's first item is hot (raised), nothing open.
            EXPECT_EQ(s.levels.size(), 1u);
            EXPECT_EQ(s.levels[0].highlight, 0);
            // The button highlight colour at the item's top-left corner is the raised edge.
            EXPECT_EQ(PixelAt(frame.hwnd, POINT{view.left, view.top}), GetSysColor(COLOR_BTNHIGHLIGHT));
            keys({VK_DOWN});
            return true;
        },
        [&](const MenuTrackingState& s)
        {
            EXPECT_EQ(s.levels.size(), 2u);
            EXPECT_EQ(s.levels[1].highlight, 0);
            // Down from Meters goes past the separator to Rate (position 2), and Right opens
            // Rate's submenu.
            keys({VK_DOWN, VK_RIGHT}); // the separator is passed over
            return true;
        },
        [&](const MenuTrackingState& s)
        {
            EXPECT_EQ(s.levels.size(), 3u);
            EXPECT_EQ(s.levels[1].highlight, 2);
            EXPECT_EQ(s.levels[2].highlight, 0);
            keys({VK_ESCAPE});
            return true;
        },
        [&](const MenuTrackingState& s)
        {
            // The owner hears that the highlight is back on the submenu's item, so no prompt of
            // the closed submenu's stays in a status pane.
            EXPECT_EQ(s.levels.size(), 2u);
            // Position 2 is Rate, reported as a highlighted popup.
            EXPECT_EQ(LastSelected(frame), std::make_pair(UINT{2}, UINT{MF_POPUP | MF_HILITE}));
            keys({VK_ESCAPE});
            return true;
        },
        [&](const MenuTrackingState& s)
        {
            // Back on the bar; Right moves along it, Enter opens, a mnemonic chooses.
            EXPECT_EQ(s.levels.size(), 1u);
            EXPECT_EQ(LastSelected(frame), std::make_pair(UINT{0}, UINT{MF_POPUP | MF_HILITE}));
            // Right moves to Help and Return opens its drop-down; "a" then chooses About.
            keys({VK_RIGHT, VK_RETURN});
            return true;
        },
        [&](const MenuTrackingState& s)
        {
            EXPECT_EQ(s.levels.size(), 2u);
            EXPECT_EQ(s.levels[0].highlight, 1);
            testing::TypeText("a");
            return true;
        },
    });
    testing::PressKey(VK_MENU);
    EXPECT_TRUE(user.Done());
    testing::RunPending();
    EXPECT_EQ(Commands(frame), std::vector<UINT>{300});
    // Each popup that was opened got its WM_UNINITMENUPOPUP.
    EXPECT_EQ(frame.Count(WM_INITMENUPOPUP), frame.Count(WM_UNINITMENUPOPUP));
    // Meters, 44.1 kHz and About were highlighted as their popups opened.
    EXPECT_EQ(HighlightedCommands(frame), (std::vector<UINT>{100, 201, 300}));

    // F10 reaches the bar too; Alt again leaves it.
    testing::MenuUser leave({[&](const MenuTrackingState& s)
                    {
                        EXPECT_EQ(s.levels.size(), 1u);
                        testing::PressKey(VK_MENU);
                        return true;
                    }});
    testing::PressKey(VK_F10);
    EXPECT_TRUE(leave.Done());
}

// Alt with a key that the focused control takes in itself (a drop-down list opens on Alt+Down)
// is no menu key: its release leaves the bar alone, so the next Escape closes the list.
TEST(MenuKeyboard, AltReleasedAfterAKeyTheFocusTookInItselfLeavesTheBarAlone)
{
    testing::VirtualTime time;
    HMENU bar = LoadMenuFromTemplate(NestedItems(), false);
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 100, 80, 400, 300, bar);
    TestWindow list(WS_CHILD | WS_VISIBLE, 0, frame.hwnd, 10, 10, 100, 20);
    list.answer = [](UINT message, WPARAM wParam, LPARAM, LRESULT& result)
    {
        // The list takes every system key but Alt itself, as a drop-down list takes Alt+Down.
        if (message != WM_SYSKEYDOWN || wParam == static_cast<WPARAM>(VK_MENU))
        {
            return false;
        }
        result = 0;
        return true;
    };
    SetFocus(list.hwnd);
    bool reachedBar = false;
    testing::MenuUser user({[&](const MenuTrackingState&)
                            {
                                reachedBar = true;
                                testing::PressKey(VK_ESCAPE);
                                return true;
                            }});
    testing::PressKey(VK_DOWN, testing::Alt);
    // Two: Alt's key down and Down's both reached the list.
    EXPECT_EQ(list.Count(WM_SYSKEYDOWN), 2u);
    EXPECT_FALSE(reachedBar);

    // Alt alone still reaches it.
    testing::PressKey(VK_MENU);
    EXPECT_TRUE(reachedBar);
    EXPECT_TRUE(user.Done());
}

TEST(MenuKeyboard, APopupOfAHiddenOwnerTakesTheKeys)
{
    // The notification area's menu of a window that is hidden: no window is active.
    testing::VirtualTime time;
    TestWindow hidden(WS_OVERLAPPEDWINDOW, 0, nullptr, 0, 0, 400, 300);
    // The owner was made without WS_VISIBLE, so no window is active.
    ASSERT_EQ(GetActiveWindow(), nullptr);
    HMENU menu = LoadMenuFromTemplate(NestedItems(), false);
    testing::MenuUser user({[](const MenuTrackingState&)
                            {
                                // Down highlights Meters and Return chooses it, so the call
                                // returns 100.
                                testing::PressKey(VK_DOWN);
                                testing::PressKey(VK_RETURN);
                                return true;
                            }});
    EXPECT_EQ(TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD | TPM_RIGHTBUTTON, 100, 100, 0, hidden.hwnd, nullptr),
              100);
    EXPECT_TRUE(user.Done());
    DestroyMenu(menu);
}

TEST(MenuKeyboard, HomeAndEndGoToTheFirstAndLastItem)
{
    testing::VirtualTime time;
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    // Separators at both ends are passed over.
    HMENU menu = LoadMenuFromTemplate({{"", 0, MF_POPUP,
                                        {{"", 0, MF_SEPARATOR, {}},
                                         {"&One", 1, 0, {}},
                                         {"&Two", 2, 0, {}},
                                         {"T&hree", 3, MF_GRAYED, {}},
                                         {"&Four", 4, 0, {}},
                                         {"", 0, MF_SEPARATOR, {}}}}},
                                      false);
    struct Case
    {
        std::vector<int> keys;
        int chosen;
    };
    const Case cases[] = {
        {{VK_END, VK_RETURN}, 4},
        {{VK_HOME, VK_RETURN}, 1},
        {{VK_DOWN, VK_DOWN, VK_END, VK_HOME, VK_RETURN}, 1},
        {{VK_END, VK_UP, VK_UP, VK_RETURN}, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        testing::MenuUser user({[&](const MenuTrackingState&)
                                {
                                    for (int vk : c.keys)
                                    {
                                        testing::PressKey(vk);
                                    }
                                    return true;
                                }});
        EXPECT_EQ(TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD, 100, 100, 0, owner.hwnd, nullptr), c.chosen);
        EXPECT_TRUE(user.Done());
    }
    DestroyMenu(menu);

    // On the bar they walk the bar's items.
    HMENU bar = LoadMenuFromTemplate(NestedItems(), false);
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 100, 80, 400, 300, bar);
    SetFocus(frame.hwnd);
    testing::MenuUser walk({
        [&](const MenuTrackingState&)
        {
            testing::PressKey(VK_END);
            return true;
        },
        [&](const MenuTrackingState& s)
        {
            EXPECT_EQ(s.levels.size(), 1u);
            // On the bar, End goes to Help at position 1.
            EXPECT_EQ(s.levels[0].highlight, 1);
            testing::PressKey(VK_HOME);
            return true;
        },
        [&](const MenuTrackingState& s)
        {
            EXPECT_EQ(s.levels[0].highlight, 0);
            testing::PressKey(VK_ESCAPE);
            return true;
        },
    });
    testing::PressKey(VK_F10);
    EXPECT_TRUE(walk.Done());
}

TEST(MenuMouse, TheRightButtonChoosesOnlyWithTpmRightButton)
{
    testing::VirtualTime time;
    TestWindow owner(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    HMENU menu = LoadMenuFromTemplate(NestedItems(), false);
    HMENU view = GetSubMenu(menu, 0);
    for (UINT flags : {TPM_RIGHTBUTTON, TPM_LEFTBUTTON})
    {
        SCOPED_TRACE(flags);
        const bool right = flags == TPM_RIGHTBUTTON;
        testing::MenuUser user({
            [&](const MenuTrackingState&)
            {
                // The release of the press that opened the menu, where it opened, keeps it open.
                testing::MouseUpAt(POINT{200, 200}, testing::MouseButton::Right);
                return true;
            },
            [&](const MenuTrackingState& s)
            {
                // With TPM_RIGHTBUTTON this right click chooses Meters and ends the menu, so the
                // third step never runs; without it the click is ignored.
                testing::ClickAt(testing::MenuItemCentre(s, 0, 0), testing::MouseButton::Right);
                return true;
            },
            [&](const MenuTrackingState& s)
            {
                EXPECT_FALSE(right) << "still open after a right click that chose";
                testing::ClickAt(testing::MenuItemCentre(s, 0, 0));
                return true;
            },
        });
        EXPECT_EQ(TrackPopupMenu(view, flags | TPM_RETURNCMD, 200, 200, 0, owner.hwnd, nullptr), 100);
        // Done() is false only in the right-button case, where the third step was left unused.
        EXPECT_NE(user.Done(), right);
    }
}

TEST(MenuLoop, TimersRunWhileAMenuIsOpenAndADestroyedOwnerEndsIt)
{
    testing::VirtualTime time;
    auto owner = std::make_unique<TestWindow>(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    HMENU menu = LoadMenuFromTemplate(NestedItems(), false);
    // Timer 7 fires every 50 ms of virtual time while the menu is open.
    SetTimer(owner->hwnd, 7, 50, nullptr);
    HWND popup = nullptr;
    testing::MenuUser user({[&](const MenuTrackingState& s)
                   {
                       popup = s.levels[0].window;
                       // The step is called again until three WM_TIMER messages have reached the
                       // owner.
                       if (owner->Count(WM_TIMER) < 3)
                       {
                           return false;
                       }
                       DestroyWindow(owner->hwnd);
                       return true;
                   }});
    // A menu ended by its owner's destruction returns 0 and closes its popup.
    EXPECT_EQ(TrackPopupMenu(GetSubMenu(menu, 0), TPM_RETURNCMD, 20, 20, 0, owner->hwnd, nullptr), 0);
    EXPECT_TRUE(user.Done());
    EXPECT_FALSE(IsWindow(popup));
    EXPECT_FALSE(IsMenuTracking());

    // A menu destroyed under the open popup ends the tracking too.
    TestWindow other(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    HMENU doomed = LoadMenuFromTemplate(NestedItems(), true);
    testing::MenuUser destroyer({[&](const MenuTrackingState&)
                        {
                            DestroyMenu(doomed);
                            // The posted WM_NULL is a message for the open loop to take in after
                            // the menu is destroyed.
                            PostMessage(other.hwnd, WM_NULL, 0, 0);
                            return true;
                        }});
    EXPECT_EQ(TrackPopupMenu(doomed, TPM_RETURNCMD, 20, 20, 0, other.hwnd, nullptr), 0);
    // The loop still ended with a single WM_EXITMENULOOP to the owner.
    EXPECT_EQ(other.Count(WM_EXITMENULOOP), 1u);
    DestroyMenu(menu);
}

} // namespace
} // namespace win

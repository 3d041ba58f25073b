/*
 * Exercises the drop-down-list combo box in three ways: through its messages, through simulated
 * mouse and keyboard input, and through its painted pixels. Each test gets a fresh ComboFixture.
 * The fixture holds a Parent window that records every WM_COMMAND, and a combo with control id
 * 1020 that holds five sample rates in the order they were added. Tests read the notification
 * codes the parent received through Commands(). They clear parent.notices between steps, so each
 * expectation covers only the step just before it.
 */
#include "platform/testing/Input.h"
#include "platform/ui/controls/tests/ControlTestSupport.h"

namespace win
{
namespace
{

using namespace testsupport;

struct ComboFixture : ::testing::Test
{
    ComboFixture()
    {
        // The 120-pixel height is room for the open list; the window itself keeps only the field's
        // height. Without CBS_SORT, the items stay at indices 0 to 4 in the order they were added.
        combo = parent.Child(WC_COMBOBOX, CBS_DROPDOWNLIST | WS_TABSTOP, 10, 10, 150, 120, 1020);
        for (const char* rate : {"32000", "44100", "48000", "88200", "96000"})
        {
            SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(rate));
        }
    }
    // CB_GETCURSEL gives CB_ERR when nothing is selected, which is the state right after
    // construction.
    int Sel() const { return static_cast<int>(SendMessage(combo, CB_GETCURSEL, 0, 0)); }
    bool Dropped() const { return SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0) != 0; }
    // The centre of a row of the open list, in the combo's client coordinates.
    POINT RowPoint(int row) const
    {
        RECT lr;
        // The list rectangle comes back in screen coordinates, so the point is built in screen
        // space and converted at the end.
        SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&lr));
        int itemHeight = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, 0, 0));
        // The point is 20 pixels in from the list's left edge, and mid-row after a 1-pixel border.
        // With a 16-pixel item height and the list top at 200, row 3 gives 200 + 1 + 48 + 8 = 257.
        POINT p{lr.left + 20, lr.top + 1 + itemHeight * row + itemHeight / 2};
        ScreenToClient(combo, &p);
        return p;
    }
    // Returns only WM_COMMAND codes, in arrival order; scroll and WM_NOTIFY records are left out.
    std::vector<UINT> Commands() const { return parent.Codes(WM_COMMAND); }

    // Declared first so it is built before the windows and destroyed after them.
    win::testing::VirtualTime time;
    Parent parent;
    HWND combo = nullptr;
};

TEST_F(ComboFixture, ItemsDataAndSelectionChangeWithoutNotifications)
{
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 5);
    EXPECT_EQ(Sel(), CB_ERR);
    // Inserting at 0 returns the new index and shifts the five rates up by one.
    EXPECT_EQ(SendMessage(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("22050")), 0);
    // Index 9 is past the end of six items, so nothing is inserted.
    EXPECT_EQ(SendMessage(combo, CB_INSERTSTRING, 9, reinterpret_cast<LPARAM>("x")), CB_ERR);
    // An index of -1 appends, so the seventh item lands at 6.
    EXPECT_EQ(
        SendMessage(combo, CB_INSERTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("192000")), 6);
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_TRUE(SendMessage(combo, CB_SETITEMDATA, static_cast<WPARAM>(i), 1000 + i));
    }
    // Only indices 0 to 6 exist, so index 7 fails for both setting and getting data.
    EXPECT_EQ(SendMessage(combo, CB_SETITEMDATA, 7, 1), CB_ERR);
    EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 7, 0), CB_ERR);

    // Index 3 is now "48000", because "22050" went in front of the original five.
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 3, 0), 3);
    char text[32] = {};
    // The result is the length without the terminator.
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 3, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "48000");
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 6, 0), 6);
    EXPECT_EQ(SendMessage(combo, CB_GETLBTEXTLEN, 7, 0), CB_ERR);
    // The window text follows the selected item.
    EXPECT_EQ(GetWindowTextLength(combo), 5);

    // Deleting before the selection moves it; deleting it leaves none.
    EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 0, 0), 6);
    // Deleting index 0 moves the selection from 3 to 2.
    EXPECT_EQ(Sel(), 2);
    // Item data travels with its string: the item that was at index 3 was given 1003.
    EXPECT_EQ(SendMessage(combo, CB_GETITEMDATA, 2, 0), 1003);
    // The list is now 32000, 44100, 48000, 88200, 96000, 192000.
    EXPECT_EQ(
        SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("96000")),
        4);
    // An exact search needs the whole string, so a prefix does not match.
    EXPECT_EQ(
        SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("9600")),
        CB_ERR);
    // CB_FINDSTRING matches a prefix. The first item beginning with "9" is 96000, because 192000
    // begins with "1".
    EXPECT_EQ(SendMessage(combo, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("9")), 4);
    // Deleting the selected item returns the remaining count, 5, and leaves no selection.
    EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 2, 0), 5);
    EXPECT_EQ(Sel(), CB_ERR);
    // With five items left, index 5 is out of range.
    EXPECT_EQ(SendMessage(combo, CB_DELETESTRING, 5, 0), CB_ERR);

    // An index out of range clears the selection and reports the error.
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 5, 0), CB_ERR);
    EXPECT_EQ(Sel(), CB_ERR);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(Dropped());
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_FALSE(Dropped());
    SendMessage(combo, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 0);
    // None of the programmatic messages above sent a notification to the parent.
    EXPECT_TRUE(Commands().empty());
}

TEST_F(ComboFixture, SortedBoxKeepsItemsInOrder)
{
    // CBS_SORT orders by string without regard to case: ADAT, Internal, word clock.
    HWND sorted = parent.Child(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_SORT, 10, 60, 150, 120, 1021);
    for (const char* name : {"Internal", "ADAT", "word clock"})
    {
        SendMessage(sorted, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
    }
    // "AES A" sorts after "ADAT" ('D' before 'E') and before "Internal", so CB_ADDSTRING returns
    // its sorted index, not the end.
    EXPECT_EQ(SendMessage(sorted, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("AES A")), 1);
    // The lookup ignores case, so "internal" finds "Internal", now at index 2.
    EXPECT_EQ(SendMessage(sorted, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                          reinterpret_cast<LPARAM>("internal")),
              2);
}

TEST_F(ComboFixture, WindowKeepsFieldHeightAndListUsesTheRest)
{
    RECT wr;
    GetWindowRect(combo, &wr);
    // An index of -1 asks for the selection field's height instead of a list item's height.
    int field = static_cast<int>(SendMessage(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0));
    EXPECT_EQ(wr.bottom - wr.top, field);
    EXPECT_LT(field, 40);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    RECT lr;
    SendMessage(combo, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&lr));
    // The open list starts directly below the field.
    EXPECT_EQ(lr.top, wr.bottom);
    // The list stays within the 120 pixels asked for at creation.
    EXPECT_LE(lr.bottom, wr.top + 120);
    // The list gets more than two field heights of room, so the requested height went to the list.
    EXPECT_GT(lr.bottom - lr.top, 2 * field);
    SendMessage(combo, CB_SHOWDROPDOWN, FALSE, 0);
    // The dropped width is stored and read back separately from the window width.
    SendMessage(combo, CB_SETDROPPEDWIDTH, 220, 0);
    EXPECT_EQ(SendMessage(combo, CB_GETDROPPEDWIDTH, 0, 0), 220);
}

TEST_F(ComboFixture, AScrollingListLeavesTheFieldItsWholeWidth)
{
    // A template's drop-down list of 58 dialog units with a scroll bar for its list.
    HWND scrolling = parent.Child(WC_COMBOBOX, CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 10, 40, 87, 100, 1021);
    for (int i = 0; i < 20; ++i)
    {
        SendMessage(scrolling, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Analog"));
    }
    RECT client;
    GetClientRect(scrolling, &client);
    // The field keeps all 87 pixels; no scroll-bar width is taken from the combo's own client
    // area.
    EXPECT_EQ(client.right, 87);
    // WS_VSCROLL is not kept in the combo's own style.
    EXPECT_EQ(GetWindowLongPtr(scrolling, GWL_STYLE) & WS_VSCROLL, 0);
    SendMessage(scrolling, CB_SHOWDROPDOWN, TRUE, 0);
    RECT list;
    SendMessage(scrolling, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&list));
    // The open list has the field's 87-pixel width.
    EXPECT_EQ(list.right - list.left, 87);
    SendMessage(scrolling, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST_F(ComboFixture, MouseChoosesFromTheListInOrder)
{
    // Starting at 1 makes the later choice of row 3 a real change.
    SendMessage(combo, CB_SETCURSEL, 1, 0);
    // One click opens the list and takes the focus: CBN_SETFOCUS comes before CBN_DROPDOWN.
    win::testing::ClickWindow(combo);
    EXPECT_TRUE(Dropped());
    EXPECT_EQ(GetFocus(), combo);
    EXPECT_EQ(Commands(), (std::vector<UINT>{CBN_SETFOCUS, CBN_DROPDOWN}));

    parent.notices.clear();
    // The row point is in the combo's client coordinates and lies below the field; the click is
    // sent to the combo window.
    win::testing::Click(combo, RowPoint(3));
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(Sel(), 3);
    // The order is change, then confirm, then close.
    EXPECT_EQ(Commands(), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));
    ASSERT_FALSE(parent.notices.empty());
    // The low word of wParam carries the control id 1020, and the record's sender is the combo's
    // handle.
    EXPECT_EQ(LOWORD(parent.notices[0].wParam), 1020);
    EXPECT_EQ(parent.notices[0].from, combo);

    // Choosing the item that is already selected ends without a change.
    win::testing::ClickWindow(combo);
    parent.notices.clear();
    win::testing::Click(combo, RowPoint(3));
    // No CBN_SELCHANGE is sent, because the selection stays at 3.
    EXPECT_EQ(Commands(), (std::vector<UINT>{CBN_SELENDOK, CBN_CLOSEUP}));

    // A click elsewhere closes the list and keeps the selection.
    win::testing::ClickWindow(combo);
    parent.notices.clear();
    // (380, 280) is in the parent's client area, well clear of the combo at x 10 to 160 and its
    // list.
    win::testing::Click(parent.hwnd, POINT{380, 280});
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(Sel(), 3);
    EXPECT_EQ(Commands(), (std::vector<UINT>{CBN_SELENDCANCEL, CBN_CLOSEUP}));
    // Closing the list releases the mouse capture.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ComboFixture, KeyboardMovesSelectionAndDrivesTheList)
{
    SetFocus(combo);
    // While the list is closed, the combo asks for arrow keys but not for all keys.
    EXPECT_EQ(SendMessage(combo, WM_GETDLGCODE, 0, 0) & (DLGC_WANTARROWS | DLGC_WANTALLKEYS),
              DLGC_WANTARROWS);
    parent.notices.clear();
    // Closed: arrows change the selection at once.
    win::testing::PressKey(VK_DOWN);
    // With no selection, Down picks the first item.
    EXPECT_EQ(Sel(), 0);
    win::testing::PressKey(VK_END);
    EXPECT_EQ(Sel(), 4);
    win::testing::PressKey(VK_DOWN);
    // At the last item, Down does nothing and sends nothing. That is why there are three
    // CBN_SELCHANGE codes (from Down, End and Home), not four.
    EXPECT_EQ(Sel(), 4);
    win::testing::PressKey(VK_HOME);
    EXPECT_EQ(Commands(), (std::vector<UINT>{CBN_SELCHANGE, CBN_SELCHANGE, CBN_SELCHANGE}));

    // Open: arrows move the highlight; Escape throws it away.
    parent.notices.clear();
    win::testing::PressKey(VK_F4);
    EXPECT_TRUE(Dropped());
    // Open, the combo asks for every key, so Enter and Escape reach the list.
    EXPECT_TRUE(SendMessage(combo, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
    win::testing::PressKey(VK_DOWN);
    win::testing::PressKey(VK_DOWN);
    // The highlight has moved two rows, but CB_GETCURSEL still reports the committed 0.
    EXPECT_EQ(Sel(), 0);
    win::testing::PressKey(VK_ESCAPE);
    EXPECT_FALSE(Dropped());
    EXPECT_EQ(Sel(), 0);
    EXPECT_EQ(Commands(), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELENDCANCEL, CBN_CLOSEUP}));

    // Alt+Down opens; Enter takes the highlighted item.
    parent.notices.clear();
    win::testing::PressKey(VK_DOWN, win::testing::Alt);
    EXPECT_TRUE(Dropped());
    win::testing::PressKey(VK_DOWN);
    win::testing::PressKey(VK_DOWN);
    win::testing::PressKey(VK_RETURN);
    EXPECT_FALSE(Dropped());
    // Two Downs from 0 land on 2, which Enter commits.
    EXPECT_EQ(Sel(), 2);
    EXPECT_EQ(Commands(), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELENDOK, CBN_CLOSEUP}));

    // A typed digit goes to the next item beginning with it.
    parent.notices.clear();
    // lParam 1 is a repeat count of one. From index 2, the next item beginning with '9' is "96000"
    // at 4; "88200" at 3 is skipped.
    SendMessage(combo, WM_CHAR, '9', 1);
    EXPECT_EQ(Sel(), 4);
    EXPECT_EQ(Commands(), (std::vector<UINT>{CBN_SELCHANGE}));
}

TEST_F(ComboFixture, PaintsTheSelectionHighlightedWhileFocused)
{
    SendMessage(combo, CB_SETCURSEL, 2, 0);
    // RunPending lets queued painting finish before pixels are read.
    win::testing::RunPending();
    RECT wr;
    GetWindowRect(combo, &wr);
    POINT origin{wr.left, wr.top};
    ScreenToClient(parent.hwnd, &origin);
    // This is the combo's field in the parent's client coordinates, 150 pixels wide as created.
    RECT area{origin.x, origin.y, origin.x + 150, origin.y + (wr.bottom - wr.top)};
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Unfocused, the selected text is drawn with no highlight fill.
    EXPECT_EQ(CountColor(parent.hwnd, area, highlight), 0);
    EXPECT_GT(CountColor(parent.hwnd, area, GetSysColor(COLOR_WINDOWTEXT)), 10);
    SetFocus(combo);
    win::testing::RunPending();
    // Once the combo has the focus, the field behind the text is filled with the highlight colour.
    EXPECT_GT(CountColor(parent.hwnd, area, highlight), 100);
}

} // namespace
} // namespace win

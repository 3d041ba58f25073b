#include "platform/ui/controls/tests/ControlTestSupport.h"

#include "platform/testing/Input.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/SystemMetrics.h"

namespace win
{
namespace
{

using namespace testsupport;

struct ListFixture : ::testing::Test
{
    void SetUp() override
    {
        parent.onNotify = [this](NMHDR* header) {
            if (header->code == LVN_ITEMCHANGED)
            {
                changes.push_back(*reinterpret_cast<NMLISTVIEW*>(header));
            }
            else if (header->code == NM_CLICK || header->code == NM_DBLCLK || header->code == NM_RCLICK)
            {
                activations.push_back(*reinterpret_cast<NMITEMACTIVATE*>(header));
            }
            else if (header->code == LVN_COLUMNCLICK)
            {
                columnClicks.push_back(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
            }
        };
        list = parent.Child(WC_LISTVIEW, LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 0, 300, 200, 1063);
        LVCOLUMN column;
        column.mask = LVCF_WIDTH | LVCF_TEXT;
        column.cx = 70;
        column.pszText = const_cast<char*>("Clk Master");
        EXPECT_EQ(SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column)), 0);
        column.cx = 160;
        column.pszText = const_cast<char*>("Devices");
        EXPECT_EQ(SendMessage(list, LVM_INSERTCOLUMN, 1, reinterpret_cast<LPARAM>(&column)), 1);
    }
    int Insert(int index, const char* text, LPARAM data)
    {
        LVITEM item;
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = index;
        item.pszText = const_cast<char*>(text);
        item.lParam = data;
        return static_cast<int>(SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
    }
    std::string TextOf(int index, int sub)
    {
        char buffer[64] = {};
        LVITEM item;
        item.iSubItem = sub;
        item.pszText = buffer;
        item.cchTextMax = sizeof(buffer);
        SendMessage(list, LVM_GETITEMTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
        return buffer;
    }
    void SetState(int index, UINT state, UINT mask)
    {
        LVITEM item;
        item.state = state;
        item.stateMask = mask;
        SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&item));
    }
    UINT State(int index, UINT mask)
    {
        return static_cast<UINT>(SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(index), mask));
    }
    // Row centres: a 20-pixel header, rows of 17.
    static int RowY(int row) { return 20 + row * 17 + 8; }

    testing::VirtualTime time;
    Parent parent;
    HWND list = nullptr;
    std::vector<NMLISTVIEW> changes;
    std::vector<NMITEMACTIVATE> activations;
    std::vector<int> columnClicks;
};

// Where the left button is let go by the timer of the held-press case below.
POINT g_releaseAt{};

// More rows than fit: the standard scroll bar shows the page among the rows, and the mouse works
// it as on Windows: an arrow scrolls a row, repeating while held; the track a page; the thumb
// drags. With rows enough for the page again the bar goes and the client area is whole.
TEST_F(ListFixture, MoreRowsThanFitShowAScrollBarTheMouseWorks)
{
    auto hasBar = [&] { return (GetWindowLongPtr(list, GWL_STYLE) & WS_VSCROLL) != 0; };
    auto top = [&] { return static_cast<int>(SendMessage(list, LVM_GETTOPINDEX, 0, 0)); };
    for (int i = 0; i < 10; ++i)
    {
        Insert(i, "row", i);
    }
    EXPECT_FALSE(hasBar()); // ten rows of 17 pixels under the header fill the 200 pixels
    for (int i = 10; i < 25; ++i)
    {
        Insert(i, "row", i);
    }
    ASSERT_TRUE(hasBar());
    RECT client{};
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, 300 - GetSystemMetrics(SM_CXVSCROLL));
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(list, SB_VERT, &info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 24);
    EXPECT_EQ(info.nPage, 10u);
    EXPECT_EQ(info.nPos, 0);

    RECT window{};
    GetWindowRect(list, &window);
    const RECT bar = rects::Offset(ScrollBarRect(list, SB_VERT), window.left, window.top);
    const int arrow = GetSystemMetrics(SM_CXVSCROLL);
    const POINT upArrow{(bar.left + bar.right) / 2, bar.top + arrow / 2};
    const POINT downArrow{upArrow.x, bar.bottom - arrow / 2};
    testing::ClickAt(downArrow);
    EXPECT_EQ(top(), 1);
    testing::ClickAt(POINT{downArrow.x, downArrow.y - arrow - 2}); // the track below the thumb
    EXPECT_EQ(top(), 11);
    info.fMask = SIF_POS;
    GetScrollInfo(list, SB_VERT, &info);
    EXPECT_EQ(info.nPos, 11);

    // The thumb taken at its middle and dragged to the top, then past the bottom.
    auto thumbMiddle = [&] {
        GetScrollInfo(list, SB_VERT, &info);
        const int track = rects::Height(bar) - 2 * arrow;
        const int length = track * 10 / 25;
        return POINT{upArrow.x, bar.top + arrow + (track - length) * info.nPos / 15 + length / 2};
    };
    testing::QueueMouseDownAt(thumbMiddle());
    testing::QueueMouseMoveTo(POINT{upArrow.x, bar.top});
    testing::QueueMouseUpAt(POINT{upArrow.x, bar.top});
    testing::PumpInput();
    EXPECT_EQ(top(), 0);
    testing::QueueMouseDownAt(thumbMiddle());
    testing::QueueMouseMoveTo(POINT{upArrow.x, bar.bottom + 40});
    testing::QueueMouseUpAt(POINT{upArrow.x, bar.bottom + 40});
    testing::PumpInput();
    EXPECT_EQ(top(), 15); // the last page

    // Held on the up arrow for 600 ms: a row at the press, then more while it is held, and none
    // after the release.
    g_releaseAt = upArrow;
    testing::QueueMouseDownAt(upArrow);
    const UINT_PTR release = SetTimer(nullptr, 0, 600, [](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        testing::QueueMouseUpAt(g_releaseAt);
    });
    ASSERT_NE(release, 0u);
    testing::PumpInput();
    const int afterHold = top();
    EXPECT_LT(afterHold, 15 - 3);
    EXPECT_GT(afterHold, 0);
    testing::RunFor(1000);
    EXPECT_EQ(top(), afterHold);

    SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
    EXPECT_FALSE(hasBar());
    GetClientRect(list, &client);
    EXPECT_EQ(client.right, 300);
}

// Each bar takes room from the other's direction, so one may make the other needed. The list
// is 300 x 200; a bar is 17 thick; ten rows fit without the horizontal bar, nine with it.
TEST_F(ListFixture, ColumnsWiderThanTheListShowTheHorizontalBarAndEachBarMayBringTheOther)
{
    const int bar = GetSystemMetrics(SM_CXVSCROLL);
    const struct
    {
        int rows;
        int columnsWidth;
        int listWidth;
        bool horizontal;
        bool vertical;
    } cases[] = {
        {10, 230, 300, false, false}, {0, 310, 300, true, false},
        {9, 310, 300, true, false},                               // nine rows fit above the bar
        {10, 310, 300, true, true},                               // the tenth does not once the bar shows
        {11, 230, 300, false, true},  {11, 290, 300, true, true}, // the vertical bar leaves 283 for 290
        {11, 283, 300, false, true},                              // ... and 283 fit
        {10, 310, 400, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message()
                     << c.rows << " rows, " << c.columnsWidth << " wide in " << c.listWidth);
        SendMessage(list, LVM_DELETEALLITEMS, 0, 0);
        SetWindowPos(list, nullptr, 0, 0, 300, 200, SWP_NOMOVE | SWP_NOZORDER);
        for (int i = 0; i < c.rows; ++i)
        {
            Insert(i, "row", i);
        }
        SendMessage(list, LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(c.columnsWidth - 70, 0));
        SetWindowPos(list, nullptr, 0, 0, c.listWidth, 200, SWP_NOMOVE | SWP_NOZORDER);
        const auto style = GetWindowLongPtr(list, GWL_STYLE);
        EXPECT_EQ((style & WS_HSCROLL) != 0, c.horizontal);
        EXPECT_EQ((style & WS_VSCROLL) != 0, c.vertical);
        RECT client{};
        GetClientRect(list, &client);
        EXPECT_EQ(client.right, c.listWidth - (c.vertical ? bar : 0));
        EXPECT_EQ(client.bottom, 200 - (c.horizontal ? bar : 0));
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        if (c.horizontal && GetScrollInfo(list, SB_HORZ, &info))
        {
            EXPECT_EQ(info.nMax, c.columnsWidth - 1);
            EXPECT_EQ(static_cast<int>(info.nPage), client.right);
        }
        if (c.vertical && GetScrollInfo(list, SB_VERT, &info))
        {
            EXPECT_EQ(info.nMax, c.rows - 1);
            EXPECT_EQ(static_cast<int>(info.nPage), (client.bottom - 20) / 17);
        }
    }
}

// Scrolled sideways, the header and the rows move together, and every use of a column's place
// follows them: the bar's arrows and thumb, the keys, hit tests, the heading clicked, the divider
// dragged. Columns 70, 160 and 180 (410) in 283 beside the vertical bar scroll by up to 127.
TEST_F(ListFixture, TheHeaderAndTheRowsScrollSidewaysTogetherAndAreHitWhereTheyAreShown)
{
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    LVCOLUMN column;
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = 180;
    column.pszText = const_cast<char*>("ASIO display name");
    ASSERT_EQ(SendMessage(list, LVM_INSERTCOLUMN, 2, reinterpret_cast<LPARAM>(&column)), 2);
    for (int i = 0; i < 25; ++i)
    {
        Insert(i, "row", i);
    }
    ASSERT_EQ(GetWindowLongPtr(list, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), WS_HSCROLL | WS_VSCROLL);
    auto scrolled = [&]
    {
        RECT bounds{};
        bounds.left = LVIR_BOUNDS;
        SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&bounds));
        SCROLLINFO info;
        info.fMask = SIF_POS;
        GetScrollInfo(list, SB_HORZ, &info);
        EXPECT_EQ(info.nPos, -bounds.left) << "the bar and the rows disagree";
        return -bounds.left;
    };
    auto subItemAt = [&](int x)
    {
        LVHITTESTINFO hit;
        hit.pt = {x, RowY(0)};
        SendMessage(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        return hit.iSubItem;
    };
    auto at = [&](int x, int y)
    {
        POINT pt{x, y};
        ClientToScreen(list, &pt);
        return pt;
    };
    RECT window{};
    GetWindowRect(list, &window);
    const RECT bar = rects::Offset(ScrollBarRect(list, SB_HORZ), window.left, window.top);
    const int arrow = GetSystemMetrics(SM_CYHSCROLL);
    const int middle = (bar.top + bar.bottom) / 2;

    testing::ClickAt(POINT{bar.right - arrow / 2, middle});
    EXPECT_EQ(scrolled(), 8);
    testing::ClickAt(POINT{bar.left + arrow / 2, middle});
    EXPECT_EQ(scrolled(), 0);
    EXPECT_EQ(subItemAt(110), 1);
    // The thumb dragged to the right end: the last column ends at the list's right edge.
    testing::QueueMouseDownAt(POINT{bar.left + arrow + 5, middle});
    testing::QueueMouseMoveTo(POINT{bar.right - 1, middle});
    testing::QueueMouseUpAt(POINT{bar.right - 1, middle});
    testing::PumpInput();
    EXPECT_EQ(scrolled(), 127);
    EXPECT_EQ(subItemAt(110), 2);
    EXPECT_EQ(subItemAt(100), 1);

    // The arrow keys sideways scroll and leave the selection alone; at the end they stop.
    SetFocus(list);
    changes.clear();
    testing::PressKey(VK_LEFT);
    EXPECT_EQ(scrolled(), 119);
    testing::PressKey(VK_RIGHT);
    testing::PressKey(VK_RIGHT);
    EXPECT_EQ(scrolled(), 127);
    EXPECT_TRUE(changes.empty());

    // The heading under the pointer is clicked, and the divider of column 1 (at 230 - 127) drags.
    testing::Click(list, {110, 10});
    EXPECT_EQ(columnClicks, std::vector<int>{2});
    testing::MouseDownAt(at(104, 10));
    testing::MouseMoveTo(at(114, 10));
    testing::MouseMoveTo(at(124, 10));
    testing::MouseUpAt(at(124, 10));
    EXPECT_EQ(SendMessage(list, LVM_GETCOLUMNWIDTH, 1, 0), 180);
    SCROLLINFO info;
    info.fMask = SIF_RANGE;
    GetScrollInfo(list, SB_HORZ, &info);
    EXPECT_EQ(info.nMax, 429);
    EXPECT_EQ(scrolled(), 127);

    // The program scrolls too; narrowed to fit, the columns take their place at the left again.
    EXPECT_TRUE(SendMessage(list, LVM_SCROLL, static_cast<WPARAM>(-100), 3 * 17));
    EXPECT_EQ(scrolled(), 27);
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 3);
    SendMessage(list, WM_HSCROLL, SB_RIGHT, 0);
    EXPECT_EQ(scrolled(), 147);
    SendMessage(list, LVM_SETCOLUMNWIDTH, 2, 20);
    EXPECT_EQ(GetWindowLongPtr(list, GWL_STYLE) & WS_HSCROLL, 0);
    EXPECT_EQ(scrolled(), 0);
    // A column fitted to a text wider than the list brings the bar back.
    LVITEM sub;
    sub.iSubItem = 2;
    sub.pszText = const_cast<char*>("A display name far too long for the little room this column had");
    SendMessage(list, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&sub));
    SendMessage(list, LVM_SETCOLUMNWIDTH, 2, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_NE(GetWindowLongPtr(list, GWL_STYLE) & WS_HSCROLL, 0);
}

// The header as a person uses it: "Clk Master" 0-70 and "Devices" 70-230 at the top.
TEST_F(ListFixture, TheHeaderResizesColumnsByTheirDividersAndMovesThemWhenDragAndDropIsOn)
{
    Insert(0, "on", 1);
    LVITEM sub;
    sub.iSubItem = 1;
    sub.pszText = const_cast<char*>("ADC");
    SendMessage(list, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&sub));
    auto at = [&](int x, int y) {
        POINT pt{x, y};
        ClientToScreen(list, &pt);
        return pt;
    };
    auto drag = [&](POINT from, POINT to) {
        testing::MouseDownAt(at(from.x, from.y));
        testing::MouseMoveTo(at((from.x + to.x) / 2, to.y));
        testing::MouseMoveTo(at(to.x, to.y));
        testing::MouseUpAt(at(to.x, to.y));
    };
    auto width = [&](int column) { return static_cast<int>(SendMessage(list, LVM_GETCOLUMNWIDTH, column, 0)); };
    auto order = [&](int column) {
        LVCOLUMN info;
        info.mask = LVCF_ORDER;
        SendMessage(list, LVM_GETCOLUMN, column, reinterpret_cast<LPARAM>(&info));
        return info.iOrder;
    };

    // Over a divider the pointer shows the sizing arrows; on a heading or a row, the arrow.
    const struct
    {
        POINT at;
        LPCSTR cursor;
    } pointer[] = {{{72, 10}, IDC_SIZEWE}, {{30, 10}, IDC_ARROW}, {{70, RowY(0)}, IDC_ARROW}};
    for (const auto& p : pointer)
    {
        testing::MouseMoveTo(at(p.at.x, p.at.y));
        EXPECT_EQ(GetCursor(), LoadCursor(nullptr, p.cursor)) << p.at.x << "," << p.at.y;
    }

    // A divider taken just right of the edge widens the column to its left; a double click on it
    // fits the column to its text.
    drag({72, 10}, {112, 10});
    EXPECT_EQ(width(0), 110);
    EXPECT_EQ(width(1), 160);
    testing::DoubleClick(list, {110 + 160, 10});
    EXPECT_LT(width(1), 60);
    EXPECT_GT(width(1), 12);
    // Narrowed to nothing and pulled open again from the same place.
    drag({110, 10}, {-20, 10});
    EXPECT_EQ(width(0), 0);
    drag({0, 10}, {50, 10});
    EXPECT_EQ(width(0), 50);
    EXPECT_TRUE(columnClicks.empty());
    EXPECT_TRUE(activations.empty()); // the header is no row

    // A click on a heading is reported; without drag-and-drop a drag moves nothing.
    testing::Click(list, {50 + width(1) / 2, 10});
    EXPECT_EQ(columnClicks, std::vector<int>{1});
    columnClicks.clear();
    drag({70, 10}, {5, 10});
    EXPECT_EQ(order(1), 1);

    // With drag-and-drop, "Devices" dropped before "Clk Master" stands first; the sub-items keep
    // their numbers, and the row's label is hit where column 0 now is.
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, LVS_EX_HEADERDRAGDROP);
    const int devicesWidth = width(1);
    drag({70, 10}, {5, 10});
    EXPECT_EQ(order(1), 0);
    EXPECT_EQ(order(0), 1);
    EXPECT_TRUE(columnClicks.empty());
    EXPECT_EQ(TextOf(0, 1), "ADC");
    LVHITTESTINFO hit;
    hit.pt = {devicesWidth + 10, RowY(0)};
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 0);
    EXPECT_EQ(hit.iSubItem, 0);
    hit.pt = {5, RowY(0)};
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1); // column 1, no full-row selection
    RECT label{};
    label.left = LVIR_LABEL;
    SendMessage(list, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&label));
    EXPECT_EQ(label.left, devicesWidth);

    // Let go short of the next middle, the heading stays; dragged past the end, it goes last.
    drag({5, 10}, {devicesWidth / 2 + 10, 10});
    EXPECT_EQ(order(1), 0);
    drag({5, 10}, {devicesWidth + 50 + 20, 10});
    EXPECT_EQ(order(1), 1);

    // A column inserted first is shown first.
    LVCOLUMN column;
    column.mask = LVCF_WIDTH | LVCF_TEXT;
    column.cx = 40;
    column.pszText = const_cast<char*>("New");
    ASSERT_EQ(SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column)), 0);
    EXPECT_EQ(order(0), 0);
    EXPECT_EQ(order(1), 1);
    EXPECT_EQ(order(2), 2);
}

TEST_F(ListFixture, InsertReturnsTheIndexClampedToTheCount)
{
    EXPECT_EQ(Insert(0, "b", 1), 0);
    EXPECT_EQ(Insert(7, "c", 2), 1); // past the end: appended
    EXPECT_EQ(Insert(0, "a", 0), 0);
    EXPECT_EQ(SendMessage(list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(TextOf(0, 0), "a");
    EXPECT_EQ(TextOf(2, 0), "c");
    LVITEM sub;
    sub.iSubItem = 1;
    sub.pszText = const_cast<char*>("PC Driver");
    SendMessage(list, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&sub));
    EXPECT_EQ(TextOf(0, 1), "PC Driver");
    EXPECT_EQ(parent.Codes(WM_NOTIFY), (std::vector<UINT>{LVN_INSERTITEM, LVN_INSERTITEM, LVN_INSERTITEM}));
    EXPECT_TRUE(changes.empty());

    // Item data survives moves of its row; deleting announces the row.
    EXPECT_TRUE(SendMessage(list, LVM_DELETEITEM, 0, 0));
    LVITEM get;
    get.mask = LVIF_PARAM;
    get.iItem = 0;
    SendMessage(list, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&get));
    EXPECT_EQ(get.lParam, 1);
    EXPECT_FALSE(SendMessage(list, LVM_DELETEITEM, 5, 0));
}

TEST_F(ListFixture, SetItemStateNotifiesRealChangesOnly)
{
    Insert(0, "PC Driver", -1);
    Insert(1, "Device", 0);
    SetState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].iItem, 1);
    EXPECT_EQ(changes[0].uChanged, LVIF_STATE);
    EXPECT_EQ(changes[0].uOldState, 0u);
    EXPECT_EQ(changes[0].uNewState, LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(changes[0].lParam, 0);
    SetState(1, LVIS_SELECTED, LVIS_SELECTED);
    EXPECT_EQ(changes.size(), 1u);

    // A single-selection list moves its selection: the old row hears first.
    changes.clear();
    SetState(0, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].iItem, 1);
    EXPECT_EQ(changes[0].uNewState, LVIS_FOCUSED);
    EXPECT_EQ(changes[1].iItem, 0);
    EXPECT_EQ(changes[1].lParam, -1);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, 0, LVNI_SELECTED), -1);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED), 1);
}

TEST_F(ListFixture, CheckBoxesToggleOnClickAndReportTheStateImage)
{
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    EXPECT_EQ(SendMessage(list, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0), 0x25);
    Insert(0, "", 10);
    Insert(1, "", 11);
    EXPECT_EQ(State(0, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));

    // The program sets a box.
    SetState(1, INDEXTOSTATEIMAGEMASK(2), LVIS_STATEIMAGEMASK);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].uOldState, INDEXTOSTATEIMAGEMASK(1));
    EXPECT_EQ(changes[0].uNewState, INDEXTOSTATEIMAGEMASK(2));

    // The user ticks row 0's box: a state-image change, no selection, then the click.
    changes.clear();
    Click(list, 6, RowY(0));
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].iItem, 0);
    EXPECT_EQ(changes[0].lParam, 10);
    EXPECT_EQ(changes[0].uNewState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
    EXPECT_EQ(State(0, LVIS_SELECTED), 0u);
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].hdr.code, NM_CLICK);
    EXPECT_EQ(activations[0].iItem, 0);

    // Space toggles the focused row's box.
    SetState(1, LVIS_FOCUSED, LVIS_FOCUSED);
    changes.clear();
    SendMessage(list, WM_KEYDOWN, VK_SPACE, 0);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].iItem, 1);
    EXPECT_EQ(State(1, LVIS_STATEIMAGEMASK), INDEXTOSTATEIMAGEMASK(1));
}

TEST_F(ListFixture, ClicksSelectRowsAndNothingIsSentForRowsOutsideTheList)
{
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    Insert(0, "one", 100);
    Insert(1, "two", 200);
    Click(list, 150, RowY(1));
    EXPECT_EQ(State(1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].lParam, 200);
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].iItem, 1);
    EXPECT_EQ(activations[0].iSubItem, 1);

    // Below the last row: the selection is cleared, and no row beyond the list is named.
    changes.clear();
    activations.clear();
    Click(list, 150, RowY(5));
    for (const NMLISTVIEW& change : changes)
    {
        EXPECT_LT(change.iItem, 2);
        EXPECT_GE(change.iItem, 0);
    }
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), -1);
    ASSERT_EQ(activations.size(), 1u);
    EXPECT_EQ(activations[0].iItem, -1);
    changes.clear();
    Click(list, 150, RowY(6));
    EXPECT_TRUE(changes.empty());

    // Double-click and right-click report the row under the mouse.
    activations.clear();
    SendMessage(list, WM_LBUTTONDBLCLK, MK_LBUTTON, controls::LParamFromPoint({20, RowY(0)}));
    SendMessage(list, WM_RBUTTONDOWN, MK_RBUTTON, controls::LParamFromPoint({20, RowY(1)}));
    SendMessage(list, WM_RBUTTONUP, 0, controls::LParamFromPoint({20, RowY(1)}));
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].hdr.code, NM_DBLCLK);
    EXPECT_EQ(activations[0].iItem, 0);
    EXPECT_EQ(activations[1].hdr.code, NM_RCLICK);
    EXPECT_EQ(activations[1].iItem, 1);

    LVHITTESTINFO hit;
    hit.pt = {20, RowY(1)};
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 1);
    hit.pt = {20, RowY(2)};
    EXPECT_EQ(SendMessage(list, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)), -1);
    EXPECT_EQ(hit.flags, LVHT_NOWHERE);

    // Keys move the selection.
    changes.clear();
    SendMessage(list, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 0);
}

} // namespace
} // namespace win

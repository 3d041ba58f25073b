/*
 * Drives a tooltip control under virtual time. TooltipFixture puts a push button on a Parent and
 * creates a topmost tooltip owned by the parent, then feeds it mouse movement in two ways: sent to
 * the tool window after moving the cursor there, or relayed through TTM_RELAYEVENT. The tests
 * follow the initial delay, showing and hiding with TTN_SHOW and TTN_POP, hiding on a click, on
 * autopop and on deactivation, text the parent supplies through TTN_GETDISPINFO, text updates, and
 * removal of a subclassing tool. A last test checks that a synthetic click moves the cursor.
 */
#include <cstring>

#include "platform/testing/Input.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/controls/tests/ControlTestSupport.h"

namespace win
{
namespace
{

using namespace testsupport;

struct TooltipFixture : ::testing::Test
{
    TooltipFixture()
    {
        button = parent.Child(WC_BUTTON, BS_PUSHBUTTON, 20, 20, 98, 20, 1167, "Trim");
        tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent.hwnd, nullptr, nullptr,
                             nullptr);
        // The tip is activated at once so every test starts with tips enabled; one test later
        // switches this off and on.
        SendMessage(tip, TTM_ACTIVATE, TRUE, 0);
    }
    ~TooltipFixture() override { DestroyWindow(tip); }

    // With TTF_IDISHWND the tool is named by its window handle in uId, and TTF_SUBCLASS lets the
    // tip see that window's mouse messages without relaying. It returns false when the tip refuses
    // the tool, as the second add of the same button does.
    bool AddWindowTool(HWND window, LPSTR text, UINT flags = TTF_IDISHWND | TTF_SUBCLASS)
    {
        TOOLINFO ti;
        ti.uFlags = flags;
        ti.hwnd = parent.hwnd;
        ti.uId = reinterpret_cast<UINT_PTR>(window);
        ti.lpszText = text;
        return SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)) != 0;
    }
    // The mouse comes to rest at a point of window: the cursor moves there and the window gets
    // its WM_MOUSEMOVE.
    static void MoveTo(HWND window, POINT pt)
    {
        POINT screen = pt;
        ClientToScreen(window, &screen);
        SetCursorPos(screen.x, screen.y);
        SendMessage(window, WM_MOUSEMOVE, 0, controls::LParamFromPoint(pt));
    }
    // Unlike MoveTo, the window itself gets nothing; the tip learns of the move only through
    // TTM_RELAYEVENT. msg.pt carries the screen point and lParam the client point. This is used
    // for the parent, which is not subclassed.
    void RelayMove(HWND window, POINT pt)
    {
        POINT screen = pt;
        ClientToScreen(window, &screen);
        SetCursorPos(screen.x, screen.y);
        MSG msg{};
        msg.hwnd = window;
        msg.message = WM_MOUSEMOVE;
        msg.lParam = controls::LParamFromPoint(pt);
        msg.pt = screen;
        SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&msg));
    }
    bool Shown() const { return IsWindowVisible(tip) != FALSE; }
    // Keeps only WM_NOTIFY codes whose sender is the tip, in arrival order, so notices from other
    // children are left out.
    std::vector<UINT> TipNotices() const
    {
        std::vector<UINT> codes;
        for (const Notice& n : parent.notices)
        {
            if (n.message == WM_NOTIFY && n.from == tip)
            {
                codes.push_back(n.code);
            }
        }
        return codes;
    }

    win::testing::VirtualTime time;
    Parent parent;
    HWND button = nullptr;
    HWND tip = nullptr;
};

TEST_F(TooltipFixture, ShowsAfterTheInitialDelayAndHidesOnLeave)
{
    char text[] = "Trim: +4dBu";
    ASSERT_TRUE(AddWindowTool(button, text));
    EXPECT_FALSE(AddWindowTool(button, text));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    // The initial delay defaults to 500 ms.
    EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), 500);

    MoveTo(button, {10, 10});
    win::testing::RunFor(490);
    // After 490 ms the tip must still be hidden; a second move follows, then 20 ms more makes 510
    // ms. That is past 500 only if the first wait was not restarted.
    EXPECT_FALSE(Shown());
    // Moving within the tool does not start the wait again.
    MoveTo(button, {30, 12});
    win::testing::RunFor(20);
    ASSERT_TRUE(Shown());
    EXPECT_TRUE(GetWindowLongPtr(tip, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(TipNotices(), (std::vector<UINT>{TTN_SHOW}));
    RECT tr;
    GetWindowRect(tip, &tr);
    POINT cursor;
    GetCursorPos(&cursor);
    // The tip is placed below the cursor.
    EXPECT_GT(tr.top, cursor.y);
    EXPECT_GT(tr.right - tr.left,
              controls::TextWidth(tip, static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)), text));
    win::testing::RunPending();
    // Counted in the tip's own client coordinates: more than 50 pixels must show the info
    // background colour.
    EXPECT_GT(CountColor(tip, RECT{0, 0, tr.right - tr.left, tr.bottom - tr.top}, GetSysColor(COLOR_INFOBK)),
              50);

    // Onto the page beside the button: the tip goes.
    RelayMove(parent.hwnd, {300, 200});
    // A relayed move at a point outside every tool hides the tip at once and adds TTN_POP.
    EXPECT_FALSE(Shown());
    EXPECT_EQ(TipNotices(), (std::vector<UINT>{TTN_SHOW, TTN_POP}));

    // The cursor leaving by a way no message tells of is noticed too.
    MoveTo(button, {10, 10});
    win::testing::RunFor(510);
    ASSERT_TRUE(Shown());
    // SetCursorPos sends no message, so the tip must find on its own, within 150 ms, that the
    // cursor has left the button.
    SetCursorPos(0, 0);
    win::testing::RunFor(150);
    EXPECT_FALSE(Shown());
}

TEST_F(TooltipFixture, ClickAutopopAndDeactivationPutTheTipAway)
{
    char text[] = "Mute";
    ASSERT_TRUE(AddWindowTool(button, text));
    // A 100 ms initial delay and a 2000 ms autopop keep the timings below short.
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_INITIAL, 100);
    SendMessage(tip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 2000);
    MoveTo(button, {10, 10});
    win::testing::RunFor(110);
    ASSERT_TRUE(Shown());
    // A button press and release over the tool puts the tip away.
    SendMessage(button, WM_LBUTTONDOWN, MK_LBUTTON, controls::LParamFromPoint({10, 10}));
    SendMessage(button, WM_LBUTTONUP, 0, controls::LParamFromPoint({10, 10}));
    EXPECT_FALSE(Shown());
    // Not again until the mouse has left the tool.
    MoveTo(button, {12, 10});
    // A further move inside the tool after the click shows nothing, even after 300 ms, three times
    // the initial delay.
    win::testing::RunFor(300);
    EXPECT_FALSE(Shown());
    // A relayed move over the parent counts as leaving the tool, so the next entry shows again
    // after the 100 ms delay.
    RelayMove(parent.hwnd, {300, 200});
    MoveTo(button, {12, 10});
    win::testing::RunFor(110);
    EXPECT_TRUE(Shown());
    // The autopop time of 2000 ms runs out and the tip hides.
    win::testing::RunFor(2000);
    EXPECT_FALSE(Shown());

    // While the tip is inactive, even 500 ms over the tool shows nothing; once it is active again,
    // 110 ms is enough.
    SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
    RelayMove(parent.hwnd, {300, 200});
    MoveTo(button, {12, 10});
    win::testing::RunFor(500);
    EXPECT_FALSE(Shown());
    SendMessage(tip, TTM_ACTIVATE, TRUE, 0);
    MoveTo(button, {14, 10});
    win::testing::RunFor(110);
    EXPECT_TRUE(Shown());
    // TTM_POP hides the tip at once.
    SendMessage(tip, TTM_POP, 0, 0);
    EXPECT_FALSE(Shown());
}

TEST_F(TooltipFixture, CallbackTextRectangleToolsUpdatesAndRemoval)
{
    // A rectangle of the page whose text the page gives when asked.
    TOOLINFO ti;
    // With no TTF_IDISHWND, uId is the caller's own number (7), and rect is a rectangle in the
    // parent's client coordinates.
    ti.uFlags = 0;
    ti.hwnd = parent.hwnd;
    ti.uId = 7;
    ti.rect = RECT{200, 100, 260, 140};
    ti.lpszText = LPSTR_TEXTCALLBACK;
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
    UINT_PTR askedFor = 0;
    // When asked for text, the handler copies "Fader 3" into szText and records idFrom, which
    // shows which tool was asked.
    parent.onNotify = [&askedFor](NMHDR* header)
    {
        if (header->code == TTN_GETDISPINFO)
        {
            auto* info = reinterpret_cast<NMTTDISPINFO*>(header);
            askedFor = header->idFrom;
            std::strcpy(info->szText, "Fader 3");
        }
    };
    // The point 210,110 lies inside the tool's rectangle (x 200..260, y 100..140).
    RelayMove(parent.hwnd, {210, 110});
    win::testing::RunFor(510);
    ASSERT_TRUE(Shown());
    EXPECT_EQ(askedFor, 7u);
    TOOLINFO current;
    char buffer[80] = {};
    // TTM_GETCURRENTTOOL also writes the text, so lpszText must point at a buffer.
    current.lpszText = buffer;
    ASSERT_TRUE(SendMessage(tip, TTM_GETCURRENTTOOL, 0, reinterpret_cast<LPARAM>(&current)));
    EXPECT_EQ(current.uId, 7u);

    // Straight onto a button tool: its tip follows after the short reshow delay.
    char text[] = "Source";
    ASSERT_TRUE(AddWindowTool(button, text));
    MoveTo(button, {5, 5});
    EXPECT_FALSE(Shown());
    // 110 ms is well under the 500 ms initial delay, yet the new tool's tip appears.
    win::testing::RunFor(110);
    EXPECT_TRUE(Shown());
    char updated[] = "Source: ADAT";
    TOOLINFO change;
    change.hwnd = parent.hwnd;
    change.uId = reinterpret_cast<UINT_PTR>(button);
    change.lpszText = updated;
    SendMessage(tip, TTM_UPDATETIPTEXT, 0, reinterpret_cast<LPARAM>(&change));
    char read[80] = {};
    change.lpszText = read;
    // wParam gives the buffer size for the text that is read back.
    SendMessage(tip, TTM_GETTEXT, sizeof(read), reinterpret_cast<LPARAM>(&change));
    EXPECT_STREQ(read, "Source: ADAT");
    // TTM_SETMAXTIPWIDTH returns the previous width, -1 before any width was set.
    EXPECT_EQ(SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 150), -1);
    EXPECT_EQ(SendMessage(tip, TTM_GETMAXTIPWIDTH, 0, 0), 150);

    // Removing the window tool hides its tip and gives the button its own procedure back.
    auto subclassed = GetWindowLongPtr(button, GWLP_WNDPROC);
    // The tool was added with TTF_SUBCLASS, so the button's procedure was replaced. TTM_DELTOOL
    // restores it, which is why the procedure read just before must now differ.
    SendMessage(tip, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&change));
    EXPECT_FALSE(Shown());
    EXPECT_NE(GetWindowLongPtr(button, GWLP_WNDPROC), subclassed);
    // Only the rectangle tool with id 7 is left.
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    MoveTo(button, {5, 5});
    win::testing::RunFor(600);
    // The button is no longer a tool and no longer subclassed, so 600 ms over it shows nothing.
    EXPECT_FALSE(Shown());
}

TEST(Cursor, MouseInputMovesTheCursor)
{
    testing::VirtualTime time;
    Parent parent;
    HWND button = parent.Child(WC_BUTTON, BS_PUSHBUTTON, 20, 20, 98, 20, 1);
    SetCursorPos(1, 2);
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(p.x, 1);
    EXPECT_EQ(p.y, 2);
    // The click helper moves the cursor to the click point, which here equals the button's client
    // point 5,6 turned into screen coordinates.
    testing::Click(button, {5, 6});
    GetCursorPos(&p);
    POINT expected{5, 6};
    ClientToScreen(button, &expected);
    EXPECT_EQ(p.x, expected.x);
    EXPECT_EQ(p.y, expected.y);
    // A null output pointer makes GetCursorPos fail.
    EXPECT_FALSE(GetCursorPos(nullptr));
}

} // namespace
} // namespace win

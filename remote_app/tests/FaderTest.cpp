/*
 * Checks the fader, fader-value and panner window classes by sending messages straight to child
 * windows of a TestPage under virtual time. Each test then reads the scroll messages the windows
 * post to the page, pixels of their painting, the caret, or the shared drawing objects. RunPending
 * delivers what was posted and runs pending paints before a check. page.Clear forgets recorded
 * posts, so each case sees only its own. FaderFixture supplies one 17 x 210 fader ranging 0-400,
 * and the resource, value-box, panner and class tests build their own pages.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/Capture.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Caret.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"
#include "remote_app/ControlCodes.h"
#include "remote_app/FaderClasses.h"
#include "remote_app/FaderResources.h"
#include "remote_app/OndineResources.h"
#include "remote_app/Resource.h"
#include "remote_app/tests/WindowTestSupport.h"

namespace
{

using remote_test::TestPage;
using win::testing::RunPending;

constexpr win::COLORREF BLACK = win::RGB(0, 0, 0);
constexpr win::COLORREF RED = win::RGB(255, 0, 0);
// Pixel size of the knob bitmap, which the resources test also expects SharedFaderResources to
// report.
constexpr int KNOB_W = 13;
constexpr int KNOB_H = 29;

// A page with one fader of the size the edge cases use: 17 x 210, range 0-400.
struct FaderFixture : ::testing::Test
{
    FaderFixture()
    {
        // Id 3020 is IDC_FADER_FIRST. The first paint is let run and its posts cleared, so every
        // test starts with an empty record.
        fader = page.AddChild("Fader", 3020, 10, 10, 17, 210);
        SetFaderRange(fader, 0, 400);
        RunPending();
        page.Clear();
    }
    // The knob's top row, found from its black centre line in a column clear of the fader's own.
    int KnobTop() const
    {
        // Scans column 5 from the top for the first black pixel and gives -1 if there is none. A
        // black row at 16 gives 16 - 29 / 2 = 2, the top for value 400.
        for (int y = 0; y < 210; ++y)
        {
            if (page.ChildPixel(fader, 5, y) == BLACK)
            {
                return y - KNOB_H / 2;
            }
        }
        return -1;
    }
    std::vector<win::MSG> Scrolls() const { return page.Posted(win::WM_VSCROLL); }

    win::testing::VirtualTime time;
    TestPage page;
    win::HWND fader = nullptr;
};

win::LPARAM At(int x, int y)
{
    return win::MAKELPARAM(static_cast<win::WORD>(x), static_cast<win::WORD>(y));
}

TEST_F(FaderFixture, KnobAndCentreLineFollowTheOwnersValue)
{
    // By the table, the centre line is red only from 3 to 399; 0 to 2 and the top of the range
    // leave it black. The knob's top is row 2 for 400 and 399, and 0 to 3 all land at row 179.
    struct Case
    {
        int value;
        int knobY;
        bool red;
    } cases[] = {
        {400, 2, false}, {399, 2, true},  {300, 45, true}, {200, 90, true},
        {3, 179, true},  {2, 179, false}, {1, 179, false}, {0, 179, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        SetFaderPos(fader, c.value);
        EXPECT_EQ(GetFaderPos(fader), c.value);
        EXPECT_EQ(KnobTop(), c.knobY);
        // The knob sits centred: 17 / 2 - 13 / 2 = 2.
        EXPECT_NE(page.ChildPixel(fader, 2, c.knobY + 14), page.ChildPixel(fader, 1, c.knobY + 14));
        // The centre line at x = 8, away from the knob.
        int y = c.knobY < 100 ? 190 : 20;
        EXPECT_EQ(page.ChildPixel(fader, 8, y), c.red ? RED : BLACK);
        // The sunken frame: shadow on the left, highlight on the right.
        EXPECT_EQ(page.ChildPixel(fader, 0, 100), win::GetSysColor(win::COLOR_BTNSHADOW));
        EXPECT_EQ(page.ChildPixel(fader, 16, 100), win::GetSysColor(win::COLOR_BTNHIGHLIGHT));
    }
    // A repaint draws the same state.
    win::InvalidateRect(fader, nullptr, win::TRUE);
    RunPending();
    EXPECT_EQ(KnobTop(), 179);
}

TEST_F(FaderFixture, NothingMovesWithoutDataOrRange)
{
    // Windows of other classes whose word 0 holds data of their own: a meter value and a value
    // box with a text (its word 0 points at the text).
    win::HWND meterValue = page.AddChild("VUValue", 2032, 100, 10, 10, 100);
    win::HWND valueBox = page.AddChild("FaderValue", 3040, 120, 10, 24, 13);
    win::SetWindowText(valueBox, "-0.5");
    for (win::HWND notAFader : {meterValue, valueBox})
    {
        // A window of another class reads -1 both before and after the range and position calls,
        // which change nothing in it.
        EXPECT_EQ(GetFaderPos(notAFader), -1);
        SetFaderRange(notAFader, 0, 400);
        SetFaderPos(notAFader, 200);
        EXPECT_EQ(GetFaderPos(notAFader), -1);
    }
    // The value box's text survives those calls, so they did not write through its word 0.
    char text[8] = {};
    win::SendMessage(valueBox, win::WM_GETTEXT, sizeof text, reinterpret_cast<win::LPARAM>(text));
    EXPECT_STREQ(text, "-0.5");
    // An empty range of 0 to 0 holds any position at 0, and the knob draws at the bottom row, 179.
    SetFaderRange(fader, 0, 0);
    SetFaderPos(fader, 200);
    EXPECT_EQ(GetFaderPos(fader), 0);
    EXPECT_EQ(KnobTop(), 179);
}

TEST_F(FaderFixture, DragPostsThumbTrackThenOneEndScrollAndLeavesTheKnob)
{
    // The move without a button posts nothing. The press captures the mouse, takes the focus and
    // posts one SB_THUMBTRACK for its own point, y 105, which reads 199.
    SetFaderPos(fader, 0);
    win::SendMessage(fader, win::WM_MOUSEMOVE, 0, At(5, 105));
    win::SendMessage(fader, win::WM_LBUTTONDOWN, win::MK_LBUTTON, At(5, 105));
    EXPECT_EQ(win::GetCapture(), fader);
    EXPECT_EQ(win::GetFocus(), fader);
    // Posted, never sent: nothing has reached the page yet.
    EXPECT_TRUE(Scrolls().empty());
    // Rows at or above 14 read the top of the range, 400, and rows at or below 196 read 0; between
    // them, 105 gives 199 and 15 gives 398.
    struct Move
    {
        int y;
        int position;
    } moves[] = {{14, 400}, {0, 400}, {-20, 400}, {196, 0}, {250, 0}, {105, 199}, {15, 398}};
    for (const Move& m : moves)
    {
        win::SendMessage(fader, win::WM_MOUSEMOVE, win::MK_LBUTTON, At(5, m.y));
    }
    win::SendMessage(fader, win::WM_LBUTTONUP, 0, At(5, 105));
    EXPECT_EQ(win::GetCapture(), nullptr);
    RunPending();

    auto scrolls = Scrolls();
    // That is one post for the press, one per move and one SB_ENDSCROLL at the release. The
    // position rides in the high word of wParam and the fader's handle in lParam.
    ASSERT_EQ(scrolls.size(), 2 + std::size(moves));
    EXPECT_EQ(win::LOWORD(scrolls.front().wParam), SB_THUMBTRACK);
    EXPECT_EQ(win::HIWORD(scrolls.front().wParam), 199);
    for (std::size_t i = 0; i < std::size(moves); ++i)
    {
        SCOPED_TRACE(moves[i].y);
        EXPECT_EQ(win::LOWORD(scrolls[i + 1].wParam), SB_THUMBTRACK);
        EXPECT_EQ(win::HIWORD(scrolls[i + 1].wParam), moves[i].position);
        EXPECT_EQ(scrolls[i + 1].lParam, reinterpret_cast<win::LPARAM>(fader));
    }
    EXPECT_EQ(win::LOWORD(scrolls.back().wParam), SB_ENDSCROLL);
    EXPECT_EQ(win::HIWORD(scrolls.back().wParam), 199);
    // The owner moves the knob; the fader did not. (The focus goes elsewhere first, so the caret
    // does not stand over the knob.)
    win::SetFocus(page.Handle());
    EXPECT_EQ(GetFaderPos(fader), 0);
    EXPECT_EQ(KnobTop(), 179);

    // Moves and releases after the drag report nothing.
    page.Clear();
    win::SendMessage(fader, win::WM_MOUSEMOVE, 0, At(5, 50));
    win::SendMessage(fader, win::WM_LBUTTONUP, 0, At(5, 50));
    RunPending();
    EXPECT_TRUE(Scrolls().empty());
}

TEST_F(FaderFixture, KeysAndApplicationCommandsPostTheirScrollCodes)
{
    // DLGC_WANTARROWS makes a dialog hand the arrow keys to the fader instead of moving the focus
    // with them.
    EXPECT_EQ(win::SendMessage(fader, win::WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
    struct Key
    {
        int vk;
        int code; // -1: nothing
    } keys[] = {
        {win::VK_PRIOR, SB_PAGEUP},   {win::VK_NEXT, SB_PAGEDOWN}, {win::VK_END, SB_BOTTOM},
        {win::VK_HOME, SB_TOP},       {win::VK_LEFT, SB_LINEUP},   {win::VK_UP, SB_LINEUP},
        {win::VK_RIGHT, SB_LINEDOWN}, {win::VK_DOWN, SB_LINEDOWN}, {win::VK_TAB, -1},
        {win::VK_SPACE, -1},          {win::VK_INSERT, -1},
    };
    // Left and up both mean SB_LINEUP, right and down SB_LINEDOWN. The whole wParam equals the
    // code, so a key post carries no position in its high word. Tab, space and insert post
    // nothing.
    for (const Key& k : keys)
    {
        SCOPED_TRACE(k.vk);
        page.Clear();
        win::SendMessage(fader, win::WM_KEYDOWN, static_cast<win::WPARAM>(k.vk), 0);
        RunPending();
        auto scrolls = Scrolls();
        if (k.code < 0)
        {
            EXPECT_TRUE(scrolls.empty());
            continue;
        }
        ASSERT_EQ(scrolls.size(), 1u);
        EXPECT_EQ(scrolls[0].wParam, static_cast<win::WPARAM>(k.code));
        EXPECT_EQ(scrolls[0].lParam, reinterpret_cast<win::LPARAM>(fader));
    }

    struct Command
    {
        int command;
        int code;
    } commands[] = {{APPCOMMAND_VOLUME_MUTE, SB_BOTTOM},
                    {APPCOMMAND_VOLUME_DOWN, SB_LINEDOWN},
                    {APPCOMMAND_VOLUME_UP, SB_LINEUP},
                    {11, -1}};
    // Mute jumps to SB_BOTTOM. A handled command returns TRUE, while command 11, which has no
    // scroll code, returns something else and posts nothing.
    for (const Command& c : commands)
    {
        SCOPED_TRACE(c.command);
        page.Clear();
        // The device bits above the command do not matter.
        win::LPARAM lParam = win::MAKELPARAM(0, static_cast<win::WORD>(c.command | 0x8000));
        win::LRESULT result =
            win::SendMessage(fader, win::WM_APPCOMMAND, reinterpret_cast<win::WPARAM>(fader), lParam);
        RunPending();
        auto scrolls = Scrolls();
        if (c.code < 0)
        {
            EXPECT_NE(result, win::TRUE);
            EXPECT_TRUE(scrolls.empty());
            continue;
        }
        EXPECT_EQ(result, win::TRUE);
        ASSERT_EQ(scrolls.size(), 1u);
        EXPECT_EQ(scrolls[0].wParam, static_cast<win::WPARAM>(c.code));
        EXPECT_EQ(scrolls[0].lParam, reinterpret_cast<win::LPARAM>(fader));
    }
}

TEST_F(FaderFixture, WheelReportsForTheSiblingUnderTheCursorOnly)
{
    win::HWND value = page.AddChild("FaderValue", 3040, 10, 230, 24, 13);
    TestPage other(100, 100, 500, 0);
    win::HWND stranger = other.AddChild("Fader", 3021, 10, 10, 17, 80);
    RunPending();

    // The wheel message goes to the fader, which reports it for the sibling under the point and
    // gives that window the focus: the value box at (15, 235) or the fader itself at (15, 100).
    struct Turn
    {
        int x, y;
        int delta;
        win::HWND target; // null: nothing happens
        int code;
    } turns[] = {
        {15, 235, 120, value, SB_LINEUP}, {15, 235, -120, value, SB_LINEDOWN},
        {15, 235, 0, value, SB_LINEDOWN}, {15, 100, 240, fader, SB_LINEUP},
        {515, 20, 120, nullptr, 0},  // a fader of another page
        {200, 200, 120, nullptr, 0}, // the page itself: its parent is not the fader's parent
    };
    for (const Turn& t : turns)
    {
        SCOPED_TRACE(t.delta);
        page.Clear();
        other.Clear();
        win::SetFocus(page.Handle());
        win::SendMessage(fader, win::WM_MOUSEWHEEL,
                         win::MAKEWPARAM(0, static_cast<win::WORD>(static_cast<win::SHORT>(t.delta))),
                         At(t.x, t.y));
        RunPending();
        auto scrolls = Scrolls();
        // When no sibling of the fader is under the point, neither page gets a post and the focus
        // stays where the loop put it.
        if (t.target == nullptr)
        {
            EXPECT_TRUE(scrolls.empty());
            EXPECT_TRUE(other.Posted(win::WM_VSCROLL).empty());
            EXPECT_EQ(win::GetFocus(), page.Handle());
            continue;
        }
        ASSERT_EQ(scrolls.size(), 1u);
        EXPECT_EQ(scrolls[0].wParam, static_cast<win::WPARAM>(t.code));
        EXPECT_EQ(scrolls[0].lParam, reinterpret_cast<win::LPARAM>(t.target));
        EXPECT_EQ(win::GetFocus(), t.target);
    }
    (void)stranger;
}

TEST_F(FaderFixture, CaretStandsOnTheKnobWhileFocusedAndHidesWhileDragging)
{
    SetFaderPos(fader, 200);
    win::SetFocus(fader);
    win::CaretState caret = win::GetCaretState();
    EXPECT_EQ(caret.owner, fader);
    EXPECT_EQ(caret.hideCount, 0);
    // The caret sits inside the knob. At value 200 the knob's top-left is (2, 90), and the caret
    // is inset 2 from the left and 8 from the top, 13 - 5 = 8 wide and 29 - 16 = 13 high.
    EXPECT_EQ(caret.rect.left, 2 + 2);
    EXPECT_EQ(caret.rect.top, 90 + 8);
    EXPECT_EQ(caret.rect.right - caret.rect.left, KNOB_W - 5);
    EXPECT_EQ(caret.rect.bottom - caret.rect.top, KNOB_H - 16);

    // The press hides the caret; a hideCount above 0 means hidden.
    win::SendMessage(fader, win::WM_LBUTTONDOWN, win::MK_LBUTTON, At(5, 20));
    EXPECT_GT(win::GetCaretState().hideCount, 0);
    // The owner answers the drag; the caret stays hidden while the knob moves.
    SetFaderPos(fader, 400);
    EXPECT_GT(win::GetCaretState().hideCount, 0);
    win::SendMessage(fader, win::WM_LBUTTONUP, 0, At(5, 20));
    caret = win::GetCaretState();
    EXPECT_EQ(caret.hideCount, 0);
    // After the release the caret shows again over the knob's new place: 400 puts the knob top at
    // 2, so the caret top is 10.
    EXPECT_EQ(caret.rect.top, 2 + 8);

    win::SetFocus(page.Handle());
    // Losing the focus takes the caret away, so it has no owner.
    EXPECT_EQ(win::GetCaretState().owner, nullptr);
}

// The press that closes a menu is the menu's; the release reaches whatever fader is under the
// pointer, while the caret stands on the fader that has the focus.
TEST_F(FaderFixture, AReleaseWithoutItsPressLeavesTheFocusedFadersCaret)
{
    win::HWND other = page.AddChild("Fader", 3021, 40, 10, 17, 210);
    SetFaderRange(other, 0, 400);
    SetFaderPos(other, 400);
    SetFaderPos(fader, 200);
    win::SetFocus(fader);
    RunPending();
    // Sampled before the stray release, to compare with after it.
    const win::COLORREF aboveKnob = page.ChildPixel(fader, 6, 2 + 8 + 2);

    // A release with no press before it, sent to a fader that has neither the focus nor the
    // capture.
    win::SendMessage(other, win::WM_LBUTTONUP, 0, At(5, 20));
    RunPending();

    const win::CaretState caret = win::GetCaretState();
    EXPECT_EQ(caret.owner, fader);
    EXPECT_EQ(caret.hideCount, 0);
    EXPECT_EQ(caret.rect.top, 90 + 8);
    // No inversion left where the other fader's knob would put a caret.
    EXPECT_EQ(page.ChildPixel(fader, 6, 2 + 8 + 2), aboveKnob);
    EXPECT_TRUE(Scrolls().empty());
}

TEST_F(FaderFixture, ThePointerOverItIsTheHand)
{
    win::POINT over{5, 50};
    // The pointer moves in screen coordinates, so the client point (5, 50) is converted first.
    win::ClientToScreen(fader, &over);
    win::testing::MouseMoveTo(over);
    EXPECT_NE(win::GetCursor(), nullptr);
    EXPECT_EQ(win::GetCursor(), LoadOndineCursor(IDC_FADER_HAND));
}

TEST(FaderResources, MadeWithTheFirstWindowAndGoneWithTheLast)
{
    win::testing::VirtualTime time;
    remote_test::RegisterOndineClasses();
    // The baseline is taken after the classes are registered and before any window exists, so only
    // the windows' objects count against it.
    const std::size_t baseline = win::gdi::LiveObjectCount();
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        {
            TestPage page;
            for (int s = 0; s < 16; ++s)
            {
                page.AddChild("Fader", 3020 + s, 3 + 19 * s, 28, 17, 135);
                page.AddChild("FaderValue", 3040 + s, 3 + 19 * s, 164, 24, 13);
            }
            page.AddChild("Panner", 3100, 3, 200, 100, 10);
            RunPending();
            // 33 windows share the objects: 16 faders, 16 value boxes and the panner, each adding
            // one to the count.
            EXPECT_EQ(SharedFaderResources().count, 33);
            EXPECT_NE(SharedFaderResources().knob, nullptr);
            EXPECT_EQ(SharedFaderResources().knobWidth, KNOB_W);
            EXPECT_EQ(SharedFaderResources().knobHeight, KNOB_H);
            EXPECT_EQ(SharedFaderResources().trackWidth, 21);
            EXPECT_EQ(SharedFaderResources().trackHeight, 210);
            EXPECT_NE(FaderValueFont(), nullptr);
        }
        // Destroying the page's windows releases every shared object and the value font, and the
        // GDI count returns to its baseline. The second round shows they are made again from
        // scratch.
        EXPECT_EQ(SharedFaderResources().count, 0);
        EXPECT_EQ(SharedFaderResources().knob, nullptr);
        EXPECT_EQ(FaderValueFont(), nullptr);
        EXPECT_EQ(win::gdi::LiveObjectCount(), baseline);
    }
}

TEST(FaderResources, ABitmapThatFailsToLoadIsReportedAndDrawsNothing)
{
    // A missing bitmap is reported to the debugger output only, never in a message box.
    win::testing::MessageBoxAnswerer boxes;
    win::testing::VirtualTime time;
    remote_test::RegisterOndineClasses();
    static const unsigned char notPng[] = {'n', 'o', 't', ' ', 'p', 'n', 'g'};
    // The knob is missing from the table and the track's bytes are spoilt.
    const OndineImageResource broken[] = {{143, notPng, sizeof notPng}};
    // The replacing call returns the table in use, which is put back once the page is gone.
    auto previous = ReplaceOndineBitmapTable(broken);
    {
        win::testing::DebugCapture debug;
        TestPage page;
        win::HWND fader = page.AddChild("Fader", 3020, 10, 10, 17, 210);
        // Both failures are reported during the first fader's creation, one line each.
        std::vector<std::string> lines = debug.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], "Unable to load bitmap!");
        EXPECT_EQ(lines[1], "Unable to load bitmap!");
        EXPECT_EQ(SharedFaderResources().knobHeight, 0);
        EXPECT_EQ(SharedFaderResources().trackWidth, 0);

        // The fader still works, with a knob of no size: the whole height is its travel.
        SetFaderRange(fader, 0, 400);
        SetFaderPos(fader, 200);
        RunPending();
        EXPECT_EQ(GetFaderPos(fader), 200);
        win::SendMessage(fader, win::WM_LBUTTONDOWN, win::MK_LBUTTON, At(5, 105));
        win::SendMessage(fader, win::WM_LBUTTONUP, 0, At(5, 105));
        RunPending();
        auto scrolls = page.Posted(win::WM_VSCROLL);
        ASSERT_EQ(scrolls.size(), 2u);
        // scrolls[0] is the press's report and scrolls[1] the release's; 105 * 400 / 210 is 200,
        // so the release reads 400 - 200 = 200.
        EXPECT_EQ(win::HIWORD(scrolls[1].wParam), 400 - 105 * 400 / 210);
        // No track bitmap: the class background shows inside the frame.
        EXPECT_EQ(page.ChildPixel(fader, 4, 50), win::GetSysColor(win::COLOR_BTNFACE));
    }
    // Restored only after the inner scope has destroyed the page, so later tests get the previous
    // table back.
    ReplaceOndineBitmapTable(previous);
    EXPECT_EQ(boxes.Count(), 0u);
}

TEST(FaderValue, KeepsAPrivateTextReusedForTheSameLengthAndShowsItAtThePaint)
{
    win::testing::VirtualTime time;
    TestPage page;
    win::HWND value = page.AddChild("FaderValue", 3040, 10, 10, 24, 13);
    RunPending();
    // Counts white pixels inside the value box's one-pixel border; the box paints a dark grey face
    // with white text on it.
    auto whitePixels = [&]
    {
        int n = 0;
        for (int y = 1; y < 12; ++y)
        {
            for (int x = 1; x < 23; ++x)
            {
                n += page.ChildPixel(value, x, y) == win::RGB(255, 255, 255);
            }
        }
        return n;
    };
    EXPECT_EQ(whitePixels(), 0);
    EXPECT_EQ(page.ChildPixel(value, 5, 5), win::RGB(64, 64, 64));

    win::SetWindowText(value, "-0.5");
    // Word 0 holds the address of the box's own copy of the text.
    const win::LONG_PTR first = win::GetWindowLongPtr(value, 0);
    EXPECT_EQ(whitePixels(), 0); // shown at the next paint, not before
    RunPending();
    const int shortText = whitePixels();
    EXPECT_GT(shortText, 0);

    EXPECT_EQ(win::SendMessage(value, win::WM_SETTEXT, 0, reinterpret_cast<win::LPARAM>("-1.0")), win::TRUE);
    // A text of the same length, four characters, reuses the same buffer, so word 0 does not
    // change.
    EXPECT_EQ(win::GetWindowLongPtr(value, 0), first);
    char buffer[16];
    EXPECT_EQ(win::SendMessage(value, win::WM_GETTEXT, sizeof buffer, reinterpret_cast<win::LPARAM>(buffer)), 4);
    EXPECT_STREQ(buffer, "-1.0");
    EXPECT_EQ(win::SendMessage(value, win::WM_GETTEXTLENGTH, 0, 0), 4);

    win::SetWindowText(value, "-39.5");
    RunPending();
    win::SendMessage(value, win::WM_GETTEXT, sizeof buffer, reinterpret_cast<win::LPARAM>(buffer));
    EXPECT_STREQ(buffer, "-39.5");
    // The longer text draws more white pixels than the four-character one.
    EXPECT_GT(whitePixels(), shortText);

    // A short buffer gets the text cut and terminated.
    char small[4];
    std::memset(small, 'x', sizeof small);
    // WM_GETTEXT copies at most size - 1 = 3 characters, adds the terminator and returns the count
    // copied, not the full length of 5.
    EXPECT_EQ(win::SendMessage(value, win::WM_GETTEXT, sizeof small, reinterpret_cast<win::LPARAM>(small)), 3);
    EXPECT_STREQ(small, "-39");

    // A null text is an empty one.
    EXPECT_EQ(win::SendMessage(value, win::WM_SETTEXT, 0, 0), win::TRUE);
    EXPECT_EQ(win::SendMessage(value, win::WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_EQ(win::SendMessage(value, win::WM_GETTEXT, sizeof buffer, reinterpret_cast<win::LPARAM>(buffer)), 0);
    EXPECT_STREQ(buffer, "");
}

TEST(Panner, ReportsDragsAndKeysAndLabelsItsPan)
{
    win::testing::VirtualTime time;
    TestPage page;
    win::HWND panner = page.AddChild("Panner", 3100, 10, 10, 100, 10);
    win::HWND label = page.AddChild("RemoteTestPage", 3101, 10, 30, 40, 10);
    // The label is a plain test-page window; the panner writes its pan into that window's text.
    SetPannerLabel(panner, label);
    RunPending();

    struct Label
    {
        int pan;
        const char* text;
    } labels[] = {{-64, "<L>"}, {-10, "L10"}, {0, "<C>"}, {7, "R7"}, {64, "<R>"}, {200, "<R>"}};
    for (const Label& l : labels)
    {
        SCOPED_TRACE(l.pan);
        SetPannerPos(panner, l.pan);
        RunPending();
        char text[16] = {};
        win::GetWindowText(label, text, sizeof text);
        EXPECT_STREQ(text, l.text);
    }
    // The cyan line at (pan + 63) / (128 / 100) = pan + 63, kept inside the frame.
    SetPannerPos(panner, -20);
    RunPending();
    EXPECT_EQ(page.ChildPixel(panner, 43, 5), win::RGB(0, 255, 255));
    EXPECT_EQ(page.ChildPixel(panner, 50, 5), win::RGB(80, 80, 80));

    page.Clear();
    win::SendMessage(panner, win::WM_LBUTTONDOWN, win::MK_LBUTTON, At(40, 5));
    // By the expected list the drag reads x - 15, so 15 gives 0 and 0 gives -15, while 100 and
    // -100 are held at 64 and -64.
    for (int x : {15, 100, 0, -100})
    {
        win::SendMessage(panner, win::WM_MOUSEMOVE, win::MK_LBUTTON, At(x, 5));
    }
    win::SendMessage(panner, win::WM_LBUTTONUP, 0, At(20, 5));
    for (int vk : {win::VK_HOME, win::VK_LEFT, win::VK_RIGHT, win::VK_UP})
    {
        win::SendMessage(panner, win::WM_KEYDOWN, static_cast<win::WPARAM>(vk), 0);
    }
    win::SendMessage(panner, win::WM_MOUSEWHEEL, win::MAKEWPARAM(0, 120), At(40, 15));
    RunPending();
    auto scrolls = page.Posted(win::WM_HSCROLL);
    // In the low word, 5 and 8 are SB_THUMBTRACK and SB_ENDSCROLL, and 0 and 1 are SB_LINELEFT and
    // SB_LINERIGHT. The eleven inputs yield these eight posts, so three of them post nothing.
    const win::WPARAM expected[] = {
        win::MAKEWPARAM(5, 0),
        win::MAKEWPARAM(5, 64),
        win::MAKEWPARAM(5, static_cast<win::WORD>(-15)),
        win::MAKEWPARAM(5, static_cast<win::WORD>(-64)),
        win::MAKEWPARAM(8, 5),
        win::MAKEWPARAM(8, 0),
        win::MAKEWPARAM(0, 0),
        win::MAKEWPARAM(1, 0),
    };
    ASSERT_EQ(scrolls.size(), std::size(expected));
    for (std::size_t i = 0; i < scrolls.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(scrolls[i].wParam, expected[i]);
        EXPECT_EQ(scrolls[i].lParam, reinterpret_cast<win::LPARAM>(panner));
    }
    EXPECT_EQ(win::SendMessage(panner, win::WM_GETDLGCODE, 0, 0), DLGC_WANTARROWS);
}

TEST(FaderClasses, RegisteredAsControlsOfThePage)
{
    remote_test::RegisterOndineClasses();
    struct Expected
    {
        const char* name;
        win::HBRUSH background;
    } classes[] = {
        {"Fader", win::GetSysColorBrush(win::COLOR_BTNFACE)},
        {"Panner", static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH))},
        {"FaderValue", static_cast<win::HBRUSH>(win::GetStockObject(win::BLACK_BRUSH))},
    };
    for (const Expected& e : classes)
    {
        SCOPED_TRACE(e.name);
        win::WNDCLASS wc;
        ASSERT_TRUE(win::GetClassInfo(nullptr, e.name, &wc));
        // All three classes redraw fully on a resize and keep one pointer-sized extra word, word
        // 0, for their own data.
        EXPECT_EQ(wc.style, win::CS_HREDRAW | win::CS_VREDRAW);
        EXPECT_EQ(wc.cbWndExtra, static_cast<int>(sizeof(void*)));
        EXPECT_EQ(wc.hbrBackground, e.background);
    }
    // Registered once per process: a second registration fails at the first class.
    EXPECT_FALSE(RegisterFaderClasses(nullptr));
}

} // namespace

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/display/Presenter.h"

#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Display.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Rect.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace resources
{
extern const unsigned char probe_png[];
extern const std::size_t probe_png_size;
} // namespace resources

namespace win
{
namespace
{

TEST(Input, ClickGoesToTheWindowUnderThePointWithTheModifiersHeld)
{
    testing::VirtualTime time;
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    TestWindow child(WS_CHILD | WS_VISIBLE, 0, frame.hwnd, 100, 50, 80, 40);
    bool shiftAtDown = false;
    bool ctrlAtDown = true;
    child.onMessage = [&](UINT message, WPARAM, LPARAM) {
        if (message == WM_LBUTTONDOWN)
        {
            shiftAtDown = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
            ctrlAtDown = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        }
    };
    testing::Click(frame.hwnd, POINT{110, 60}, testing::Shift);
    ASSERT_EQ(child.Count(WM_LBUTTONDOWN), 1u);
    EXPECT_EQ(child.Count(WM_LBUTTONUP), 1u);
    MSG down = child.Last(WM_LBUTTONDOWN);
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(down.lParam)), 10);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(down.lParam)), 10);
    EXPECT_TRUE(down.wParam & MK_SHIFT);
    EXPECT_TRUE(shiftAtDown);
    EXPECT_FALSE(ctrlAtDown);
    EXPECT_FALSE(GetKeyState(VK_SHIFT) & 0x8000);
    EXPECT_EQ(frame.Count(WM_LBUTTONDOWN), 0u);

    // Without CS_DBLCLKS a double click is two presses; a right click asks for a context menu.
    testing::DoubleClick(child.hwnd, POINT{5, 5});
    EXPECT_EQ(child.Count(WM_LBUTTONDOWN), 3u);
    EXPECT_EQ(child.Count(WM_LBUTTONDBLCLK), 0u);
    testing::RightClick(child.hwnd, POINT{5, 5});
    EXPECT_EQ(child.Count(WM_RBUTTONDOWN), 1u);
    EXPECT_EQ(child.Count(WM_CONTEXTMENU), 1u);
}

TEST(Input, ASizingBorderDraggedResizesTheWindowAndEscapePutsItBack)
{
    testing::VirtualTime time;
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 100, 100, 400, 300);
    auto drag = [](POINT from, POINT to)
    {
        testing::QueueMouseDownAt(from);
        testing::QueueMouseMoveTo(to);
        testing::QueueMouseUpAt(to);
        testing::PumpInput();
    };
    auto rect = [&]
    {
        RECT r{};
        GetWindowRect(frame.hwnd, &r);
        return r;
    };
    struct Case
    {
        const char* what;
        POINT from;
        POINT to;
        RECT after;
    } cases[] = {
        {"right edge in", {498, 250}, {458, 260}, {100, 100, 460, 400}},
        {"bottom-left corner", {101, 398}, {121, 378}, {120, 100, 460, 380}},
        {"top edge far down: the smallest height", {300, 101}, {300, 370}, {120, 346, 460, 380}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        drag(c.from, c.to);
        const RECT r = rect();
        EXPECT_EQ(r.left, c.after.left);
        EXPECT_EQ(r.top, c.after.top);
        EXPECT_EQ(r.right, c.after.right);
        EXPECT_EQ(r.bottom, c.after.bottom);
    }
    EXPECT_EQ(frame.Count(WM_ENTERSIZEMOVE), 3u);
    EXPECT_EQ(frame.Count(WM_EXITSIZEMOVE), 3u);

    // Escape while the border is held, as the pointer has moved it.
    frame.onMessage = [&](UINT message, WPARAM, LPARAM)
    {
        if (message == WM_SIZING)
        {
            PostMessage(frame.hwnd, WM_KEYDOWN, VK_ESCAPE, 1);
        }
    };
    const RECT before = rect();
    drag(POINT{before.right - 1, 360}, POINT{before.right - 50, 360});
    const RECT after = rect();
    EXPECT_TRUE(EqualRect(&before, &after));
}

// A display that records every pointer shape a window was given, and keeps the input sink of
// the last window it made, to report input as the display would.
struct RecordingDisplay final : display::Presenter
{
    struct Window final : display::DisplayWindow
    {
        explicit Window(std::vector<display::PointerShape>& log) : shapes(log) {}
        void SetTitle(const std::string&) override {}
        void SetPlacement(int, int, int, int) override {}
        void Show(bool) override {}
        void Present(const gdi::Surface&, const RECT*) override {}
        void SetPointerShape(const display::PointerShape& shape) override { shapes.push_back(shape); }
        std::vector<display::PointerShape>& shapes;
    };

    const char* Name() const override { return "recording"; }
    std::unique_ptr<display::DisplayWindow> CreateDisplayWindow(const display::DisplayWindowSpec&,
                                                                display::InputSink* input) override
    {
        sink = input;
        return std::make_unique<Window>(shapes);
    }
    int PumpEvents() override { return 0; }
    std::vector<display::PointerShape> shapes;
    display::InputSink* sink = nullptr;
};

// A window class whose windows show that cursor.
void RegisterCursorClass(const char* name, HCURSOR cursor)
{
    WNDCLASS wc{};
    wc.lpszClassName = name;
    wc.lpfnWndProc = &DefWindowProc;
    wc.hCursor = cursor;
    RegisterClass(&wc);
}

// Tests of input as the display reports it, on the virtual clock.
class InputFromTheDisplay : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto owned = std::make_unique<RecordingDisplay>();
        recording = owned.get();
        SetPresenter(std::move(owned));
    }
    void TearDown() override { SetPresenter(nullptr); }

    testing::VirtualTime time;
    RecordingDisplay* recording = nullptr;
    std::vector<display::PointerShape>& Shapes() { return recording->shapes; }
};

// As the pointer moves, the window under it picks the cursor through WM_SETCURSOR: the sizing
// arrows over a border, the class's cursor in a client area, and a parent may decide for its
// children first; the display is told of each change once, and nothing while a window has the
// capture.
TEST_F(InputFromTheDisplay, ThePointerShowsTheCursorOfTheWindowAndPartUnderIt)
{
    std::vector<display::PointerShape>& shapes = Shapes();
    HCURSOR image =
        CreateIconFromPng(::resources::probe_png, ::resources::probe_png_size, FALSE, POINT{3, 4});
    ASSERT_NE(image, nullptr);
    RegisterCursorClass("CursorTestChild", image);
    RegisterCursorClass("CursorTestPanel", LoadCursor(nullptr, IDC_ARROW));

    // The child lies on a panel of the arrow's class: what shows is the child's own.
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 100, 100, 400, 300);
    HWND panel = CreateWindowEx(0, "CursorTestPanel", "", WS_CHILD | WS_VISIBLE, 50, 50, 200, 150, frame.hwnd,
                                nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "CursorTestChild", "", WS_CHILD | WS_VISIBLE, 50, 50, 80, 40, panel,
                                nullptr, nullptr, nullptr);
    bool frameDecides = false;
    frame.answer = [&](UINT message, WPARAM, LPARAM, LRESULT& result)
    {
        if (message != WM_SETCURSOR || !frameDecides)
        {
            return false;
        }
        SetCursor(LoadCursor(nullptr, IDC_WAIT));
        result = TRUE;
        return true;
    };
    POINT inChild{0, 0};
    ClientToScreen(child, &inChild);
    inChild.x += 10;
    inChild.y += 10;

    struct Case
    {
        const char* what;
        POINT at;
        HCURSOR shown;
    } cases[] = {
        {"left border", {101, 250}, LoadCursor(nullptr, IDC_SIZEWE)},
        {"top border", {300, 101}, LoadCursor(nullptr, IDC_SIZENS)},
        {"bottom-right corner", {498, 398}, LoadCursor(nullptr, IDC_SIZENWSE)},
        {"top-right corner", {498, 101}, LoadCursor(nullptr, IDC_SIZENESW)},
        {"caption", {200, 112}, LoadCursor(nullptr, IDC_ARROW)},
        {"a child with a cursor of its class", inChild, image},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testing::MouseMoveTo(c.at);
        EXPECT_EQ(GetCursor(), c.shown);
        ASSERT_FALSE(shapes.empty());
        EXPECT_EQ(shapes.back().key, reinterpret_cast<std::uintptr_t>(c.shown));
        EXPECT_EQ(shapes.back().standardId, SystemCursorId(c.shown));
    }
    // An image cursor reaches the display with its picture and hot spot.
    EXPECT_EQ(shapes.back().standardId, 0u);
    EXPECT_FALSE(shapes.back().picture.color.Empty());
    EXPECT_EQ(shapes.back().hotX, 3);
    EXPECT_EQ(shapes.back().hotY, 4);

    // The same cursor again is no news to the display.
    const std::size_t told = shapes.size();
    testing::MouseMoveTo(POINT{inChild.x + 1, inChild.y});
    EXPECT_EQ(shapes.size(), told);

    // The parent answers for its children first.
    frameDecides = true;
    testing::MouseMoveTo(inChild);
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    frameDecides = false;

    // While a window holds the capture nobody is asked.
    SetCapture(child);
    testing::MouseMoveTo(POINT{101, 250});
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_WAIT));
    ReleaseCapture();

    // Over a window disabled for a modal dialog the display's moves reach nobody, and the
    // pointer is the arrow.
    EnableWindow(frame.hwnd, FALSE);
    const std::size_t movesBefore = frame.Count(WM_MOUSEMOVE) + frame.Count(WM_NCMOUSEMOVE);
    ASSERT_NE(recording->sink, nullptr);
    recording->sink->OnMouseMove(inChild.x, inChild.y);
    testing::PumpInput();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_ARROW));
    EXPECT_EQ(frame.Count(WM_MOUSEMOVE) + frame.Count(WM_NCMOUSEMOVE), movesBefore);
    EnableWindow(frame.hwnd, TRUE);
    DestroyWindow(panel);
    DestroyCursor(image);
}

// What lies under a still pointer changes as windows come and go: the window under it picks its
// cursor again as on a move. Once the pointer has left the program's windows, nobody is asked.
TEST_F(InputFromTheDisplay, TheCursorFollowsWindowsThatComeAndGoUnderAStillPointer)
{
    const HCURSOR hand = LoadCursor(nullptr, IDC_HAND);
    const HCURSOR arrow = LoadCursor(nullptr, IDC_ARROW);
    const HCURSOR beam = LoadCursor(nullptr, IDC_IBEAM);
    RegisterCursorClass("StillPointerChild", hand);
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 100, 100, 400, 300);
    HWND child = CreateWindowEx(0, "StillPointerChild", "", WS_CHILD | WS_VISIBLE, 50, 50, 80, 40, frame.hwnd,
                                nullptr, nullptr, nullptr);
    display::InputSink* frameInput = recording->sink;
    ASSERT_NE(frameInput, nullptr);
    POINT over{10, 10};
    ClientToScreen(child, &over);
    frameInput->OnMouseMove(over.x, over.y);
    testing::PumpInput();
    ASSERT_EQ(GetCursor(), hand);

    // A modal dialog away from the pointer disables its owner: over it the pointer is the arrow.
    EnableWindow(frame.hwnd, FALSE);
    TestWindow dialog(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, frame.hwnd, 600, 500, 200, 120);
    testing::PumpInput();
    EXPECT_EQ(GetCursor(), arrow);
    EnableWindow(frame.hwnd, TRUE);
    ShowWindow(dialog.hwnd, SW_HIDE);
    testing::PumpInput();
    EXPECT_EQ(GetCursor(), hand);

    // A window appearing under the pointer has it come in without a move.
    TestWindow cover(WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, frame.hwnd, over.x - 50, over.y - 50, 100, 100);
    cover.answer = [&](UINT message, WPARAM, LPARAM, LRESULT& result)
    {
        if (message != WM_SETCURSOR)
        {
            return false;
        }
        SetCursor(beam);
        result = TRUE;
        return true;
    };
    frameInput->OnPointerLeft();
    recording->sink->OnPointerEntered(over.x, over.y);
    testing::PumpInput();
    EXPECT_EQ(GetCursor(), beam);

    recording->sink->OnPointerLeft();
    const std::size_t moves = cover.Count(WM_MOUSEMOVE) + cover.Count(WM_NCMOUSEMOVE);
    ShowWindow(dialog.hwnd, SW_SHOW);
    testing::PumpInput();
    EXPECT_EQ(cover.Count(WM_MOUSEMOVE) + cover.Count(WM_NCMOUSEMOVE), moves);
}

// A modifier let go while another program had the keyboard is let go here too when the display
// next reports input, and one held down from elsewhere counts as held: a Space after Alt+F4 hid
// the window and it came back is a plain Space, and a click with Control held elsewhere has it.
TEST_F(InputFromTheDisplay, ModifiersFollowTheDisplayAlsoWhenTheirKeysWentElsewhere)
{
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 100, 100, 400, 300);
    ASSERT_NE(recording->sink, nullptr);
    SetFocus(frame.hwnd);
    recording->sink->OnModifiers(false, false, false);
    recording->sink->OnKey(VK_MENU, true);
    testing::PumpInput();
    EXPECT_EQ(frame.Count(WM_SYSKEYDOWN), 1u);

    // The release went to another program; the next key says Alt is up.
    recording->sink->OnModifiers(false, false, false);
    recording->sink->OnKey(VK_SPACE, true);
    recording->sink->OnChar(' ');
    testing::PumpInput();
    EXPECT_FALSE(GetAsyncKeyState(VK_MENU) & 0x8000);
    EXPECT_FALSE(GetKeyState(VK_MENU) & 0x8000);
    EXPECT_EQ(frame.Count(WM_KEYDOWN), 1u);
    EXPECT_EQ(frame.Count(WM_CHAR), 1u);
    EXPECT_EQ(frame.Count(WM_SYSCHAR), 0u);
    recording->sink->OnKey(VK_SPACE, false);

    recording->sink->OnModifiers(false, true, false);
    recording->sink->OnMouse(300, 250, display::MouseButton::Left, true);
    recording->sink->OnMouse(300, 250, display::MouseButton::Left, false);
    testing::PumpInput();
    ASSERT_EQ(frame.Count(WM_LBUTTONDOWN), 1u);
    EXPECT_TRUE(frame.Last(WM_LBUTTONDOWN).wParam & MK_CONTROL);
    recording->sink->OnModifiers(false, false, false);
}

// The desktop's close request (a window manager's close, a task bar's) closes the window as its
// close box does, but not while the window is disabled for a modal dialog or message box.
TEST_F(InputFromTheDisplay, TheDesktopsCloseRequestDoesNothingToADisabledWindow)
{
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 100, 100, 400, 300);
    display::InputSink* frameInput = recording->sink;
    ASSERT_NE(frameInput, nullptr);
    frame.answer = [](UINT message, WPARAM, LPARAM, LRESULT& result)
    {
        result = 0;
        return message == WM_CLOSE;
    };

    EnableWindow(frame.hwnd, FALSE);
    frameInput->OnClose();
    testing::PumpInput();
    EXPECT_EQ(frame.Count(WM_SYSCOMMAND), 0u);
    EXPECT_EQ(frame.Count(WM_CLOSE), 0u);

    EnableWindow(frame.hwnd, TRUE);
    frameInput->OnClose();
    testing::PumpInput();
    EXPECT_EQ(frame.Count(WM_CLOSE), 1u);
}

// The window menu: Alt+Space opens it under the caption, a right click on the caption where the
// pointer is; what it offers follows the caption's buttons, and the item chosen is its system command.
TEST(Input, TheWindowMenuOpensFromTheKeyboardAndTheCaptionAndSendsItsCommand)
{
    testing::VirtualTime time;
    TestWindow frame(WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 0, nullptr, 100, 100, 400, 300);
    SetFocus(frame.hwnd);
    auto texts = [](HMENU menu) {
        std::vector<std::string> items;
        for (int i = 0; i < GetMenuItemCount(menu); ++i)
        {
            char text[64] = {};
            GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            const bool grey = (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_GRAYED) != 0;
            items.push_back(std::string(text) + (grey ? " (grey)" : ""));
        }
        return items;
    };
    auto syscommands = [&] {
        std::vector<WPARAM> commands;
        for (const MSG& m : frame.log)
        {
            if (m.message == WM_SYSCOMMAND && (m.wParam & 0xFFF0) != SC_KEYMENU)
            {
                commands.push_back(m.wParam & 0xFFF0);
            }
        }
        return commands;
    };

    RECT window{};
    GetWindowRect(frame.hwnd, &window);
    testing::MenuUser fromKeys({[&](const MenuTrackingState& s) {
        EXPECT_EQ(texts(s.levels[0].menu),
                  (std::vector<std::string>{"&Restore (grey)", "Mi&nimize", "Ma&ximize (grey)", "", "&Close\tAlt+F4"}));
        RECT popup{};
        GetWindowRect(s.levels[0].window, &popup);
        EXPECT_EQ(popup.left, window.left + GetSystemMetrics(SM_CXDLGFRAME));
        EXPECT_GE(popup.top, window.top + GetSystemMetrics(SM_CYCAPTION));
        testing::TypeText("n");
        return true;
    }});
    testing::PressKey(VK_SPACE, testing::Alt);
    EXPECT_TRUE(fromKeys.Done());
    testing::RunPending();
    EXPECT_EQ(syscommands(), std::vector<WPARAM>{SC_MINIMIZE});
    EXPECT_TRUE(IsIconic(frame.hwnd));
    ShowWindow(frame.hwnd, SW_RESTORE);

    // A right click in the client area opens no window menu.
    {
        testing::MenuUser none({});
        testing::RightClick(frame.hwnd, POINT{50, 50});
        EXPECT_EQ(frame.Count(WM_CONTEXTMENU), 1u);
        EXPECT_TRUE(none.Done());
    }

    // On the caption: opened where the pointer is, and Close closes.
    const POINT onCaption{window.left + 150, window.top + GetSystemMetrics(SM_CYCAPTION) / 2};
    testing::MenuUser fromCaption({[&](const MenuTrackingState& s) {
        RECT popup{};
        GetWindowRect(s.levels[0].window, &popup);
        EXPECT_EQ(popup.left, onCaption.x);
        EXPECT_EQ(popup.top, onCaption.y);
        testing::TypeText("c");
        return true;
    }});
    testing::MouseDownAt(onCaption, testing::MouseButton::Right);
    testing::MouseUpAt(onCaption, testing::MouseButton::Right);
    EXPECT_TRUE(fromCaption.Done());
    testing::RunPending();
    EXPECT_EQ(syscommands(), (std::vector<WPARAM>{SC_MINIMIZE, SC_CLOSE}));
    EXPECT_EQ(frame.Count(WM_CLOSE), 1u);
}

TEST(Input, KeysAndTextGoToTheFocusWindow)
{
    testing::VirtualTime time;
    TestWindow frame(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, nullptr, 0, 0, 400, 300);
    TestWindow child(WS_CHILD | WS_VISIBLE, 0, frame.hwnd, 10, 10, 80, 40);
    SetFocus(child.hwnd);
    bool ctrlAtKey = false;
    child.onMessage = [&](UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_KEYDOWN && wParam == 'S')
        {
            ctrlAtKey = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        }
    };
    testing::PressKey('S', testing::Ctrl);
    EXPECT_TRUE(ctrlAtKey);
    testing::TypeText("ab");
    testing::PressKey(VK_RETURN);
    std::string chars;
    for (const MSG& m : child.log)
    {
        if (m.message == WM_CHAR)
        {
            chars += static_cast<char>(m.wParam);
        }
    }
    EXPECT_EQ(chars, "\x13" "ab\r"); // Ctrl+S makes its control code
}

} // namespace
} // namespace win

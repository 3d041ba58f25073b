#include <gtest/gtest.h>

#include "platform/testing/Input.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Focus.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/tests/UiTestWindow.h"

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

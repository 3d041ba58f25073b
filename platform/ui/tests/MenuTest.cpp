#include <gtest/gtest.h>

#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/ui/Menu.h"
#include "platform/ui/tests/UiTestWindow.h"

namespace win
{
namespace
{

std::vector<MenuTemplateItem> NestedItems()
{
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
            ids.push_back(LOWORD(static_cast<DWORD_PTR>(m.wParam)));
        }
    }
    return ids;
}

TEST(Menu, ByCommandReachesNestedPopups)
{
    HMENU bar = LoadMenuFromTemplate(NestedItems(), false);
    EXPECT_EQ(CheckMenuItem(bar, 202, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
    HMENU rate = GetSubMenu(GetSubMenu(bar, 0), 2);
    EXPECT_TRUE(GetMenuState(rate, 1, MF_BYPOSITION) & MF_CHECKED);
    EXPECT_TRUE(CheckMenuRadioItem(bar, 201, 203, 201, MF_BYCOMMAND));
    EXPECT_TRUE(GetMenuState(bar, 201, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(bar, 202, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(bar, 203, MF_BYCOMMAND | MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    char text[32];
    EXPECT_EQ(GetMenuString(bar, 300, text, sizeof text, MF_BYCOMMAND), 6);
    EXPECT_STREQ(text, "&About");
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
        EXPECT_TRUE(TrackPopupMenu(view, TPM_LEFTALIGN, 50, 50, 0, owner.hwnd, nullptr));
        EXPECT_TRUE(chooser.Chosen());
    }
    // Both popups were prepared by the owner, and the command waits in the queue until the
    // menu is gone.
    EXPECT_EQ(owner.Count(WM_INITMENUPOPUP), 2u);
    EXPECT_TRUE(Commands(owner).empty());
    testing::RunPending();
    EXPECT_EQ(Commands(owner), std::vector<UINT>{202});

    // TPM_RETURNCMD gives the command back instead.
    {
        testing::MenuCommandChooser chooser(100);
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
    EXPECT_FALSE(testing::ChooseMenuCommand(frame.hwnd, 203)); // grayed
    EXPECT_FALSE(testing::ChooseMenuCommand(frame.hwnd, 999));
    EXPECT_EQ(Commands(frame), (std::vector<UINT>{300, 201}));
}

} // namespace
} // namespace win

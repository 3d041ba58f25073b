// The main window as the user handles it: its fixed size and remembered place, the "&Mixer"
// menu of connections, the VX-FW channel mode, and the connection pane following the link.

#include <gtest/gtest.h>

#include <climits>

#include "converter_link/OndineRemote.h"
#include "platform/framework/App.h"
#include "platform/testing/Input.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Surface.h"
#include "remote_app/tests/program/ProgramTestSupport.h"
#include "sim/world/DefaultWorld.h"

namespace program_test
{
namespace
{

class MainFrame : public OndineProgramTest
{
protected:
    void StartDefault()
    {
        MakeWorld(DefaultWorld());
        ASSERT_TRUE(Start());
        Run(100);
    }
    int Profile(const char* entry) { return static_cast<int>(m_app->GetProfileInt("", entry, -12345)); }
};

TEST_F(MainFrame, ASavedPositionIsUsedAndPulledBackOntoTheDesktop)
{
    win::RECT desktop{};
    win::GetWindowRect(win::GetDesktopWindow(), &desktop);
    struct Case
    {
        const char* name;
        int savedX;
        int savedY;
        int left;
        int top;
    };
    const Case cases[] = {
        {"on the desktop", 40, 30, 40, 30},
        {"right of the desktop", desktop.right + 500, 30, desktop.right - 150, 30},
        {"below the desktop", 40, desktop.bottom + 10, 40, desktop.bottom - 150},
        {"above and left of it", -900, -50, desktop.left, desktop.top},
        {"150 pixels left of the right edge", desktop.right - 150, 30, desktop.right - 150, 30},
        {"one pixel further right", desktop.right - 149, 30, desktop.right - 150, 30},
        {"150 pixels above the bottom edge", 40, desktop.bottom - 150, 40, desktop.bottom - 150},
        {"one pixel further down", 40, desktop.bottom - 149, 40, desktop.bottom - 150},
        {"one pixel left of and above the desktop", desktop.left - 1, desktop.top - 1, desktop.left,
         desktop.top},
        // Stored values are whole 32-bit numbers; those within 150 of the largest int once
        // overflowed the test and were kept as they were.
        {"the largest int", INT_MAX, INT_MAX, desktop.right - 150, desktop.bottom - 150},
        {"0x7FFFFFA0", 0x7FFFFFA0, 0x7FFFFFA0, desktop.right - 150, desktop.bottom - 150},
        {"the first that overflowed", 0x7FFFFF6A, 0x7FFFFF6A, desktop.right - 150, desktop.bottom - 150},
        {"the smallest int", INT_MIN, INT_MIN, desktop.left, desktop.top},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MakeWorld(DefaultWorld());
        CWinApp profile("Tern Ondine Mixer");
        profile.SetRegistryKey("Tern");
        profile.WriteProfileInt("", "WindowX", c.savedX);
        profile.WriteProfileInt("", "WindowY", c.savedY);
        ASSERT_TRUE(Start());
        const win::RECT rect = WindowRect();
        EXPECT_EQ(rect.left, c.left);
        EXPECT_EQ(rect.top, c.top);
        EXPECT_EQ(rect.right - rect.left, MAIN_FRAME_WIDTH);
        // Closing stores the place the window opened at, not what was stored before.
        Frame()->SendMessage(win::WM_CLOSE);
        EXPECT_EQ(Profile("WindowX"), c.left);
        EXPECT_EQ(Profile("WindowY"), c.top);
        TearDown();
        m_boxes = std::make_unique<win::testing::MessageBoxAnswerer>();
        m_dialogs = std::make_unique<win::testing::DialogAnswerer>();
    }
}

TEST_F(MainFrame, DraggingABorderMovesTheWindowAndMaximisingKeepsItsSize)
{
    StartDefault();
    const win::RECT start = WindowRect();
    const int width = start.right - start.left;
    const int height = start.bottom - start.top;

    // The right edge dragged 30 pixels out: the whole window slides by 30.
    win::RECT proposed = start;
    proposed.right += 30;
    Frame()->SendMessage(win::WM_SIZING, 2 /* WMSZ_RIGHT */, reinterpret_cast<win::LPARAM>(&proposed));
    EXPECT_EQ(proposed.left, start.left + 30);
    EXPECT_EQ(proposed.right - proposed.left, width);
    // The top edge dragged up by 20: the window moves with it, bottom included.
    proposed = start;
    proposed.top -= 20;
    Frame()->SendMessage(win::WM_SIZING, 3 /* WMSZ_TOP */, reinterpret_cast<win::LPARAM>(&proposed));
    EXPECT_EQ(proposed.top, start.top - 20);
    EXPECT_EQ(proposed.bottom - proposed.top, height);

    // The same with the mouse: the left border pressed and dragged 30 pixels in.
    const win::POINT border{start.left + 2, (start.top + start.bottom) / 2};
    win::testing::QueueMouseDownAt(border);
    win::testing::QueueMouseMoveTo(win::POINT{border.x + 30, border.y});
    win::testing::QueueMouseUpAt(win::POINT{border.x + 30, border.y});
    win::testing::PumpInput();
    const win::RECT dragged = WindowRect();
    EXPECT_EQ(dragged.left, start.left + 30);
    EXPECT_EQ(dragged.top, start.top);
    EXPECT_EQ(dragged.right - dragged.left, width);
    EXPECT_EQ(dragged.bottom - dragged.top, height);

    Frame()->ShowWindow(win::SW_MAXIMIZE);
    Run(20);
    const win::RECT maximised = WindowRect();
    EXPECT_EQ(maximised.right - maximised.left, width);
    EXPECT_EQ(maximised.bottom - maximised.top, height);
}

TEST_F(MainFrame, ClosingSavesThePositionUnlessMinimised)
{
    StartDefault();
    Frame()->SetWindowPos(nullptr, 120, 80, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    const win::HWND frame = Frame()->GetSafeHwnd();
    ASSERT_TRUE(win::testing::ChooseMenuCommand(frame, ID_APP_EXIT));
    EXPECT_FALSE(win::IsWindow(frame));
    EXPECT_EQ(Profile("WindowX"), 120);
    EXPECT_EQ(Profile("WindowY"), 80);
    TearDown();

    m_boxes = std::make_unique<win::testing::MessageBoxAnswerer>();
    m_dialogs = std::make_unique<win::testing::DialogAnswerer>();
    StartDefault();
    // What an earlier run left.
    m_app->WriteProfileInt("", "WindowX", 120);
    m_app->WriteProfileInt("", "WindowY", 80);
    Frame()->SetWindowPos(nullptr, 300, 200, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER);
    Frame()->ShowWindow(win::SW_MINIMIZE);
    ASSERT_TRUE(win::IsIconic(Frame()->GetSafeHwnd()));
    Frame()->SendMessage(win::WM_CLOSE);
    EXPECT_EQ(Profile("WindowX"), 120);
    EXPECT_EQ(Profile("WindowY"), 80);
}

TEST_F(MainFrame, TheMixerMenuListsTheConnectionsMarksTheSelectedOneAndKeepsIt)
{
    StartDefault();
    char description[256] = {};
    Converter()->GetConnectionDescription(0, description, 255);

    const std::vector<std::string> items = MixerMenuItems();
    const std::vector<std::string> expected = {description, "-", "&About Ondine Remote...", "E&xit"};
    EXPECT_EQ(items, expected);
    EXPECT_NE(MenuItemState(ID_CONNECTION_FIRST) & win::MF_CHECKED, 0u);
    // Opening it again rebuilds it rather than adding to it.
    EXPECT_EQ(MixerMenuItems().size(), expected.size());
    win::WORD selected = 0xFFFF;
    Converter()->GetSelectedConnection(&selected);
    EXPECT_EQ(selected, 0);

    // Choosing the connection as a user does keeps the view on it.
    ASSERT_TRUE(win::testing::ChooseMenuCommand(Frame()->GetSafeHwnd(), ID_CONNECTION_FIRST));
    EXPECT_EQ(View()->GetConnectionIndex(), 0);
}

TEST_F(MainFrame, ChoosingAChannelModeShowsResettingAndTheCardComesBackInIt)
{
    StartDefault();
    ASSERT_EQ(StatusPane(), "Connected");
    ASSERT_EQ(MenuBarText(1), "&VX-FW");

    ASSERT_TRUE(win::testing::ChooseMenuCommand(Frame()->GetSafeHwnd(), ID_VXFW_MODE_1S));
    // The converter then resets its link: the pane shows the link down while the program
    // re-opens it, and follows it back up.
    std::vector<std::string> seen{StatusPane()};
    ASSERT_TRUE(win::testing::RunUntil(
        [&]
        {
            if (StatusPane() != seen.back())
            {
                seen.push_back(StatusPane());
            }
            return seen.size() > 1 && StatusPane() == "Connected";
        },
        10'000));
    EXPECT_NE(std::find(seen.begin(), seen.end(), "DISCONNECTED"), seen.end());
    auto* remote = dynamic_cast<COndineRemote*>(Converter());
    ASSERT_NE(remote, nullptr);
    win::BYTE mode = VXFW_MODE_UNKNOWN;
    ASSERT_EQ(remote->GetVXFWMode(&mode), RESULT_OK);
    EXPECT_EQ(mode, VXFW_MODE_1S);

    // The "&VX-FW" menu marks the mode now in force.
    const win::HMENU vxfw = win::GetSubMenu(Frame()->GetMenu(), 1);
    Frame()->SendMessage(win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(vxfw), 1);
    EXPECT_NE(MenuItemState(ID_VXFW_MODE_1S) & win::MF_CHECKED, 0u);
    EXPECT_EQ(MenuItemState(ID_VXFW_MODE_3M) & win::MF_CHECKED, 0u);

    // The mode already in force resets nothing: the pane shows the link's state again.
    ASSERT_TRUE(win::testing::ChooseMenuCommand(Frame()->GetSafeHwnd(), ID_VXFW_MODE_1S));
    EXPECT_TRUE(win::testing::RunUntil([&] { return StatusPane() == "Connected"; }, 1000)) << StatusPane();
    ASSERT_EQ(remote->GetVXFWMode(&mode), RESULT_OK);
    EXPECT_EQ(mode, VXFW_MODE_1S);
}

// What a window shows must not depend on the order its parts were painted in: the first paint
// inside start-up's UpdateWindow, over update areas that many invalidations added to, gives
// the pixels of a repaint of the whole window at once.
TEST_F(MainFrame, TheWindowLooksTheSameWhateverOrderItWasPaintedIn)
{
    MakeWorld(DefaultWorld());
    ASSERT_TRUE(Start());
    win::testing::RunPending();
    const win::HWND frame = Frame()->GetSafeHwnd();
    auto pixels = [frame]
    {
        const auto surface = win::GetWindowSurface(frame);
        std::vector<win::gdi::Pixel> out;
        for (int y = 0; y < surface->Height(); ++y)
        {
            for (int x = 0; x < surface->Width(); ++x)
            {
                out.push_back(surface->Get(x, y));
            }
        }
        return out;
    };
    const auto first = pixels();
    win::RedrawWindow(frame, nullptr, nullptr,
                      win::RDW_INVALIDATE | win::RDW_ERASE | win::RDW_FRAME | win::RDW_ALLCHILDREN | win::RDW_UPDATENOW);
    win::testing::RunPending();
    const auto again = pixels();
    ASSERT_EQ(first.size(), again.size());
    int differing = 0;
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        differing += first[i] != again[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0);
}

} // namespace
} // namespace program_test

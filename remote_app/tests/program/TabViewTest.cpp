// The tab views as the user meets them in the main window: one page visible at a time, the
// keyboard focus kept per page across tab changes, pages sized when they are shown, and a view's
// pages taken down last to first.

#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/Input.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "remote_app/TabView.h"
#include "remote_app/res/IoPageIds.h"
#include "remote_app/res/MixerIds.h"
#include "remote_app/tests/program/ProgramTestSupport.h"

namespace program_test
{
namespace
{

class TabViews : public OndineProgramTest
{
protected:
    void SetUp() override
    {
        MakeWorld(DefaultWorld());
        ASSERT_TRUE(Start());
        Run(100);
    }

    // Clicks the middle of tab `index` of a tab view, as the user picks a tab.
    static void ClickTab(CTabView& view, int index)
    {
        win::RECT item{};
        ASSERT_NE(view.SendMessage(win::TCM_GETITEMRECT, static_cast<win::WPARAM>(index),
                                   reinterpret_cast<win::LPARAM>(&item)),
                  0);
        win::testing::Click(view.GetSafeHwnd(), win::POINT{(item.left + item.right) / 2, (item.top + item.bottom) / 2});
        win::testing::RunPending();
    }
};

TEST_F(TabViews, ChangingTabsShowsOnePageAndGivesEachPageBackItsFocus)
{
    COndineView& view = *View();
    CChildDialog* analog = view.GetPage(0);
    CChildDialog* digital = view.GetPage(1);
    ASSERT_NE(analog, nullptr);
    ASSERT_NE(digital, nullptr);
    EXPECT_TRUE(analog->IsWindowVisible());
    EXPECT_FALSE(digital->IsWindowVisible());

    const win::HWND trim = win::GetDlgItem(analog->GetSafeHwnd(), IDC_TRIM_BUTTON_FIRST + 1);
    ASSERT_NE(trim, nullptr);
    win::SetFocus(trim);

    ClickTab(view, 1);
    EXPECT_EQ(view.GetCurSel(), 1);
    EXPECT_FALSE(analog->IsWindowVisible());
    EXPECT_TRUE(digital->IsWindowVisible());
    // The digital page was sized on showing: it fills the display area as the analog one did.
    win::RECT analogRect{}, digitalRect{};
    analog->GetWindowRect(&analogRect);
    digital->GetWindowRect(&digitalRect);
    EXPECT_EQ(digitalRect.right - digitalRect.left, analogRect.right - analogRect.left);
    EXPECT_EQ(digitalRect.bottom - digitalRect.top, analogRect.bottom - analogRect.top);
    const win::HWND onDigital = win::GetFocus();
    EXPECT_TRUE(win::IsChild(digital->GetSafeHwnd(), onDigital));

    ClickTab(view, 0);
    EXPECT_TRUE(analog->IsWindowVisible());
    EXPECT_FALSE(digital->IsWindowVisible());
    EXPECT_EQ(win::GetFocus(), trim);

    // The tab control itself taking the focus passes it on to the current page's control.
    win::SetFocus(view.GetSafeHwnd());
    EXPECT_EQ(win::GetFocus(), trim);
}

// A tab view of three pages, recording its removal hook.
class RecordingTabView : public CTabView
{
public:
    void OnRemovePage(int index, int tabId) override { removed.push_back({index, tabId}); }
    std::vector<std::pair<int, int>> removed;
};

TEST_F(TabViews, DestroyingAViewRemovesItsPagesLastToFirst)
{
    auto* tabs = new RecordingTabView;
    ASSERT_TRUE(tabs->CreateEx(0, nullptr, nullptr, win::WS_CHILD | win::WS_VISIBLE, 0, 0, 400, 120,
                               Frame()->GetSafeHwnd(), 999));
    for (int id : {7, 8, 9})
    {
        auto* page = new CChildDialog;
        ASSERT_TRUE(page->Create(IDD_PAN_PAGE, tabs));
        EXPECT_EQ(tabs->AddPage("Pans", id, page), id - 7);
    }
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_TRUE(tabs->GetPage(0)->IsWindowVisible());
    EXPECT_FALSE(tabs->GetPage(2)->IsWindowVisible());
    EXPECT_EQ(tabs->GetTabID(2), 9);
    EXPECT_EQ(tabs->GetTabID(3), -1);
    EXPECT_EQ(tabs->GetTabID(-1), -1);

    tabs->DestroyWindow();
    EXPECT_EQ(tabs->removed, (std::vector<std::pair<int, int>>{{2, 9}, {1, 8}, {0, 7}}));
    EXPECT_EQ(tabs->GetPageCount(), 0);
    delete tabs;
}

} // namespace
} // namespace program_test

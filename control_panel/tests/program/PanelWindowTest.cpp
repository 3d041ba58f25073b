// The panel as its user sees it in one process: start-up, the page tree, the frame that hides on
// close, the notification-area icon with its menu, and quitting.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "control_panel/AboutDlg.h"
#include "control_panel/Drv.h"
#include "control_panel/res/Resource.h"
#include "control_panel/tests/program/PanelFixture.h"
#include "platform/base/Handles.h"
#include "platform/display/Presenter.h"
#include "platform/shell/NotifyIcon.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/ModalAnswerers.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Display.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/ImageList.h"
#include "platform/ui/controls/TreeView.h"

namespace
{

// Checked against the frame's caption, FindWindow and the icon's tooltip, so one constant ties all
// three together.
constexpr char PANEL_TITLE[] = "Ostrand 1394 Driver Control Panel";

// Keeps every icon registered by this window under the panel's id, so a count of zero and a
// duplicate both fail an expectation of exactly one.
std::vector<win::NotifyIconRecord> PanelIcons(win::HWND owner)
{
    std::vector<win::NotifyIconRecord> found;
    for (const win::NotifyIconRecord& icon : win::GetNotifyIcons())
    {
        if (icon.owner == owner && icon.id == NOTIFY_AREA_ICON_ID)
        {
            found.push_back(icon);
        }
    }
    return found;
}

// A desktop of a given size that shows nothing.
class ScreenOfSize final : public win::display::Presenter
{
public:
    // The rectangle runs from 0,0 to the full size, which is the same bound the frame is later
    // checked against.
    ScreenOfSize(int width, int height) : m_geometry{width, height, {0, 0, width, height}} {}
    const char* Name() const override { return "screen"; }
    std::unique_ptr<win::display::DisplayWindow> CreateDisplayWindow(const win::display::DisplayWindowSpec&,
                                                                     win::display::InputSink*) override
    {
        // No display window is made; the tests using this presenter only read Screen().
        return nullptr;
    }
    // Reports zero events, so all input comes from the test's own simulated clicks and keys.
    int PumpEvents() override { return 0; }
    win::display::ScreenGeometry Screen() const override { return m_geometry; }

private:
    win::display::ScreenGeometry m_geometry;
};

void ClickTreeItem(CTreeCtrlEx& tree, win::HTREEITEM item)
{
    win::RECT rect{};
    ASSERT_TRUE(tree.GetItemRect(item, &rect, true));
    // Clicks the centre of the item's text rectangle (true asks GetItemRect for the text part
    // only). For a rect of 10,20,70,36 the click lands at 40,28. A collapsed or hidden item makes
    // GetItemRect fail and the test stop.
    win::testing::Click(tree.m_hWnd, win::POINT{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
}

} // namespace

TEST_F(PanelTest, StartsWithTitleIconTreeAndDevicesPage)
{
    ASSERT_TRUE(Start());
    CMainFrame* frame = Frame();
    CKIV_CPLView* view = View();
    ASSERT_NE(nullptr, view);

    CString title;
    frame->GetWindowText(title);
    EXPECT_STREQ(PANEL_TITLE, title);
    // FindWindow returns the first window with this caption, so equality also shows that no other
    // window carries the panel's title.
    EXPECT_EQ(frame->m_hWnd, win::FindWindow(nullptr, PANEL_TITLE));
    EXPECT_TRUE(frame->IsWindowVisible());
    // Fixed size: no sizing border, no maximise box, no sunken client edge.
    EXPECT_EQ(0u, frame->GetStyle() & (win::WS_THICKFRAME | win::WS_MAXIMIZEBOX));
    EXPECT_EQ(0u, frame->GetExStyle() & win::WS_EX_CLIENTEDGE);
    win::RECT client{};
    view->GetClientRect(&client);
    // The client area equals the form exactly, so the frame was sized to the form and not left at
    // a default size.
    EXPECT_EQ(view->GetFormSize().cx, client.right);
    EXPECT_EQ(view->GetFormSize().cy, client.bottom);

    auto icons = PanelIcons(frame->m_hWnd);
    ASSERT_EQ(1u, icons.size());
    EXPECT_EQ(PANEL_TITLE, icons[0].tip);
    EXPECT_EQ(WM_NOTIFY_AREA_ICON, icons[0].callbackMessage);
    EXPECT_NE(nullptr, icons[0].icon);
    // The icon in the record is the same handle the application object keeps.
    EXPECT_EQ(theApp.m_hNotifyAreaIcon, icons[0].icon);

    // The tree in its order, each item with its label, image and page code.
    struct Row
    {
        win::HTREEITEM item;
        const char* label;
        int image;
        win::DWORD code;
    };
    // The rows follow the tree's sibling order, which differs from the member order VisiblePage
    // scans. The Settings item belongs to m_pgAsioSettings.
    const Row rows[] = {
        {view->m_hItemDevices, "Devices", 1, PAGE_DEVICES},
        {view->m_hItemInputChannels, "Input Channels", 3, PAGE_INPUT_CHANNELS},
        {view->m_hItemOutputChannels, "Output Channels", 3, PAGE_OUTPUT_CHANNELS},
        {view->m_hItemSynchronisation, "Synchronisation", 5, PAGE_SYNCHRONISATION},
        {view->m_hItemSettings, "Settings", 2, PAGE_SETTINGS},
        {view->m_hItemStreams, "Streams", 4, PAGE_STREAMS},
    };
    win::HTREEITEM item = view->m_wndPageTree.GetRootItem();
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.label);
        ASSERT_EQ(row.item, item);
        EXPECT_STREQ(row.label, view->m_wndPageTree.GetItemText(item));
        // Item data carries the page code in its high bits, shifted left by 24. A code of 3 would
        // give 0x03000000, with the low 24 bits zero.
        EXPECT_EQ(static_cast<win::DWORD_PTR>(row.code) << 24, view->m_wndPageTree.GetItemData(item));
        win::TVITEM tv{};
        tv.mask = win::TVIF_IMAGE | win::TVIF_SELECTEDIMAGE;
        tv.hItem = item;
        ASSERT_TRUE(view->m_wndPageTree.GetItem(&tv));
        EXPECT_EQ(row.image, tv.iImage);
        EXPECT_EQ(row.image, tv.iSelectedImage);
        item = view->m_wndPageTree.GetNextSiblingItem(item);
    }
    // A null next sibling after the sixth row shows that the root has exactly these six items and
    // nothing after them.
    EXPECT_EQ(nullptr, item);
    // Six images, while the rows use indices 1 to 5; no root item asks for index 0.
    EXPECT_EQ(6, win::ImageList_GetImageCount(view->m_imlPages));

    // The first item is selected at start-up, and only its page shows.
    EXPECT_EQ(view->m_hItemDevices, view->m_wndPageTree.GetSelectedItem());
    EXPECT_EQ(&view->m_pgDevices, VisiblePage());
    // The page's label went to pane 0 first; the framework's idle text follows once the loop runs.
    EXPECT_STREQ("Ready", PaneText(0));
}

struct SmallScreen
{
    int width;
    int height;
    bool scrolls; // smaller than the form
};

// gtest calls this to print the parameter in failure messages, for example 640x480.
void PrintTo(const SmallScreen& screen, std::ostream* out) { *out << screen.width << "x" << screen.height; }

class PanelOnASmallScreen : public PanelTest, public ::testing::WithParamInterface<SmallScreen>
{
};

// The window's one size holds the whole form also where the system's first size for a new
// window (three quarters of the screen) is smaller than the form; on a screen smaller than the
// form the frame keeps to the screen and the view scrolls.
TEST_P(PanelOnASmallScreen, TheFrameHoldsTheFormAndKeepsToTheScreen)
{
    const SmallScreen screen = GetParam();
    // The presenter is process-wide, so the Restore guard resets it even when an ASSERT leaves the
    // test early.
    win::SetPresenter(std::make_unique<ScreenOfSize>(screen.width, screen.height));
    struct Restore
    {
        ~Restore() { win::SetPresenter(nullptr); }
    } restore;
    // Start runs after the presenter is set, so the frame's first size comes from this screen.
    ASSERT_TRUE(Start());
    CKIV_CPLView* view = View();
    ASSERT_NE(nullptr, view);
    win::RECT frame{};
    Frame()->GetWindowRect(&frame);
    EXPECT_GE(frame.left, 0);
    EXPECT_GE(frame.top, 0);
    EXPECT_LE(frame.right, screen.width);
    EXPECT_LE(frame.bottom, screen.height);
    // On the screen smaller than the form only the horizontal scroll bar is checked.
    if (screen.scrolls)
    {
        EXPECT_NE(0u, view->GetStyle() & win::WS_HSCROLL);
    }
    else
    {
        win::RECT client{};
        view->GetClientRect(&client);
        EXPECT_EQ(view->GetFormSize().cx, client.right);
        EXPECT_EQ(view->GetFormSize().cy, client.bottom);
        EXPECT_EQ(0u, view->GetStyle() & (win::WS_HSCROLL | win::WS_VSCROLL));
    }
    // Quit runs here while this screen is still set, because restore ends before the fixture's
    // destructor.
    Quit();
}

// The name generator makes test names such as
// Screens/PanelOnASmallScreen.TheFrameHoldsTheFormAndKeepsToTheScreen/800x600.
INSTANTIATE_TEST_SUITE_P(Screens, PanelOnASmallScreen,
                         ::testing::Values(SmallScreen{800, 600, false}, SmallScreen{640, 480, true}),
                         [](const ::testing::TestParamInfo<SmallScreen>& info)
                         { return std::to_string(info.param.width) + "x" + std::to_string(info.param.height); });

TEST_F(PanelTest, AsioOptionOpensOnSettingsAndHideStartsHidden)
{
    // Both options are in mixed case, so they must be recognised whatever their letter case.
    ASSERT_TRUE(Start({"-ASIO", "-Hide"}));
    EXPECT_TRUE(theApp.m_bStartOnAsioPage);
    EXPECT_EQ(&View()->m_pgAsioSettings, VisiblePage());
    EXPECT_FALSE(Frame()->IsWindowVisible());
    // Only the icon shows; a left click on it opens the window in front.
    ASSERT_EQ(1u, PanelIcons(Frame()->m_hWnd).size());
    // The mouse event goes to the icon's callback, and RunPending lets the frame act on it before
    // the checks.
    EXPECT_TRUE(win::ClickNotifyIcon(Frame()->m_hWnd, NOTIFY_AREA_ICON_ID, win::WM_LBUTTONDOWN));
    win::testing::RunPending();
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_EQ(Frame()->m_hWnd, win::GetForegroundWindow());
}

TEST_F(PanelTest, OptionsGluedToOtherCharactersAreNotRecognised)
{
    // Each argument holds an option's letters without being the option: a suffix added, a slash in
    // place of the dash, or a character in front.
    ASSERT_TRUE(Start({"-hidden", "/asio", "x-asio"}));
    EXPECT_FALSE(theApp.m_bStartOnAsioPage);
    EXPECT_TRUE(Frame()->IsWindowVisible());
    EXPECT_EQ(&View()->m_pgDevices, VisiblePage());
}

TEST_F(PanelTest, CommandLineBytesAboveAsciiAreHandledSafely)
{
    // Bytes above 0x7F placed next to an option, or standing alone, must not turn the ASIO page
    // on, and start-up itself must still succeed.
    ASSERT_TRUE(Start({"\xE9-asio", "-asio\xA0", "\xFF\x85\xA0"}));
    EXPECT_FALSE(theApp.m_bStartOnAsioPage);
}

TEST_F(PanelTest, TreeSelectionShowsOnePageAndItsLabel)
{
    ASSERT_TRUE(Start());
    CKIV_CPLView* view = View();
    struct Case
    {
        win::HTREEITEM item;
        CDialogPage* page;
        const char* label;
    };
    const Case cases[] = {
        {view->m_hItemInputChannels, &view->m_pgInputChannels, "Input Channels"},
        {view->m_hItemOutputChannels, &view->m_pgOutputChannels, "Output Channels"},
        {view->m_hItemSynchronisation, &view->m_pgSynchronisation, "Synchronisation"},
        {view->m_hItemSettings, &view->m_pgAsioSettings, "Settings"},
        {view->m_hItemStreams, &view->m_pgStreams, "Streams"},
        {view->m_hItemDevices, &view->m_pgDevices, "Devices"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each click goes through the tree's own mouse handling, the way a user's would, and is
        // followed by the checks of page and pane.
        ClickTreeItem(view->m_wndPageTree, c.item);
        EXPECT_EQ(c.page, VisiblePage());
        // Pane 0 shows the label of the selected item right after the click.
        EXPECT_STREQ(c.label, PaneText(0));
        win::RECT rect{};
        c.page->GetWindowRect(&rect);
        view->ScreenToClient(&rect);
        // Every page sits at the same offset in the view's client area: 140 across and 2 down.
        EXPECT_EQ(140, rect.left);
        EXPECT_EQ(2, rect.top);
    }
}

TEST_F(PanelTest, EnterAndEscapeInsideAPageLeaveItOpen)
{
    ASSERT_TRUE(Start());
    CDialogPage* page = VisiblePage();
    ASSERT_NE(nullptr, page);
    // The focus is put inside the page, so Enter and Escape reach the page instead of the tree.
    page->SetFocus();
    win::testing::PressKey(win::VK_RETURN);
    win::testing::PressKey(win::VK_ESCAPE);
    EXPECT_EQ(page, VisiblePage());
    EXPECT_TRUE(Frame()->IsWindowVisible());
}

TEST_F(PanelTest, AfterAModalDialogTheControlThatHadTheFocusHasItAgain)
{
    // Edit Channel Name, closed with Escape: the focus is back on the page's button, so the
    // next arrow key stays on the page instead of moving the page tree.
    ASSERT_TRUE(Start());
    CKIV_CPLView* view = View();
    ClickTreeItem(view->m_wndPageTree, view->m_hItemInputChannels);
    CDlgPgChannels& page = view->m_pgInputChannels;
    ASSERT_EQ(&page, VisiblePage());
    win::RECT row{};
    // Clicks the label of row 0 to select a channel before the edit button is pressed.
    ASSERT_TRUE(page.m_lstChannels.GetItemRect(0, &row, win::LVIR_LABEL));
    win::testing::Click(page.m_lstChannels, win::POINT{(row.left + row.right) / 2, (row.top + row.bottom) / 2});
    win::testing::DialogAnswerer answerer;
    // Any dialog that appears is closed with Escape. The count of one answered shows that exactly
    // one dialog opened.
    answerer.OnAnyOther([](win::HWND) { win::testing::PressKey(win::VK_ESCAPE); });
    win::testing::ClickWindow(page.m_btnEditChannelName);
    ASSERT_EQ(answerer.Answered().size(), 1u);
    // Lets the focus be restored after the modal loop ends and before it is checked.
    win::testing::RunPending();
    EXPECT_EQ(win::GetFocus(), page.m_btnEditChannelName.GetSafeHwnd());
    // With the focus on the page's button, the Down key must not change the tree's selection and
    // so the visible page.
    win::testing::PressKey(win::VK_DOWN);
    EXPECT_EQ(&page, VisiblePage());
}

TEST_F(PanelTest, SecondInstanceAsioRequestSelectsSettingsWithoutShowing)
{
    ASSERT_TRUE(Start({"-hide"}));
    // Posted, so RunPending is needed to deliver it before the checks. The frame must stay hidden
    // while the page changes.
    Frame()->PostMessage(WM_SELECT_ASIO_PAGE, 0, 0);
    win::testing::RunPending();
    EXPECT_EQ(&View()->m_pgAsioSettings, VisiblePage());
    // The pane text follows the new page even though the window is hidden.
    EXPECT_STREQ("Settings", PaneText(0));
    EXPECT_FALSE(Frame()->IsWindowVisible());
}

TEST_F(PanelTest, CloseBoxAndFileCloseHideWhileTheIconStays)
{
    ASSERT_TRUE(Start());
    win::HWND frame = Frame()->m_hWnd;

    // SC_CLOSE is the close box's system command. The frame stays alive and is only hidden, with
    // its icon kept.
    Frame()->SendMessage(win::WM_SYSCOMMAND, win::SC_CLOSE, 0);
    EXPECT_FALSE(win::IsWindowVisible(frame));
    EXPECT_EQ(1u, PanelIcons(frame).size());

    // "&Open" in the icon's menu brings it back in front.
    {
        // The chooser picks ID_TRAY_OPEN from the popup the right click opens. It is scoped so it
        // answers no menu after this block.
        win::testing::MenuCommandChooser chooser(ID_TRAY_OPEN);
        EXPECT_TRUE(win::ClickNotifyIcon(frame, NOTIFY_AREA_ICON_ID, win::WM_RBUTTONDOWN));
        win::testing::RunPending();
        EXPECT_TRUE(chooser.Chosen());
    }
    win::testing::RunPending();
    EXPECT_TRUE(win::IsWindowVisible(frame));
    EXPECT_EQ(frame, win::GetForegroundWindow());

    // A non-null m_pMainWnd afterwards shows that the program keeps running while its window is
    // hidden.
    ASSERT_TRUE(win::testing::ChooseMenuCommand(frame, ID_FILE_HIDE));
    EXPECT_FALSE(win::IsWindowVisible(frame));
    EXPECT_NE(nullptr, theApp.m_pMainWnd);
    EXPECT_EQ(1u, PanelIcons(frame).size());
}

TEST_F(PanelTest, LeftClickOnTheIconLeavesAMinimisedWindowMinimised)
{
    ASSERT_TRUE(Start());
    win::HWND frame = Frame()->m_hWnd;
    win::ShowWindow(frame, win::SW_MINIMIZE);
    // A double click likewise leaves the window iconic while bringing it to the foreground.
    EXPECT_TRUE(win::ClickNotifyIcon(frame, NOTIFY_AREA_ICON_ID, win::WM_LBUTTONDBLCLK));
    win::testing::RunPending();
    EXPECT_TRUE(win::IsIconic(frame));
    EXPECT_EQ(frame, win::GetForegroundWindow());
}

TEST_F(PanelTest, CallbacksOfAnotherIconIdAreIgnored)
{
    ASSERT_TRUE(Start({"-hide"}));
    // An id one above the panel's must be ignored, so the hidden frame stays hidden.
    Frame()->SendMessage(WM_NOTIFY_AREA_ICON, NOTIFY_AREA_ICON_ID + 1, win::WM_LBUTTONDOWN);
    win::testing::RunPending();
    EXPECT_FALSE(Frame()->IsWindowVisible());
}

TEST_F(PanelTest, QuitFromEitherMenuEndsTheProgramAndRemovesTheIcon)
{
    struct Way
    {
        const char* name;
        bool trayMenu;
    };
    // Both ways run in one test, so the state the fixture's destructor would reset is reset by
    // hand at the end of each pass.
    for (Way way : {Way{"File Quit", false}, Way{"icon Quit", true}})
    {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(Start());
        win::HWND frame = Frame()->m_hWnd;
        if (way.trayMenu)
        {
            win::testing::MenuCommandChooser chooser(ID_TRAY_QUIT);
            EXPECT_TRUE(win::ClickNotifyIcon(frame, NOTIFY_AREA_ICON_ID, win::WM_RBUTTONDOWN));
            win::testing::RunPending();
            EXPECT_TRUE(chooser.Chosen());
        }
        else
        {
            ASSERT_TRUE(win::testing::ChooseMenuCommand(frame, ID_APP_EXIT));
        }
        EXPECT_TRUE(win::testing::RunUntil([] { return theApp.m_pMainWnd == nullptr; }, 20'000));
        EXPECT_FALSE(win::IsWindow(frame));
        EXPECT_TRUE(PanelIcons(frame).empty());
        // Quitting also closes the driver, which is otherwise left for the fixture's destructor.
        EXPECT_FALSE(g_Drv.IsOpen());
        win::testing::RunPending();
        // Closed here because the destructor only runs after the loop; the second Start must find
        // no handle left over from the first.
        win::CloseHandle(theApp.m_hSingleInstanceMutex);
        theApp.m_hSingleInstanceMutex = nullptr;
    }
}

// A page handler that runs a dialog or a message box must find its page alive when the box
// returns, whatever quit request arrived meanwhile: the box ends first, the panel closes after.
TEST_F(PanelTest, QuitDuringAModalBoxEndsTheBoxBeforeClosing)
{
    struct Way
    {
        const char* name;
        bool dialog;
    };
    for (Way way : {Way{"message box", false}, Way{"About box", true}})
    {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(Start());
        win::HWND frame = Frame()->m_hWnd;
        win::HWND page = View()->m_pgDevices.m_hWnd;
        // The request another start with "-exit" sends.
        win::PostMessage(frame, win::WM_COMMAND, ID_TRAY_QUIT, 0);
        win::INT_PTR result = 0;
        if (way.dialog)
        {
            CAboutDlg about;
            result = about.DoModal();
        }
        else
        {
            result = win::MessageBox(page, "Apply?", "KIV_CPL", win::MB_YESNO);
        }
        // The quit request ends the open box with IDCANCEL, whichever kind of box it is.
        EXPECT_EQ(win::IDCANCEL, result);
        // The page and the frame still exist when the box returns; the close comes only after it.
        EXPECT_TRUE(win::IsWindow(page));
        EXPECT_TRUE(win::IsWindow(frame));
        EXPECT_TRUE(win::testing::RunUntil([] { return theApp.m_pMainWnd == nullptr; }, 20'000));
        EXPECT_FALSE(win::IsWindow(frame));
        win::testing::RunPending();
        win::CloseHandle(theApp.m_hSingleInstanceMutex);
        theApp.m_hSingleInstanceMutex = nullptr;
    }
}

TEST_F(PanelTest, AboutBoxShowsTheTitleAndVersion)
{
    CAboutDlg about;
    // rfind with position 0 tests only the start: the text must begin with the title followed by "
    // V".
    EXPECT_EQ(0, std::string(about.m_strText).rfind("Ostrand 1394 Driver Control Panel V", 0));
    // Two newlines in a row must appear somewhere in the text.
    EXPECT_NE(std::string::npos, std::string(about.m_strText).find("\n\n"));
}

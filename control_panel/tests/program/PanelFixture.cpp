/*
 * Runs the panel's application object inside the test process. The constructor clears the
 * notification area and points resource loading at the panel's module. Start builds an argv, runs
 * InitInstance and then one pass of pending messages. The destructor quits a frame that is still
 * running and resets the process-wide state that the next test's Start relies on. Frame, View,
 * VisiblePage and PaneText read the live state through theApp.m_pMainWnd and give null or an empty
 * string when there is no frame, so they can be called before Start and after Quit.
 */
#include "control_panel/tests/program/PanelFixture.h"

#include "control_panel/Drv.h"
#include "control_panel/res/ProgramResources.h"
#include "control_panel/res/Strings.h"
#include "platform/base/Handles.h"
#include "platform/shell/NotifyIcon.h"
#include "platform/testing/Input.h"
#include "platform/testing/MessageLoop.h"
#include "platform/ui/Resources.h"
#include "platform/ui/Window.h"

PanelTest::PanelTest()
{
    // Starts from an empty notification area, so icon counts in a test reflect only that test's
    // panel.
    win::ClearNotifyIcons();
    // The strings and the program's own tables share one module.
    EXPECT_EQ(KivCplResourceModule(), KivCplProgramResourceModule());
    win::SetMainResourceModule(KivCplResourceModule());
    theApp.m_hInstance = KivCplResourceModule();
}

PanelTest::~PanelTest()
{
    // A test may already have quit; Quit asserts that a frame exists, so it is called only when
    // one does.
    if (theApp.m_pMainWnd != nullptr)
    {
        Quit();
    }
    // Deferred deletions of the frame and the view, then a clean object for the next start.
    win::testing::RunPending();
    // Closing the driver and the mutex handle lets the next test's Start begin from nothing. The
    // handle is nulled so that a test that closed it itself is not closed twice.
    g_Drv.Close();
    if (theApp.m_hSingleInstanceMutex != nullptr)
    {
        win::CloseHandle(theApp.m_hSingleInstanceMutex);
        theApp.m_hSingleInstanceMutex = nullptr;
    }
    // This flag lives in the shared theApp and would otherwise carry a -asio start over into the
    // next test.
    theApp.m_bStartOnAsioPage = false;
    win::ClearNotifyIcons();
}

bool PanelTest::Start(const std::vector<std::string>& args)
{
    // storage owns the strings and argv only points into them, so storage must outlive the
    // InitInstance call. Example: Start({"-hide"}) gives argv {"KIV_CPL", "-hide"} with a count of
    // 2.
    std::vector<std::string> storage{"KIV_CPL"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : storage)
    {
        argv.push_back(arg.data());
    }
    AfxWinInit(&theApp, static_cast<int>(argv.size()), argv.data());
    bool started = theApp.InitInstance() != win::FALSE;
    // What the program's loop does first: the framework's "Ready", the notificator's start.
    win::testing::RunPending();
    return started;
}

void PanelTest::Quit()
{
    CMainFrame* frame = Frame();
    ASSERT_NE(nullptr, frame);
    ASSERT_TRUE(win::testing::ChooseMenuCommand(frame->m_hWnd, ID_APP_EXIT));
    // Exit can take several loop turns, so the loop runs until the frame pointer is cleared, with
    // a bound so that a hang fails the test.
    EXPECT_TRUE(win::testing::RunUntil([] { return theApp.m_pMainWnd == nullptr; }, 20'000));
}

CMainFrame* PanelTest::Frame() const
{
    // dynamic_cast gives null both when there is no main window and when it is not a CMainFrame.
    return dynamic_cast<CMainFrame*>(theApp.m_pMainWnd);
}

CKIV_CPLView* PanelTest::View() const
{
    CMainFrame* frame = Frame();
    return frame != nullptr ? dynamic_cast<CKIV_CPLView*>(frame->GetActiveView()) : nullptr;
}

CDialogPage* PanelTest::VisiblePage() const
{
    CKIV_CPLView* view = View();
    if (view == nullptr)
    {
        return nullptr;
    }
    // The six pages are scanned in member order. Example: if both the Devices and the Streams
    // pages are visible, the second match returns null rather than either page.
    CDialogPage* pages[] = {&view->m_pgDevices, &view->m_pgInputChannels, &view->m_pgOutputChannels,
                            &view->m_pgStreams, &view->m_pgAsioSettings,  &view->m_pgSynchronisation};
    CDialogPage* visible = nullptr;
    for (CDialogPage* page : pages)
    {
        // Its own visibility: a page of a hidden frame is still the one that shows.
        if (page->m_hWnd != nullptr && (page->GetStyle() & win::WS_VISIBLE) != 0)
        {
            if (visible != nullptr)
            {
                return nullptr;
            }
            visible = page;
        }
    }
    return visible;
}

CString PanelTest::PaneText(int pane) const
{
    CMainFrame* frame = Frame();
    return frame != nullptr ? frame->m_wndStatusBar.GetPaneText(pane) : CString();
}

// A small single-document program on the framework: application, document, frame with a status
// bar, and view, driven through messages the way menus, timers and other windows deliver them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/App.h"
#include "platform/framework/CMenu.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/framework/StatusBar.h"
#include "platform/framework/View.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/testing/MessageLoop.h"
#include "platform/testing/VirtualTime.h"
#include "platform/time/Clock.h"
#include "platform/ui/Resources.h"

namespace
{

// ID_INDICATOR_LINK is both the status pane's id and the id of the string that gives the pane's
// text before any update.
constexpr win::UINT IDR_MAINFRAME = 128;
constexpr win::UINT ID_INDICATOR_LINK = 109;
constexpr win::UINT ID_VIEW_ONLY = 200;  // view
constexpr win::UINT ID_DOC_ONLY = 201;   // document
constexpr win::UINT ID_FRAME_ONLY = 202; // frame
constexpr win::UINT ID_APP_ONLY = 203;   // application
constexpr win::UINT ID_NOBODY = 204;     // no handler anywhere
constexpr win::UINT ID_VIEW_AND_FRAME = 205;
constexpr win::UINT ID_DOC_AND_APP = 206;
constexpr win::UINT ID_NESTED_CLOSE = 207; // closes the frame from inside a nested loop
// The timer id that the frame's OnTimer counts.
constexpr win::UINT ID_TIMER_TICK = 1;

// Each handler appends owner:command, so a test can tell which object a routed command reached.
std::vector<std::string> g_log;
// Live object counts. TearDown expects all of them at zero, so the frame, view and document must
// all be deleted when the main window goes.
int g_framesAlive = 0;
int g_viewsAlive = 0;
int g_docsAlive = 0;

// The title string becomes the application name. The two parts of IDR_MAINFRAME name the frame and
// the document, giving the title "Test Frame - TestDoc". A command string's first line is its
// status prompt, so ID_VIEW_ONLY prompts "Asks the view" and ID_DOC_ONLY, which has no string,
// prompts nothing.
const win::ResourceRegistration s_resources("FrameworkTest",
                                            {.menus = {{IDR_MAINFRAME,
                                                        {{"&File",
                                                          0,
                                                          win::MF_POPUP,
                                                          {{"View", ID_VIEW_ONLY, 0, {}},
                                                           {"Doc", ID_DOC_ONLY, 0, {}},
                                                           {"Frame", ID_FRAME_ONLY, 0, {}},
                                                           {"App", ID_APP_ONLY, 0, {}},
                                                           {"Nobody", ID_NOBODY, 0, {}},
                                                           {"", 0, win::MF_SEPARATOR, {}},
                                                           {"E&xit", ID_APP_EXIT, 0, {}}}}}}},
                                             .strings = {{AFX_IDS_APP_TITLE, "Tern Test Mixer"},
                                                         {IDR_MAINFRAME, "Test Frame\nTestDoc"},
                                                         {ID_INDICATOR_LINK, "CONNECT"},
                                                         {ID_VIEW_ONLY, "Asks the view\nView"},
                                                         {ID_APP_EXIT, "Quits the program\nExit"}}});

class CTestDoc : public CDocument
{
    DECLARE_DYNCREATE(CTestDoc)
    DECLARE_MESSAGE_MAP()

public:
    CTestDoc() { ++g_docsAlive; }
    ~CTestDoc() override { --g_docsAlive; }
    void OnDocOnly() { g_log.push_back("doc:201"); }
    void OnDocAndApp() { g_log.push_back("doc:206"); }
};
IMPLEMENT_DYNCREATE(CTestDoc, CDocument)
const MessageMapEntry CTestDoc::s_messageEntries[] = {
    OnCommandId<&CTestDoc::OnDocOnly>(ID_DOC_ONLY),
    OnCommandId<&CTestDoc::OnDocAndApp>(ID_DOC_AND_APP),
};
IMPLEMENT_MESSAGE_MAP(CTestDoc, CDocument)

class CTestView : public CView
{
    DECLARE_DYNCREATE(CTestView)
    DECLARE_MESSAGE_MAP()

public:
    CTestView() { ++g_viewsAlive; }
    ~CTestView() override { --g_viewsAlive; }
    void OnDraw(win::HDC) override {}
    // Counts and logs before the base call, so the count covers every initial update, including
    // the one a new document repeats.
    void OnInitialUpdate() override
    {
        ++m_initialUpdates;
        g_log.push_back("view:initial-update");
        CView::OnInitialUpdate();
    }
    void OnViewOnly() { g_log.push_back("view:200"); }
    void OnViewAndFrame() { g_log.push_back("view:205"); }
    int m_initialUpdates = 0;
};
IMPLEMENT_DYNCREATE(CTestView, CView)
const MessageMapEntry CTestView::s_messageEntries[] = {
    OnCommandId<&CTestView::OnViewOnly>(ID_VIEW_ONLY),
    OnCommandId<&CTestView::OnViewAndFrame>(ID_VIEW_AND_FRAME),
};
IMPLEMENT_MESSAGE_MAP(CTestView, CView)

class CTestFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CTestFrame)
    DECLARE_MESSAGE_MAP()

public:
    CTestFrame() { ++g_framesAlive; }
    ~CTestFrame() override { --g_framesAlive; }

    // The base creation runs first. A failure there, or in building the status bar, returns -1 so
    // the frame's creation fails.
    int OnCreate(win::CREATESTRUCT* cs)
    {
        if (CFrameWnd::OnCreate(cs) == -1)
        {
            return -1;
        }
        // Pane 0 is the separator, the message pane. Pane 1 is the link pane that OnUpdateLinkPane
        // keeps up to date.
        static const win::UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_LINK};
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 2))
        {
            return -1;
        }
        // Gives the link pane a fixed width of 100.
        m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_LINK, SBPS_NORMAL, 100);
        // Lays the frame out again so the view sits above the new status bar.
        RecalcLayout();
        return 0;
    }
    void OnFrameOnly() { g_log.push_back("frame:202"); }
    void OnViewAndFrame() { g_log.push_back("frame:205"); }
    void OnNestedClose()
    {
        // Another window closes this frame while this handler waits in a nested loop.
        PostMessage(win::WM_CLOSE);
        // RunFor pumps messages for 50 ms of virtual time, so the posted close is handled while
        // this handler is still on the stack. The nested-close test checks that the frame is freed
        // only after the handler returns.
        win::testing::RunFor(50);
        m_afterNestedLoop = true; // the object must still be alive here
        g_log.push_back("frame:after-nested-loop");
    }
    void OnUpdateLinkPane(CCmdUI* ui)
    {
        // Called when the idle pass updates the pane; it applies the enabled state and text held
        // in the fields below.
        ui->Enable(m_linkEnabled);
        ui->SetText(m_linkText.c_str());
    }
    void OnTimer(win::UINT_PTR id)
    {
        if (id == ID_TIMER_TICK)
        {
            ++m_ticks;
        }
    }

    CStatusBar m_wndStatusBar;
    bool m_afterNestedLoop = false;
    bool m_linkEnabled = true;
    std::string m_linkText = "LINKED";
    int m_ticks = 0;
};
IMPLEMENT_DYNCREATE(CTestFrame, CFrameWnd)
const MessageMapEntry CTestFrame::s_messageEntries[] = {
    OnWmCreate<&CTestFrame::OnCreate>(),
    OnWmTimer<&CTestFrame::OnTimer>(),
    OnCommandId<&CTestFrame::OnFrameOnly>(ID_FRAME_ONLY),
    OnCommandId<&CTestFrame::OnViewAndFrame>(ID_VIEW_AND_FRAME),
    OnCommandId<&CTestFrame::OnNestedClose>(ID_NESTED_CLOSE),
    OnUpdateCommandUI<&CTestFrame::OnUpdateLinkPane>(ID_INDICATOR_LINK),
};
IMPLEMENT_MESSAGE_MAP(CTestFrame, CFrameWnd)

class CTestApp : public CWinApp
{
    DECLARE_MESSAGE_MAP()

public:
    win::BOOL InitInstance() override
    {
        // Profile values then live under Software\Tern and the application name, where the profile
        // test reads them.
        SetRegistryKey("Tern");
        AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CTestDoc),
                                              RUNTIME_CLASS(CTestFrame), RUNTIME_CLASS(CTestView)));
        CCommandLineInfo info;
        ParseCommandLine(info);
        return ProcessShellCommand(info);
    }
    win::BOOL IsIdleMessage(win::MSG* msg) override
    {
        // With the flag set, a timer message does not restart idle processing; every other message
        // goes to the base rule.
        if (m_timersAreNotActivity && msg->message == win::WM_TIMER)
        {
            return win::FALSE;
        }
        return CWinApp::IsIdleMessage(msg);
    }
    win::BOOL OnIdle(win::LONG count) override
    {
        // Each idle pass starts at count 0, so this counts the times idle processing restarted.
        if (count == 0)
        {
            ++m_idleStarts;
        }
        return CWinApp::OnIdle(count);
    }
    void OnAppOnly() { g_log.push_back("app:203"); }
    void OnDocAndApp() { g_log.push_back("app:206"); }

    bool m_timersAreNotActivity = false;
    int m_idleStarts = 0;
};
const MessageMapEntry CTestApp::s_messageEntries[] = {
    OnCommandId<&CTestApp::OnAppOnly>(ID_APP_ONLY),
    OnCommandId<&CTestApp::OnDocAndApp>(ID_DOC_AND_APP),
};
IMPLEMENT_MESSAGE_MAP(CTestApp, CWinApp)

class SingleDocProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared first so a previous test's entries do not mix with this start-up's, such as the
        // view's initial update.
        g_log.clear();
        m_app.m_hInstance = s_resources.Module();
        char name[] = "framework_test";
        char* argv[] = {name, nullptr};
        ASSERT_TRUE(AfxWinInit(&m_app, 1, argv));
        ASSERT_TRUE(m_app.InitInstance());
        m_frame = dynamic_cast<CTestFrame*>(AfxGetMainWnd());
        ASSERT_NE(m_frame, nullptr);
        m_view = dynamic_cast<CTestView*>(m_frame->GetActiveView());
        ASSERT_NE(m_view, nullptr);
    }
    void TearDown() override
    {
        if (AfxGetMainWnd() != nullptr)
        {
            AfxGetMainWnd()->DestroyWindow();
        }
        win::testing::RunPending();
        EXPECT_EQ(g_framesAlive, 0);
        EXPECT_EQ(g_viewsAlive, 0);
        EXPECT_EQ(g_docsAlive, 0);
    }
    void Command(win::UINT id)
    {
        // Posted rather than sent, so the command goes through the queue as a menu's would.
        // RunPending handles it before Command returns.
        m_frame->PostMessage(win::WM_COMMAND, id, 0);
        win::testing::RunPending();
    }
    // Text of the status pane at that index.
    std::string Pane(int index) const { return m_frame->m_wndStatusBar.GetPaneText(index).Str(); }

    win::testing::VirtualTime m_time;
    win::ScopedMemoryRegistry m_registry;
    CTestApp m_app;
    CTestFrame* m_frame = nullptr;
    CTestView* m_view = nullptr;
};

TEST_F(SingleDocProgram, StartUpBuildsDocumentFrameAndViewWithTitleFromStrings)
{
    // The application name comes from AFX_IDS_APP_TITLE.
    EXPECT_STREQ(m_app.m_pszAppName, "Tern Test Mixer");
    EXPECT_EQ(m_view->m_initialUpdates, 1);
    EXPECT_NE(m_view->GetDocument(), nullptr);
    EXPECT_TRUE(m_frame->IsWindowVisible());
    // The first showing used the program's show command, once.
    EXPECT_EQ(m_app.m_nCmdShow, -1);
    CString title;
    m_frame->GetWindowText(title);
    EXPECT_EQ(title, "Test Frame - TestDoc");
    // The view fills the client area above the status bar.
    win::RECT client{}, view{}, bar{};
    m_frame->GetClientRect(&client);
    m_view->GetWindowRect(&view);
    m_frame->m_wndStatusBar.GetWindowRect(&bar);
    // The view's bottom meets the bar's top, and the view spans the client width.
    EXPECT_EQ(view.bottom, bar.top);
    EXPECT_EQ(bar.bottom - bar.top, CStatusBar::HEIGHT);
    EXPECT_EQ(view.right - view.left, client.right - client.left);
}

TEST_F(SingleDocProgram, CommandsRouteViewDocumentFrameApplication)
{
    // Commands go to the view, the document, the frame, then the application. Where the view and
    // the frame both handle 205, the view wins; where the document and the application both handle
    // 206, the document wins.
    const struct
    {
        win::UINT id;
        const char* handledBy;
    } cases[] = {
        {ID_VIEW_ONLY, "view:200"}, {ID_DOC_ONLY, "doc:201"},        {ID_FRAME_ONLY, "frame:202"},
        {ID_APP_ONLY, "app:203"},   {ID_VIEW_AND_FRAME, "view:205"}, {ID_DOC_AND_APP, "doc:206"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        g_log.clear();
        Command(c.id);
        ASSERT_EQ(g_log.size(), 1u);
        EXPECT_EQ(g_log[0], c.handledBy);
    }
    g_log.clear();
    // A command that no object handles is dropped without a log entry.
    Command(ID_NOBODY);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(SingleDocProgram, MenuItemsWithoutHandlerAreGreyedWhenThePopupOpens)
{
    CMenu* bar = CMenu::FromHandle(m_frame->GetMenu());
    ASSERT_NE(bar, nullptr);
    win::HMENU popup = win::GetSubMenu(bar->m_hMenu, 0);
    // Sending WM_INITMENUPOPUP runs the update pass over each popup item, greying the items that
    // have no handler.
    m_frame->SendMessage(win::WM_INITMENUPOPUP, reinterpret_cast<win::WPARAM>(popup), 0);
    for (win::UINT id : {ID_VIEW_ONLY, ID_DOC_ONLY, ID_APP_ONLY, ID_APP_EXIT})
    {
        SCOPED_TRACE(id);
        EXPECT_EQ(win::GetMenuState(popup, id, win::MF_BYCOMMAND) & win::MF_GRAYED, 0u);
    }
    EXPECT_NE(win::GetMenuState(popup, ID_NOBODY, win::MF_BYCOMMAND) & win::MF_GRAYED, 0u);
    // The frame's item is present, since GetMenuState does not return -1, and it is enabled.
    EXPECT_NE(win::GetMenuState(popup, ID_FRAME_ONLY, win::MF_BYCOMMAND), static_cast<win::UINT>(-1));
    EXPECT_EQ(win::GetMenuState(popup, ID_FRAME_ONLY, win::MF_BYCOMMAND) & win::MF_GRAYED, 0u);
}

TEST_F(SingleDocProgram, MessagePaneShowsReadyAndMenuPrompts)
{
    // The idle text is posted during creation and shows once the queue gets to it.
    win::testing::RunPending();
    EXPECT_EQ(Pane(0), "Ready");
    EXPECT_EQ(Pane(1), "CONNECT");

    win::HMENU popup = win::GetSubMenu(m_frame->GetMenu(), 0);
    // WM_MENUSELECT with an item id shows the first line of that id's string in pane 0.
    m_frame->SendMessage(win::WM_MENUSELECT, win::MAKEWPARAM(ID_VIEW_ONLY, 0),
                         reinterpret_cast<win::LPARAM>(popup));
    EXPECT_EQ(Pane(0), "Asks the view");
    m_frame->SendMessage(win::WM_MENUSELECT, win::MAKEWPARAM(ID_DOC_ONLY, 0),
                         reinterpret_cast<win::LPARAM>(popup));
    EXPECT_EQ(Pane(0), ""); // no prompt string
    // 0xFFFF flags with a null menu mean the menu closed, which restores the idle text.
    m_frame->SendMessage(win::WM_MENUSELECT, win::MAKEWPARAM(0xFFFF, 0xFFFF), 0);
    EXPECT_EQ(Pane(0), "Ready");

    // The frame's message text is the status bar's window text, in the pane with id 0.
    m_frame->SetMessageText("Devices");
    EXPECT_EQ(Pane(0), "Devices");
    CString text;
    // The same text is also the bar's window text.
    m_frame->m_wndStatusBar.GetWindowText(text);
    EXPECT_EQ(text, "Devices");
}

TEST_F(SingleDocProgram, RunLoopIdleUpdatesPanesAndEndsWithExitCommand)
{
    // Timers are not activity for this program (as for the remote-control program).
    m_app.m_timersAreNotActivity = true;
    // Ticks every 10 ms of virtual time for the whole run.
    m_frame->SetTimer(ID_TIMER_TICK, 10);
    // At 105 ms the link text changes; up to then, only timer messages have arrived.
    win::GetClock().Schedule(win::MillisToMicros(105),
                             [this]
                             {
                                 m_frame->m_linkText = "RESETTING...";
                                 // Any real message restarts idle processing, which refreshes the pane.
                                 m_frame->PostMessage(win::WM_NULL);
                             });
    // At 200 ms the exit command ends Run.
    win::GetClock().Schedule(win::MillisToMicros(200),
                             [this] { m_frame->PostMessage(win::WM_COMMAND, ID_APP_EXIT, 0); });
    int exitCode = m_app.Run();

    EXPECT_EQ(exitCode, 0);
    EXPECT_GE(m_time.NowMs(), 10'000u + 200u);
    // About 20 ticks went by, yet idle processing restarted only at start-up, after the
    // scheduled message and around the exit.
    EXPECT_LE(m_app.m_idleStarts, 6);
    EXPECT_GE(m_app.m_idleStarts, 2);
    // The exit closed the main frame: window, view and document are gone.
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(g_framesAlive, 0);
    EXPECT_EQ(g_viewsAlive, 0);
    EXPECT_EQ(g_docsAlive, 0);
}

TEST_F(SingleDocProgram, IdleUpdatesStatusPaneFromFrameHandler)
{
    // Calling OnIdle directly runs the status bar's update pass without the message loop.
    m_app.OnIdle(0);
    EXPECT_EQ(Pane(1), "LINKED");
    EXPECT_EQ(m_frame->m_wndStatusBar.GetPaneStyle(1) & SBPS_DISABLED, 0u);
    // Disabled here, the next update sets the pane's disabled style.
    m_frame->m_linkEnabled = false;
    m_app.OnIdle(0);
    EXPECT_NE(m_frame->m_wndStatusBar.GetPaneStyle(1) & SBPS_DISABLED, 0u);
}

TEST_F(SingleDocProgram, TimersDoNotRestartIdleOnlyWhenTheProgramSaysSo)
{
    // Calls through a CWinApp& reach the override.
    CWinApp& base = m_app;
    win::MSG timer{m_frame->m_hWnd, win::WM_TIMER, 1, 0, 0, {}};
    win::MSG paint{m_frame->m_hWnd, win::WM_PAINT, 0, 0, 0, {}};
    win::MSG move{m_frame->m_hWnd, win::WM_MOUSEMOVE, 0, win::MAKELPARAM(5, 6), 0, {}};
    // By default a timer message counts as activity.
    EXPECT_TRUE(base.IsIdleMessage(&timer));
    m_app.m_timersAreNotActivity = true;
    EXPECT_FALSE(base.IsIdleMessage(&timer));
    // WM_PAINT never counts as activity here.
    EXPECT_FALSE(base.IsIdleMessage(&paint));
    EXPECT_TRUE(base.IsIdleMessage(&move));
    EXPECT_FALSE(base.IsIdleMessage(&move)); // the same point again
    // A move to a new point counts as activity again.
    move.lParam = win::MAKELPARAM(7, 6);
    EXPECT_TRUE(base.IsIdleMessage(&move));
}

TEST_F(SingleDocProgram, ProfileValuesLiveUnderTheApplicationKey)
{
    // An empty or null section writes directly under the application key.
    EXPECT_TRUE(m_app.WriteProfileInt("", "WindowX", 120));
    EXPECT_TRUE(m_app.WriteProfileInt(nullptr, "WindowY", -5));
    EXPECT_TRUE(m_app.WriteProfileString("Recent File List", "File1", "a.txt"));

    win::HKEY key = nullptr;
    ASSERT_EQ(
        win::RegOpenKeyEx(win::HKEY_CURRENT_USER, "Software\\Tern\\Tern Test Mixer", 0, win::KEY_READ, &key),
        win::ERROR_SUCCESS);
    win::DWORD type = 0, value = 0, size = sizeof(value);
    ASSERT_EQ(
        win::RegQueryValueEx(key, "WindowX", nullptr, &type, reinterpret_cast<win::BYTE*>(&value), &size),
        win::ERROR_SUCCESS);
    // Integers are stored as REG_DWORD.
    EXPECT_EQ(type, win::REG_DWORD);
    EXPECT_EQ(value, 120u);
    win::RegCloseKey(key);

    // -5 comes back as an unsigned value that casts back to -5.
    EXPECT_EQ(static_cast<int>(m_app.GetProfileInt("", "WindowY", 0)), -5);
    EXPECT_EQ(m_app.GetProfileInt("", "Missing", 77), 77u);
    EXPECT_EQ(m_app.GetProfileInt("Other", "WindowX", 3), 3u); // another section is another key
    EXPECT_EQ(m_app.GetProfileString("Recent File List", "File1"), "a.txt");
    // A string is not an integer.
    EXPECT_EQ(m_app.GetProfileInt("Recent File List", "File1", 9), 9u);
    // Writing a null string deletes the value, so the default comes back.
    EXPECT_TRUE(m_app.WriteProfileString("Recent File List", "File1", nullptr));
    EXPECT_EQ(m_app.GetProfileString("Recent File List", "File1", "none"), "none");
}

TEST_F(SingleDocProgram, FrameClosedInsideNestedLoopIsFreedAfterTheHandlerReturns)
{
    g_log.clear();
    // Command posts and pumps; the handler itself posts the close and runs the nested loop.
    Command(ID_NESTED_CLOSE);
    ASSERT_EQ(g_log.size(), 1u);
    // Only the entry after the nested loop is logged, and afterwards all three objects are gone.
    EXPECT_EQ(g_log[0], "frame:after-nested-loop");
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    EXPECT_EQ(g_framesAlive, 0);
    EXPECT_EQ(g_viewsAlive, 0);
    EXPECT_EQ(g_docsAlive, 0);
}

TEST_F(SingleDocProgram, SecondNewDocumentReusesFrameAndRepeatsInitialUpdate)
{
    CDocument* document = m_view->GetDocument();
    // In a single-document program, a new document reuses the frame, the view and the document
    // object and repeats the initial update.
    m_app.OnFileNew();
    EXPECT_EQ(AfxGetMainWnd(), m_frame);
    EXPECT_EQ(m_view->GetDocument(), document);
    EXPECT_EQ(m_view->m_initialUpdates, 2);
    EXPECT_EQ(g_framesAlive, 1);
}

} // namespace

/*
 * The panel's main frame is a fixed-size window with a four-pane status bar and a
 * notification-area icon, and closing it hides it rather than ending the program. OnCreate builds
 * the status bar, sets the title that later starts search for, and adds the icon the application
 * object loaded. Clicks on the icon either show the window or pop up the tray menu, whose Quit
 * posts ID_APP_EXIT. Pages write the other panes through SetMainFramePaneText, which does nothing
 * while no status bar exists. OnClose first cancels this thread's open dialogs and posts itself
 * again, so the frame is destroyed only after their modal loops have returned.
 */
#include "control_panel/MainFrm.h"

#include "control_panel/KIV_CPL.h"
#include "control_panel/KIV_CPLView.h"
#include "control_panel/res/Resource.h"
#include "platform/framework/ResourceHandle.h"
#include "platform/sync/Thread.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/DesktopBackend.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalLoop.h"
#include "platform/ui/Resources.h"

namespace
{

// Four panes; each gets its id, style and width in OnCreate.
const win::UINT s_indicators[] = {ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR, ID_SEPARATOR};

// One pane's id, style and width as handed to SetPaneInfo; entry i of s_panes lays out pane i.
struct PaneLayout
{
    win::UINT id;
    win::UINT style;
    int width;
};
const PaneLayout s_panes[] = {
    {0, SBPS_STRETCH, 100}, // the visible page's label, and the framework's messages
    {1, SBPS_NORMAL, 150},  // devices connected
    {2, SBPS_NORMAL, 200},  // current sampling rate
    {3, SBPS_NORMAL, 200},  // streaming state
};

// The system's window class for dialog boxes and message boxes; EndModalWindows ends only windows
// of this class.
constexpr char DIALOG_CLASS[] = "#32770";

} // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

const MessageMapEntry CMainFrame::s_messageEntries[] = {
    OnWmCreate<&CMainFrame::OnCreate>(),
    OnMessage<&CMainFrame::OnSelectAsioPage>(WM_SELECT_ASIO_PAGE),
    OnMessage<&CMainFrame::OnNotifyAreaIcon>(WM_NOTIFY_AREA_ICON),
    OnCommandId<&CMainFrame::OnTrayOpen>(ID_TRAY_OPEN),
    OnCommandId<&CMainFrame::OnTrayQuit>(ID_TRAY_QUIT),
    OnCommandId<&CMainFrame::OnFileHide>(ID_FILE_HIDE),
    OnWmSysCommand<&CMainFrame::OnSysCommand>(),
    OnWmClose<&CMainFrame::OnClose>(),
    OnWmDestroy<&CMainFrame::OnDestroy>(),
};
IMPLEMENT_MESSAGE_MAP(CMainFrame, CFrameWnd)

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

win::BOOL CMainFrame::PreCreateWindow(win::CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs))
    {
        return win::FALSE;
    }
    // A fixed size (the form's), and a title that stays exactly the panel's name: the other
    // instances find the window by it.
    cs.dwExStyle &= ~win::WS_EX_CLIENTEDGE;
    cs.style &= ~(win::WS_THICKFRAME | win::WS_MAXIMIZEBOX | FWS_ADDTOTITLE | FWS_PREFIXTITLE);
    return win::TRUE;
}

int CMainFrame::OnCreate(win::CREATESTRUCT* cs)
{
    if (CFrameWnd::OnCreate(cs) == -1)
    {
        return -1;
    }
    // A failure here returns -1, which makes the frame's creation fail.
    if (!m_wndStatusBar.Create(this, win::WS_CHILD | win::WS_VISIBLE | CBRS_BOTTOM, AFX_IDW_STATUS_BAR) ||
        !m_wndStatusBar.SetIndicators(s_indicators, static_cast<int>(std::size(s_indicators))))
    {
        return -1;
    }
    // s_panes and s_indicators both have four entries, so each pane index set here exists.
    for (int i = 0; i < static_cast<int>(std::size(s_panes)); ++i)
    {
        m_wndStatusBar.SetPaneInfo(i, s_panes[i].id, s_panes[i].style, s_panes[i].width);
    }

    const char* title = LoadResourceString(IDS_PANEL_TITLE);
    // A title that cannot be loaded leaves the frame untitled.
    SetWindowText(title != nullptr ? title : "");

    m_NotifyIcon.Init(m_hWnd, NOTIFY_AREA_ICON_ID);
    auto* app = dynamic_cast<CKIV_CPLApp*>(AfxGetApp());
    // Without the application object the icon is added with no image; the same title goes with it.
    m_NotifyIcon.Add(app != nullptr ? app->m_hNotifyAreaIcon : nullptr, title);
    return 0;
}

void CMainFrame::SetMessagePaneText(const char* text)
{
    // The text goes to the first, stretching pane of the layout above.
    m_wndStatusBar.SetWindowText(text);
}

// Callable from any page at any time; it does nothing before the status bar exists or when the
// main window is not this frame.
void SetMainFramePaneText(int pane, const char* text)
{
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    if (frame != nullptr && frame->m_wndStatusBar.GetSafeHwnd() != nullptr)
    {
        frame->m_wndStatusBar.SetPaneText(pane, text, true);
    }
}

// Posted by a later start given "-asio"; the tree's selection change then shows the Settings page.
win::LRESULT CMainFrame::OnSelectAsioPage(win::WPARAM, win::LPARAM)
{
    auto* mainWnd = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
    auto* view = mainWnd != nullptr ? dynamic_cast<CKIV_CPLView*>(mainWnd->GetActiveView()) : nullptr;
    // The item stays null until the view's first initial update builds the tree, so an early
    // message does nothing.
    if (view != nullptr && view->m_hItemSettings != nullptr)
    {
        view->m_wndPageTree.SelectItem(view->m_hItemSettings);
    }
    return 0;
}

win::LRESULT CMainFrame::OnNotifyAreaIcon(win::WPARAM wParam, win::LPARAM lParam)
{
    // Notices for any other icon id are ignored.
    if (wParam != NOTIFY_AREA_ICON_ID)
    {
        return 0;
    }
    switch (static_cast<win::UINT>(lParam))
    {
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
        OnTrayOpen();
        break;
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK:
    {
        win::POINT point{};
        if (!win::GetCursorPos(&point))
        {
            break;
        }
        win::HMENU menu = win::LoadMenu(AfxGetResourceHandle(),
                                        win::MAKEINTRESOURCE(static_cast<win::WORD>(IDR_TRAY_MENU)));
        win::HMENU popup = menu != nullptr ? win::GetSubMenu(menu, 0) : nullptr;
        if (popup != nullptr)
        {
            // The frame is brought forward first so that the menu closes when the user clicks
            // elsewhere.
            SetForegroundWindow();
            win::TrackPopupMenu(popup, win::TPM_LEFTALIGN | win::TPM_RIGHTBUTTON, point.x, point.y, 0, m_hWnd,
                                nullptr);
        }
        if (menu != nullptr)
        {
            // Destroying the loaded menu also frees the popup taken from it.
            win::DestroyMenu(menu);
        }
        break;
    }
    default:
        break;
    }
    return 0;
}

void CMainFrame::OnTrayOpen()
{
    ShowWindow(win::SW_SHOW);
    SetForegroundWindow();
}

void CMainFrame::OnTrayQuit()
{
    // Posted rather than handled inline, so the exit runs after the current message has returned.
    PostMessage(win::WM_COMMAND, ID_APP_EXIT, 0);
}

void CMainFrame::OnFileHide()
{
    ShowWindow(win::SW_HIDE);
}

void CMainFrame::OnSysCommand(win::UINT id, win::LPARAM lParam)
{
    // The system uses the low four bits of the command, so they are masked off; closing from the
    // caption or by keyboard hides the panel, which keeps running in the notification area.
    if ((id & 0xFFF0) == win::SC_CLOSE)
    {
        OnFileHide();
        return;
    }
    CFrameWnd::OnSysCommand(id, lParam);
}

bool CMainFrame::EndModalWindows()
{
    // No modal loop is running, so OnClose closes at once.
    if (win::ModalLoopDepth() == 0)
    {
        return false;
    }
    bool ended = false;
    const win::DWORD thread = win::GetCurrentThreadId();
    // Each dialog of this thread is cancelled; its loop ends when control returns to it.
    for (const win::DesktopWindowInfo& window : win::LocalDesktopWindows())
    {
        if (window.threadId == thread && window.className == DIALOG_CLASS && win::IsWindow(window.handle))
        {
            win::EndDialog(window.handle, win::IDCANCEL);
            ended = true;
        }
    }
    return ended;
}

void CMainFrame::OnClose()
{
    // A page's dialog or message box still runs its loop somewhere below this message: end it
    // and close once it has returned, so no page handler resumes on a destroyed page.
    if (EndModalWindows())
    {
        // The close repeats until no dialog of this thread is left to end.
        PostMessage(win::WM_CLOSE);
        return;
    }
    CFrameWnd::OnClose();
}

void CMainFrame::OnDestroy()
{
    // The icon is removed while the window still exists, so none is left behind pointing at a
    // destroyed window.
    m_NotifyIcon.Delete();
    CFrameWnd::OnDestroy();
}

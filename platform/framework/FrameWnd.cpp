/*
 * Runs a document window's frame. LoadFrame reads the title, menu and accelerators from one
 * resource id and creates the window, and its WM_CREATE builds the view from the CCreateContext.
 * The frame puts status bars at its bottom and the view in the rest. One active view gets the
 * focus and the first try at commands, and the title follows the active document. Menu popups are
 * updated through CCmdUI before they open, and menu selection drives the status-bar prompt through
 * WM_SETMESSAGESTRING; the object deletes itself once its window is gone.
 */
#include "platform/framework/FrameWnd.h"

#include "platform/framework/App.h"
#include "platform/framework/CMenu.h"
#include "platform/framework/CmdUI.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"
#include "platform/framework/StatusBar.h"
#include "platform/framework/View.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/gdi/Gdi.h"

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

const MessageMapEntry CFrameWnd::s_messageEntries[] = {
    OnWmCreate<&CFrameWnd::OnCreate>(),
    OnWmClose<&CFrameWnd::OnClose>(),
    OnWmDestroy<&CFrameWnd::OnDestroy>(),
    OnWmSize<&CFrameWnd::OnSize>(),
    OnWmInitMenuPopup<&CFrameWnd::OnInitMenuPopup>(),
    OnWmSetFocus<&CFrameWnd::OnSetFocus>(),
    OnMessage<&CFrameWnd::OnActivate>(win::WM_ACTIVATE),
    OnMessage<&CFrameWnd::OnMenuSelect>(win::WM_MENUSELECT),
    OnMessage<&CFrameWnd::OnSetMessageString>(WM_SETMESSAGESTRING),
    OnMessage<&CFrameWnd::OnIdleUpdateCmdUI>(WM_IDLEUPDATECMDUI),
};
IMPLEMENT_MESSAGE_MAP(CFrameWnd, CWnd)

namespace
{
// Matched against the high word of WM_MENUSELECT's wParam together with a null menu to mean the
// menu closed.
constexpr win::UINT MENU_CLOSED = 0xFFFF;
// Command ids from this value up are not auto-disabled in OnInitMenuPopup.
constexpr win::UINT FIRST_SYSTEM_COMMAND = 0xF000;
} // namespace

CFrameWnd::~CFrameWnd() = default;

// The title is the resource string's part before the first '\n': "Editor\nDoc" gives "Editor".
bool CFrameWnd::LoadFrame(win::UINT resourceId, win::DWORD style, CWnd* parent, CCreateContext* context)
{
    CString title;
    if (const char* full = LoadResourceString(resourceId))
    {
        title = full;
        int newline = title.Find('\n');
        if (newline >= 0)
        {
            title = title.Left(newline);
        }
    }
    m_strTitle = title;
    win::HMENU menu = AfxLoadMenu(resourceId);
    m_hMenuDefault = menu;
    const char* className = AfxRegisterWndClass(win::CS_DBLCLKS, win::LoadCursor(nullptr, win::IDC_ARROW),
                                                win::GetSysColorBrush(win::COLOR_WINDOW), nullptr);
    // CW_USEDEFAULT in left makes Create pass the default place and size.
    win::RECT rect{win::CW_USEDEFAULT, win::CW_USEDEFAULT, 0, 0};
    // The frame may be gone when this fails: read nothing of it afterwards.
    if (!Create(className, m_strTitle, style, rect, parent, menu, 0, context))
    {
        // IsMenu is checked first because the failed window may already have destroyed the menu
        // with it.
        if (menu != nullptr && win::IsMenu(menu))
        {
            win::DestroyMenu(menu);
        }
        return false;
    }
    m_hAccelTable = AfxLoadAccelerators(resourceId);
    // With a context the initial update is left to InitialUpdateFrame; without one the frame sends
    // it to its children now.
    if (context == nullptr)
    {
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, true, true);
    }
    return true;
}

bool CFrameWnd::Create(const char* className, const char* title, win::DWORD style, const win::RECT& rect,
                       CWnd* parent, win::HMENU menu, win::DWORD exStyle, CCreateContext* context)
{
    // A rect of {10, 20, 410, 320} gives 400 by 300; a left of CW_USEDEFAULT makes both default.
    int width = rect.left == win::CW_USEDEFAULT ? win::CW_USEDEFAULT : rect.right - rect.left;
    int height = rect.left == win::CW_USEDEFAULT ? win::CW_USEDEFAULT : rect.bottom - rect.top;
    return CreateEx(exStyle, className, title, style, rect.left, rect.top, width, height,
                    parent ? (parent ? parent->m_hWnd : nullptr) : nullptr,
                    reinterpret_cast<win::UINT_PTR>(menu), context);
}

win::BOOL CFrameWnd::PreCreateWindow(win::CREATESTRUCT& cs)
{
    // A caller that names no class gets the same registered class as LoadFrame.
    if (cs.lpszClass == nullptr)
    {
        cs.lpszClass = AfxRegisterWndClass(win::CS_DBLCLKS, win::LoadCursor(nullptr, win::IDC_ARROW),
                                           win::GetSysColorBrush(win::COLOR_WINDOW), nullptr);
    }
    // The view area of a frame is sunken.
    cs.dwExStyle |= win::WS_EX_CLIENTEDGE;
    return win::TRUE;
}

int CFrameWnd::OnCreate(win::CREATESTRUCT* cs)
{
    if (CWnd::OnCreate(cs) == -1)
    {
        return -1;
    }
    // This is the context passed to Create; null or one without a view class builds no view.
    auto* context = static_cast<CCreateContext*>(cs->lpCreateParams);
    if (!OnCreateClient(cs, context))
    {
        return -1;
    }
    // The prompt line starts with the idle text once the queue gets to it.
    PostMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE);
    // Places the view and any status bar in the new client area.
    RecalcLayout();
    return 0;
}

bool CFrameWnd::OnCreateClient(win::CREATESTRUCT*, CCreateContext* context)
{
    if (context != nullptr && context->m_pNewViewClass != nullptr)
    {
        return CreateView(context, AFX_IDW_PANE_FIRST) != nullptr;
    }
    return true;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, win::UINT id)
{
    // OnCreateClient has checked that a view class is given.
    CCmdTarget* object = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(object);
    if (view == nullptr)
    {
        delete object;
        return nullptr;
    }
    auto* asView = dynamic_cast<CView*>(view);
    if (asView != nullptr)
    {
        // The frame owns the view from here: it goes with the view's window.
        asView->m_bAutoDelete = true;
    }
    win::RECT rect{0, 0, 0, 0};
    // Zero-sized at first; RecalcLayout places the view, found by this id.
    if (!view->Create(nullptr, nullptr, win::WS_CHILD | win::WS_VISIBLE | win::WS_BORDER, rect, this, id,
                      context))
    {
        // A failed view has freed itself (PostNcDestroy), as a failed window object does.
        return nullptr;
    }
    // A control view sees no WM_CREATE of its own (its class is the control's).
    if (asView != nullptr && asView->GetDocument() == nullptr && context->m_pCurrentDoc != nullptr)
    {
        context->m_pCurrentDoc->AddView(asView);
    }
    return view;
}

void CFrameWnd::PostNcDestroy()
{
    // Deletion waits until the current dispatch returns, as the object may still be on the call
    // stack when its window ends.
    win::DeferUntilDispatchReturns([this] { delete this; });
}

CWnd* CFrameWnd::GetMessageBar() const
{
    return GetDescendantWindow(AFX_IDW_STATUS_BAR, true);
}

void CFrameWnd::RecalcLayout(bool)
{
    if (m_hWnd == nullptr)
    {
        return;
    }
    win::RECT client{};
    GetClientRect(&client);
    // Bars take their edge first (the status bar the bottom), the view the rest.
    for (win::HWND child : win::GetChildWindows(m_hWnd))
    {
        // Each visible status bar, in child order, takes its height from the bottom; the view gets
        // what remains.
        auto* bar = dynamic_cast<CStatusBar*>(FromHandlePermanent(child));
        // The bar's own style counts: while the frame is still hidden no child of it is visible.
        if (bar == nullptr || (bar->GetStyle() & win::WS_VISIBLE) == 0)
        {
            continue;
        }
        int height = bar->CalcHeight();
        // Clamped to the top: a 100-pixel client with a 120-pixel bar puts the bar at 0 with
        // height 100.
        int top = client.bottom - height < client.top ? client.top : client.bottom - height;
        bar->SetWindowPos(nullptr, client.left, top, client.right - client.left, client.bottom - top,
                          win::SWP_NOZORDER | win::SWP_NOACTIVATE);
        client.bottom = top;
    }
    // The view is found by its control id, AFX_IDW_PANE_FIRST.
    if (win::HWND view = win::GetDlgItem(m_hWnd, static_cast<int>(AFX_IDW_PANE_FIRST)))
    {
        win::SetWindowPos(view, nullptr, client.left, client.top, client.right - client.left,
                          client.bottom - client.top, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }
}

void CFrameWnd::OnSize(win::UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // No layout is done while minimized, when the client area has no size.
    if (type != win::SIZE_MINIMIZED)
    {
        RecalcLayout();
    }
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    // -1 means choose: a hidden frame is shown normally, a minimized one restored, and a visible
    // normal one left as it is.
    if (cmdShow == -1)
    {
        if (!IsWindowVisible())
        {
            cmdShow = win::SW_SHOWNORMAL;
        }
        else if (win::IsIconic(m_hWnd))
        {
            cmdShow = win::SW_RESTORE;
        }
    }
    if (cmdShow != -1)
    {
        ShowWindow(cmdShow);
    }
    if (IsWindowVisible())
    {
        BringWindowToTop();
    }
    m_bFirstActivation = false;
}

void CFrameWnd::InitialUpdateFrame(CDocument* document, bool makeVisible)
{
    CView* view = nullptr;
    // The first pane is made active without notice; the activation notice comes only after
    // showing.
    if (GetActiveView() == nullptr)
    {
        view = dynamic_cast<CView*>(GetDescendantWindow(static_cast<int>(AFX_IDW_PANE_FIRST), true));
        if (view != nullptr)
        {
            SetActiveView(view, false);
        }
    }
    if (makeVisible)
    {
        // Sent to every descendant before the frame is shown.
        SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, true, true);
        // The first showing of the main frame uses the program's show command, once.
        int cmdShow = -1;
        CWinApp* app = AfxGetApp();
        if (app != nullptr && app->m_pMainWnd == this)
        {
            cmdShow = app->m_nCmdShow;
            // Reset so that later calls on the main frame choose their own show state.
            app->m_nCmdShow = -1;
        }
        // A WM_INITIALUPDATE handler may have destroyed the frame.
        if (m_hWnd == nullptr)
        {
            return;
        }
        ActivateFrame(cmdShow);
        if (view != nullptr && view->m_hWnd != nullptr)
        {
            view->OnActivateView(true, view, view);
        }
    }
    (void)document;
    if (m_hWnd != nullptr)
    {
        OnUpdateFrameTitle(true);
    }
}

void CFrameWnd::OnUpdateFrameTitle(bool addToTitle)
{
    // Only frames with FWS_ADDTOTITLE, as CreateNewFrame gives them, show the document name.
    if (!addToTitle || (GetStyle() & FWS_ADDTOTITLE) == 0)
    {
        return;
    }
    CDocument* document = GetActiveDocument();
    if (document == nullptr)
    {
        SetWindowText(m_strTitle);
        return;
    }
    // With frame title "App" and document "Untitled": "Untitled - App" under FWS_PREFIXTITLE,
    // otherwise "App - Untitled".
    CString title = (GetStyle() & FWS_PREFIXTITLE) ? document->GetTitle() + " - " + m_strTitle
                                                   : m_strTitle + " - " + document->GetTitle();
    SetWindowText(title);
}

void CFrameWnd::SetActiveView(CView* view, bool notify)
{
    CView* previous = m_pViewActive;
    if (view == previous)
    {
        return;
    }
    m_pViewActive = view;
    // With notify, the old view hears it lost activation before the new one hears it gained it.
    if (notify && previous != nullptr)
    {
        previous->OnActivateView(false, view, previous);
    }
    if (notify && view != nullptr)
    {
        view->OnActivateView(true, view, previous);
    }
}

CDocument* CFrameWnd::GetActiveDocument() const
{
    return m_pViewActive ? m_pViewActive->GetDocument() : nullptr;
}

void CFrameWnd::OnSetFocus(CWnd* old)
{
    // A destroyed active view leaves the focus to the default handling.
    if (m_pViewActive != nullptr && m_pViewActive->m_hWnd != nullptr)
    {
        m_pViewActive->SetFocus();
        return;
    }
    CWnd::OnSetFocus(old);
}

win::LRESULT CFrameWnd::OnActivate(win::WPARAM wParam, win::LPARAM)
{
    // The default sets the focus to the frame when it is activated, which hands it to the view.
    win::LRESULT result = Default();
    if (m_pViewActive != nullptr && m_pViewActive->m_hWnd != nullptr)
    {
        // The low word of wParam is the activation state, WA_INACTIVE on deactivation.
        m_pViewActive->OnActivateFrame(win::LOWORD(wParam), this);
    }
    return result;
}

bool CFrameWnd::OnCmdMsg(win::UINT id, win::UINT code, CCmdUI* ui, bool queryOnly)
{
    // The view (and through it the document) first, then the frame, then the application.
    CView* view = m_pViewActive;
    if (view != nullptr && view->OnCmdMsg(id, code, ui, queryOnly))
    {
        return true;
    }
    if (CWnd::OnCmdMsg(id, code, ui, queryOnly))
    {
        return true;
    }
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(id, code, ui, queryOnly);
}

win::BOOL CFrameWnd::PreTranslateMessage(win::MSG* msg)
{
    if (msg->message >= win::WM_KEYFIRST && msg->message <= win::WM_KEYLAST)
    {
        // Only key messages are looked up in the accelerator table.
        return AfxTranslateAccelerator(m_hWnd, m_hAccelTable, msg) ? win::TRUE : win::FALSE;
    }
    return win::FALSE;
}

void CFrameWnd::OnClose()
{
    CDocument* document = GetActiveDocument();
    // A document that refuses (SaveModified false) keeps the frame open.
    if (document != nullptr && !document->CanCloseFrame(this))
    {
        return;
    }
    CWinApp* app = AfxGetApp();
    // Only the main frame closes its document this way; other frames are just destroyed.
    if (app != nullptr && app->m_pMainWnd == this && document != nullptr && document->m_bAutoDelete)
    {
        // Closing the document destroys this frame with its view.
        document->OnCloseDocument();
        return;
    }
    DestroyWindow();
}

void CFrameWnd::OnDestroy()
{
    // Cleared so nothing after destruction reaches the view through the frame.
    m_pViewActive = nullptr;
    CWnd::OnDestroy();
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, win::UINT, bool sysMenu)
{
    if (sysMenu || popup == nullptr)
    {
        return;
    }
    win::HMENU menu = popup->m_hMenu;
    CCmdUI state;
    state.m_pMenu = menu;
    // m_nIndexMax is refreshed after each item, as update handlers can change the menu.
    state.m_nIndexMax = static_cast<win::UINT>(win::GetMenuItemCount(menu));
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        win::UINT id = win::GetMenuItemID(menu, static_cast<int>(state.m_nIndex));
        if (id == 0)
        {
            continue; // a separator
        }
        // An id of -1 marks an item that opens a submenu.
        if (id == static_cast<win::UINT>(-1))
        {
            // A nested popup: its state follows its first command; never greyed for want of one.
            win::HMENU sub = win::GetSubMenu(menu, static_cast<int>(state.m_nIndex));
            win::UINT first = sub ? win::GetMenuItemID(sub, 0) : 0;
            if (first == 0 || first == static_cast<win::UINT>(-1))
            {
                continue;
            }
            state.m_nID = first;
            state.m_pSubMenu = sub;
            state.DoUpdate(this, false);
        }
        else
        {
            state.m_nID = id;
            state.m_pSubMenu = nullptr;
            // Items without a handler are disabled only when m_bAutoMenuEnable is set and the id
            // is below the system-command range.
            state.DoUpdate(this, m_bAutoMenuEnable && id < FIRST_SYSTEM_COMMAND);
        }
        // A handler may have removed or added items.
        win::UINT count = static_cast<win::UINT>(win::GetMenuItemCount(menu));
        if (count < state.m_nIndexMax)
        {
            // With 5 items, a handler at index 2 removing one leaves 4: the index steps back to 1,
            // so the loop's increment lands on 2, the item that was at 3, unless item 1 has the
            // same id.
            state.m_nIndex -= state.m_nIndexMax - count;
            while (state.m_nIndex < count &&
                   win::GetMenuItemID(menu, static_cast<int>(state.m_nIndex)) == state.m_nID)
            {
                ++state.m_nIndex;
            }
        }
        state.m_nIndexMax = count;
    }
}

win::LRESULT CFrameWnd::OnMenuSelect(win::WPARAM wParam, win::LPARAM lParam)
{
    win::UINT item = win::LOWORD(wParam);
    win::UINT flags = win::HIWORD(wParam);
    // A closed menu brings back the idle prompt, popups and separators clear it, and a command
    // shows its own prompt.
    if (flags == MENU_CLOSED && lParam == 0)
    {
        m_nIDTracking = AFX_IDS_IDLEMESSAGE;
    }
    else if (item == 0 || (flags & (win::MF_SEPARATOR | win::MF_POPUP)) != 0)
    {
        m_nIDTracking = 0; // a popup or separator has no prompt
    }
    else
    {
        m_nIDTracking = item;
    }
    // Sent only when the prompt changes, so moving within one item does not redraw the bar.
    if (m_nIDTracking != m_nIDLastMessage)
    {
        SendMessage(WM_SETMESSAGESTRING, m_nIDTracking);
    }
    return 0;
}

void CFrameWnd::GetMessageString(win::UINT id, CString& message) const
{
    message.Empty();
    const char* text = LoadResourceString(id);
    if (text == nullptr)
    {
        return;
    }
    message = text;
    // Only the part before the first '\n' is the status-bar prompt.
    int newline = message.Find('\n');
    if (newline >= 0)
    {
        message = message.Left(newline);
    }
}

win::LRESULT CFrameWnd::OnSetMessageString(win::WPARAM wParam, win::LPARAM lParam)
{
    win::UINT previous = m_nIDLastMessage;
    // The id is recorded even with no bar, so OnMenuSelect's comparison stays right; the previous
    // id is returned either way.
    m_nIDLastMessage = static_cast<win::UINT>(wParam);
    CWnd* bar = GetMessageBar();
    if (bar == nullptr)
    {
        return previous;
    }
    CString text;
    // An id wins over a text pointer; with both zero the bar is cleared.
    if (wParam != 0)
    {
        GetMessageString(static_cast<win::UINT>(wParam), text);
    }
    else if (lParam != 0)
    {
        text = reinterpret_cast<const char*>(lParam);
    }
    bar->SetWindowText(text);
    // The bar is repainted at once rather than on a later WM_PAINT.
    bar->UpdateWindow();
    return previous;
}

void CFrameWnd::SetMessageText(const char* text)
{
    // With id 0, OnSetMessageString takes lParam as the text to show.
    SendMessage(WM_SETMESSAGESTRING, 0, reinterpret_cast<win::LPARAM>(text));
}

void CFrameWnd::SetMessageText(win::UINT id)
{
    SendMessage(WM_SETMESSAGESTRING, id);
}

win::LRESULT CFrameWnd::OnIdleUpdateCmdUI(win::WPARAM, win::LPARAM)
{
    return 0;
}

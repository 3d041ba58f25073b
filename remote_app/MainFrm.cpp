#include "remote_app/MainFrm.h"

#include "converter_link/OndineRemote.h"
#include "platform/framework/App.h"
#include "platform/framework/CmdUI.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/SystemMetrics.h"
#include "remote_app/OndineApp.h"
#include "remote_app/OndineView.h"
#include "remote_app/VXFWSettings.h"
#include "remote_app/res/ProgramIds.h"

namespace
{
constexpr char PROFILE_WINDOW_X[] = "WindowX";
constexpr char PROFILE_WINDOW_Y[] = "WindowY";
// At least this much of the window stays on the desktop.
constexpr int MIN_VISIBLE = 150;
constexpr int CONNECTION_PANE_WIDTH = 100;
constexpr int DESCRIPTION_BUFFER_SIZE = 256;
constexpr int POPUP_TEXT_SIZE = 40;

COndineMixerInterface* Converter()
{
    COndineApp* app = GetOndineApp();
    return app != nullptr ? app->m_pOndineMixerIF : nullptr;
}
} // namespace

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

const MessageMapEntry CMainFrame::s_messageEntries[] = {
    OnWmCreate<&CMainFrame::OnCreate>(),
    OnWmSize<&CMainFrame::OnSize>(),
    OnWmSizing<&CMainFrame::OnSizing>(),
    OnWmClose<&CMainFrame::OnClose>(),
    OnWmInitMenuPopup<&CMainFrame::OnInitMenuPopup>(),
    OnCommandRange<&CMainFrame::OnSelectConnection>(ID_CONNECTION_FIRST, ID_CONNECTION_LAST),
    OnCommandRange<&CMainFrame::OnChannelMode>(ID_VXFW_MODE_FIRST, ID_VXFW_MODE_LAST),
    OnCommandId<&CMainFrame::OnControlPanel>(ID_VXFW_CONTROL_PANEL),
    OnUpdateCommandUI<&CMainFrame::OnUpdateConnectionPane>(ID_INDICATOR_CONNECTION),
};
IMPLEMENT_MESSAGE_MAP(CMainFrame, CFrameWnd)

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

int CMainFrame::OnCreate(win::CREATESTRUCT* cs)
{
    // The view and its pages come first; the analog page has fitted the frame to itself.
    if (CFrameWnd::OnCreate(cs) == -1)
    {
        return -1;
    }
    static const win::UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CONNECTION};
    if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 2))
    {
        return -1;
    }
    m_wndStatusBar.SetPaneInfo(1, ID_INDICATOR_CONNECTION, SBPS_NORMAL, CONNECTION_PANE_WIDTH);
    RecalcLayout();

    win::RECT window{};
    GetWindowRect(&window);
    CWinApp* app = AfxGetApp();
    int left = app != nullptr ? static_cast<int>(app->GetProfileInt("", PROFILE_WINDOW_X, window.left))
                              : window.left;
    int top =
        app != nullptr ? static_cast<int>(app->GetProfileInt("", PROFILE_WINDOW_Y, window.top)) : window.top;

    // A position saved on another monitor or off the desktop is pulled back onto it. The stored
    // values can be any 32-bit number, so the edge is tested against the desktop's edge less the
    // visible part: adding to a value near the largest int would overflow and skip the pull-back.
    win::RECT desktop{};
    win::GetWindowRect(win::GetDesktopWindow(), &desktop);
    if (top > desktop.bottom - MIN_VISIBLE)
    {
        top = desktop.bottom - MIN_VISIBLE;
    }
    if (top < desktop.top)
    {
        top = desktop.top;
    }
    if (left > desktop.right - MIN_VISIBLE)
    {
        left = desktop.right - MIN_VISIBLE;
    }
    if (left < desktop.left)
    {
        left = desktop.left;
    }
    SetWindowPos(nullptr, left, top, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);

    OnSelectConnection(ID_CONNECTION_FIRST);
    return 0;
}

void CMainFrame::FitToPage(int contentHeight, int contentWidth)
{
    m_nWidth = contentWidth + 2 * win::GetSystemMetrics(win::SM_CXFRAME) +
               win::GetSystemMetrics(win::SM_CXEDGE) + 10;
    m_nHeight = contentHeight + win::GetSystemMetrics(win::SM_CYFRAME) +
                win::GetSystemMetrics(win::SM_CYEDGE) + win::GetSystemMetrics(win::SM_CYCAPTION) +
                2 * win::GetSystemMetrics(win::SM_CYMENU) + 30;
    SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight,
                 win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void CMainFrame::SetStatusText(const char* text)
{
    if (m_wndStatusBar.GetSafeHwnd() == nullptr)
    {
        return;
    }
    m_wndStatusBar.SetPaneText(1, text, true);
    m_wndStatusBar.UpdateWindow();
}

CString CMainFrame::GetStatusText() const
{
    return m_wndStatusBar.GetSafeHwnd() != nullptr ? m_wndStatusBar.GetPaneText(1) : CString();
}

void CMainFrame::OnUpdateConnectionPane(CCmdUI* ui)
{
    ui->Enable(true);
}

void CMainFrame::OnSize(win::UINT type, int cx, int cy)
{
    // Maximising or a size from elsewhere gets the fixed size back; a minimised window stays
    // minimised (its restored size is the fixed one already).
    if (type != win::SIZE_MINIMIZED)
    {
        SetWindowPos(nullptr, 0, 0, m_nWidth, m_nHeight,
                     win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
    }
    CFrameWnd::OnSize(type, cx, cy);
}

void CMainFrame::OnSizing(win::UINT edge, win::RECT* proposed)
{
    CWnd::OnSizing(edge, proposed);
    if (proposed == nullptr)
    {
        return;
    }
    // Dragging a border slides the window with it instead of changing its size.
    win::RECT current{};
    GetWindowRect(&current);
    if (proposed->right != current.right)
    {
        proposed->left = proposed->right - (current.right - current.left);
    }
    if (proposed->bottom != current.bottom)
    {
        proposed->top = proposed->bottom - (current.bottom - current.top);
    }
    proposed->right = proposed->left + m_nWidth;
    proposed->bottom = proposed->top + m_nHeight;
}

void CMainFrame::OnClose()
{
    if (!win::IsIconic(m_hWnd))
    {
        win::RECT window{};
        GetWindowRect(&window);
        if (CWinApp* app = AfxGetApp())
        {
            app->WriteProfileInt("", PROFILE_WINDOW_X, window.left);
            app->WriteProfileInt("", PROFILE_WINDOW_Y, window.top);
        }
    }
    const win::HWND self = m_hWnd;
    CFrameWnd::OnClose();
    // The window is gone and with it the view's timers: the link is closed now, so another
    // program (the ASIO extension that asked us to close) can open the MIDI ports at once. The
    // object itself is deleted with the application object at exit.
    if (!win::IsWindow(self))
    {
        if (COndineMixerInterface* converter = Converter())
        {
            converter->Close();
        }
    }
}

COndineRemote* CMainFrame::GetRemote() const
{
    return dynamic_cast<COndineRemote*>(Converter());
}

void CMainFrame::OnInitMenuPopup(CMenu* popup, win::UINT index, bool sysMenu)
{
    CFrameWnd::OnInitMenuPopup(popup, index, sysMenu);
    if (sysMenu || popup == nullptr)
    {
        return;
    }
    const win::HMENU bar = GetMenu();
    if (bar == nullptr)
    {
        return;
    }
    if (popup->m_hMenu == win::GetSubMenu(bar, 0))
    {
        RebuildConnectionMenu(popup);
    }
    else if (popup->m_hMenu == win::GetSubMenu(bar, 1))
    {
        COndineRemote* remote = GetRemote();
        win::BYTE mode = VXFW_MODE_UNKNOWN;
        if (remote != nullptr && remote->GetVXFWMode(&mode) == RESULT_OK && mode <= VXFW_MODE_MAX)
        {
            // The items sit in the nested "Channel &Mode" popup; they are reached by command.
            popup->CheckMenuRadioItem(ID_VXFW_MODE_FIRST, ID_VXFW_MODE_LAST, ID_VXFW_MODE_FIRST + mode,
                                      win::MF_BYCOMMAND);
        }
    }
}

void CMainFrame::RebuildConnectionMenu(CMenu* popup)
{
    for (win::UINT id = ID_CONNECTION_FIRST; id <= ID_CONNECTION_LAST; ++id)
    {
        popup->RemoveMenu(id, win::MF_BYCOMMAND);
    }
    COndineMixerInterface* converter = Converter();
    if (converter == nullptr)
    {
        return;
    }
    win::WORD count = 0;
    if (converter->GetNumConnections(&count) != RESULT_OK)
    {
        count = 0;
    }
    win::WORD selected = 0;
    const bool selectedKnown = converter->GetSelectedConnection(&selected) == RESULT_OK;
    for (win::WORD i = 0; i < count && i < MAX_LISTED_CONNECTIONS; ++i)
    {
        char description[DESCRIPTION_BUFFER_SIZE] = {};
        converter->GetConnectionDescription(i, description, DESCRIPTION_BUFFER_SIZE - 1);
        description[DESCRIPTION_BUFFER_SIZE - 1] = '\0';
        popup->InsertMenu(i, win::MF_BYPOSITION | win::MF_STRING, ID_CONNECTION_FIRST + i, description);
    }
    // Describing a connection selects it on the register-protocol converter: set it back. When
    // the selection could not be read there is nothing to mark, and the connection the view
    // shows is the one to go back to.
    if (selectedKnown)
    {
        if (selected < MAX_LISTED_CONNECTIONS)
        {
            popup->CheckMenuRadioItem(ID_CONNECTION_FIRST, ID_CONNECTION_LAST, ID_CONNECTION_FIRST + selected,
                                      win::MF_BYCOMMAND);
        }
        converter->SelectConnection(selected);
    }
    else if (m_pView != nullptr && m_pView->GetConnectionIndex() != 0xFFFF)
    {
        converter->SelectConnection(m_pView->GetConnectionIndex());
    }
}

void CMainFrame::OnSelectConnection(win::UINT id)
{
    COndineMixerInterface* converter = Converter();
    if (converter == nullptr)
    {
        return;
    }
    const auto index = static_cast<win::WORD>(id - ID_CONNECTION_FIRST);
    converter->SelectConnection(index);
    if (m_pView != nullptr)
    {
        m_pView->SetDevice(index);
    }

    const win::HMENU bar = GetMenu();
    win::WORD type = CONNECTION_TYPE_CARD;
    win::BYTE slot = 0;
    if (bar == nullptr || converter->GetConnectionType(&type) != RESULT_OK || type != CONNECTION_TYPE_MIDI ||
        converter->GetVSlotDeviceID(&slot) != RESULT_OK || slot != VSLOT_ID_VX_FW ||
        win::GetMenuItemCount(bar) >= 2)
    {
        return;
    }
    if (m_VXFWMenu.GetSafeHmenu() == nullptr && !m_VXFWMenu.LoadMenu(IDR_VXFW_MENU))
    {
        return;
    }
    const win::HMENU vxfw = win::GetSubMenu(m_VXFWMenu, 0);
    if (vxfw == nullptr)
    {
        return;
    }
    char text[POPUP_TEXT_SIZE] = {};
    m_VXFWMenu.GetMenuString(0, text, POPUP_TEXT_SIZE, win::MF_BYPOSITION);
    text[POPUP_TEXT_SIZE - 1] = '\0';
    // The popup gets one owner, the menu bar, which destroys it with the window; the loaded menu
    // keeps only its empty bar.
    m_VXFWMenu.RemoveMenu(0, win::MF_BYPOSITION);
    if (!win::AppendMenu(bar, win::MF_POPUP | win::MF_STRING, reinterpret_cast<win::UINT_PTR>(vxfw), text))
    {
        win::DestroyMenu(vxfw);
        return;
    }
    win::BYTE model = 0;
    if (converter->GetDeviceID(&model) == RESULT_OK && model == DEVICE_ID_ONDINE_8)
    {
        // The 16-channel modes.
        win::DeleteMenu(vxfw, ID_VXFW_MODE_3M, win::MF_BYCOMMAND);
        win::DeleteMenu(vxfw, ID_VXFW_MODE_3S, win::MF_BYCOMMAND);
        win::DeleteMenu(vxfw, ID_VXFW_MODE_4, win::MF_BYCOMMAND);
    }
    DrawMenuBar();
}

void CMainFrame::OnChannelMode(win::UINT id)
{
    // Shown before the converter is asked: the request re-opens the link and takes a while.
    SetStatusText("RESETTING...");
    if (COndineRemote* remote = GetRemote())
    {
        remote->SetVXFWMode(static_cast<win::BYTE>(id - ID_VXFW_MODE_FIRST));
    }
    // The mode in force resets nothing and the link state never changes, so the view would
    // leave "RESETTING..." standing for good; after a reset this only writes the same text again.
    if (m_pView != nullptr)
    {
        m_pView->ForgetConnectionStatus();
    }
}

void CMainFrame::OnControlPanel()
{
    CVXFWSettings settings;
    settings.DoModal();
}

#pragma once

// KIV_CPL's main window: a fixed-size frame around the main view with a status bar of four
// panes and the panel's icon in the notification area. Closing the window only hides it; the
// program ends through ID_APP_EXIT (File "&Quit", the icon's "&Quit", another start with
// "-exit", or any WM_CLOSE that does not come from the system menu).

#include "control_panel/NotifyAreaIcon.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/StatusBar.h"

// Posted by a second instance started with "-asio": show the ASIO settings page.
constexpr win::UINT WM_SELECT_ASIO_PAGE = win::WM_APP + 1;
constexpr win::UINT NOTIFY_AREA_ICON_ID = 0x42424242;

class CMainFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CMainFrame)
    DECLARE_MESSAGE_MAP()

public:
    CMainFrame();
    ~CMainFrame() override;

    win::BOOL PreCreateWindow(win::CREATESTRUCT& cs) override;

    // Pane 0: the status bar's own text.
    void SetMessagePaneText(const char* text);

    CStatusBar m_wndStatusBar;
    CNotifyAreaIcon m_NotifyIcon;

protected:
    int OnCreate(win::CREATESTRUCT* cs);
    win::LRESULT OnSelectAsioPage(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnNotifyAreaIcon(win::WPARAM wParam, win::LPARAM lParam);
    void OnTrayOpen();
    void OnTrayQuit();
    void OnFileHide();
    void OnSysCommand(win::UINT id, win::LPARAM lParam);
    void OnClose();
    void OnDestroy();

    // Ends every modal dialog and message box of this thread; true when there was one.
    static bool EndModalWindows();
};

// The pages' panes 1 to 3 of the main window's status bar (devices connected, sampling rate,
// streaming), redrawn at once; nothing while there is no main window.
void SetMainFramePaneText(int pane, const char* text);

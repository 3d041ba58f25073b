#pragma once

// Ondine's main window: a frame of fixed size holding the main view, a status bar with the
// connection pane, and a menu bar whose "&Mixer" menu lists the converter connections and, on a
// MIDI link to a converter with the VX-FW card, a second menu "&VX-FW" for the card's channel
// mode and its settings dialog. Its screen position is kept in the program's profile.

#include "platform/framework/CMenu.h"
#include "platform/framework/FrameWnd.h"
#include "platform/framework/StatusBar.h"

class COndineView;
class COndineRemote;

// The fixed outer size until the analog page fits the frame to itself.
inline constexpr int MAIN_FRAME_WIDTH = 938;
inline constexpr int MAIN_FRAME_HEIGHT = 596;

class CMainFrame : public CFrameWnd
{
    DECLARE_DYNCREATE(CMainFrame)
    DECLARE_MESSAGE_MAP()

public:
    CMainFrame();
    ~CMainFrame() override;

    // Makes the outer size fit a page of that client size and resizes the window to it.
    void FitToPage(int contentHeight, int contentWidth);
    // Pane 1, repainted at once.
    void SetStatusText(const char* text);
    CString GetStatusText() const;

    int GetFixedWidth() const { return m_nWidth; }
    int GetFixedHeight() const { return m_nHeight; }
    CStatusBar& GetStatusBar() { return m_wndStatusBar; }

    // Set by the view's creation.
    COndineView* m_pView = nullptr;

    int OnCreate(win::CREATESTRUCT* cs);
    void OnSize(win::UINT type, int cx, int cy);
    void OnSizing(win::UINT edge, win::RECT* proposed);
    void OnClose();
    void OnInitMenuPopup(CMenu* popup, win::UINT index, bool sysMenu);
    void OnSelectConnection(win::UINT id);
    void OnChannelMode(win::UINT id);
    void OnControlPanel();
    void OnUpdateConnectionPane(CCmdUI* ui);

private:
    void RebuildConnectionMenu(CMenu* popup);
    // The register-protocol converter, or null on the PCI-card path.
    COndineRemote* GetRemote() const;

    CStatusBar m_wndStatusBar;
    // The loaded IDR_VXFW_MENU. Its popup is handed to the menu bar, which then owns it and
    // destroys it with the frame; this object keeps only the empty bar it came in.
    CMenu m_VXFWMenu;
    int m_nWidth = MAIN_FRAME_WIDTH;
    int m_nHeight = MAIN_FRAME_HEIGHT;
};

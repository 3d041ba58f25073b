#pragma once

// The framework's status bar: a row of panes along the bottom of a frame, each with a command id,
// a style, a width and a text. The pane with id 0 is the frame's message line (its window text);
// the others are kept up to date from the frame's update handlers at idle time.

#include <vector>

#include "platform/framework/CmdUI.h"
#include "platform/framework/Wnd.h"

// Pane styles.
constexpr win::UINT SBPS_NORMAL = 0x0000;
constexpr win::UINT SBPS_NOBORDERS = 0x0100;
constexpr win::UINT SBPS_POPOUT = 0x0200;
constexpr win::UINT SBPS_OWNERDRAW = 0x1000;
constexpr win::UINT SBPS_DISABLED = 0x04000000;
constexpr win::UINT SBPS_STRETCH = 0x08000000;

// Bar alignment styles.
constexpr win::DWORD CBRS_ALIGN_BOTTOM = 0x2000;
constexpr win::DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM;

class CStatusBar : public CWnd
{
    DECLARE_DYNAMIC(CStatusBar)
    DECLARE_MESSAGE_MAP()

public:
    // The bar's height in pixels.
    static constexpr int HEIGHT = 20;

    bool Create(CWnd* parent, win::DWORD style = win::WS_CHILD | win::WS_VISIBLE | CBRS_BOTTOM,
                win::UINT id = 0xE801);
    // One pane per id; a pane's initial text is the string with its id (none for ID_SEPARATOR).
    // The first pane, when a separator, stretches and has no border.
    bool SetIndicators(const win::UINT* ids, int count);
    int CommandToIndex(win::UINT id) const;
    win::UINT GetItemID(int index) const;
    void GetItemRect(int index, win::RECT* rect) const;
    void SetPaneInfo(int index, win::UINT id, win::UINT style, int width);
    void GetPaneInfo(int index, win::UINT& id, win::UINT& style, int& width) const;
    win::UINT GetPaneStyle(int index) const;
    void SetPaneStyle(int index, win::UINT style);
    bool SetPaneText(int index, const char* text, bool update = true);
    CString GetPaneText(int index) const;
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    int CalcHeight() const { return HEIGHT; }

    // Updates every pane from target's update handlers (panes without one keep their state).
    void OnUpdateCmdUI(CCmdTarget* target, bool disableIfNoHandler);

    win::LRESULT OnSetText(win::WPARAM, win::LPARAM lParam);
    win::LRESULT OnGetText(win::WPARAM wParam, win::LPARAM lParam);
    win::LRESULT OnGetTextLength(win::WPARAM, win::LPARAM);
    win::LRESULT OnIdleUpdateCmdUI(win::WPARAM wParam, win::LPARAM);
    void OnPaint();
    void OnSize(win::UINT type, int cx, int cy);

private:
    struct Pane
    {
        win::UINT id = 0;
        win::UINT style = 0;
        int width = 0;
        CString text;
    };
    // Pane rectangles in client coordinates: fixed panes from the right, the stretching one in
    // what is left.
    std::vector<win::RECT> Layout() const;
    void InvalidatePane(int index, bool update);

    std::vector<Pane> m_panes;
    win::HFONT m_font = nullptr;
};

// The state of one status pane as an update handler sets it.
class CStatusCmdUI : public CCmdUI
{
public:
    void Enable(bool on = true) override;
    void SetCheck(int check = 1) override;
    void SetText(const char* text) override;
    CStatusBar* m_pBar = nullptr;
};

#pragma once

// What every control of this library shares: its state object hung on the window, the font it
// draws with, and the way it tells its parent about things. Internal to the library.

#include <string>

#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/Message.h"
#include "platform/ui/Notify.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/Gdi.h"

namespace win::controls
{

// Signed coordinates of a mouse message.
inline POINT PointFromLParam(LPARAM lParam)
{
    return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
}
inline LPARAM LParamFromPoint(POINT pt)
{
    return MAKELPARAM(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
}

class ControlState
{
public:
    explicit ControlState(HWND hwnd) : m_hwnd(hwnd) {}
    virtual ~ControlState() = default;
    ControlState(const ControlState&) = delete;
    ControlState& operator=(const ControlState&) = delete;

    // The control's messages; what it does not handle goes to DefaultHandling.
    virtual LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) = 0;

protected:
    // WM_SETFONT, WM_GETFONT, WM_ERASEBKGND (controls paint their whole client area) and the rest
    // through DefWindowProc.
    LRESULT DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam);

    HWND Hwnd() const { return m_hwnd; }
    DWORD Style() const { return static_cast<DWORD>(GetWindowLongPtr(m_hwnd, GWL_STYLE)); }
    DWORD ExStyle() const { return static_cast<DWORD>(GetWindowLongPtr(m_hwnd, GWL_EXSTYLE)); }
    int Id() const { return GetDlgCtrlID(m_hwnd); }
    HWND Parent() const { return GetParent(m_hwnd); }
    bool Enabled() const { return IsWindowEnabled(m_hwnd) != FALSE; }
    bool Focused() const { return GetFocus() == m_hwnd; }
    RECT Client() const
    {
        RECT rc;
        GetClientRect(m_hwnd, &rc);
        return rc;
    }
    std::string Text() const;
    // The font set by WM_SETFONT, else the stock GUI font.
    HFONT Font() const;
    void Invalidate() const { InvalidateRect(m_hwnd, nullptr, TRUE); }

    // WM_COMMAND to the parent with the control's id and a notification code.
    void Command(WORD code) const;
    // WM_NOTIFY to the parent; fills the header. Returns the parent's answer.
    LRESULT Notify(NMHDR* header, UINT code) const;
    // A notification with nothing but its header.
    LRESULT NotifyCode(UINT code) const;
    // Whether the control is still alive after a notification (a parent may destroy it).
    bool Alive() const { return IsWindow(m_hwnd) != FALSE; }

private:
    HWND m_hwnd;
    HFONT m_font = nullptr;
};

// The procedure of a control class whose state is State: made at WM_NCCREATE, freed after the
// window is gone (once the dispatch running it has returned, so a handler that destroyed its own
// control never runs on freed memory).
template <class State>
LRESULT ControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* state = reinterpret_cast<State*>(GetWindowLongPtr(hwnd, 0));
    if (state == nullptr)
    {
        if (message != WM_NCCREATE)
        {
            return DefWindowProc(hwnd, message, wParam, lParam);
        }
        state = new State(hwnd);
        SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(state));
    }
    if (message == WM_NCDESTROY)
    {
        SetWindowLongPtr(hwnd, 0, 0);
        LRESULT result = state->Handle(message, wParam, lParam);
        DeferUntilDispatchReturns([state] { delete state; });
        return result;
    }
    return state->Handle(message, wParam, lParam);
}

// Registers a control class (global, pointer-sized extra data for the state). Registering a
// class that exists already is harmless.
// cursor: the system cursor shown over the control.
void RegisterControlClass(LPCSTR name, WNDPROC proc, UINT classStyle, HBRUSH background,
                          LPCSTR cursor = IDC_ARROW);

// Drawing helpers in the classic style.
void FillSolid(HDC dc, const RECT& rect, COLORREF color);
void FillSys(HDC dc, const RECT& rect, int sysColor);
// Text drawn the way disabled controls show it: embossed in highlight and shadow.
void DrawDisabledText(HDC dc, const char* text, RECT rect, UINT format);
// A check mark in a 13 x 13 box at (x, y), the mark in color.
void DrawCheckMark(HDC dc, int x, int y, COLORREF color);
// The small downward triangle of drop buttons, centred in rect.
void DrawDownArrow(HDC dc, const RECT& rect, COLORREF color);
// The height of a line of text in the control's font.
int LineHeight(HWND hwnd, HFONT font);
int TextWidth(HWND hwnd, HFONT font, const std::string& text);

} // namespace win::controls

/*
 * Shared behaviour of ControlState and classic-style GDI helpers. WM_SETFONT stores a font handle
 * that Font() reads later. Command and Notify reach the parent through SendMessage, so the
 * parent's handler runs before they return. RegisterControlClass leaves classes that already exist
 * alone. The drawing helpers put back the DC state they change.
 */
#include "platform/ui/controls/ControlBase.h"

#include <vector>

namespace win::controls
{

LRESULT ControlState::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_SETFONT:
        m_font = reinterpret_cast<HFONT>(wParam);
        // The low word of lParam is the redraw flag; when it is nonzero, the control is
        // invalidated so the next paint uses the new font.
        if (LOWORD(static_cast<DWORD_PTR>(lParam)) != 0)
        {
            Invalidate();
        }
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m_font);
    case WM_ERASEBKGND:
        return 1;
    // The enabled and disabled looks differ, so the control is repainted whenever its state
    // changes.
    case WM_ENABLE:
        Invalidate();
        return 0;
    default:
        return DefWindowProc(m_hwnd, message, wParam, lParam);
    }
}

std::string ControlState::Text() const
{
    int length = GetWindowTextLength(m_hwnd);
    // One extra byte holds the terminator. For an empty text the length is 0, so the buffer holds
    // one NUL and the result is "".
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1, '\0');
    GetWindowText(m_hwnd, buffer.data(), length + 1);
    return std::string(buffer.data());
}

HFONT ControlState::Font() const
{
    // Neither this stock font nor m_font is deleted here.
    return m_font != nullptr ? m_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

void ControlState::Command(WORD code) const
{
    HWND parent = Parent();
    if (parent != nullptr)
    {
        // The id is cut to a WORD to fit the low word of wParam. The parent may destroy the
        // control while handling this, so callers may need to check Alive() afterwards.
        SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(Id()), code), reinterpret_cast<LPARAM>(m_hwnd));
    }
}

// The header fields are filled in even when there is no parent; in that case the result is 0.
LRESULT ControlState::Notify(NMHDR* header, UINT code) const
{
    header->hwndFrom = m_hwnd;
    header->idFrom = static_cast<UINT_PTR>(Id());
    header->code = code;
    HWND parent = Parent();
    if (parent == nullptr)
    {
        return 0;
    }
    return SendMessage(parent, WM_NOTIFY, header->idFrom, reinterpret_cast<LPARAM>(header));
}

LRESULT ControlState::NotifyCode(UINT code) const
{
    // The header is left uninitialised here because Notify sets hwndFrom, idFrom and code before
    // sending it.
    NMHDR header;
    return Notify(&header, code);
}

void RegisterControlClass(LPCSTR name, WNDPROC proc, UINT classStyle, HBRUSH background, LPCSTR cursor)
{
    WNDCLASS existing;
    // If a class with this name exists, the function returns early, so a later call never replaces
    // the first registration.
    if (GetClassInfo(nullptr, name, &existing))
    {
        return;
    }
    WNDCLASS wc;
    wc.style = classStyle | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    // This is the pointer-sized slot at offset 0 where ControlProc stores the control's state
    // object.
    wc.cbWndExtra = sizeof(void*);
    wc.hbrBackground = background;
    wc.hCursor = LoadCursor(nullptr, cursor);
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

void FillSolid(HDC dc, const RECT& rect, COLORREF color)
{
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void FillSys(HDC dc, const RECT& rect, int sysColor)
{
    FillRect(dc, &rect, GetSysColorBrush(sysColor));
}

void DrawDisabledText(HDC dc, const char* text, RECT rect, UINT format)
{
    // Drawing the text at (+1,+1) in the highlight colour and then in place in gray gives the
    // embossed look.
    int oldMode = SetBkMode(dc, TRANSPARENT);
    COLORREF oldColor = SetTextColor(dc, GetSysColor(COLOR_3DHILIGHT));
    RECT shifted = rects::Offset(rect, 1, 1);
    DrawText(dc, text, -1, &shifted, format);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text, -1, &rect, format);
    SetTextColor(dc, oldColor);
    SetBkMode(dc, oldMode);
}

void DrawCheckMark(HDC dc, int x, int y, COLORREF color)
{
    // The classic 7-pixel tick, three pixels thick, inside the box's 9 x 9 interior.
    for (int i = 0; i < 7; ++i)
    {
        // Row offsets by column are 4,5,6,5,4,3,2 (i=0..6), and each column is 3 pixels tall. The
        // tick dips to its lowest point at the third column and then rises.
        int top = i < 2 ? 4 + i : (i < 3 ? 6 : 6 - (i - 2));
        for (int k = 0; k < 3; ++k)
        {
            SetPixel(dc, x + 3 + i, y + top + k, color);
        }
    }
}

void DrawDownArrow(HDC dc, const RECT& rect, COLORREF color)
{
    // cy sits one pixel above the centre. LineTo leaves out its end pixel, so the four rows are 7,
    // 5, 3 and 1 pixels wide.
    int cx = (rect.left + rect.right) / 2;
    int cy = (rect.top + rect.bottom) / 2 - 1;
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    for (int i = 0; i < 4; ++i)
    {
        MoveToEx(dc, cx - 3 + i, cy + i, nullptr);
        LineTo(dc, cx + 4 - i, cy + i);
    }
    SelectObject(dc, old);
    DeleteObject(pen);
}

int LineHeight(HWND hwnd, HFONT font)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // A non-positive height falls back to 13 pixels.
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

int TextWidth(HWND hwnd, HFONT font, const std::string& text)
{
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size;
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return size.cx;
}

} // namespace win::controls

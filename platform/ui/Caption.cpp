/*
 * Lays out, draws, hit-tests and tracks the caption bar of a top-level window, working only from
 * its style bits and window rect. LayoutOf recomputes the geometry on each call, and drawing, hit
 * testing and button tracking all use it, so they always agree on where the buttons are. While a
 * button is held, TrackCaptionButton sets thread-local pressed state, which DrawButton reads to
 * draw that button sunken. TrackLeftButton runs a nested message loop with the mouse captured and
 * feeds each pointer position to a callback. Button tracking and the move and size loops are built
 * on it, and the two loops are bracketed by WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE.
 */
#include "platform/ui/Caption.h"

#include <algorithm>
#include <functional>

#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Message.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{
namespace
{

// All rects are in window coordinates; everything stays empty and false when the window has no
// caption.
struct CaptionLayout
{
    RECT bar{};
    RECT close{};
    RECT maximize{};
    RECT minimize{};
    bool hasClose = false;
    bool hasMinMax = false; // both are drawn when the style asks for either, as the system does
    bool canMinimize = false;
    bool canMaximize = false;
};

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }
DWORD ExStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE)); }

// Example: with a border of 4, a caption height of 20 and a window 200 wide, bar is {4,4,196,23},
// buttons are 15 high and 17 wide from top 6, close is {177,6,194,21}, maximize is {158,6,175,21}
// and minimize is {141,6,158,21}, touching maximize with no gap.
CaptionLayout LayoutOf(HWND hwnd)
{
    CaptionLayout layout;
    const DWORD style = StyleOf(hwnd);
    const DWORD exStyle = ExStyleOf(hwnd);
    RECT window{};
    // Every bit of the WS_CAPTION mask must be set; child windows never get a caption here.
    if ((style & WS_CAPTION) != WS_CAPTION || (style & WS_CHILD) || !GetWindowRect(hwnd, &window))
    {
        return layout;
    }
    int border = 0;
    // Thick and dialog frames take their width from the system metrics, a plain border is one
    // pixel, and no border is zero.
    if (style & (WS_THICKFRAME | WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    {
        border = GetSystemMetrics((style & WS_THICKFRAME) ? SM_CXFRAME : SM_CXDLGFRAME);
    }
    else if (style & WS_BORDER)
    {
        border = 1;
    }
    const int height = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    // The bar leaves one line below it, between the caption and the menu or client area.
    layout.bar = RECT{border, border, rects::Width(window) - border, border + height - 1};
    const int buttonHeight = rects::Height(layout.bar) - 4;
    const int buttonWidth = buttonHeight + 2;
    const int top = layout.bar.top + 2;
    layout.hasClose = (style & WS_SYSMENU) != 0;
    // Minimise and maximise need the system menu, and tool windows never show them.
    layout.hasMinMax = layout.hasClose && !(exStyle & WS_EX_TOOLWINDOW) && (style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    layout.canMinimize = layout.hasMinMax && (style & WS_MINIMIZEBOX);
    layout.canMaximize = layout.hasMinMax && (style & WS_MAXIMIZEBOX);
    int right = layout.bar.right - 2;
    if (layout.hasClose)
    {
        layout.close = RECT{right - buttonWidth, top, right, top + buttonHeight};
        right = layout.close.left - 2;
    }
    if (layout.hasMinMax)
    {
        layout.maximize = RECT{right - buttonWidth, top, right, top + buttonHeight};
        layout.minimize = RECT{layout.maximize.left - buttonWidth, top, layout.maximize.left, top + buttonHeight};
    }
    return layout;
}

// The button pressed and drawn sunken while a press is tracked (one per thread: the user has one
// mouse).
thread_local HWND t_pressedWindow = nullptr;
// Switches to HTNOWHERE while the pointer is off the held button, so it is drawn raised again
// until the pointer returns.
thread_local LRESULT t_pressedHit = HTNOWHERE;

void Fill(HDC dc, int left, int top, int right, int bottom, HBRUSH brush)
{
    RECT r{left, top, right, bottom};
    FillRect(dc, &r, brush);
}

void DrawGlyph(HDC dc, const RECT& face, LRESULT hit, bool zoomed, HBRUSH ink)
{
    const int w = rects::Width(face);
    const int h = rects::Height(face);
    const int cx = face.left + w / 2;
    const int cy = face.top + h / 2;
    // Half the glyph's size, never below 2; a 17 by 15 face gives 15 / 2 - 4 = 3, so the glyph
    // fits a 6-pixel square about the centre.
    const int s = std::max(2, std::min(w, h) / 2 - 4);
    switch (hit)
    {
    case HTCLOSE:
        // Two crossing strokes, two pixels wide.
        for (int i = -s; i < s; ++i)
        {
            // Fill's right and bottom are exclusive, so each row of each stroke is two pixels
            // wide; the second stroke mirrors the first about the centre column.
            Fill(dc, cx + i - 1, cy + i, cx + i + 1, cy + i + 1, ink);
            Fill(dc, cx - i - 2, cy + i, cx - i, cy + i + 1, ink);
        }
        break;
    case HTMINBUTTON:
        Fill(dc, cx - s, cy + s - 2, cx + s - 1, cy + s, ink);
        break;
    case HTMAXBUTTON:
        if (zoomed)
        {
            // Restore: a smaller window in front of another.
            const int d = std::max(2, s / 2);
            RECT back{cx - s + d, cy - s, cx + s, cy + s - d};
            RECT front{cx - s, cy - s + d, cx + s - d, cy + s};
            FrameRect(dc, &back, ink);
            Fill(dc, back.left, back.top, back.right, back.top + 2, ink);
            // The front window is filled with the face colour first, so the back window's lines
            // are hidden behind it.
            Fill(dc, front.left, front.top, front.right, front.bottom, GetSysColorBrush(COLOR_BTNFACE));
            FrameRect(dc, &front, ink);
            Fill(dc, front.left, front.top, front.right, front.top + 2, ink);
        }
        else
        {
            RECT box{cx - s, cy - s, cx + s, cy + s};
            FrameRect(dc, &box, ink);
            Fill(dc, box.left, box.top, box.right, box.top + 2, ink);
        }
        break;
    default:
        break;
    }
}

void DrawButton(HWND hwnd, HDC dc, const RECT& rect, LRESULT hit, bool enabled)
{
    // Sunken only when both the window and the hit code match the tracked press.
    const bool pressed = t_pressedWindow == hwnd && t_pressedHit == hit;
    RECT face = rect;
    FillRect(dc, &face, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &face, pressed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    RECT glyph = rect;
    if (pressed)
    {
        // The glyph moves one pixel right and down while pressed, which goes with the sunken edge.
        OffsetRect(&glyph, 1, 1);
    }
    // A min or max button that the style does not allow is drawn with grey ink.
    DrawGlyph(dc, glyph, hit, IsZoomed(hwnd) != FALSE, GetSysColorBrush(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
}

RECT ButtonRect(const CaptionLayout& layout, LRESULT hit)
{
    switch (hit)
    {
    case HTCLOSE:
        return layout.close;
    case HTMINBUTTON:
        return layout.minimize;
    case HTMAXBUTTON:
        return layout.maximize;
    default:
        // TrackCaptionButton returns before using this for any other hit, so the empty rect is
        // never tracked.
        return RECT{};
    }
}

// RDW_UPDATENOW repaints the frame at once, so the press shows while the nested loop is still
// running.
void RedrawCaption(HWND hwnd) { RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_NOCHILDREN); }

} // namespace

// The loop also ends if the window is destroyed or another window takes the capture; only a
// left-button release returns true.
bool TrackLeftButton(HWND hwnd, const std::function<void(POINT)>& follow)
{
    SetCapture(hwnd);
    bool released = false;
    MSG msg;
    while (IsWindow(hwnd) && GetCapture() == hwnd)
    {
        // On WM_QUIT or an error, the quit is posted again with its code, so the outer message
        // loop also ends.
        if (GetMessage(&msg, nullptr, 0, 0) <= 0)
        {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        // The display stamps each input with its screen point when it happens, which stays true
        // while the window itself moves.
        if (msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE)
        {
            follow(msg.pt);
            continue;
        }
        if (msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP)
        {
            follow(msg.pt);
            released = true;
            break;
        }
        if (msg.message == WM_KEYDOWN && msg.wParam == static_cast<WPARAM>(VK_ESCAPE))
        {
            break;
        }
        // Other mouse and key input, and further presses, are dropped, so nothing else acts on
        // them mid-drag.
        if ((msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
            (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) || msg.message == WM_NCLBUTTONDOWN)
        {
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    // The capture is released only if it is still this window's, so a capture taken by another
    // window is left alone.
    if (GetCapture() == hwnd)
    {
        ReleaseCapture();
    }
    return released;
}

RECT CaptionRect(HWND hwnd) { return LayoutOf(hwnd).bar; }

// Points on the bar that are not on a button, including the gaps between them, count as HTCAPTION.
LRESULT CaptionHitTest(HWND hwnd, POINT p)
{
    const CaptionLayout layout = LayoutOf(hwnd);
    if (!PtInRect(&layout.bar, p))
    {
        return HTNOWHERE;
    }
    if (layout.hasClose && PtInRect(&layout.close, p))
    {
        return HTCLOSE;
    }
    if (layout.hasMinMax && PtInRect(&layout.maximize, p))
    {
        return HTMAXBUTTON;
    }
    if (layout.hasMinMax && PtInRect(&layout.minimize, p))
    {
        return HTMINBUTTON;
    }
    return HTCAPTION;
}

void DrawCaption(HWND hwnd, HDC dc)
{
    const CaptionLayout layout = LayoutOf(hwnd);
    if (IsRectEmpty(&layout.bar))
    {
        return;
    }
    const bool active = GetActiveWindow() == hwnd;
    RECT bar = layout.bar;
    FillRect(dc, &bar, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT text = bar;
    text.left += 4;
    // The title is clipped short of the leftmost button and ends in an ellipsis when too long.
    if (layout.hasMinMax)
    {
        text.right = layout.minimize.left - 2;
    }
    else if (layout.hasClose)
    {
        text.right = layout.close.left - 2;
    }
    char title[256];
    GetWindowText(hwnd, title, sizeof title);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    // The previous font is selected back after the text is drawn, leaving the device context as it
    // was.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawText(dc, title, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    if (layout.hasMinMax)
    {
        DrawButton(hwnd, dc, layout.minimize, HTMINBUTTON, layout.canMinimize);
        DrawButton(hwnd, dc, layout.maximize, HTMAXBUTTON, layout.canMaximize);
    }
    if (layout.hasClose)
    {
        // The close button is always drawn enabled.
        DrawButton(hwnd, dc, layout.close, HTCLOSE, true);
    }
}

void TrackCaptionButton(HWND hwnd, LRESULT hit)
{
    const CaptionLayout layout = LayoutOf(hwnd);
    // A press on a button that the style disables starts no tracking and sends nothing.
    const bool enabled = hit == HTCLOSE ? layout.hasClose
                         : hit == HTMINBUTTON ? layout.canMinimize
                         : hit == HTMAXBUTTON ? layout.canMaximize
                                              : false;
    if (!enabled)
    {
        return;
    }
    const RECT button = ButtonRect(layout, hit);
    auto over = [&](POINT screen)
    {
        RECT window{};
        GetWindowRect(hwnd, &window);
        POINT p{screen.x - window.left, screen.y - window.top};
        return PtInRect(&button, p) != FALSE;
    };
    t_pressedWindow = hwnd;
    t_pressedHit = hit;
    // The pressed state is set before this redraw, so the button shows sunken as soon as it is
    // pressed.
    RedrawCaption(hwnd);
    // Starts true because the press began on the button.
    bool inside = true;
    const bool released = TrackLeftButton(hwnd,
                                          [&](POINT screen)
                                          {
                                              inside = over(screen);
                                              const LRESULT shown = inside ? hit : HTNOWHERE;
                                              if (shown != t_pressedHit)
                                              {
                                                  t_pressedHit = shown;
                                                  RedrawCaption(hwnd);
                                              }
                                          });
    // Cleared before the final redraw, so the button is drawn raised again.
    t_pressedWindow = nullptr;
    t_pressedHit = HTNOWHERE;
    // If a message handled in the loop destroyed the window, nothing more is drawn or sent.
    if (!IsWindow(hwnd))
    {
        return;
    }
    RedrawCaption(hwnd);
    // Escape, a lost capture or a release off the button cancels the command.
    if (!released || !inside)
    {
        return;
    }
    WPARAM command = SC_CLOSE;
    if (hit == HTMINBUTTON)
    {
        command = SC_MINIMIZE;
    }
    else if (hit == HTMAXBUTTON)
    {
        // The maximise button toggles: on a maximised window it restores.
        command = IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE;
    }
    SendMessage(hwnd, WM_SYSCOMMAND, command, 0);
}

void TrackSystemMenu(HWND hwnd, POINT screen)
{
    const CaptionLayout layout = LayoutOf(hwnd);
    if (!layout.hasClose)
    {
        return;
    }
    HMENU menu = CreatePopupMenu();
    if (layout.hasMinMax)
    {
        const bool iconic = IsIconic(hwnd) != FALSE;
        const bool zoomed = IsZoomed(hwnd) != FALSE;
        // Restore is enabled only while the window is minimised or maximised, and Minimize and
        // Maximize only when the style allows them and the window is not already in that state.
        auto enabled = [](bool yes) { return MF_STRING | (yes ? 0u : MF_GRAYED); };
        AppendMenu(menu, enabled(iconic || zoomed), SC_RESTORE, "&Restore");
        AppendMenu(menu, enabled(layout.canMinimize && !iconic), SC_MINIMIZE, "Mi&nimize");
        AppendMenu(menu, enabled(layout.canMaximize && !zoomed), SC_MAXIMIZE, "Ma&ximize");
        AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    }
    AppendMenu(menu, MF_STRING, SC_CLOSE, "&Close\tAlt+F4");
    const auto command = static_cast<WPARAM>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, screen.x, screen.y, 0, hwnd, nullptr));
    DestroyMenu(menu);
    if (command != 0 && IsWindow(hwnd))
    {
        // Posted, so the command runs from the message loop after this function has returned and
        // the menu is destroyed.
        PostMessage(hwnd, WM_SYSCOMMAND, command, 0);
    }
}

POINT SystemMenuPoint(HWND hwnd)
{
    const RECT bar = CaptionRect(hwnd);
    RECT window{};
    GetWindowRect(hwnd, &window);
    // The bar's window coordinates are offset by the window's screen position, giving the bar's
    // bottom-left corner on screen.
    return POINT{window.left + bar.left, window.top + bar.bottom};
}

namespace
{

// The loop of a caption's or a border's drag: the window takes the place step gives for each
// pointer position (screen) until the button is released; Escape puts it back where it was.
void RunSizeMoveLoop(HWND hwnd, const RECT& origin, const std::function<RECT(POINT)>& step)
{
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    // SetWindowPos is skipped when the rect is unchanged, and a pure move passes SWP_NOSIZE, so
    // only the position is changed.
    auto place = [&](const RECT& r)
    {
        RECT now{};
        if (GetWindowRect(hwnd, &now) && !EqualRect(&now, &r))
        {
            const bool sameSize = rects::Width(now) == rects::Width(r) && rects::Height(now) == rects::Height(r);
            SetWindowPos(hwnd, nullptr, r.left, r.top, rects::Width(r), rects::Height(r),
                         SWP_NOZORDER | SWP_NOACTIVATE | (sameSize ? SWP_NOSIZE : 0));
        }
    };
    const bool released = TrackLeftButton(hwnd, [&](POINT screen) { place(step(screen)); });
    if (IsWindow(hwnd))
    {
        // Escape, a lost capture or a quit message ends the loop without a release, and the window
        // goes back to origin.
        if (!released)
        {
            place(origin);
        }
        // A window destroyed during the drag is neither put back nor sent WM_EXITSIZEMOVE.
        SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
    }
}

} // namespace

// Maximised and minimised windows are not moved. Example: from start (100,50) to a pointer at
// (130,40), the window becomes origin offset by (30,-10).
void RunMoveLoop(HWND hwnd, POINT start)
{
    RECT origin{};
    if (IsZoomed(hwnd) || IsIconic(hwnd) || !GetWindowRect(hwnd, &origin))
    {
        return;
    }
    RunSizeMoveLoop(hwnd, origin,
                    [&](POINT screen) { return rects::Offset(origin, screen.x - start.x, screen.y - start.y); });
}

void RunSizeLoop(HWND hwnd, WPARAM edge, POINT start)
{
    RECT origin{};
    // Anything outside the WMSZ_LEFT to WMSZ_BOTTOMRIGHT range is refused before any tracking
    // starts.
    if (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT || IsZoomed(hwnd) || IsIconic(hwnd) ||
        !GetWindowRect(hwnd, &origin))
    {
        return;
    }
    const bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
    const bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
    const bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
    const bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
    // A window is never dragged smaller than its caption's buttons and frame need.
    const int minWidth = GetSystemMetrics(SM_CXMINTRACK);
    const int minHeight = GetSystemMetrics(SM_CYMINTRACK);
    // Each step offers the window as it stands with the dragged edges where the pointer holds
    // them, so what WM_SIZING made of the last step (a window that slides instead of growing)
    // is what the next one starts from.
    RunSizeMoveLoop(hwnd, origin,
                    [&](POINT screen)
                    {
                        const int dx = screen.x - start.x;
                        const int dy = screen.y - start.y;
                        RECT r{};
                        GetWindowRect(hwnd, &r);
                        if (left)
                        {
                            // The limit uses the current opposite edge, not origin's. Example:
                            // origin.left 100, r.right 400, minWidth 120 and dx 250 give min(350,
                            // 280) = 280.
                            r.left = std::min(origin.left + dx, r.right - minWidth);
                        }
                        if (right)
                        {
                            r.right = std::max(origin.right + dx, r.left + minWidth);
                        }
                        if (top)
                        {
                            r.top = std::min(origin.top + dy, r.bottom - minHeight);
                        }
                        if (bottom)
                        {
                            r.bottom = std::max(origin.bottom + dy, r.top + minHeight);
                        }
                        // WM_SIZING may rewrite r, and the rect it leaves is the one the window is
                        // given.
                        SendMessage(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
                        return r;
                    });
}

} // namespace win

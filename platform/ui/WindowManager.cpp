// The windowing layer's part of creation and destruction, and DefWindowProc for everything
// beyond the basics of Window.cpp: positions, activation, painting of the background and the
// non-client area, hit testing, colours and the keys that open menus.

#include <cstring>

#include "platform/ui/Caption.h"
#include "platform/ui/Caret.h"
#include "platform/ui/Display.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowObject.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{

namespace
{

// The point a mouse message packs in lParam, signed words.
POINT PointOf(LPARAM lParam)
{
    // Casting each word to SHORT keeps coordinates left of or above the screen origin negative: a
    // low word of 0xFFF6 becomes x = -10, not 65526.
    return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD_PTR>(lParam))),
                 static_cast<SHORT>(HIWORD(static_cast<DWORD_PTR>(lParam)))};
}

// The kind WM_SIZE reports in wParam; minimised is checked first, so a window that is both
// minimised and zoomed reports SIZE_MINIMIZED.
WPARAM SizeKind(HWND hwnd)
{
    if (IsIconic(hwnd))
    {
        return SIZE_MINIMIZED;
    }
    return IsZoomed(hwnd) ? SIZE_MAXIMIZED : SIZE_RESTORED;
}

// Sends WM_MOVE with the client rectangle's top-left and WM_SIZE with its width and height, in the
// rectangle's own coordinates (the parent's client area, or the screen for a top-level window).
// Each value is cut to 16 bits by the WORD cast: a 1920 by 1080 client gives lParam 0x04380780.
void SendMoveAndSize(HWND hwnd, bool move, bool size)
{
    // The shared_ptr keeps the record alive while the client rectangle is copied; a handle with no
    // record sends nothing.
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        return;
    }
    RECT client;
    {
        // The lock covers only the copy; both SendMessage calls run after it is released, because
        // the lock is a leaf and nothing that sends may run under it.
        std::lock_guard lock(WindowsMutex());
        client = window->client;
    }
    if (move)
    {
        SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(client.left), static_cast<WORD>(client.top)));
    }
    if (size)
    {
        SendMessage(hwnd, WM_SIZE, SizeKind(hwnd),
                    MAKELPARAM(static_cast<WORD>(rects::Width(client)), static_cast<WORD>(rects::Height(client))));
    }
}

// The bands are tested from the inside out: client, scroll bars, sizing frame, caption, menu bar.
// A child window stops after the scroll bars, so the rest of its non-client area is HTBORDER.
LRESULT HitTest(HWND hwnd, POINT screen)
{
    RECT window;
    if (!GetWindowRect(hwnd, &window) || !PtInRect(&window, screen))
    {
        return HTNOWHERE;
    }
    POINT client = screen;
    ScreenToClient(hwnd, &client);
    RECT clientRect;
    GetClientRect(hwnd, &clientRect);
    if (PtInRect(&clientRect, client))
    {
        return HTCLIENT;
    }
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
    const POINT inWindow{screen.x - window.left, screen.y - window.top};
    // ScrollBarRect is compared against inWindow, so it must be relative to the window's top-left
    // corner, not the screen.
    if (const RECT bar = ScrollBarRect(hwnd, SB_VERT); PtInRect(&bar, inWindow))
    {
        return HTVSCROLL;
    }
    if (const RECT bar = ScrollBarRect(hwnd, SB_HORZ); PtInRect(&bar, inWindow))
    {
        return HTHSCROLL;
    }
    if (style & WS_CHILD)
    {
        return HTBORDER;
    }
    RECT frame{0, 0, 0, 0};
    // On an empty rectangle, AdjustWindowRectEx yields only the frame's thickness, in frame.left
    // as a negative number. Clearing WS_CAPTION also clears WS_DLGFRAME, so that bit is put back:
    // a dialog frame still counts, but the caption's WS_BORDER does not. The client and static
    // edges are removed because they lie inside the frame. For frame.left = -4 the border is 4.
    AdjustWindowRectEx(&frame, (style & ~(WS_CAPTION | WS_VSCROLL | WS_HSCROLL)) | (style & WS_DLGFRAME), FALSE,
                       exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    int border = -frame.left;
    int x = screen.x - window.left;
    int y = screen.y - window.top;
    int width = rects::Width(window);
    int height = rects::Height(window);
    // Corners are decided by y, then x. With width 400 and border 4, the point (398, 2) has y < 4
    // and x >= 396, so it is HTTOPRIGHT.
    if ((style & WS_THICKFRAME) && (x < border || y < border || x >= width - border || y >= height - border))
    {
        if (y < border)
        {
            return x < border ? HTTOPLEFT : (x >= width - border ? HTTOPRIGHT : HTTOP);
        }
        if (y >= height - border)
        {
            return x < border ? HTBOTTOMLEFT : (x >= width - border ? HTBOTTOMRIGHT : HTBOTTOM);
        }
        return x < border ? HTLEFT : HTRIGHT;
    }
    // The caption band starts below the top frame, so captionBottom counts the border as well.
    int captionBottom = border;
    if ((style & WS_CAPTION) == WS_CAPTION)
    {
        captionBottom += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
        if (y >= border && y < captionBottom)
        {
            // Only the drawn buttons are buttons; the rest of the bar (the line below it too)
            // drags the window.
            const LRESULT hit = CaptionHitTest(hwnd, POINT{x, y});
            return hit == HTNOWHERE ? HTCAPTION : hit;
        }
    }
    // The menu band lies directly below the caption, or below the frame when there is no caption.
    if (GetMenu(hwnd) != nullptr && y >= captionBottom && y < captionBottom + GetSystemMetrics(SM_CYMENU))
    {
        return HTMENU;
    }
    // What remains outside the client area, such as a client or static edge or a frame without
    // WS_THICKFRAME, is plain border.
    return HTBORDER;
}

// Draws on a DC whose origin is the window's top-left corner. It fills everything with the button
// face, then removes each layer from inner from the outside in: frame, caption, menu bar, edge.
// Scroll bars are drawn last, over the fill.
void PaintNonClient(HWND hwnd)
{
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
    RECT window;
    GetWindowRect(hwnd, &window);
    RECT whole{0, 0, rects::Width(window), rects::Height(window)};
    HDC dc = GetNonClientDC(hwnd);
    if (dc == nullptr)
    {
        return;
    }
    FillRect(dc, &whole, GetSysColorBrush(COLOR_BTNFACE));
    RECT inner = whole;
    // A thick frame uses SM_CXFRAME even when WS_DLGFRAME is also set; a dialog frame or
    // WS_EX_DLGMODALFRAME alone uses SM_CXDLGFRAME.
    if (style & (WS_THICKFRAME | WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    {
        RECT edge = whole;
        DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
        int frame = GetSystemMetrics((style & WS_THICKFRAME) ? SM_CXFRAME : SM_CXDLGFRAME);
        InflateRect(&inner, -frame, -frame);
    }
    else if (style & WS_BORDER)
    {
        FrameRect(dc, &whole, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&inner, -1, -1);
    }
    if ((style & WS_CAPTION) == WS_CAPTION)
    {
        DrawCaption(hwnd, dc);
        inner.top += GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    }
    // The menu bar of a child window is neither drawn nor reserved here.
    if (HMENU menu = GetMenu(hwnd); menu != nullptr && !(style & WS_CHILD))
    {
        RECT bar{inner.left, inner.top, inner.right, inner.top + GetSystemMetrics(SM_CYMENU)};
        DrawMenuBarItems(hwnd, dc, bar);
        inner.top = bar.bottom;
    }
    // The edge is drawn on a copy around the area still left in inner. A client edge wins when
    // both edge styles are set.
    if (exStyle & WS_EX_CLIENTEDGE)
    {
        RECT edge = inner;
        DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
    }
    else if (exStyle & WS_EX_STATICEDGE)
    {
        RECT edge = inner;
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    }
    DrawScrollBars(hwnd, dc);
    // Released only after the scroll bars, which draw with the same DC.
    ReleaseDC(hwnd, dc);
}

// Edits and list boxes get the window colour; every other control kind gets the button face. The
// text colour is always the window text colour. The background colour matches the returned brush,
// so text cells blend with the filled area.
HBRUSH ControlColor(UINT message, HDC dc)
{
    bool window = message == WM_CTLCOLOREDIT || message == WM_CTLCOLORLISTBOX;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
    return GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE);
}

// The parent has the first say, so a page can keep its own cursor over its controls; then, for
// the window under the pointer (wParam), its class's cursor in its client area, the sizing arrows
// over its borders, the arrow elsewhere.
LRESULT DefaultSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // Only a child asks its parent. A nonzero answer ends the handling, and the chain climbs as
    // far as each ancestor's handling forwards it.
    if ((GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) &&
        SendMessage(GetParent(hwnd), WM_SETCURSOR, wParam, lParam))
    {
        return TRUE;
    }
    LPCSTR shape = IDC_ARROW;
    // The low word of lParam is the hit code. Read as signed, negative codes such as HTERROR fall
    // to default and get the arrow.
    switch (static_cast<SHORT>(LOWORD(lParam)))
    {
    case HTCLIENT:
        // The cursor comes from the class of the window under the pointer (wParam), which may be a
        // child of hwnd when the message was forwarded. With no class cursor it returns FALSE and
        // leaves the cursor unchanged.
        if (auto window = FindWindowObject(reinterpret_cast<HWND>(wParam));
            window && window->windowClass && window->windowClass->wc.hCursor)
        {
            SetCursor(window->windowClass->wc.hCursor);
            return TRUE;
        }
        return FALSE;
    case HTLEFT:
    case HTRIGHT:
        shape = IDC_SIZEWE;
        break;
    case HTTOP:
    case HTBOTTOM:
        shape = IDC_SIZENS;
        break;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        shape = IDC_SIZENWSE;
        break;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        shape = IDC_SIZENESW;
        break;
    default:
        break;
    }
    // Non-client and unknown codes get a shared system cursor, since the instance handle passed to
    // LoadCursor is null.
    SetCursor(LoadCursor(nullptr, shape));
    return TRUE;
}

} // namespace

// Only top-level windows that are not message-only get a surface resized, because children draw
// into their top-level window's surface. WM_SIZE goes out before WM_MOVE.
void WindowManagerAfterCreate(const std::shared_ptr<WindowObject>& window, DWORD requestedStyle)
{
    HWND hwnd = window->handle;
    if (!(window->style & WS_CHILD) && window->parent != HWND_MESSAGE)
    {
        ResizeWindowSurface(hwnd);
    }
    SendMoveAndSize(hwnd, false, true);
    SendMoveAndSize(hwnd, true, false);
    // A WM_SIZE or WM_MOVE handler may have destroyed the window, so nothing is shown for a handle
    // that is gone.
    if (!IsWindow(hwnd))
    {
        return;
    }
    // When both WS_MAXIMIZE and WS_MINIMIZE are requested, maximising wins.
    if (requestedStyle & WS_VISIBLE)
    {
        int command = SW_SHOW;
        if (requestedStyle & WS_MAXIMIZE)
        {
            command = SW_SHOWMAXIMIZED;
        }
        else if (requestedStyle & WS_MINIMIZE)
        {
            command = SW_SHOWMINIMIZED;
        }
        ShowWindow(hwnd, command);
    }
}

// Runs before the window goes away. It gives up the caret and any mouse capture held by the window
// or one of its descendants, hides the window if it is visible, and moves focus out of its
// subtree.
void WindowManagerBeforeDestroy(const std::shared_ptr<WindowObject>& window)
{
    HWND hwnd = window->handle;
    if (!(window->style & WS_CHILD))
    {
        NoteTopLevelWindowClosing(hwnd);
    }
    DropCaretOf(hwnd);
    if (GetCapture() == hwnd || (GetCapture() && IsChild(hwnd, GetCapture())))
    {
        ReleaseCapture();
    }
    if (window->style & WS_VISIBLE)
    {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    else if (GetActiveWindow() == hwnd)
    {
        ActivateOtherWindow(hwnd);
    }
    HWND focus = GetFocus();
    if (focus && (focus == hwnd || IsChild(hwnd, focus)))
    {
        // Focus goes to the parent of a child; for a top-level window it is cleared.
        SetFocus((window->style & WS_CHILD) ? window->parent : nullptr);
    }
}

// The menu handle is taken and the record's field cleared under the lock, and DestroyMenu runs
// after the lock is released. A repeated call finds null and destroys nothing.
void WindowManagerAfterDestroy(const std::shared_ptr<WindowObject>& window)
{
    ForgetDestroyedWindows();
    HMENU menu;
    {
        std::lock_guard lock(WindowsMutex());
        menu = window->menu;
        window->menu = nullptr;
    }
    if (menu != nullptr)
    {
        DestroyMenu(menu);
    }
}

// Every message this switch does not handle returns 0.
LRESULT DefWindowProcExtended(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_WINDOWPOSCHANGED:
    {
        auto* pos = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (pos != nullptr)
        {
            // Each notice is sent only when its flag does not say the client area stayed put.
            SendMoveAndSize(hwnd, !(pos->flags & SWP_NOCLIENTMOVE), !(pos->flags & SWP_NOCLIENTSIZE));
        }
        return 0;
    }
    case WM_NCHITTEST:
        return HitTest(hwnd, PointOf(lParam));
    case WM_ACTIVATE:
        // On activation of a window that is not minimised, focus moves to the window itself,
        // unless it already sits in the window or one of its descendants.
        if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd))
        {
            HWND focus = GetFocus();
            if (!(focus == hwnd || IsChild(hwnd, focus)))
            {
                SetFocus(hwnd);
            }
        }
        return 0;
    case WM_MOUSEACTIVATE:
        if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)
        {
            // A parent's nonzero answer wins; a zero answer falls through to MA_ACTIVATE.
            if (LRESULT r = SendMessage(GetParent(hwnd), WM_MOUSEACTIVATE, wParam, lParam))
            {
                return r;
            }
        }
        return MA_ACTIVATE;
    case WM_NCACTIVATE:
        // Only the frame is redrawn, so the caption shows the new state. Returning TRUE lets the
        // change of activation go ahead.
        RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
        return TRUE;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        // When BeginPaint fails, ValidateRect still empties the update region, so the window does
        // not keep asking to be painted.
        if (BeginPaint(hwnd, &ps))
        {
            EndPaint(hwnd, &ps);
        }
        else
        {
            ValidateRect(hwnd, nullptr);
        }
        return 0;
    }
    case WM_NCPAINT:
        PaintNonClient(hwnd);
        return 0;
    case WM_ERASEBKGND:
    {
        auto window = FindWindowObject(hwnd);
        HBRUSH brush = (window && window->windowClass) ? window->windowClass->wc.hbrBackground : nullptr;
        // Without a class brush or a DC it reports that nothing was erased. Returning 1 reports
        // that the client area was filled.
        if (brush == nullptr || wParam == 0)
        {
            return 0;
        }
        RECT client;
        GetClientRect(hwnd, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(ControlColor(message, reinterpret_cast<HDC>(wParam)));
    case WM_SETREDRAW:
        if (auto window = FindWindowObject(hwnd))
        {
            std::lock_guard lock(WindowsMutex());
            // The flag is written under the lock like the record's other fields.
            window->redraw = wParam != 0;
        }
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits of wParam carry extra data: the hit code for SC_MOVE and the WMSZ_
        // edge for SC_SIZE. They are masked off to find the command.
        switch (wParam & 0xFFF0)
        {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        case SC_MOVE:
            // The caption's drag (SC_MOVE with HTCAPTION); the keyboard's move is not offered.
            if ((wParam & 0x000F) == static_cast<WPARAM>(HTCAPTION))
            {
                RunMoveLoop(hwnd, PointOf(lParam));
            }
            return 0;
        case SC_SIZE:
            // A sizing border's drag (SC_SIZE with the WMSZ_ edge); the keyboard's size is not
            // offered.
            RunSizeLoop(hwnd, wParam & 0x000F, PointOf(lParam));
            return 0;
        case SC_KEYMENU:
            // A space opens the window menu. Any other character, including the 0 sent for a lone
            // Alt or F10, goes to the root window's menu bar.
            if (lParam == ' ')
            {
                TrackSystemMenu(hwnd, SystemMenuPoint(hwnd));
            }
            else
            {
                TrackMenuBarFromKeyboard(GetAncestor(hwnd, GA_ROOT), static_cast<char>(lParam));
            }
            return 0;
        default:
            return 0;
        }
    case WM_SYSKEYUP:
        // Only an Alt press and release with no other key in between opens the menu; the flag is
        // cleared first, so one press opens it once.
        if (wParam == static_cast<WPARAM>(VK_MENU) && AltPressedAlone())
        {
            ForgetAltPressedAlone();
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_F4) && (GetKeyState(VK_MENU) & 0x8000))
        {
            // Posted rather than sent, so WM_CLOSE arrives after this keystroke's handling has
            // returned.
            PostMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        else if (wParam == static_cast<WPARAM>(VK_F10) && (GetKeyState(VK_SHIFT) & 0x8000))
        {
            // Shift+F10 asks for the context menu, as the menu key does: at no point (-1, -1).
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(0xFFFFFFFF));
        }
        else if (wParam == static_cast<WPARAM>(VK_F10))
        {
            SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, 0);
        }
        return 0;
    case WM_KEYUP:
        if (wParam == static_cast<WPARAM>(VK_APPS))
        {
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(0xFFFFFFFF));
        }
        return 0;
    case WM_SYSCHAR:
        // Alt plus a character forwards the character to the root window, where SC_KEYMENU looks
        // for the matching menu item.
        SendMessage(GetAncestor(hwnd, GA_ROOT), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
        return 0;
    case WM_NCLBUTTONDOWN:
        // Caption buttons are tracked in place. The caption and the borders become SC_MOVE and
        // SC_SIZE commands, so they reach a window procedure that handles WM_SYSCOMMAND.
        if (wParam == static_cast<WPARAM>(HTCLOSE) || wParam == static_cast<WPARAM>(HTMINBUTTON) ||
            wParam == static_cast<WPARAM>(HTMAXBUTTON))
        {
            TrackCaptionButton(hwnd, static_cast<LRESULT>(wParam));
        }
        else if (wParam == static_cast<WPARAM>(HTCAPTION))
        {
            SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | static_cast<WPARAM>(HTCAPTION), lParam);
        }
        else if (wParam >= static_cast<WPARAM>(HTLEFT) && wParam <= static_cast<WPARAM>(HTBOTTOMRIGHT))
        {
            // The borders' hit codes follow the WMSZ_ edges in the same order.
            SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE | (wParam - static_cast<WPARAM>(HTLEFT) + WMSZ_LEFT), lParam);
        }
        else if (wParam == static_cast<WPARAM>(HTVSCROLL) || wParam == static_cast<WPARAM>(HTHSCROLL))
        {
            TrackScrollBar(hwnd, wParam == static_cast<WPARAM>(HTHSCROLL) ? SB_HORZ : SB_VERT,
                           PointOf(lParam));
        }
        else if (wParam == static_cast<WPARAM>(HTMENU))
        {
            TrackMenuBarFromPoint(hwnd, PointOf(lParam));
        }
        return 0;
    case WM_CONTEXTMENU:
        if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD))
        {
            // A right click on a top-level window's caption opens its window menu.
            if (lParam != static_cast<LPARAM>(0xFFFFFFFF) && SendMessage(hwnd, WM_NCHITTEST, 0, lParam) == HTCAPTION)
            {
                TrackSystemMenu(hwnd, PointOf(lParam));
            }
            return 0;
        }
        return SendMessage(GetParent(hwnd), message, wParam, lParam);
    case WM_MOUSEWHEEL:
    case WM_APPCOMMAND:
        // Wheel and app-command messages climb through the parents; a top-level window drops them
        // and returns 0.
        if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD)
        {
            return SendMessage(GetParent(hwnd), message, wParam, lParam);
        }
        return 0;
    case WM_SETCURSOR:
        return DefaultSetCursor(hwnd, wParam, lParam);
    case WM_GETDLGCODE:
    case WM_GETFONT:
    case WM_SETFONT:
        return 0;
    default:
        return 0;
    }
}

} // namespace win

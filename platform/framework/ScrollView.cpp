/*
 * Implements a scrolling view whose content size, page step and line step are kept in device
 * pixels, while the scroll position lives only in the window's scroll bars. SetScrollSizes stores
 * the sizes, and UpdateBars decides which bars show, sets their ranges and pulls the position back
 * inside them; every resize runs UpdateBars again. Scroll-bar messages, wheel turns and
 * ScrollToPosition become a clamped target that reaches ScrollTo, which moves the bars and shifts
 * the window's contents. OnPrepareDC offsets the drawing origin by the position, so painting can
 * use content coordinates.
 */
#include "platform/framework/ScrollView.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "platform/framework/FrameWnd.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/ScrollWindow.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/gdi/Gdi.h"

IMPLEMENT_DYNAMIC(CScrollView, CView)

const MessageMapEntry CScrollView::s_messageEntries[] = {
    OnWmSize<&CScrollView::OnSize>(),
    OnWmHScroll<&CScrollView::OnHScroll>(),
    OnWmVScroll<&CScrollView::OnVScroll>(),
    OnWmMouseWheel<&CScrollView::OnMouseWheel>(),
};
IMPLEMENT_MESSAGE_MAP(CScrollView, CView)

namespace
{

// The system's default: a notch of the wheel scrolls three lines.
constexpr int WHEEL_SCROLL_LINES = 3;

// Reads the position from the window itself and gives 0 when there is no window or the query
// fails.
int ScrollPos(win::HWND hwnd, int bar)
{
    win::SCROLLINFO info;
    info.fMask = win::SIF_POS;
    return hwnd != nullptr && win::GetScrollInfo(hwnd, bar, &info) ? info.nPos : 0;
}

// Redraws the bar but leaves the contents where they are; ScrollTo pairs it with ScrollWindow.
void SetScrollPos(win::HWND hwnd, int bar, int pos)
{
    win::SCROLLINFO info;
    info.fMask = win::SIF_POS;
    info.nPos = pos;
    win::SetScrollInfo(hwnd, bar, &info, win::TRUE);
}

} // namespace

// A zero page defaults to a tenth of the total, and a zero line to a tenth of the page. For
// example, a total of 2000x500 with zero page and line gives a page of 200x50 and a line of 20x5.
// Negative totals are held at 0.
void CScrollView::SetScrollSizes(int, win::SIZE total, win::SIZE page, win::SIZE line)
{
    m_totalDev = win::SIZE{std::max<win::LONG>(total.cx, 0), std::max<win::LONG>(total.cy, 0)};
    m_pageDev = win::SIZE{page.cx != 0 ? page.cx : m_totalDev.cx / 10, page.cy != 0 ? page.cy : m_totalDev.cy / 10};
    // At least a pixel, so an arrow never does nothing while its bar shows.
    m_lineDev = win::SIZE{std::max<win::LONG>(line.cx != 0 ? line.cx : m_pageDev.cx / 10, 1),
                          std::max<win::LONG>(line.cy != 0 ? line.cy : m_pageDev.cy / 10, 1)};
    // Before the window exists only the sizes are kept, and a later OnSize lays out the bars.
    if (m_hWnd != nullptr)
    {
        UpdateBars();
    }
}

win::POINT CScrollView::GetScrollPosition() const
{
    return win::POINT{ScrollPos(m_hWnd, win::SB_HORZ), ScrollPos(m_hWnd, win::SB_VERT)};
}

// The client area has shrunk by each bar that shows, so the bars' widths are added back to get the
// room the view has without them.
win::SIZE CScrollView::GetTrueClientSize() const
{
    win::RECT client{};
    GetClientRect(&client);
    const win::DWORD style = GetStyle();
    return win::SIZE{client.right + ((style & win::WS_VSCROLL) ? win::GetSystemMetrics(win::SM_CXVSCROLL) : 0),
                     client.bottom + ((style & win::WS_HSCROLL) ? win::GetSystemMetrics(win::SM_CYHSCROLL) : 0)};
}

int CScrollView::MaxPosition(int bar) const
{
    const win::DWORD shown = bar == win::SB_HORZ ? win::WS_HSCROLL : win::WS_VSCROLL;
    win::SCROLLINFO info;
    info.fMask = win::SIF_RANGE | win::SIF_PAGE;
    if (m_hWnd == nullptr || !(GetStyle() & shown) || !win::GetScrollInfo(m_hWnd, bar, &info))
    {
        return 0;
    }
    return std::max(0, info.nMax - info.nMin + 1 - static_cast<int>(info.nPage));
}

void CScrollView::UpdateBars()
{
    // Showing or hiding a bar resizes the client area, which sends a size message back here; the
    // flag stops that nested call.
    if (m_bInsideUpdate || m_hWnd == nullptr)
    {
        return;
    }
    m_bInsideUpdate = true;
    const win::SIZE room = GetTrueClientSize();
    const int barWidth = win::GetSystemMetrics(win::SM_CXVSCROLL);
    const int barHeight = win::GetSystemMetrics(win::SM_CYHSCROLL);
    bool needH = m_totalDev.cx > room.cx;
    bool needV = m_totalDev.cy > room.cy;
    // A bar takes room across the other direction, which may then need its bar as well.
    if (needH && !needV)
    {
        needV = m_totalDev.cy > room.cy - barHeight;
    }
    // For example, with room 400x300, a total of 390x350 and 17-pixel bars, the vertical bar is
    // needed. Then 390 exceeds 400-17=383, so the horizontal bar is needed too.
    if (needV && !needH)
    {
        needH = m_totalDev.cx > room.cx - barWidth;
    }
    // The page is the room left beside the bars, which is one screen of content.
    const win::SIZE page{std::max<win::LONG>(room.cx - (needV ? barWidth : 0), 0),
                         std::max<win::LONG>(room.cy - (needH ? barHeight : 0), 0)};

    // What no longer fits scrolls back: all the way where the bar goes away, else as far as the
    // larger page leaves nothing beyond the total.
    const win::POINT from = GetScrollPosition();
    // For example, with a total of 1000 and a page of 700, a position of 400 becomes 300.
    const win::POINT to{needH ? std::clamp<win::LONG>(from.x, 0, std::max<win::LONG>(m_totalDev.cx - page.cx, 0)) : 0,
                        needV ? std::clamp<win::LONG>(from.y, 0, std::max<win::LONG>(m_totalDev.cy - page.cy, 0)) : 0};
    if (to.x != from.x || to.y != from.y)
    {
        // Shifts the painted contents by the change, so they match the position the bars are about
        // to report.
        win::ScrollWindow(m_hWnd, from.x - to.x, from.y - to.y, nullptr, nullptr);
    }
    win::ShowScrollBar(m_hWnd, win::SB_HORZ, needH ? win::TRUE : win::FALSE);
    win::ShowScrollBar(m_hWnd, win::SB_VERT, needV ? win::TRUE : win::FALSE);
    const struct
    {
        int bar;
        win::LONG total;
        win::LONG page;
        win::LONG pos;
    } bars[] = {{win::SB_HORZ, m_totalDev.cx, page.cx, to.x}, {win::SB_VERT, m_totalDev.cy, page.cy, to.y}};
    for (const auto& b : bars)
    {
        win::SCROLLINFO info;
        info.fMask = win::SIF_RANGE | win::SIF_PAGE | win::SIF_POS;
        info.nMin = 0;
        // nMax is inclusive, so a total of 1000 gives the range 0..999.
        info.nMax = static_cast<int>(b.total) - 1;
        info.nPage = static_cast<win::UINT>(b.page);
        info.nPos = static_cast<int>(b.pos);
        win::SetScrollInfo(m_hWnd, b.bar, &info, win::TRUE);
    }
    m_bInsideUpdate = false;
}

// Takes the position as given without clamping; ScrollToPosition and OnScrollBy clamp before
// calling it.
void CScrollView::ScrollTo(win::POINT position)
{
    const win::POINT from = GetScrollPosition();
    if (position.x == from.x && position.y == from.y)
    {
        return;
    }
    if (position.x != from.x)
    {
        SetScrollPos(m_hWnd, win::SB_HORZ, static_cast<int>(position.x));
    }
    if (position.y != from.y)
    {
        SetScrollPos(m_hWnd, win::SB_VERT, static_cast<int>(position.y));
    }
    // The contents move against the position, the form's controls with them.
    win::ScrollWindow(m_hWnd, static_cast<int>(from.x - position.x), static_cast<int>(from.y - position.y), nullptr,
                      nullptr);
}

void CScrollView::ScrollToPosition(win::POINT position)
{
    ScrollTo(win::POINT{std::clamp<win::LONG>(position.x, 0, MaxPosition(win::SB_HORZ)),
                        std::clamp<win::LONG>(position.y, 0, MaxPosition(win::SB_VERT))});
}

// Returns whether any move is possible. With doScroll false it only tests and leaves the position
// unchanged. For example, from 1650 by +100 with a maximum of 1700, it goes to 1700.
bool CScrollView::OnScrollBy(win::SIZE amount, bool doScroll)
{
    const win::POINT from = GetScrollPosition();
    const win::POINT to{std::clamp<win::LONG>(from.x + amount.cx, 0, MaxPosition(win::SB_HORZ)),
                        std::clamp<win::LONG>(from.y + amount.cy, 0, MaxPosition(win::SB_VERT))};
    if (to.x == from.x && to.y == from.y)
    {
        return false;
    }
    if (doScroll)
    {
        ScrollTo(to);
    }
    return true;
}

// Line and page steps are added to the current position and left for OnScrollBy to clamp. Codes
// not handled here, such as SB_ENDSCROLL, return false.
bool CScrollView::OnScroll(int bar, win::UINT code, win::UINT pos)
{
    const bool horizontal = bar == win::SB_HORZ;
    const int line = static_cast<int>(horizontal ? m_lineDev.cx : m_lineDev.cy);
    const int page = static_cast<int>(horizontal ? m_pageDev.cx : m_pageDev.cy);
    const int from = ScrollPos(m_hWnd, bar);
    int to = from;
    switch (code)
    {
    case win::SB_LINEUP:
        to -= line;
        break;
    case win::SB_LINEDOWN:
        to += line;
        break;
    case win::SB_PAGEUP:
        to -= page;
        break;
    case win::SB_PAGEDOWN:
        to += page;
        break;
    case win::SB_TOP:
        to = 0;
        break;
    case win::SB_BOTTOM:
        to = MaxPosition(bar);
        break;
    case win::SB_THUMBTRACK:
    case win::SB_THUMBPOSITION:
        // Where the thumb is dragged to: a form is far smaller than the message's 16 bits.
        to = static_cast<int>(pos);
        break;
    default:
        return false;
    }
    return OnScrollBy(horizontal ? win::SIZE{to - from, 0} : win::SIZE{0, to - from});
}

// The base class handles the size first, then the bars are fitted to the new size.
void CScrollView::OnSize(win::UINT type, int cx, int cy)
{
    CView::OnSize(type, cx, cy);
    UpdateBars();
}

void CScrollView::OnHScroll(win::UINT code, win::UINT pos, CWnd* bar)
{
    // A control's own scrolling (a trackbar on a form) is not the view's.
    if (bar != nullptr)
    {
        Default();
        return;
    }
    OnScroll(win::SB_HORZ, code, pos);
}

void CScrollView::OnVScroll(win::UINT code, win::UINT pos, CWnd* bar)
{
    if (bar != nullptr)
    {
        Default();
        return;
    }
    OnScroll(win::SB_VERT, code, pos);
}

// One notch toward the user (delta -120) gives 3 lines, and with a line of 20 and a page of 300
// that scrolls 60 down; larger sums stop at one page. Returns false when there is no vertical bar
// or nothing can move.
bool CScrollView::OnMouseWheel(win::UINT, short delta, win::POINT)
{
    if (!(GetStyle() & win::WS_VSCROLL))
    {
        return false;
    }
    // Lines a notch, never more than a page at a time.
    const int lines = win::MulDiv(-delta, WHEEL_SCROLL_LINES, win::WHEEL_DELTA);
    const int page = static_cast<int>(m_pageDev.cy);
    const int amount = std::clamp(lines * static_cast<int>(m_lineDev.cy), -page, page);
    return OnScrollBy(win::SIZE{0, amount});
}

// The negative origin puts content point (x, y) at (x - position.x, y - position.y) in the client
// area.
void CScrollView::OnPrepareDC(win::HDC dc)
{
    const win::POINT position = GetScrollPosition();
    win::SetViewportOrgEx(dc, -position.x, -position.y, nullptr);
}

// With shrinkOnly the frame never grows. For example, a total of 800x600 in a room of 1000x500
// targets 800x500, so the frame narrows by 200 and keeps its height.
void CScrollView::ResizeParentToFit(bool shrinkOnly)
{
    CFrameWnd* frame = GetParentFrame();
    if (frame == nullptr || m_hWnd == nullptr)
    {
        return;
    }
    // The view's room, the bars left out: with the room the total needs they go away.
    const win::SIZE room = GetTrueClientSize();
    win::LONG cx = m_totalDev.cx;
    win::LONG cy = m_totalDev.cy;
    if (shrinkOnly)
    {
        cx = std::min(room.cx, cx);
        cy = std::min(room.cy, cy);
    }
    win::RECT frameRect{};
    frame->GetWindowRect(&frameRect);
    // The frame changes by the difference between the wanted room and the current room, so its
    // borders, bars and other parts keep their size.
    const int width = static_cast<int>(frameRect.right - frameRect.left + (cx - room.cx));
    const int height = static_cast<int>(frameRect.bottom - frameRect.top + (cy - room.cy));
    // The frame's layout then gives the view the room that was added or taken.
    frame->SetWindowPos(nullptr, 0, 0, width, height, win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

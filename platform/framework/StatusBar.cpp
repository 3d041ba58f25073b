/*
 * Implements a self-drawn status bar. Panes live in m_panes, and Layout turns them into rectangles
 * from the current client width; painting, pane rectangles and invalidation all use that layout.
 * Setters repaint only when something changed. The window text is the text of the first
 * ID_SEPARATOR pane, and at idle each other pane is offered to the bar's own update handlers and
 * then to the parent frame's, through a CStatusCmdUI.
 */
#include "platform/framework/StatusBar.h"

#include <algorithm>
#include <cstring>

#include "platform/framework/FrameworkIds.h"
#include "platform/framework/ResourceHandle.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Painting.h"
#include "platform/ui/gdi/Gdi.h"

IMPLEMENT_DYNAMIC(CStatusBar, CWnd)

const MessageMapEntry CStatusBar::s_messageEntries[] = {
    OnMessage<&CStatusBar::OnSetText>(win::WM_SETTEXT),
    OnMessage<&CStatusBar::OnGetText>(win::WM_GETTEXT),
    OnMessage<&CStatusBar::OnGetTextLength>(win::WM_GETTEXTLENGTH),
    OnMessage<&CStatusBar::OnIdleUpdateCmdUI>(WM_IDLEUPDATECMDUI),
    OnWmPaint<&CStatusBar::OnPaint>(),
    OnWmSize<&CStatusBar::OnSize>(),
};
IMPLEMENT_MESSAGE_MAP(CStatusBar, CWnd)

namespace
{
constexpr int GAP = 2; // between panes and at the bar's edges
}

bool CStatusBar::Create(CWnd* parent, win::DWORD style, win::UINT id)
{
    // The bar needs a created parent because its place comes from the parent's client area.
    if (parent == nullptr || parent->m_hWnd == nullptr)
    {
        return false;
    }
    win::RECT client{};
    parent->GetClientRect(&client);
    const char* className =
        AfxRegisterWndClass(0, nullptr, win::GetSysColorBrush(win::COLOR_BTNFACE), nullptr);
    // Of the caller's style only WS_VISIBLE and WS_DISABLED are kept; CBRS_ flags never reach the
    // window.
    win::DWORD windowStyle =
        (style & (win::WS_VISIBLE | win::WS_DISABLED)) | win::WS_CHILD | win::WS_CLIPSIBLINGS;
    // The bar spans the parent's width at its bottom; a parent shorter than HEIGHT puts it at y =
    // 0.
    return CreateEx(0, className, nullptr, windowStyle, 0, std::max<int>(0, client.bottom - HEIGHT),
                    client.right, HEIGHT, parent->m_hWnd, id);
}

bool CStatusBar::SetIndicators(const win::UINT* ids, int count)
{
    if (count < 0 || (count > 0 && ids == nullptr))
    {
        return false;
    }
    // Replaces every pane, so earlier styles, widths and texts are lost.
    m_panes.assign(static_cast<std::size_t>(count), Pane{});
    for (int i = 0; i < count; ++i)
    {
        Pane& pane = m_panes[static_cast<std::size_t>(i)];
        pane.id = ids[i];
        if (pane.id != ID_SEPARATOR)
        {
            if (const char* text = LoadResourceString(pane.id))
            {
                pane.text = text;
                // A rough width of 6 pixels per character plus 8, for example 26 for a
                // three-letter text; an id with no string keeps width 0 and no text.
                pane.width = static_cast<int>(std::strlen(text)) * 6 + 8;
            }
        }
    }
    if (count > 0 && m_panes[0].id == ID_SEPARATOR)
    {
        m_panes[0].style |= SBPS_STRETCH | SBPS_NOBORDERS;
    }
    Invalidate(true);
    return true;
}

int CStatusBar::CommandToIndex(win::UINT id) const
{
    for (std::size_t i = 0; i < m_panes.size(); ++i)
    {
        if (m_panes[i].id == id)
        {
            return static_cast<int>(i);
        }
    }
    // -1 when no pane has the id; with duplicates the first pane wins.
    return -1;
}

win::UINT CStatusBar::GetItemID(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)].id : 0;
}

void CStatusBar::SetPaneInfo(int index, win::UINT id, win::UINT style, int width)
{
    if (index < 0 || index >= GetCount())
    {
        return;
    }
    Pane& pane = m_panes[static_cast<std::size_t>(index)];
    pane.id = id;
    pane.style = style;
    pane.width = std::max(0, width);
    Invalidate(true);
}

void CStatusBar::GetPaneInfo(int index, win::UINT& id, win::UINT& style, int& width) const
{
    if (index < 0 || index >= GetCount())
    {
        id = 0;
        style = 0;
        width = 0;
        return;
    }
    const Pane& pane = m_panes[static_cast<std::size_t>(index)];
    id = pane.id;
    style = pane.style;
    width = pane.width;
}

win::UINT CStatusBar::GetPaneStyle(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)].style : 0;
}

void CStatusBar::SetPaneStyle(int index, win::UINT style)
{
    // An unchanged style returns early, so no repaint is queued.
    if (index < 0 || index >= GetCount() || m_panes[static_cast<std::size_t>(index)].style == style)
    {
        return;
    }
    m_panes[static_cast<std::size_t>(index)].style = style;
    // Only that pane is invalidated, and it is painted at the next WM_PAINT rather than at once.
    InvalidatePane(index, false);
}

bool CStatusBar::SetPaneText(int index, const char* text, bool update)
{
    if (index < 0 || index >= GetCount())
    {
        return false;
    }
    Pane& pane = m_panes[static_cast<std::size_t>(index)];
    CString newText(text);
    if (pane.text == newText)
    {
        return true;
    }
    pane.text = newText;
    InvalidatePane(index, update);
    return true;
}

CString CStatusBar::GetPaneText(int index) const
{
    return index >= 0 && index < GetCount() ? m_panes[static_cast<std::size_t>(index)].text : CString();
}

void CStatusBar::GetItemRect(int index, win::RECT* rect) const
{
    // The whole layout is computed for one rectangle; an index out of range gives an empty
    // rectangle.
    std::vector<win::RECT> rects = Layout();
    *rect = index >= 0 && static_cast<std::size_t>(index) < rects.size()
                ? rects[static_cast<std::size_t>(index)]
                : win::RECT{};
}

std::vector<win::RECT> CStatusBar::Layout() const
{
    win::RECT client{};
    if (m_hWnd != nullptr)
    {
        GetClientRect(&client);
    }
    std::vector<win::RECT> rects(m_panes.size());
    // fixed holds every non-stretching width plus one GAP per pane; taking away the leading GAP as
    // well leaves the room for stretching panes.
    int fixed = 0;
    for (const Pane& pane : m_panes)
    {
        fixed += (pane.style & SBPS_STRETCH) ? 0 : pane.width;
        fixed += GAP;
    }
    // For example, a 400-pixel bar with a stretching separator and two 26-pixel panes gives fixed
    // = 58 and stretch = 340, so the panes span 2..342, 344..370 and 372..398.
    int stretch = std::max(0, static_cast<int>(client.right - client.left) - GAP - fixed);
    int x = static_cast<int>(client.left) + GAP;
    for (std::size_t i = 0; i < m_panes.size(); ++i)
    {
        const Pane& pane = m_panes[i];
        // A stretching pane keeps at least its own width even when the leftover is smaller.
        int width = (pane.style & SBPS_STRETCH) ? std::max(pane.width, stretch) : pane.width;
        rects[i] = win::RECT{x, client.top + 2, x + width, client.bottom};
        x += width + GAP;
    }
    return rects;
}

void CStatusBar::InvalidatePane(int index, bool update)
{
    if (m_hWnd == nullptr)
    {
        return;
    }
    win::RECT rect{};
    GetItemRect(index, &rect);
    InvalidateRect(&rect, true);
    if (update)
    {
        // update paints at once instead of waiting for the next WM_PAINT.
        UpdateWindow();
    }
}

win::LRESULT CStatusBar::OnSetText(win::WPARAM, win::LPARAM lParam)
{
    // The window text goes to the first ID_SEPARATOR pane; without one, WM_SETTEXT reports
    // failure.
    int index = CommandToIndex(ID_SEPARATOR);
    if (index < 0)
    {
        return win::FALSE;
    }
    return SetPaneText(index, reinterpret_cast<const char*>(lParam)) ? win::TRUE : win::FALSE;
}

win::LRESULT CStatusBar::OnGetText(win::WPARAM wParam, win::LPARAM lParam)
{
    auto* buffer = reinterpret_cast<char*>(lParam);
    if (buffer == nullptr || wParam == 0)
    {
        return 0;
    }
    CString text = GetPaneText(CommandToIndex(ID_SEPARATOR));
    // At most wParam - 1 bytes are copied, leaving room for the terminator; for example, "Ready"
    // into a 4-byte buffer gives "Rea" and returns 3. Without a separator pane the text is empty.
    std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(text.GetLength()), wParam - 1);
    std::memcpy(buffer, text.GetString(), count);
    buffer[count] = '\0';
    return static_cast<win::LRESULT>(count);
}

win::LRESULT CStatusBar::OnGetTextLength(win::WPARAM, win::LPARAM)
{
    return GetPaneText(CommandToIndex(ID_SEPARATOR)).GetLength();
}

win::LRESULT CStatusBar::OnIdleUpdateCmdUI(win::WPARAM wParam, win::LPARAM)
{
    if (!IsWindowVisible())
    {
        return 0;
    }
    // The frame that owns the bar answers for its panes.
    CWnd* target = FromHandlePermanent(win::GetParent(m_hWnd));
    if (target != nullptr)
    {
        OnUpdateCmdUI(target, wParam != 0);
    }
    return 0;
}

void CStatusBar::OnUpdateCmdUI(CCmdTarget* target, bool)
{
    CStatusCmdUI state;
    state.m_pBar = this;
    state.m_nIndexMax = static_cast<win::UINT>(m_panes.size());
    // The live size is checked as well, so a handler that shrinks the pane list does not make the
    // loop read past its end.
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax && state.m_nIndex < m_panes.size();
         ++state.m_nIndex)
    {
        state.m_nID = m_panes[state.m_nIndex].id;
        if (state.m_nID == ID_SEPARATOR)
        {
            continue; // the message line is the frame's
        }
        // The bar's own handlers first, then the frame's routing. A pane nobody updates keeps
        // its state, so texts set directly stay visible.
        if (CCmdTarget::OnCmdMsg(state.m_nID, 0, &state))
        {
            continue;
        }
        state.DoUpdate(target, false);
    }
}

void CStatusBar::OnSize(win::UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    // Every pane's place depends on the width through the stretching pane, so the whole bar is
    // repainted.
    Invalidate(true);
}

void CStatusBar::OnPaint()
{
    win::PAINTSTRUCT paint;
    win::HDC dc = win::BeginPaint(m_hWnd, &paint);
    win::RECT client{};
    GetClientRect(&client);
    // The background is filled here, so edges and transparent text draw over a uniform button
    // face.
    win::FillRect(dc, &client, win::GetSysColorBrush(win::COLOR_BTNFACE));
    if (m_font == nullptr)
    {
        m_font = reinterpret_cast<win::HFONT>(win::GetStockObject(win::DEFAULT_GUI_FONT));
    }
    win::HGDIOBJ oldFont = win::SelectObject(dc, m_font);
    win::SetBkMode(dc, win::TRANSPARENT);
    win::SetTextColor(dc, win::GetSysColor(win::COLOR_BTNTEXT));
    std::vector<win::RECT> rects = Layout();
    for (std::size_t i = 0; i < m_panes.size(); ++i)
    {
        const Pane& pane = m_panes[i];
        win::RECT rect = rects[i];
        if ((pane.style & SBPS_NOBORDERS) == 0)
        {
            // A popped-out (checked) pane gets a raised edge, and other bordered panes a sunken
            // one.
            win::DrawEdge(dc, &rect, (pane.style & SBPS_POPOUT) ? win::BDR_RAISEDINNER : win::BDR_SUNKENOUTER,
                          win::BF_RECT);
        }
        // Disabled panes keep their border but show no text.
        if ((pane.style & SBPS_DISABLED) != 0 || pane.text.IsEmpty())
        {
            continue;
        }
        win::RECT textRect{rect.left + 2, rect.top + 1, rect.right - 2, rect.bottom - 1};
        // DT_NOPREFIX keeps & as a literal character; the text sits 2 pixels in from the sides, on
        // one line, vertically centered.
        win::DrawText(dc, pane.text, pane.text.GetLength(), &textRect,
                      win::DT_LEFT | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOPREFIX);
    }
    win::SelectObject(dc, oldFont);
    win::EndPaint(m_hWnd, &paint);
}

void CStatusCmdUI::Enable(bool on)
{
    m_bEnableChanged = true;
    // The disabled bit is cleared first and set again only when on is false, so the other style
    // bits are kept.
    win::UINT style = m_pBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
    m_pBar->SetPaneStyle(static_cast<int>(m_nIndex), on ? style : style | SBPS_DISABLED);
}

void CStatusCmdUI::SetCheck(int check)
{
    win::UINT style = m_pBar->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_POPOUT;
    m_pBar->SetPaneStyle(static_cast<int>(m_nIndex), check ? style | SBPS_POPOUT : style);
}

void CStatusCmdUI::SetText(const char* text)
{
    // Goes through SetPaneText with its update default, so a changed text is painted at once.
    m_pBar->SetPaneText(static_cast<int>(m_nIndex), text);
}

/*
 * Implements a single-row tab control as a ControlState whose Handle dispatches window and TCM_
 * messages over a vector of Tab records and a current index, m_current, which is -1 when no tab is
 * selected. Geometry is recomputed on demand: TabRect adds up TabWidth for every earlier tab, and
 * HitTest and Paint both use it, enlarging the current tab by SELECTED_RISE. Selections by mouse,
 * keyboard or TCM_SETCURFOCUS go through UserSelect, where the parent can veto them through
 * TCN_SELCHANGING. TCM_SETCURSEL changes the index silently. RegisterTabControlClass registers the
 * class under WC_TABCONTROL.
 */
#include "platform/ui/controls/TabControl.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/KeyboardState.h"
#include "platform/ui/controls/ControlBase.h"
#include "platform/ui/controls/DialogCodes.h"

namespace win
{
namespace
{

using namespace controls;

// Height of the tab strip. The display area's raised edge starts at this y, and TCM_ADJUSTRECT
// adds or removes this height at the top.
constexpr int TAB_HEIGHT = 20;
constexpr int TAB_PADDING = 6;
constexpr int BORDER = 2; // the raised edge round the display area
constexpr int DISPLAY_PADDING = 2;
// How far the current tab stands out: other tabs start at y = SELECTED_RISE, while the current one
// starts at 0 and is widened by this on both sides.
constexpr int SELECTED_RISE = 2;

// One tab's stored attributes. An image of -1 means no image, so TabWidth leaves no icon room for
// it.
struct Tab
{
    std::string text;
    int image = -1;
    LPARAM lParam = 0;
    // State bits, written only through the dwStateMask merge in Apply.
    DWORD state = 0;
};

class TabState final : public ControlState
{
public:
    using ControlState::ControlState;

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message)
        {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_GETDLGCODE:
            // Asks the dialog manager to pass arrow keys and characters here, so that WM_KEYDOWN
            // below can move the selection.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            // Repaints so that the focus rectangle on the current tab appears or disappears.
            Invalidate();
            return 0;
        case WM_LBUTTONDOWN:
        {
            int hit = HitTest(PointFromLParam(lParam));
            if (hit >= 0)
            {
                // A click takes focus only when TCS_FOCUSONBUTTONDOWN is set, TCS_FOCUSNEVER is
                // clear and the control is not already focused; the click selects the tab either
                // way.
                if ((Style() & TCS_FOCUSONBUTTONDOWN) && !(Style() & TCS_FOCUSNEVER) && !Focused())
                {
                    SetFocus(Hwnd());
                }
                UserSelect(hit);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            NotifyCode(NM_CLICK);
            return 0;
        case WM_RBUTTONUP:
            NotifyCode(NM_RCLICK);
            return 0;
        case WM_KEYDOWN:
        {
            NMHDR header;
            // The parent hears of the key first, and its handler may destroy the control, so Alive
            // is checked before m_tabs is touched.
            Notify(&header, TCN_KEYDOWN);
            if (!Alive() || m_tabs.empty())
            {
                return 0;
            }
            // Left and Up step back, Right and Down step forward, clamped to the ends. With 3 tabs
            // and m_current 2, Right gives min(2, 3) = 2 and nothing changes. With no current tab
            // (-1), either direction yields 0. Other keys leave target equal to m_current.
            int target = m_current;
            if (wParam == VK_LEFT || wParam == VK_UP)
            {
                target = std::max(0, m_current - 1);
            }
            else if (wParam == VK_RIGHT || wParam == VK_DOWN)
            {
                target = std::min(Count() - 1, m_current + 1);
            }
            if (target != m_current && target >= 0)
            {
                UserSelect(target);
            }
            return 0;
        }
        case TCM_GETITEMCOUNT:
            return Count();
        case TCM_INSERTITEM:
        {
            // wParam is the insertion position, and a position past the end appends: inserting at
            // 10 into 3 tabs lands at 3 and returns 3.
            auto* item = reinterpret_cast<const TCITEM*>(lParam);
            int index = static_cast<int>(wParam);
            if (item == nullptr || index < 0)
            {
                return -1;
            }
            index = std::min(index, Count());
            Tab tab;
            Apply(tab, *item);
            m_tabs.insert(m_tabs.begin() + index, std::move(tab));
            // Keeps m_current on the same tab. Inserting at or before it shifts it right: with
            // current 2, an insert at 1 makes it 3.
            if (m_tabs.size() == 1)
            {
                m_current = 0; // the first tab is current at once, as on the platform
            }
            else if (m_current >= index)
            {
                ++m_current;
            }
            Invalidate();
            return index;
        }
        case TCM_SETITEM:
        case TCM_GETITEM:
        {
            // Both messages share the index check. SETITEM copies masked fields in through Apply,
            // and GETITEM copies them out to the caller's TCITEM.
            auto* item = reinterpret_cast<TCITEM*>(lParam);
            int index = static_cast<int>(wParam);
            if (item == nullptr || index < 0 || index >= Count())
            {
                return FALSE;
            }
            Tab& tab = m_tabs[static_cast<std::size_t>(index)];
            if (message == TCM_SETITEM)
            {
                Apply(tab, *item);
                Invalidate();
                return TRUE;
            }
            if ((item->mask & TCIF_TEXT) && item->pszText != nullptr && item->cchTextMax > 0)
            {
                // Text is cut to cchTextMax - 1 characters and then terminated: a 10-character
                // title into a 5-character buffer yields 4 characters and a terminator.
                std::size_t n = std::min(tab.text.size(), static_cast<std::size_t>(item->cchTextMax - 1));
                tab.text.copy(item->pszText, n);
                item->pszText[n] = '\0';
            }
            if (item->mask & TCIF_IMAGE)
            {
                item->iImage = tab.image;
            }
            if (item->mask & TCIF_PARAM)
            {
                item->lParam = tab.lParam;
            }
            if (item->mask & TCIF_STATE)
            {
                // Reports only the state bits the caller names in dwStateMask.
                item->dwState = tab.state & item->dwStateMask;
            }
            return TRUE;
        }
        case TCM_DELETEITEM:
        {
            int index = static_cast<int>(wParam);
            if (index < 0 || index >= Count())
            {
                return FALSE;
            }
            m_tabs.erase(m_tabs.begin() + index);
            // Deleting the current tab leaves nothing selected rather than moving to a neighbour.
            // Deleting an earlier tab shifts the index down so that it still names the same tab.
            if (m_current == index)
            {
                m_current = -1;
            }
            else if (m_current > index)
            {
                --m_current;
            }
            Invalidate();
            return TRUE;
        }
        case TCM_DELETEALLITEMS:
            m_tabs.clear();
            m_current = -1;
            Invalidate();
            return TRUE;
        case TCM_GETCURSEL:
            return m_current;
        case TCM_SETCURSEL:
        {
            int previous = m_current;
            int index = static_cast<int>(wParam);
            // -1 is accepted and clears the selection. The previous index is returned, and no TCN_
            // notification is sent.
            if (index < -1 || index >= Count())
            {
                return -1;
            }
            m_current = index;
            Invalidate();
            return previous;
        }
        case TCM_GETCURFOCUS:
            return m_current;
        case TCM_SETCURFOCUS:
            // Unlike TCM_SETCURSEL, this goes through UserSelect, so the parent gets
            // TCN_SELCHANGING and TCN_SELCHANGE and can refuse the change.
            if (static_cast<int>(wParam) >= 0 && static_cast<int>(wParam) < Count() && static_cast<int>(wParam) != m_current)
            {
                UserSelect(static_cast<int>(wParam));
            }
            return 0;
        case TCM_GETITEMRECT:
        {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            int index = static_cast<int>(wParam);
            if (rect == nullptr || index < 0 || index >= Count())
            {
                return FALSE;
            }
            *rect = TabRect(index);
            return TRUE;
        }
        case TCM_HITTEST:
        {
            auto* info = reinterpret_cast<TCHITTESTINFO*>(lParam);
            if (info == nullptr)
            {
                return -1;
            }
            int hit = HitTest(info->pt);
            // Any hit is reported as being on the label; the icon area is not told apart.
            info->flags = hit >= 0 ? TCHT_ONITEMLABEL : TCHT_NOWHERE;
            return hit;
        }
        case TCM_ADJUSTRECT:
        {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (rect == nullptr)
            {
                return 0;
            }
            // Each side moves by border plus padding, and the top also by the tab strip. A 100x100
            // window gives the display rectangle (4, 24, 96, 96).
            int edge = BORDER + DISPLAY_PADDING;
            if (wParam)
            {
                // From a display rectangle to the window rectangle that holds it.
                rect->left -= edge;
                rect->right += edge;
                rect->top -= TAB_HEIGHT + edge;
                rect->bottom += edge;
            }
            else
            {
                rect->left += edge;
                rect->right -= edge;
                rect->top += TAB_HEIGHT + edge;
                rect->bottom -= edge;
            }
            return 0;
        }
        case TCM_SETITEMSIZE:
        {
            // Returns the old width in the low word and the constant TAB_HEIGHT in the high word.
            // Only the low word of lParam, the width, is stored, and TabWidth uses it only with
            // TCS_FIXEDWIDTH.
            LRESULT previous = MAKELONG(static_cast<WORD>(m_fixedWidth), static_cast<WORD>(TAB_HEIGHT));
            m_fixedWidth = LOWORD(static_cast<DWORD_PTR>(lParam));
            Invalidate();
            return previous;
        }
        case TCM_GETROWCOUNT:
            // TabRect lays every tab out on one row.
            return 1;
        case TCM_SETIMAGELIST:
        {
            // The control keeps the handle without destroying it, and the previous handle goes
            // back to the caller.
            HIMAGELIST previous = m_images;
            m_images = reinterpret_cast<HIMAGELIST>(lParam);
            Invalidate();
            return reinterpret_cast<LRESULT>(previous);
        }
        case TCM_GETIMAGELIST:
            return reinterpret_cast<LRESULT>(m_images);
        default:
            return DefaultHandling(message, wParam, lParam);
        }
    }

private:
    int Count() const { return static_cast<int>(m_tabs.size()); }

    // Copies only the fields named in item.mask. State is merged so that bits outside dwStateMask
    // keep their old values: state 101, mask 011 and new 010 give 110.
    static void Apply(Tab& tab, const TCITEM& item)
    {
        if ((item.mask & TCIF_TEXT) && item.pszText != nullptr)
        {
            tab.text = item.pszText;
        }
        if (item.mask & TCIF_IMAGE)
        {
            tab.image = item.iImage;
        }
        if (item.mask & TCIF_PARAM)
        {
            tab.lParam = item.lParam;
        }
        if (item.mask & TCIF_STATE)
        {
            tab.state = (tab.state & ~item.dwStateMask) | (item.dwState & item.dwStateMask);
        }
    }

    // A fixed width wins when TCS_FIXEDWIDTH is set and TCM_SETITEMSIZE gave a positive width.
    // Otherwise the width is the text width plus TAB_PADDING on each side, plus the icon width and
    // 3 when the tab has an image and the list reports a size. Text of 40 px with a 16 px icon
    // gives 40 + 12 + 19 = 71.
    int TabWidth(int index) const
    {
        if ((Style() & TCS_FIXEDWIDTH) && m_fixedWidth > 0)
        {
            return m_fixedWidth;
        }
        int cx = 0;
        int cy = 0;
        int image = (m_images != nullptr && m_tabs[static_cast<std::size_t>(index)].image >= 0 &&
                     ImageList_GetIconSize(m_images, &cx, &cy))
                        ? cx + 3
                        : 0;
        return TextWidth(Hwnd(), Font(), m_tabs[static_cast<std::size_t>(index)].text) + 2 * TAB_PADDING + image;
    }

    // Tabs run left to right from x = BORDER, so each call measures the text of every earlier tab
    // again. The rectangle spans y from SELECTED_RISE to TAB_HEIGHT.
    RECT TabRect(int index) const
    {
        int x = BORDER;
        for (int i = 0; i < index; ++i)
        {
            x += TabWidth(i);
        }
        return RECT{x, SELECTED_RISE, x + TabWidth(index), TAB_HEIGHT};
    }

    // The current tab is tested with the same enlarged shape Paint draws, so clicks on its raised
    // strip count. Where shapes overlap, the lower index wins.
    int HitTest(POINT pt) const
    {
        for (int i = 0; i < Count(); ++i)
        {
            RECT r = TabRect(i);
            if (i == m_current)
            {
                InflateRect(&r, SELECTED_RISE, 0);
                r.top = 0;
            }
            if (PtInRect(&r, pt))
            {
                return i;
            }
        }
        return -1;
    }

    // Does nothing for the tab that is already current. A nonzero reply to TCN_SELCHANGING, or
    // destruction during that notification, cancels the change. Otherwise the index moves before
    // TCN_SELCHANGE, so handlers read the new selection.
    void UserSelect(int index)
    {
        if (index == m_current)
        {
            return;
        }
        if (NotifyCode(TCN_SELCHANGING) != 0 || !Alive())
        {
            return;
        }
        m_current = index;
        Invalidate();
        NotifyCode(TCN_SELCHANGE);
    }

    // Draws the face, the raised display area from TAB_HEIGHT down, and then each tab with its
    // left, top and right edges. The current tab is drawn larger and one pixel taller so that it
    // covers the display area's top edge beneath it.
    void Paint()
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(Hwnd(), &ps);
        if (dc == nullptr)
        {
            return;
        }
        HGDIOBJ oldFont = SelectObject(dc, Font());
        RECT rc = Client();
        FillSys(dc, rc, COLOR_BTNFACE);
        RECT body{rc.left, TAB_HEIGHT, rc.right, rc.bottom};
        DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
        SetBkMode(dc, TRANSPARENT);
        for (int i = 0; i < Count(); ++i)
        {
            RECT tab = TabRect(i);
            bool current = i == m_current;
            if (current)
            {
                InflateRect(&tab, SELECTED_RISE, 0);
                tab.top = 0;
                tab.bottom += 1; // joins the display area
            }
            FillSys(dc, tab, COLOR_BTNFACE);
            RECT edge = tab;
            DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
            RECT text = tab;
            // Text is inset by half the padding on each side and centred in the tab.
            InflateRect(&text, -TAB_PADDING / 2, 0);
            SetTextColor(dc, GetSysColor(Enabled() ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
            DrawText(dc, m_tabs[static_cast<std::size_t>(i)].text.c_str(), -1, &text,
                     DT_SINGLELINE | DT_CENTER | DT_VCENTER);
            // The focus rectangle marks only the current tab, and only while the control has
            // focus.
            if (current && Focused())
            {
                RECT focus = tab;
                InflateRect(&focus, -3, -3);
                DrawFocusRect(dc, &focus);
            }
        }
        SelectObject(dc, oldFont);
        EndPaint(Hwnd(), &ps);
    }

    std::vector<Tab> m_tabs;
    // After each handled message this is -1 or a valid index into m_tabs; insert, delete and
    // set-selection all keep it so.
    int m_current = -1;
    // 0 until TCM_SETITEMSIZE is used, and TabWidth ignores it unless it is positive.
    int m_fixedWidth = 0;
    HIMAGELIST m_images = nullptr;
};

} // namespace

void RegisterTabControlClass()
{
    // CS_HREDRAW and CS_VREDRAW repaint the whole control on resize, which the display-area edge
    // spanning the client width needs.
    RegisterControlClass(WC_TABCONTROL, &ControlProc<TabState>, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, nullptr);
}

} // namespace win

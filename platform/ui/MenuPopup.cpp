/*
 * Builds and paints the window of one open popup menu and computes where popups go on the screen.
 * The constructor measures the items once, stacks their rows, and creates a hidden topmost window
 * of that size. The window's user data points back at the object, so PopupProc paints through it.
 * ShowAt places and shows the window, SetHighlight repaints the old and new rows, and
 * ItemFromPoint and ItemRect convert between screen and window coordinates through the window
 * rectangle. The three Place functions pick a popup's top-left corner at a point, under a bar item
 * or beside a parent, and clamp it to the screen.
 */
#include "platform/ui/MenuPopup.h"

#include <algorithm>

#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Icon.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuDrawing.h"
#include "platform/ui/MenuModel.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{

namespace
{

constexpr const char* MENU_POPUP_CLASS = "#32768";

// The raised edge and one pixel of the menu colour inside it.
constexpr int FRAME = 3;
// Columns: the check mark's left of the text, the submenu arrow's right of it, and the space
// between the labels and the accelerator texts.
constexpr int CHECK_COLUMN = 17;
constexpr int ARROW_COLUMN = 17;
constexpr int ACCELERATOR_GAP = 14;
constexpr int MIN_ITEM_HEIGHT = 17;
constexpr int SEPARATOR_HEIGHT = 9;
// A submenu covers its parent's frame, as the classic menus do.
constexpr int SUBMENU_OVERLAP = FRAME;

LRESULT PopupProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The pointer is null before the constructor stores it and after the destructor clears it;
    // painting is then skipped.
    auto* popup = reinterpret_cast<MenuPopup*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
    switch (message)
    {
    case WM_MOUSEACTIVATE:
        // A click never activates the popup, so activation stays where it was.
        return MA_NOACTIVATE;
    case WM_ERASEBKGND:
        // Paint fills every pixel itself, so erasing first would only be painted over.
        return 1;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        if (dc != nullptr && popup != nullptr)
        {
            popup->Paint(dc);
        }
        // EndPaint runs even when nothing was painted, so the update region is validated and
        // WM_PAINT is not sent again.
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void RegisterPopupClass()
{
    // The static initialiser registers the class once per process, even when several threads call
    // it at once. The class has no background brush, which matches WM_ERASEBKGND doing nothing.
    static bool registered = []
    {
        WNDCLASS wc{};
        wc.lpszClassName = MENU_POPUP_CLASS;
        wc.lpfnWndProc = &PopupProc;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        RegisterClass(&wc);
        return true;
    }();
    (void)registered;
}

// Placement treats the screen as the rectangle from (0, 0) to this size.
SIZE Screen() { return SIZE{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// A start inside [0, screen - size], or 0 when the popup is larger than the screen.
int Inside(int start, int size, int screen) { return std::max(0, std::min(start, screen - size)); }

} // namespace

MenuPopup::MenuPopup(HMENU menu) : m_menu(menu)
{
    RegisterPopupClass();
    const std::vector<MenuItem> items = MenuItemsOf(menu);
    // Rows are at least 17 pixels tall; a 13-pixel font gives max(17, 17) = 17.
    const int itemHeight = std::max(MenuTextHeight() + 4, MIN_ITEM_HEIGHT);
    int acceleratorWidth = 0;
    for (const MenuItem& item : items)
    {
        if (MenuItemSelectable(item))
        {
            // Only selectable items are measured, so separators never widen the popup.
            m_labelWidth = std::max<int>(m_labelWidth, MeasureMenuText(MenuItemLabel(item.text)).cx);
            acceleratorWidth = std::max<int>(acceleratorWidth, MeasureMenuText(MenuItemAccelerator(item.text)).cx);
        }
    }
    // For example, 3 + 17 + an 80-pixel label + (14 + 40) for accelerators + 17 + 3 gives 174;
    // with no accelerator text the width is 120.
    int width = FRAME + CHECK_COLUMN + m_labelWidth + (acceleratorWidth > 0 ? ACCELERATOR_GAP + acceleratorWidth : 0) +
                ARROW_COLUMN + FRAME;
    int y = FRAME;
    for (const MenuItem& item : items)
    {
        int height = MenuItemSelectable(item) ? itemHeight : SEPARATOR_HEIGHT;
        // Rows are in window coordinates, inset by FRAME on both sides and stacked with no gaps
        // from y = FRAME.
        m_items.push_back(RECT{FRAME, y, width - FRAME, y + height});
        y += height;
    }
    // An empty menu gets just the frame: a height of 6.
    m_size = SIZE{width, y + FRAME};
    // The window is created without WS_VISIBLE; ShowAt gives it its place and shows it.
    m_hwnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, MENU_POPUP_CLASS, "", WS_POPUP, 0, 0, m_size.cx,
                            m_size.cy, nullptr, nullptr, nullptr, nullptr);
    if (m_hwnd != nullptr)
    {
        // Stored only after creation, so messages sent during CreateWindowEx see a null pointer.
        SetWindowLongPtr(m_hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
}

MenuPopup::~MenuPopup()
{
    if (m_hwnd != nullptr && IsWindow(m_hwnd))
    {
        // The pointer is cleared first, so messages sent while the window is destroyed no longer
        // reach this object. IsWindow skips a window that was already destroyed.
        SetWindowLongPtr(m_hwnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hwnd);
    }
}

void MenuPopup::ShowAt(POINT topLeft)
{
    if (m_hwnd != nullptr)
    {
        // SWP_NOACTIVATE keeps activation where it is, and the size is applied again with the
        // position.
        SetWindowPos(m_hwnd, HWND_TOPMOST, topLeft.x, topLeft.y, m_size.cx, m_size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

RECT MenuPopup::ScreenRect() const
{
    RECT r{};
    if (m_hwnd != nullptr)
    {
        GetWindowRect(m_hwnd, &r);
    }
    return r;
}

void MenuPopup::SetHighlight(int index)
{
    // The same index again invalidates nothing.
    if (index == m_highlight)
    {
        return;
    }
    // The old and the new row are both invalidated, and -1 or an index outside the rows is
    // skipped. The new index is stored before the deferred paint runs, so that paint sees it.
    for (int changed : {m_highlight, index})
    {
        if (changed >= 0 && changed < static_cast<int>(m_items.size()))
        {
            InvalidateRect(m_hwnd, &m_items[static_cast<std::size_t>(changed)], FALSE);
        }
    }
    m_highlight = index;
}

int MenuPopup::ItemFromPoint(POINT screen) const
{
    RECT window = ScreenRect();
    // Screen points are made window-relative through the window rectangle. Separator rows count as
    // hits too, so only the frame returns -1.
    POINT p{screen.x - window.left, screen.y - window.top};
    for (std::size_t i = 0; i < m_items.size(); ++i)
    {
        if (PtInRect(&m_items[i], p))
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

RECT MenuPopup::ItemRect(int index) const
{
    // An index outside the rows gives an empty rectangle at (0, 0), not moved to the screen.
    if (index < 0 || index >= static_cast<int>(m_items.size()))
    {
        return RECT{};
    }
    RECT r = m_items[static_cast<std::size_t>(index)];
    RECT window = ScreenRect();
    OffsetRect(&r, window.left, window.top);
    return r;
}

void MenuPopup::Paint(HDC dc) const
{
    RECT whole{0, 0, m_size.cx, m_size.cy};
    FillRect(dc, &whole, GetSysColorBrush(COLOR_MENU));
    RECT edge = whole;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    // The items as they are now; an item added or taken away since the layout is not shown.
    const std::vector<MenuItem> items = MenuItemsOf(m_menu);
    // Bounded by both counts, so items changed since the layout cannot index past m_items.
    for (std::size_t i = 0; i < items.size() && i < m_items.size(); ++i)
    {
        const MenuItem& item = items[i];
        const RECT& r = m_items[i];
        if (!MenuItemSelectable(item))
        {
            // A separator is two one-pixel lines, shadow over light, inset by one pixel. For rows
            // 20..29 they are drawn at rows 23 and 24.
            const int y = (r.top + r.bottom) / 2 - 1;
            RECT shadow{r.left + 1, y, r.right - 1, y + 1};
            RECT light{r.left + 1, y + 1, r.right - 1, y + 2};
            FillRect(dc, &shadow, GetSysColorBrush(COLOR_3DSHADOW));
            FillRect(dc, &light, GetSysColorBrush(COLOR_3DHILIGHT));
            continue;
        }
        const bool highlighted = static_cast<int>(i) == m_highlight;
        if (highlighted)
        {
            FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        const MenuInk ink = InkOf(MenuItemEnabled(item), highlighted);
        const int middle = (r.top + r.bottom) / 2;
        if (item.flags & MF_CHECKED)
        {
            // The mark is centred in the check column, 8 pixels in from the row's left edge.
            const int x = r.left + CHECK_COLUMN / 2;
            if (item.flags & MFT_RADIOCHECK)
            {
                DrawMenuRadioMark(dc, x, middle, ink);
            }
            else
            {
                DrawMenuCheckMark(dc, x, middle, ink);
            }
        }
        // The label column is as wide as the widest label, so every accelerator text starts at the
        // same x.
        RECT label{r.left + CHECK_COLUMN, r.top, r.left + CHECK_COLUMN + m_labelWidth, r.bottom};
        DrawMenuText(dc, MenuItemLabel(item.text), label, ink);
        const std::string accelerator = MenuItemAccelerator(item.text);
        if (!accelerator.empty())
        {
            // Accelerator text runs from after the gap to the arrow column, left-aligned.
            RECT text{label.right + ACCELERATOR_GAP, r.top, r.right - ARROW_COLUMN, r.bottom};
            DrawMenuText(dc, accelerator, text, ink);
        }
        // The arrow follows item.popup, not the MF_POPUP flag.
        if (item.popup != nullptr)
        {
            DrawMenuSubmenuArrow(dc, r.right - ARROW_COLUMN / 2, middle, ink);
        }
    }
}

// The alignment flags choose which edge of the popup meets the point. A side that overflows the
// screen flips to the other side of the point, and then Inside clamps. For example, on a 1024-wide
// screen a 120-wide popup left-aligned at x = 980 would end at 1100, so it flips to 860.
POINT PlacePopupAtPoint(SIZE size, POINT point, UINT flags)
{
    const SIZE screen = Screen();
    int left = point.x;
    if (flags & TPM_CENTERALIGN)
    {
        left = point.x - size.cx / 2;
    }
    else if (flags & TPM_RIGHTALIGN)
    {
        left = point.x - size.cx;
    }
    int top = point.y;
    if (flags & TPM_VCENTERALIGN)
    {
        top = point.y - size.cy / 2;
    }
    else if (flags & TPM_BOTTOMALIGN)
    {
        top = point.y - size.cy;
    }
    // No room on one side of the point: the other side (a centred popup is only shifted).
    if (!(flags & TPM_CENTERALIGN))
    {
        if (left + size.cx > screen.cx)
        {
            left = point.x - size.cx;
        }
        else if (left < 0)
        {
            left = point.x;
        }
    }
    if (!(flags & TPM_VCENTERALIGN))
    {
        if (top + size.cy > screen.cy)
        {
            top = point.y - size.cy;
        }
        else if (top < 0)
        {
            top = point.y;
        }
    }
    // A popup larger than the screen is pinned at 0.
    return POINT{Inside(left, size.cx, screen.cx), Inside(top, size.cy, screen.cy)};
}

POINT PlaceDropDown(SIZE size, const RECT& barItem)
{
    const SIZE screen = Screen();
    int top = barItem.bottom;
    // The popup goes above the item only when it overflows below and fits above; otherwise Inside
    // moves it up.
    if (top + size.cy > screen.cy && barItem.top - size.cy >= 0)
    {
        top = barItem.top - size.cy;
    }
    return POINT{Inside(barItem.left, size.cx, screen.cx), Inside(top, size.cy, screen.cy)};
}

POINT PlaceSubmenu(SIZE size, const RECT& parentPopup, const RECT& parentItem)
{
    const SIZE screen = Screen();
    // The submenu overlaps the parent's right frame by 3 pixels, for example a parent ending at
    // 374 gives 371. If that overflows the screen, it goes left of the parent, overlapping the
    // left frame.
    int left = parentPopup.right - SUBMENU_OVERLAP;
    if (left + size.cx > screen.cx)
    {
        left = parentPopup.left - size.cx + SUBMENU_OVERLAP;
    }
    // The first item level with the parent item.
    int top = parentItem.top - FRAME;
    // Subtracting FRAME puts the submenu's first row, which starts FRAME below its top, level with
    // the parent item.
    return POINT{Inside(left, size.cx, screen.cx), Inside(top, size.cy, screen.cy)};
}

} // namespace win

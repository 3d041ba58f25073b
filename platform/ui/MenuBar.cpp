/*
 * Keeps, for each top-level window, which bar item is shown hot or pressed, and lays out, draws
 * and hit-tests the bar's items. BarRect places the bar just inside the frame and caption that
 * AdjustWindowRectEx reports, and LayOut splits it into item rectangles. MenuBarItemRects moves
 * those rectangles to the screen for hit testing, while DrawMenuBarItems keeps them in the
 * caller's coordinates. The look map is shared by every thread under one mutex, and
 * SetMenuBarItemLook redraws the bar only when the stored look changes.
 */
#include "platform/ui/MenuBar.h"

#include <map>
#include <mutex>

#include "platform/ui/Geometry.h"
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

// Space left and right of an item's text.
constexpr int BAR_ITEM_PADDING = 6;

// A window missing from the map reads as this default: no item, Plain.
struct BarLook
{
    int index = -1;
    MenuBarLook look = MenuBarLook::Plain;
};

// The mutex and the map are created on first use and never deleted, and every access to Looks in
// this file holds LooksMutex.
std::mutex& LooksMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::map<HWND, BarLook>& Looks()
{
    static auto* looks = new std::map<HWND, BarLook>;
    return *looks;
}

// Returns a copy, so the caller draws without holding the lock.
BarLook LookOf(HWND hwnd)
{
    std::lock_guard lock(LooksMutex());
    auto it = Looks().find(hwnd);
    return it == Looks().end() ? BarLook{} : it->second;
}

// The bar's place in window coordinates.
bool BarRect(HWND hwnd, RECT* bar)
{
    // A child window, or a window without a menu, has no bar.
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
    RECT window;
    if ((style & WS_CHILD) || !GetWindowRect(hwnd, &window) || GetMenu(hwnd) == nullptr)
    {
        return false;
    }
    RECT frame{0, 0, 0, 0};
    // An empty rectangle grows by the frame, so frame.left and frame.top are negative thicknesses;
    // for example {-4, -22, 4, 4} gives a bar from (4, 22) that is SM_CYMENU tall. Scroll bars and
    // client or static edges lie below the bar, so they are left out, and FALSE keeps the bar's
    // own height out of frame.top.
    AdjustWindowRectEx(&frame, style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    int border = -frame.left;
    int top = -frame.top;
    *bar = RECT{border, top, rects::Width(window) - border, top + GetSystemMetrics(SM_CYMENU)};
    return true;
}

// The items' rectangles inside bar (same coordinates as bar).
std::vector<RECT> LayOut(const std::vector<MenuItem>& items, const RECT& bar)
{
    // Items are packed left to right in one row with no gaps and no wrapping, one rectangle per
    // item, so indices match the menu's positions. A 30-pixel label gives a 42-pixel item.
    std::vector<RECT> rects;
    int x = bar.left;
    for (const MenuItem& item : items)
    {
        int width = MeasureMenuText(MenuItemLabel(item.text)).cx + 2 * BAR_ITEM_PADDING;
        rects.push_back(RECT{x, bar.top, x + width, bar.bottom});
        x += width;
    }
    return rects;
}

} // namespace

std::vector<RECT> MenuBarItemRects(HWND hwnd)
{
    RECT bar;
    RECT window;
    if (!BarRect(hwnd, &bar) || !GetWindowRect(hwnd, &window))
    {
        return {};
    }
    std::vector<RECT> rects = LayOut(MenuItemsOf(GetMenu(hwnd)), bar);
    for (RECT& r : rects)
    {
        // Window coordinates start at the window rectangle's top-left corner on the screen.
        OffsetRect(&r, window.left, window.top);
    }
    return rects;
}

void SetMenuBarItemLook(HWND hwnd, int index, MenuBarLook look)
{
    // A negative index is always stored as Plain, so every request for no item compares equal.
    BarLook now{index, index < 0 ? MenuBarLook::Plain : look};
    {
        std::lock_guard lock(LooksMutex());
        // For a window not yet in the map, operator[] inserts the default, so a request for no
        // item returns here without a redraw.
        BarLook& stored = Looks()[hwnd];
        if (stored.index == now.index && stored.look == now.look)
        {
            return;
        }
        if (now.index < 0)
        {
            Looks().erase(hwnd);
        }
        else
        {
            stored = now;
        }
    }
    // The redraw happens after the lock is released because drawing reads the look through LookOf,
    // which takes the same non-recursive mutex.
    if (IsWindow(hwnd))
    {
        DrawMenuBar(hwnd);
    }
}

void DrawMenuBarItems(HWND hwnd, HDC dc, const RECT& bar)
{
    // Filling the whole bar first clears the space after the last item and the edge of an earlier
    // look.
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    const std::vector<MenuItem> items = MenuItemsOf(GetMenu(hwnd));
    const std::vector<RECT> rects = LayOut(items, bar);
    const BarLook look = LookOf(hwnd);
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        RECT r = rects[i];
        RECT text{r.left + BAR_ITEM_PADDING, r.top, r.right - BAR_ITEM_PADDING, r.bottom};
        if (look.index == static_cast<int>(i) && look.look != MenuBarLook::Plain)
        {
            // Pressed while its drop-down is open, raised while only the keyboard is on it.
            DrawEdge(dc, &r, look.look == MenuBarLook::Pressed ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
            if (look.look == MenuBarLook::Pressed)
            {
                // Pressed text moves one pixel down and right, so the item looks pushed in.
                OffsetRect(&text, 1, 1);
            }
        }
        // Bar items are never drawn in the selection colours; a disabled item is drawn grey.
        DrawMenuText(dc, MenuItemLabel(items[i].text), text, InkOf(MenuItemEnabled(items[i]), false));
    }
}

int MenuBarItemFromPoint(HWND hwnd, POINT screen)
{
    const std::vector<RECT> rects = MenuBarItemRects(hwnd);
    for (std::size_t i = 0; i < rects.size(); ++i)
    {
        // PtInRect leaves out the right edge, so a point on the border between two items hits the
        // item to its right.
        if (PtInRect(&rects[i], screen))
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace win

// Menu tracking: the modal loop behind TrackPopupMenu and the menu bar. It keeps dispatching
// the thread's messages (timers, painting, other windows' posts) and reads the mouse and the
// keyboard itself: each open popup is a MenuPopup window, the menu bar's item shows pressed
// while its drop-down is open, and the capture stays with the menu so a drag that began on
// another window still reaches it.

#include <memory>
#include <vector>

#include "platform/base/LastError.h"
#include "platform/ui/Focus.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuBar.h"
#include "platform/ui/MenuModel.h"
#include "platform/ui/MenuPopup.h"
#include "platform/ui/Rect.h"
#include "platform/ui/Window.h"

namespace win
{

namespace
{

// How long the pointer rests on an item before its submenu opens (or the open one closes), so
// a pointer crossing other items on its way into a submenu does not close it.
constexpr UINT HOVER_DELAY_MS = 400;
constexpr UINT_PTR HOVER_TIMER = 1;

std::function<void(const MenuTrackingState&)>& IdleHook()
{
    static std::function<void(const MenuTrackingState&)> hook;
    return hook;
}

class Tracker;
thread_local bool t_endMenu = false;
thread_local Tracker* t_tracker = nullptr;

bool RepeatedKey(LPARAM lParam) { return (static_cast<DWORD_PTR>(lParam) & 0x40000000) != 0; }

struct Level
{
    HMENU menu = nullptr;
    int highlight = -1;
    int parentItem = -1; // the item of the level above that opened this one
    std::unique_ptr<MenuPopup> popup; // null for the bar
};

// Where a point lies: a level and an item of it (-1: the popup's frame), or level -1.
struct Hit
{
    int level = -1;
    int item = -1;
};

class Tracker
{
public:
    Tracker(HWND owner, bool bar, UINT flags) : m_owner(owner), m_bar(bar), m_flags(flags)
    {
        m_previous = t_tracker;
        t_tracker = this;
        t_endMenu = false;
    }

    ~Tracker()
    {
        while (!m_levels.empty())
        {
            CloseDeepest();
        }
        t_tracker = m_previous;
    }

    Tracker(const Tracker&) = delete;
    Tracker& operator=(const Tracker&) = delete;

    // The bar as level 0, nothing open yet.
    void StartBar(HMENU bar)
    {
        m_levels.push_back(Level{bar, -1, -1, nullptr});
    }

    // TrackPopupMenu's popup as level 0, at point with the TPM_ alignment.
    bool StartPopup(HMENU menu, POINT point)
    {
        SendMessage(m_owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(0, 0));
        if (!IsWindow(m_owner) || !IsMenu(menu))
        {
            return false;
        }
        auto popup = std::make_unique<MenuPopup>(menu);
        popup->ShowAt(PlacePopupAtPoint(popup->Size(), point, m_flags));
        m_levels.push_back(Level{menu, -1, -1, std::move(popup)});
        Captured();
        return true;
    }

    // A press on the bar began the tracking: its release may follow anywhere.
    void PressedAtStart() { m_pressed = true; }

    void OpenBarItem(int index, bool highlightFirst)
    {
        CloseDeeperThan(0);
        Select(0, index);
        auto items = MenuItemsOf(m_levels[0].menu);
        if (index >= 0 && index < static_cast<int>(items.size()) && items[static_cast<std::size_t>(index)].popup &&
            MenuItemEnabled(items[static_cast<std::size_t>(index)]))
        {
            OpenSubmenu(0, index, highlightFirst);
        }
        ShowBarLook();
    }

    // WM_MENUSELECT goes out when the highlight moves to an item.
    void Select(std::size_t level, int index)
    {
        Level& l = m_levels[level];
        if (l.highlight == index)
        {
            return;
        }
        l.highlight = index;
        if (l.popup)
        {
            l.popup->SetHighlight(index);
        }
        else
        {
            ShowBarLook();
        }
        AnnounceHighlight(level);
    }

    // WM_MENUSELECT for the item a level has highlighted, if any.
    void AnnounceHighlight(std::size_t level)
    {
        const Level& l = m_levels[level];
        auto items = MenuItemsOf(l.menu);
        if (l.highlight < 0 || l.highlight >= static_cast<int>(items.size()))
        {
            return;
        }
        const MenuItem& item = items[static_cast<std::size_t>(l.highlight)];
        WORD idOrPos = item.popup ? static_cast<WORD>(l.highlight) : static_cast<WORD>(item.id);
        SendMessage(m_owner, WM_MENUSELECT, MAKEWPARAM(idOrPos, static_cast<WORD>(item.flags | MF_HILITE)),
                    reinterpret_cast<LPARAM>(l.menu));
    }

    // A drop-down closed from the keyboard hands the highlight back to the item that opened it,
    // and its owner hears of that item again, so a prompt of the closed drop-down's does not stay.
    void StepBackALevel()
    {
        CloseDeepest();
        if (!m_levels.empty() && IsWindow(m_owner))
        {
            AnnounceHighlight(Deepest());
        }
    }

    // Runs the loop; returns the chosen command or 0.
    UINT Run()
    {
        for (;;)
        {
            if (!IsWindow(m_owner) || t_endMenu || !Intact())
            {
                break;
            }
            MSG msg;
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
            {
                if (auto& hook = IdleHook())
                {
                    hook(State());
                    if (PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_NOYIELD))
                    {
                        continue;
                    }
                }
                WaitMessage();
                continue;
            }
            if (msg.message == WM_QUIT)
            {
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            if (!Handle(msg))
            {
                break;
            }
        }
        StopHover();
        while (!m_levels.empty())
        {
            CloseDeepest();
        }
        if (GetCapture() != nullptr && (GetCapture() == m_owner || m_captured == GetCapture()))
        {
            ReleaseCapture();
        }
        if (m_bar)
        {
            SetMenuBarItemLook(m_owner, -1, MenuBarLook::Plain);
        }
        if (IsWindow(m_owner))
        {
            SendMessage(m_owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
            SendMessage(m_owner, WM_EXITMENULOOP, m_bar ? FALSE : TRUE, 0);
        }
        return m_chosen;
    }

    MenuTrackingState State() const
    {
        MenuTrackingState state;
        state.owner = m_owner;
        state.menuBar = m_bar;
        for (const Level& l : m_levels)
        {
            state.levels.push_back(MenuTrackingLevel{l.menu, l.highlight, l.popup ? l.popup->Hwnd() : nullptr});
        }
        return state;
    }

    // An open popup's item in screen coordinates.
    bool ItemRect(HMENU menu, int index, RECT* rect) const
    {
        for (const Level& l : m_levels)
        {
            if (l.menu == menu && l.popup)
            {
                *rect = l.popup->ItemRect(index);
                return !IsRectEmpty(rect);
            }
        }
        return false;
    }

private:
    // False once a menu or a popup window went away under the loop (a handler destroyed it).
    bool Intact() const
    {
        for (const Level& l : m_levels)
        {
            if (!IsMenu(l.menu) || (l.popup && !IsWindow(l.popup->Hwnd())))
            {
                return false;
            }
        }
        return !m_levels.empty();
    }

    bool IsOurPopup(HWND hwnd) const
    {
        for (const Level& l : m_levels)
        {
            if (l.popup && l.popup->Hwnd() == hwnd)
            {
                return true;
            }
        }
        return false;
    }

    std::size_t Deepest() const { return m_levels.size() - 1; }
    std::size_t FirstPopupLevel() const { return m_bar ? 1 : 0; }
    bool AtBar() const { return m_bar && m_levels.size() == 1; }

    void ShowBarLook()
    {
        if (m_bar && !m_levels.empty())
        {
            SetMenuBarItemLook(m_owner, m_levels[0].highlight,
                               m_levels.size() > 1 ? MenuBarLook::Pressed : MenuBarLook::Hot);
        }
    }

    // The deepest popup holds the capture, so every mouse message reaches the loop with its
    // screen point wherever the pointer is; with only the bar open, the owner holds it.
    void Captured()
    {
        HWND target = m_owner;
        for (const Level& l : m_levels)
        {
            if (l.popup && l.popup->Hwnd())
            {
                target = l.popup->Hwnd();
            }
        }
        if (GetCapture() != target)
        {
            SetCapture(target);
        }
        m_captured = target;
    }

    void OpenSubmenu(std::size_t level, int index, bool highlightFirst)
    {
        CloseDeeperThan(level);
        auto items = MenuItemsOf(m_levels[level].menu);
        if (index < 0 || index >= static_cast<int>(items.size()))
        {
            return;
        }
        HMENU menu = items[static_cast<std::size_t>(index)].popup;
        if (menu == nullptr || !MenuItemEnabled(items[static_cast<std::size_t>(index)]))
        {
            return;
        }
        SendMessage(m_owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu),
                    MAKELPARAM(static_cast<WORD>(index), 0));
        // The owner's preparation may pump messages: the tracking may have ended meanwhile.
        if (!IsWindow(m_owner) || t_endMenu || !IsMenu(menu) || !Intact() || Deepest() != level)
        {
            return;
        }
        auto popup = std::make_unique<MenuPopup>(menu);
        POINT at{};
        if (m_levels[level].popup)
        {
            at = PlaceSubmenu(popup->Size(), m_levels[level].popup->ScreenRect(),
                              m_levels[level].popup->ItemRect(index));
        }
        else if (auto bar = MenuBarItemRects(m_owner); index < static_cast<int>(bar.size()))
        {
            at = PlaceDropDown(popup->Size(), bar[static_cast<std::size_t>(index)]);
        }
        popup->ShowAt(at);
        m_levels.push_back(Level{menu, -1, index, std::move(popup)});
        Captured();
        ShowBarLook();
        if (highlightFirst)
        {
            Move(Deepest(), +1);
        }
    }

    void CloseDeepest()
    {
        if (m_levels.empty())
        {
            return;
        }
        Level closing = std::move(m_levels.back());
        m_levels.pop_back();
        if (closing.popup)
        {
            if (m_hoverWindow == closing.popup->Hwnd())
            {
                StopHover();
            }
            closing.popup.reset();
            if (IsWindow(m_owner))
            {
                SendMessage(m_owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(closing.menu), 0);
            }
        }
        if (!m_levels.empty())
        {
            Captured();
            ShowBarLook();
        }
    }

    void CloseDeeperThan(std::size_t level)
    {
        while (m_levels.size() > level + 1)
        {
            CloseDeepest();
        }
    }

    // From the highlight, or with fromEnd from the menu's first (step +1) or last (-1) item.
    void Move(std::size_t level, int step, bool fromEnd = false)
    {
        auto items = MenuItemsOf(m_levels[level].menu);
        int n = static_cast<int>(items.size());
        int at = fromEnd ? -1 : m_levels[level].highlight;
        for (int i = 0; i < n; ++i)
        {
            at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
            if (MenuItemSelectable(items[static_cast<std::size_t>(at)]))
            {
                Select(level, at);
                return;
            }
        }
    }

    // Enter or a mnemonic on an item: a submenu opens, a command is chosen (false: the menu
    // closes). Unavailable items do nothing.
    bool Activate(std::size_t level, int index)
    {
        auto items = MenuItemsOf(m_levels[level].menu);
        if (index < 0 || index >= static_cast<int>(items.size()))
        {
            return true;
        }
        const MenuItem& item = items[static_cast<std::size_t>(index)];
        if (!MenuItemEnabled(item) || !MenuItemSelectable(item))
        {
            return true;
        }
        if (item.popup)
        {
            if (m_bar && level == 0)
            {
                OpenBarItem(index, true);
            }
            else
            {
                OpenSubmenu(level, index, true);
            }
            return true;
        }
        m_chosen = static_cast<UINT>(item.id);
        return false;
    }

    // Returns false when the menu closes.
    bool Handle(const MSG& msg)
    {
        switch (msg.message)
        {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            return Key(static_cast<UINT>(msg.wParam), msg.lParam);
        case WM_CHAR:
        case WM_SYSCHAR:
            return Char(static_cast<char>(msg.wParam));
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_MOUSEWHEEL:
            return true;
        case WM_MOUSEMOVE:
            MouseMove(msg.pt, (msg.wParam & (MK_LBUTTON | MK_RBUTTON)) != 0);
            return true;
        case WM_NCMOUSEMOVE:
            MouseMove(msg.pt, m_pressed);
            return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_NCLBUTTONDOWN:
            return ButtonDown(msg.pt);
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            return ButtonDown(msg.pt);
        case WM_LBUTTONUP:
        case WM_NCLBUTTONUP:
            return ButtonUp(msg.pt, true);
        case WM_RBUTTONUP:
            // The right button chooses only in a popup tracked with TPM_RIGHTBUTTON.
            return ButtonUp(msg.pt, !m_bar && (m_flags & TPM_RIGHTBUTTON) != 0);
        case WM_MBUTTONUP:
            return ButtonUp(msg.pt, false);
        case WM_TIMER:
            if (msg.wParam == HOVER_TIMER && IsOurPopup(msg.hwnd))
            {
                Hovered();
                return true;
            }
            break;
        case WM_CONTEXTMENU:
            // What a right-button release over the menu would ask of its window.
            if (IsOurPopup(msg.hwnd))
            {
                return true;
            }
            break;
        default:
            break;
        }
        DispatchMessage(&msg);
        return true;
    }

    // ---- The mouse.

    Hit HitAt(POINT screen) const
    {
        for (std::size_t level = m_levels.size(); level-- > 0;)
        {
            const Level& l = m_levels[level];
            if (!l.popup)
            {
                continue;
            }
            RECT r = l.popup->ScreenRect();
            if (PtInRect(&r, screen))
            {
                int item = l.popup->ItemFromPoint(screen);
                auto items = MenuItemsOf(l.menu);
                if (item >= 0 && (item >= static_cast<int>(items.size()) ||
                                  !MenuItemSelectable(items[static_cast<std::size_t>(item)])))
                {
                    item = -1;
                }
                return Hit{static_cast<int>(level), item};
            }
        }
        if (m_bar)
        {
            if (int item = MenuBarItemFromPoint(m_owner, screen); item >= 0)
            {
                return Hit{0, item};
            }
        }
        return Hit{};
    }

    // The pointer in a popup: the items leading to it are highlighted again, in case it
    // passed over other items on its way in.
    void KeepPathTo(std::size_t level)
    {
        for (std::size_t k = level; k >= 1 && k < m_levels.size(); --k)
        {
            if (m_levels[k - 1].highlight != m_levels[k].parentItem)
            {
                Select(k - 1, m_levels[k].parentItem);
            }
        }
        if (m_hoverWindow != nullptr && m_hoverLevel < level)
        {
            StopHover();
        }
    }

    void MouseMove(POINT screen, bool buttonHeld)
    {
        const Hit hit = HitAt(screen);
        if (hit.level < 0)
        {
            // Off the menus: the deepest popup shows no highlight.
            if (m_levels.back().popup && m_levels.back().highlight >= 0)
            {
                Select(Deepest(), -1);
            }
            StopHover();
            return;
        }
        const std::size_t level = static_cast<std::size_t>(hit.level);
        if (buttonHeld && m_levels[level].popup && hit.item >= 0)
        {
            m_draggedOverItem = true;
        }
        if (m_bar && level == 0)
        {
            if (hit.item != m_levels[0].highlight)
            {
                if (m_levels.size() > 1)
                {
                    // With a drop-down open, the pointer takes it along the bar at once.
                    OpenBarItem(hit.item, false);
                }
                else
                {
                    Select(0, hit.item);
                }
            }
            return;
        }
        KeepPathTo(level);
        if (hit.item < 0 || hit.item == m_levels[level].highlight)
        {
            return;
        }
        Select(level, hit.item);
        if (level < Deepest() || IsSubmenuItem(level, hit.item))
        {
            StartHover(level, hit.item);
        }
    }

    bool IsSubmenuItem(std::size_t level, int index) const
    {
        auto items = MenuItemsOf(m_levels[level].menu);
        return index >= 0 && index < static_cast<int>(items.size()) &&
               items[static_cast<std::size_t>(index)].popup != nullptr &&
               MenuItemEnabled(items[static_cast<std::size_t>(index)]);
    }

    bool ButtonDown(POINT screen)
    {
        m_pressed = true;
        m_draggedOverItem = false;
        const Hit hit = HitAt(screen);
        if (hit.level < 0)
        {
            // A press outside the menus closes them and is not passed on.
            return false;
        }
        const std::size_t level = static_cast<std::size_t>(hit.level);
        if (m_bar && level == 0)
        {
            if (m_levels.size() > 1 && m_levels[0].highlight == hit.item)
            {
                // The open item again: the menu closes.
                return false;
            }
            OpenBarItem(hit.item, false);
            return true;
        }
        KeepPathTo(level);
        if (hit.item < 0)
        {
            return true;
        }
        m_draggedOverItem = true;
        Select(level, hit.item);
        if (IsSubmenuItem(level, hit.item) &&
            !(level < Deepest() && m_levels[level + 1].parentItem == hit.item))
        {
            StopHover();
            OpenSubmenu(level, hit.item, false);
        }
        return true;
    }

    // chooses: whether this button's release on an item chooses it.
    bool ButtonUp(POINT screen, bool chooses)
    {
        const bool dragged = m_draggedOverItem;
        m_pressed = false;
        m_draggedOverItem = false;
        const Hit hit = HitAt(screen);
        if (hit.level < 0)
        {
            // Let go outside after dragging over the items: the user changed their mind. A
            // release where the opening press was leaves the menu open.
            return !dragged;
        }
        const std::size_t level = static_cast<std::size_t>(hit.level);
        if ((m_bar && level == 0) || hit.item < 0 || !chooses)
        {
            return true;
        }
        auto items = MenuItemsOf(m_levels[level].menu);
        const MenuItem& item = items[static_cast<std::size_t>(hit.item)];
        if (item.popup || !MenuItemEnabled(item))
        {
            return true;
        }
        m_chosen = static_cast<UINT>(item.id);
        return false;
    }

    void StartHover(std::size_t level, int item)
    {
        StopHover();
        m_hoverWindow = m_levels[level].popup ? m_levels[level].popup->Hwnd() : nullptr;
        if (m_hoverWindow == nullptr)
        {
            return;
        }
        m_hoverLevel = level;
        m_hoverItem = item;
        SetTimer(m_hoverWindow, HOVER_TIMER, HOVER_DELAY_MS, nullptr);
    }

    void StopHover()
    {
        if (m_hoverWindow != nullptr)
        {
            KillTimer(m_hoverWindow, HOVER_TIMER);
            m_hoverWindow = nullptr;
        }
    }

    // The pointer rested on an item: the submenus below its level close and its own opens.
    void Hovered()
    {
        const std::size_t level = m_hoverLevel;
        const int item = m_hoverItem;
        StopHover();
        if (level >= m_levels.size() || m_levels[level].highlight != item)
        {
            return;
        }
        if (level < Deepest() && m_levels[level + 1].parentItem == item)
        {
            return;
        }
        CloseDeeperThan(level);
        if (IsSubmenuItem(level, item))
        {
            OpenSubmenu(level, item, false);
        }
    }

    // ---- The keyboard.

    bool Key(UINT vk, LPARAM lParam)
    {
        const std::size_t level = Deepest();
        auto items = MenuItemsOf(m_levels[level].menu);
        const int highlight = m_levels[level].highlight;
        const MenuItem* current = (highlight >= 0 && highlight < static_cast<int>(items.size()))
                                      ? &items[static_cast<std::size_t>(highlight)]
                                      : nullptr;
        switch (vk)
        {
        case VK_UP:
        case VK_DOWN:
            if (AtBar())
            {
                if (current && current->popup && MenuItemEnabled(*current))
                {
                    OpenSubmenu(0, highlight, false);
                    if (Deepest() == 1)
                    {
                        Move(1, vk == VK_DOWN ? +1 : -1);
                    }
                }
                return true;
            }
            Move(level, vk == VK_DOWN ? +1 : -1);
            return true;
        case VK_RIGHT:
            if (AtBar())
            {
                Move(0, +1);
                return true;
            }
            if (current && current->popup && MenuItemEnabled(*current))
            {
                OpenSubmenu(level, highlight, true);
                return true;
            }
            if (m_bar)
            {
                Move(0, +1);
                OpenBarItem(m_levels[0].highlight, true);
            }
            return true;
        case VK_LEFT:
            if (AtBar())
            {
                Move(0, -1);
                return true;
            }
            if (level > FirstPopupLevel())
            {
                StepBackALevel();
                return true;
            }
            if (m_bar)
            {
                Move(0, -1);
                OpenBarItem(m_levels[0].highlight, true);
            }
            return true;
        case VK_HOME:
        case VK_END:
            Move(level, vk == VK_HOME ? +1 : -1, true);
            return true;
        case VK_ESCAPE:
            // One level back; from a drop-down to its bar item, from the bar or the tracked
            // popup out of the menu.
            if (level == 0)
            {
                return false;
            }
            StepBackALevel();
            return true;
        case VK_RETURN:
            if (AtBar())
            {
                OpenBarItem(highlight, true);
                return true;
            }
            return Activate(level, highlight);
        case VK_MENU:
        case VK_F10:
            // Held down, the key repeats; only a new press leaves the menu, and the release of
            // an Alt that left it does not come back to the bar.
            if (RepeatedKey(lParam))
            {
                return true;
            }
            ForgetAltPressedAlone();
            return false;
        default:
            return true;
        }
    }

    // A mnemonic of the deepest level: the only item with it is activated; several with the
    // same one take the highlight in turn.
    bool Char(char c)
    {
        c = MenuUpperCase(c);
        const std::size_t level = Deepest();
        auto items = MenuItemsOf(m_levels[level].menu);
        std::vector<int> matches;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            if (MenuItemSelectable(items[i]) && MenuMnemonic(items[i].text) == c && c != 0)
            {
                matches.push_back(static_cast<int>(i));
            }
        }
        if (matches.empty())
        {
            return true;
        }
        if (matches.size() == 1)
        {
            Select(level, matches[0]);
            return Activate(level, matches[0]);
        }
        int next = matches[0];
        for (int m : matches)
        {
            if (m > m_levels[level].highlight)
            {
                next = m;
                break;
            }
        }
        Select(level, next);
        return true;
    }

    HWND m_owner;
    bool m_bar;
    UINT m_flags;
    std::vector<Level> m_levels;
    UINT m_chosen = 0;
    bool m_pressed = false;
    bool m_draggedOverItem = false;
    HWND m_captured = nullptr;
    HWND m_hoverWindow = nullptr;
    std::size_t m_hoverLevel = 0;
    int m_hoverItem = -1;
    Tracker* m_previous = nullptr;
};

// openIndex: the bar item whose drop-down opens at once, or -1 for the bar alone with its first
// item hot. pressed: a press on the bar began it, and its release is still to come.
void TrackBar(HWND hwnd, int openIndex, bool highlightFirst, bool pressed)
{
    HMENU bar = GetMenu(hwnd);
    if (bar == nullptr || t_tracker != nullptr || GetMenuItemCount(bar) <= 0)
    {
        return;
    }
    UINT command = 0;
    {
        Tracker tracker(hwnd, true, 0);
        SendMessage(hwnd, WM_ENTERMENULOOP, FALSE, 0);
        SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
        tracker.StartBar(bar);
        if (pressed)
        {
            tracker.PressedAtStart();
        }
        if (openIndex >= 0)
        {
            tracker.OpenBarItem(openIndex, highlightFirst);
        }
        else
        {
            tracker.Select(0, 0);
        }
        command = tracker.Run();
    }
    if (command != 0 && IsWindow(hwnd))
    {
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    }
}

} // namespace

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!IsMenu(menu) || !IsWindow(owner) || t_tracker != nullptr)
    {
        SetLastError(IsMenu(menu) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    UINT command = 0;
    {
        Tracker tracker(owner, false, flags);
        SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
        if (!(flags & TPM_NONOTIFY))
        {
            SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
        }
        if (tracker.StartPopup(menu, POINT{x, y}))
        {
            command = tracker.Run();
        }
        else if (IsWindow(owner))
        {
            SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
        }
    }
    if (flags & TPM_RETURNCMD)
    {
        return static_cast<BOOL>(command);
    }
    if (command != 0 && IsWindow(owner))
    {
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    }
    return TRUE;
}

BOOL EndMenu()
{
    t_endMenu = true;
    PostMessage(nullptr, WM_NULL, 0, 0);
    return TRUE;
}

void TrackMenuBarFromKeyboard(HWND hwnd, char mnemonic)
{
    int openIndex = -1;
    if (mnemonic != 0)
    {
        auto items = MenuItemsOf(GetMenu(hwnd));
        for (std::size_t i = 0; i < items.size() && openIndex < 0; ++i)
        {
            if (MenuMnemonic(items[i].text) == MenuUpperCase(mnemonic))
            {
                openIndex = static_cast<int>(i);
            }
        }
        if (openIndex < 0)
        {
            return;
        }
    }
    TrackBar(hwnd, openIndex, true, false);
}

void TrackMenuBarFromPoint(HWND hwnd, POINT screen)
{
    if (int index = MenuBarItemFromPoint(hwnd, screen); index >= 0)
    {
        TrackBar(hwnd, index, false, true);
    }
}

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, RECT* rect)
{
    if (rect == nullptr)
    {
        return FALSE;
    }
    if (hwnd != nullptr && menu == GetMenu(hwnd))
    {
        auto rects = MenuBarItemRects(hwnd);
        if (item >= rects.size())
        {
            return FALSE;
        }
        *rect = rects[item];
        return TRUE;
    }
    return t_tracker != nullptr && t_tracker->ItemRect(menu, static_cast<int>(item), rect) ? TRUE : FALSE;
}

bool IsMenuTracking() { return t_tracker != nullptr; }

void SetMenuIdleHook(std::function<void(const MenuTrackingState&)> hook) { IdleHook() = std::move(hook); }

} // namespace win

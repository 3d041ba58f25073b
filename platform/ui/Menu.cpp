#include "platform/ui/Menu.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/ui/Focus.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/KeyboardState.h"
#include "platform/ui/Painting.h"
#include "platform/ui/Rect.h"
#include "platform/ui/SystemMetrics.h"
#include "platform/ui/WindowObject.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{

namespace
{

struct MenuItem
{
    UINT flags = 0;
    UINT_PTR id = 0;
    std::string text;
    HMENU popup = nullptr;
};

struct MenuRecord
{
    bool popup = false;
    std::vector<MenuItem> items;
};

std::mutex& MenuMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::map<DWORD, std::shared_ptr<MenuRecord>>& Menus()
{
    static auto* menus = new std::map<DWORD, std::shared_ptr<MenuRecord>>;
    return *menus;
}

DWORD MenuValue(HMENU menu) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(menu)); }
HMENU MenuFromValue(DWORD value) { return reinterpret_cast<HMENU>(static_cast<std::uintptr_t>(value)); }

std::shared_ptr<MenuRecord> FindLocked(HMENU menu)
{
    auto it = Menus().find(MenuValue(menu));
    return it == Menus().end() ? nullptr : it->second;
}

struct ItemRef
{
    std::shared_ptr<MenuRecord> menu;
    HMENU handle = nullptr;
    std::size_t index = 0;
};

// By position, or by command with the nested popups searched depth first.
bool FindItemLocked(HMENU menu, UINT item, UINT flags, ItemRef* out, int depth = 0)
{
    auto record = FindLocked(menu);
    if (!record || depth > 16)
    {
        return false;
    }
    if (flags & MF_BYPOSITION)
    {
        if (item >= record->items.size())
        {
            return false;
        }
        *out = ItemRef{record, menu, item};
        return true;
    }
    for (std::size_t i = 0; i < record->items.size(); ++i)
    {
        const MenuItem& it = record->items[i];
        if (it.popup != nullptr)
        {
            if (FindItemLocked(it.popup, item, flags, out, depth + 1))
            {
                return true;
            }
            continue;
        }
        if (!(it.flags & MF_SEPARATOR) && it.id == item)
        {
            *out = ItemRef{record, menu, i};
            return true;
        }
    }
    return false;
}

HMENU NewMenu(bool popup)
{
    auto record = std::make_shared<MenuRecord>();
    record->popup = popup;
    HMENU handle = MenuFromValue(AllocateHandleValue());
    std::lock_guard lock(MenuMutex());
    Menus().emplace(MenuValue(handle), record);
    return handle;
}

MenuItem MakeItem(UINT flags, UINT_PTR id, LPCSTR text)
{
    MenuItem item;
    item.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
    if (flags & MF_POPUP)
    {
        item.popup = reinterpret_cast<HMENU>(id);
        item.id = id;
    }
    else
    {
        item.id = id;
    }
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text != nullptr)
    {
        item.text = text;
    }
    return item;
}

std::string VisibleText(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '&' && i + 1 < text.size())
        {
            ++i;
        }
        if (text[i] == '\t')
        {
            break;
        }
        out.push_back(text[i]);
    }
    return out;
}

char Mnemonic(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i)
    {
        if (text[i] == '&')
        {
            if (text[i + 1] == '&')
            {
                ++i;
                continue;
            }
            char c = text[i + 1];
            return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    return 0;
}

std::vector<MenuItem> ItemsOf(HMENU menu)
{
    std::lock_guard lock(MenuMutex());
    auto record = FindLocked(menu);
    return record ? record->items : std::vector<MenuItem>{};
}

std::function<void(const MenuTrackingState&)>& IdleHook()
{
    static std::function<void(const MenuTrackingState&)> hook;
    return hook;
}

thread_local bool t_endMenu = false;
thread_local bool t_tracking = false;

bool Selectable(const MenuItem& item) { return !(item.flags & MF_SEPARATOR); }
bool Enabled(const MenuItem& item) { return !(item.flags & (MF_GRAYED | MF_DISABLED)); }

class Tracker
{
public:
    Tracker(HWND owner, bool bar) : m_owner(owner) { m_state.owner = owner; m_state.menuBar = bar; }

    void Select(std::size_t level, int index)
    {
        m_state.levels[level].highlight = index;
        HMENU menu = m_state.levels[level].menu;
        auto items = ItemsOf(menu);
        if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        {
            return;
        }
        const MenuItem& item = items[static_cast<std::size_t>(index)];
        WORD idOrPos = item.popup ? static_cast<WORD>(index) : static_cast<WORD>(item.id);
        SendMessage(m_owner, WM_MENUSELECT, MAKEWPARAM(idOrPos, static_cast<WORD>(item.flags | MF_HILITE)),
                    reinterpret_cast<LPARAM>(menu));
    }

    void Open(HMENU popup, int position, bool highlightFirst)
    {
        SendMessage(m_owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                    MAKELPARAM(static_cast<WORD>(position), 0));
        m_state.levels.push_back(MenuTrackingLevel{popup, -1});
        if (highlightFirst)
        {
            Move(m_state.levels.size() - 1, +1);
        }
    }

    void CloseDeepest()
    {
        if (m_state.levels.empty())
        {
            return;
        }
        HMENU menu = m_state.levels.back().menu;
        m_state.levels.pop_back();
        bool isBar = m_state.menuBar && m_state.levels.empty();
        if (!isBar)
        {
            SendMessage(m_owner, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
        }
    }

    void Move(std::size_t level, int step)
    {
        auto items = ItemsOf(m_state.levels[level].menu);
        int n = static_cast<int>(items.size());
        if (n == 0)
        {
            return;
        }
        int at = m_state.levels[level].highlight;
        for (int i = 0; i < n; ++i)
        {
            at = at < 0 ? (step > 0 ? 0 : n - 1) : (at + step + n) % n;
            if (Selectable(items[static_cast<std::size_t>(at)]))
            {
                Select(level, at);
                return;
            }
        }
    }

    // Opens the bar popup at index (bar mode only).
    void OpenBarItem(int index, bool highlightFirst)
    {
        while (m_state.levels.size() > 1)
        {
            CloseDeepest();
        }
        Select(0, index);
        auto items = ItemsOf(m_state.levels[0].menu);
        if (index >= 0 && static_cast<std::size_t>(index) < items.size() && items[static_cast<std::size_t>(index)].popup)
        {
            Open(items[static_cast<std::size_t>(index)].popup, index, highlightFirst);
        }
    }

    // Handles one key; returns false when the menu closes.
    bool Key(UINT vk)
    {
        std::size_t level = m_state.levels.size() - 1;
        bool atBar = m_state.menuBar && level == 0;
        auto items = ItemsOf(m_state.levels[level].menu);
        int highlight = m_state.levels[level].highlight;
        const MenuItem* current = (highlight >= 0 && static_cast<std::size_t>(highlight) < items.size())
                                      ? &items[static_cast<std::size_t>(highlight)]
                                      : nullptr;
        switch (vk)
        {
        case VK_UP:
        case VK_DOWN:
            if (atBar)
            {
                if (current && current->popup && vk == VK_DOWN)
                {
                    Open(current->popup, highlight, true);
                }
                return true;
            }
            Move(level, vk == VK_DOWN ? +1 : -1);
            return true;
        case VK_RIGHT:
            if (atBar)
            {
                Move(0, +1);
                return true;
            }
            if (current && current->popup && Enabled(*current))
            {
                Open(current->popup, highlight, true);
                return true;
            }
            if (m_state.menuBar)
            {
                Move(0, +1);
                OpenBarItem(m_state.levels[0].highlight, true);
            }
            return true;
        case VK_LEFT:
            if (atBar)
            {
                Move(0, -1);
                return true;
            }
            if (level > (m_state.menuBar ? 1u : 0u))
            {
                CloseDeepest();
                return true;
            }
            if (m_state.menuBar)
            {
                Move(0, -1);
                OpenBarItem(m_state.levels[0].highlight, true);
            }
            return true;
        case VK_ESCAPE:
            if (level == 0)
            {
                return false;
            }
            CloseDeepest();
            return true;
        case VK_RETURN:
            return Activate(level, highlight);
        case VK_MENU:
        case VK_F10:
            return false;
        default:
            return true;
        }
    }

    bool Char(char c)
    {
        if (c >= 'a' && c <= 'z')
        {
            c = static_cast<char>(c - 'a' + 'A');
        }
        std::size_t level = m_state.levels.size() - 1;
        auto items = ItemsOf(m_state.levels[level].menu);
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            if (Selectable(items[i]) && Mnemonic(items[i].text) == c)
            {
                Select(level, static_cast<int>(i));
                return Activate(level, static_cast<int>(i));
            }
        }
        return true;
    }

    bool Activate(std::size_t level, int index)
    {
        auto items = ItemsOf(m_state.levels[level].menu);
        if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        {
            return true;
        }
        const MenuItem& item = items[static_cast<std::size_t>(index)];
        if (!Enabled(item))
        {
            return true;
        }
        if (item.popup)
        {
            if (m_state.menuBar && level == 0)
            {
                OpenBarItem(index, true);
            }
            else
            {
                Open(item.popup, index, true);
            }
            return true;
        }
        m_chosen = static_cast<UINT>(item.id);
        return false;
    }

    // Runs the loop; returns the chosen command or 0.
    UINT Run()
    {
        t_tracking = true;
        t_endMenu = false;
        for (;;)
        {
            if (!IsWindow(m_owner) || t_endMenu)
            {
                break;
            }
            MSG msg;
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD))
            {
                if (auto& hook = IdleHook())
                {
                    hook(m_state);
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
            if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)
            {
                if (!Key(static_cast<UINT>(msg.wParam)))
                {
                    break;
                }
                continue;
            }
            if (msg.message == WM_CHAR || msg.message == WM_SYSCHAR)
            {
                if (!Char(static_cast<char>(msg.wParam)))
                {
                    break;
                }
                continue;
            }
            if (msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP)
            {
                continue;
            }
            if (msg.message == WM_LBUTTONDOWN || msg.message == WM_RBUTTONDOWN || msg.message == WM_NCLBUTTONDOWN)
            {
                // A click outside the open menu closes it and is not passed on.
                break;
            }
            DispatchMessage(&msg);
        }
        while (!m_state.levels.empty())
        {
            CloseDeepest();
        }
        t_tracking = false;
        if (IsWindow(m_owner))
        {
            SendMessage(m_owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
            SendMessage(m_owner, WM_EXITMENULOOP, m_state.menuBar ? FALSE : TRUE, 0);
        }
        return m_chosen;
    }

    MenuTrackingState m_state;

private:
    HWND m_owner;
    UINT m_chosen = 0;
};

int BarItemWidth(const std::string& text) { return 12 + 6 * static_cast<int>(VisibleText(text).size()); }

} // namespace

HMENU CreateMenu() { return NewMenu(false); }
HMENU CreatePopupMenu() { return NewMenu(true); }

BOOL DestroyMenu(HMENU menu)
{
    std::shared_ptr<MenuRecord> record;
    {
        std::lock_guard lock(MenuMutex());
        record = FindLocked(menu);
        if (!record)
        {
            SetLastError(ERROR_INVALID_MENU_HANDLE);
            return FALSE;
        }
        Menus().erase(MenuValue(menu));
    }
    for (const MenuItem& item : record->items)
    {
        if (item.popup)
        {
            DestroyMenu(item.popup);
        }
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    std::lock_guard lock(MenuMutex());
    return FindLocked(menu) ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, LPCSTR text)
{
    std::lock_guard lock(MenuMutex());
    auto record = FindLocked(menu);
    if (!record)
    {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    record->items.push_back(MakeItem(flags, id, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    std::lock_guard lock(MenuMutex());
    auto record = FindLocked(menu);
    if (!record)
    {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    if (flags & MF_BYPOSITION)
    {
        std::size_t at = position >= record->items.size() ? record->items.size() : position;
        record->items.insert(record->items.begin() + static_cast<std::ptrdiff_t>(at), MakeItem(flags, id, text));
        return TRUE;
    }
    ItemRef ref;
    if (!FindItemLocked(menu, position, flags, &ref))
    {
        // Not found by command: the system appends at the end.
        record->items.push_back(MakeItem(flags, id, text));
        return TRUE;
    }
    ref.menu->items.insert(ref.menu->items.begin() + static_cast<std::ptrdiff_t>(ref.index), MakeItem(flags, id, text));
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, LPCSTR text)
{
    HMENU oldPopup = nullptr;
    {
        std::lock_guard lock(MenuMutex());
        ItemRef ref;
        if (!FindItemLocked(menu, position, flags, &ref))
        {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        MenuItem& item = ref.menu->items[ref.index];
        if (item.popup && item.popup != reinterpret_cast<HMENU>(id))
        {
            oldPopup = item.popup;
        }
        item = MakeItem(flags, id, text);
    }
    if (oldPopup && (flags & MF_POPUP) == 0)
    {
        DestroyMenu(oldPopup);
    }
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    std::lock_guard lock(MenuMutex());
    ItemRef ref;
    if (!FindItemLocked(menu, position, flags, &ref))
    {
        SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
        return FALSE;
    }
    ref.menu->items.erase(ref.menu->items.begin() + static_cast<std::ptrdiff_t>(ref.index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    HMENU popup = nullptr;
    {
        std::lock_guard lock(MenuMutex());
        ItemRef ref;
        if (!FindItemLocked(menu, position, flags, &ref))
        {
            SetLastError(ERROR_MENU_ITEM_NOT_FOUND);
            return FALSE;
        }
        popup = ref.menu->items[ref.index].popup;
        ref.menu->items.erase(ref.menu->items.begin() + static_cast<std::ptrdiff_t>(ref.index));
    }
    if (popup)
    {
        DestroyMenu(popup);
    }
    return TRUE;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    std::lock_guard lock(MenuMutex());
    auto record = FindLocked(menu);
    if (!record || position < 0 || static_cast<std::size_t>(position) >= record->items.size())
    {
        return nullptr;
    }
    return record->items[static_cast<std::size_t>(position)].popup;
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard lock(MenuMutex());
    auto record = FindLocked(menu);
    if (!record)
    {
        SetLastError(ERROR_INVALID_MENU_HANDLE);
        return -1;
    }
    return static_cast<int>(record->items.size());
}

UINT GetMenuItemID(HMENU menu, int position)
{
    std::lock_guard lock(MenuMutex());
    auto record = FindLocked(menu);
    if (!record || position < 0 || static_cast<std::size_t>(position) >= record->items.size())
    {
        return static_cast<UINT>(-1);
    }
    const MenuItem& item = record->items[static_cast<std::size_t>(position)];
    return item.popup ? static_cast<UINT>(-1) : static_cast<UINT>(item.id);
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int maxCount, UINT flags)
{
    std::lock_guard lock(MenuMutex());
    ItemRef ref;
    if (!FindItemLocked(menu, item, flags, &ref))
    {
        if (buffer && maxCount > 0)
        {
            buffer[0] = '\0';
        }
        return 0;
    }
    const std::string& text = ref.menu->items[ref.index].text;
    if (buffer == nullptr || maxCount <= 0)
    {
        return static_cast<int>(text.size());
    }
    std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(maxCount) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard lock(MenuMutex());
    ItemRef ref;
    if (!FindItemLocked(menu, item, flags, &ref))
    {
        return static_cast<UINT>(-1);
    }
    const MenuItem& it = ref.menu->items[ref.index];
    UINT state = it.flags & ~MF_POPUP;
    if (it.popup)
    {
        auto sub = FindLocked(it.popup);
        state = (static_cast<UINT>(sub ? sub->items.size() : 0) << 8) | (state & 0xFF) | MF_POPUP;
    }
    return state;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    std::lock_guard lock(MenuMutex());
    ItemRef ref;
    if (!FindItemLocked(menu, item, check, &ref))
    {
        return static_cast<DWORD>(-1);
    }
    MenuItem& it = ref.menu->items[ref.index];
    DWORD previous = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    std::lock_guard lock(MenuMutex());
    ItemRef ref;
    if (!FindItemLocked(menu, item, enable, &ref))
    {
        return -1;
    }
    MenuItem& it = ref.menu->items[ref.index];
    BOOL previous = static_cast<BOOL>(it.flags & (MF_GRAYED | MF_DISABLED));
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return previous;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    std::lock_guard lock(MenuMutex());
    // By command the range lies in the popup holding `first`; by position, in menu itself.
    ItemRef ref;
    if (!FindItemLocked(menu, first, flags, &ref))
    {
        return FALSE;
    }
    bool found = false;
    for (std::size_t i = 0; i < ref.menu->items.size(); ++i)
    {
        MenuItem& it = ref.menu->items[i];
        UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : static_cast<UINT>(it.id);
        if (it.popup || (it.flags & MF_SEPARATOR) || key < first || key > last)
        {
            continue;
        }
        if (key == check)
        {
            it.flags |= MF_CHECKED | MFT_RADIOCHECK;
            found = true;
        }
        else
        {
            it.flags &= ~(MF_CHECKED | MFT_RADIOCHECK);
        }
    }
    return found ? TRUE : FALSE;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    auto window = FindWindowObject(hwnd);
    if (!window || (window->style & WS_CHILD) || (menu != nullptr && !IsMenu(menu)))
    {
        SetLastError(window ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(WindowsMutex());
        window->menu = menu;
    }
    // The client area changes: the same path as a frame change, with WM_SIZE when it shrank.
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    auto window = FindWindowObject(hwnd);
    if (!window)
    {
        return nullptr;
    }
    std::lock_guard lock(WindowsMutex());
    return (window->style & WS_CHILD) ? nullptr : window->menu;
}

BOOL DrawMenuBar(HWND hwnd)
{
    if (!IsWindow(hwnd))
    {
        return FALSE;
    }
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
    return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int, int, int, HWND owner, const RECT*)
{
    if (!IsMenu(menu) || !IsWindow(owner) || t_tracking)
    {
        SetLastError(IsMenu(menu) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_MENU_HANDLE);
        return FALSE;
    }
    Tracker tracker(owner, false);
    SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
    if (!(flags & TPM_NONOTIFY))
    {
        SendMessage(owner, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
    tracker.Open(menu, 0, false);
    UINT command = tracker.Run();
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

namespace
{

void TrackBar(HWND hwnd, int openIndex, bool highlightFirst, char mnemonic)
{
    HMENU bar = GetMenu(hwnd);
    if (bar == nullptr || t_tracking || GetMenuItemCount(bar) <= 0)
    {
        return;
    }
    Tracker tracker(hwnd, true);
    SendMessage(hwnd, WM_ENTERMENULOOP, FALSE, 0);
    SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    tracker.m_state.levels.push_back(MenuTrackingLevel{bar, -1});
    if (mnemonic != 0)
    {
        auto items = ItemsOf(bar);
        char c = (mnemonic >= 'a' && mnemonic <= 'z') ? static_cast<char>(mnemonic - 'a' + 'A') : mnemonic;
        openIndex = -1;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            if (Mnemonic(items[i].text) == c)
            {
                openIndex = static_cast<int>(i);
                break;
            }
        }
        if (openIndex < 0)
        {
            SendMessage(hwnd, WM_EXITMENULOOP, FALSE, 0);
            return;
        }
    }
    if (openIndex >= 0)
    {
        tracker.OpenBarItem(openIndex, highlightFirst);
    }
    else
    {
        tracker.Select(0, 0);
    }
    UINT command = tracker.Run();
    if (command != 0 && IsWindow(hwnd))
    {
        PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(command), 0), 0);
    }
}

} // namespace

void TrackMenuBarFromKeyboard(HWND hwnd, char mnemonic) { TrackBar(hwnd, -1, true, mnemonic); }

void TrackMenuBarFromPoint(HWND hwnd, POINT screen)
{
    int index = MenuBarItemFromPoint(hwnd, screen);
    if (index >= 0)
    {
        TrackBar(hwnd, index, false, 0);
    }
}

namespace
{

// The bar's place in window coordinates.
bool BarRect(HWND hwnd, RECT* bar)
{
    DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_EXSTYLE));
    RECT window;
    if (!GetWindowRect(hwnd, &window) || GetMenu(hwnd) == nullptr)
    {
        return false;
    }
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, style & ~(WS_VSCROLL | WS_HSCROLL), FALSE, exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
    int border = -frame.left;
    int top = -frame.top;
    *bar = RECT{border, top, rects::Width(window) - border, top + GetSystemMetrics(SM_CYMENU)};
    return true;
}

} // namespace

void DrawMenuBarItems(HWND hwnd, HDC dc, const RECT& bar)
{
    FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int x = bar.left;
    for (const MenuItem& item : ItemsOf(GetMenu(hwnd)))
    {
        int width = BarItemWidth(item.text);
        RECT r{x, bar.top, x + width, bar.bottom};
        SetTextColor(dc, GetSysColor(Enabled(item) ? COLOR_MENUTEXT : COLOR_GRAYTEXT));
        DrawText(dc, item.text.c_str(), -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        x += width;
    }
    SelectObject(dc, old);
}

int MenuBarItemFromPoint(HWND hwnd, POINT screen)
{
    RECT bar;
    RECT window;
    if (!BarRect(hwnd, &bar) || !GetWindowRect(hwnd, &window))
    {
        return -1;
    }
    POINT p{screen.x - window.left, screen.y - window.top};
    if (!PtInRect(&bar, p))
    {
        return -1;
    }
    int x = bar.left;
    int index = 0;
    for (const MenuItem& item : ItemsOf(GetMenu(hwnd)))
    {
        int width = BarItemWidth(item.text);
        if (p.x >= x && p.x < x + width)
        {
            return index;
        }
        x += width;
        ++index;
    }
    return -1;
}

void SetMenuIdleHook(std::function<void(const MenuTrackingState&)> hook) { IdleHook() = std::move(hook); }

HMENU LoadMenuFromTemplate(const std::vector<MenuTemplateItem>& items, bool popup)
{
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    for (const MenuTemplateItem& item : items)
    {
        if (item.flags & MF_POPUP)
        {
            HMENU sub = LoadMenuFromTemplate(item.children, true);
            AppendMenu(menu, item.flags, reinterpret_cast<UINT_PTR>(sub), item.text.c_str());
        }
        else
        {
            AppendMenu(menu, item.flags, item.id, item.text.c_str());
        }
    }
    return menu;
}

} // namespace win

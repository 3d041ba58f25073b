/*
 * Keeps menus as records in a process-wide map keyed by handle value, all guarded by one mutex.
 * Items are found by position, or by command through the nested popups, and ItemRef carries the
 * record and index found so that callers edit it in place under the same lock. Popups are owned by
 * the items pointing at them: DestroyMenu, DeleteMenu and ModifyMenu destroy nested popups, always
 * after releasing the lock, since DestroyMenu takes it again. A window's menu is stored on its
 * window object, and setting it reruns the frame-change path so the client area is recalculated.
 */
#include "platform/ui/Menu.h"
#include "platform/ui/MenuModel.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/Handles.h"
#include "platform/base/LastError.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Painting.h"
#include "platform/ui/WindowObject.h"

namespace win
{

namespace
{

struct MenuRecord
{
    // Fixed at creation: CreatePopupMenu or CreateMenu.
    bool popup = false;
    std::vector<MenuItem> items;
};

std::mutex& MenuMutex()
{
    // The mutex and map are allocated once and never deleted; the mutex guards the map and every
    // record's item list.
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

// The caller must hold MenuMutex.
std::shared_ptr<MenuRecord> FindLocked(HMENU menu)
{
    auto it = Menus().find(MenuValue(menu));
    return it == Menus().end() ? nullptr : it->second;
}

// The shared_ptr keeps the record alive, but index stays valid only while the lock is held.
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
    // The depth limit stops a chain of popups that refer back to each other.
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
            // A popup item is searched into and never matched by command itself; the first match
            // in depth-first order wins.
            if (FindItemLocked(it.popup, item, flags, out, depth + 1))
            {
                return true;
            }
            continue;
        }
        // Separators never match, even when their id equals the command.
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
    // Operation flags are stripped, so only appearance and state flags are stored on the item.
    item.flags = flags & ~(MF_BYPOSITION | MF_APPEND | MF_CHANGE | MF_DELETE | MF_REMOVE);
    if (flags & MF_POPUP)
    {
        // For a popup the id argument is the submenu handle, kept both as popup and as id.
        item.popup = reinterpret_cast<HMENU>(id);
        item.id = id;
    }
    else
    {
        item.id = id;
    }
    // The text is copied only for string items; separators, bitmaps and owner-draw items keep
    // empty text.
    if (!(flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && text != nullptr)
    {
        item.text = text;
    }
    return item;
}

} // namespace

std::vector<MenuItem> MenuItemsOf(HMENU menu)
{
    // Returns a copy taken under the lock; an unknown handle gives an empty list.
    std::lock_guard lock(MenuMutex());
    auto record = FindLocked(menu);
    return record ? record->items : std::vector<MenuItem>{};
}

// Everything before the first tab, or the whole text when there is none.
std::string MenuItemLabel(const std::string& text) { return text.substr(0, text.find('\t')); }

std::string MenuItemAccelerator(const std::string& text)
{
    std::size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

char MenuUpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Scans the label part only. For "R&&D &x\tCtrl+X" the doubled ampersand is skipped and 'X'
// returned; a trailing '&' or no '&' gives 0.
char MenuMnemonic(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size() && text[i] != '\t'; ++i)
    {
        if (text[i] == '&')
        {
            if (text[i + 1] == '&')
            {
                // "&&" is a literal ampersand: both characters are skipped.
                ++i;
                continue;
            }
            return MenuUpperCase(text[i + 1]);
        }
    }
    return 0;
}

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
        // The lock is released before recursing, since the recursive call takes the same
        // non-recursive mutex.
        Menus().erase(MenuValue(menu));
    }
    for (const MenuItem& item : record->items)
    {
        if (item.popup)
        {
            // Nested popups are destroyed with their parent; a popup handle already gone just
            // fails inside the call.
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
        // A position past the end appends.
        std::size_t at = position >= record->items.size() ? record->items.size() : position;
        record->items.insert(record->items.begin() + static_cast<std::ptrdiff_t>(at), MakeItem(flags, id, text));
        return TRUE;
    }
    ItemRef ref;
    // By command the new item goes before the match, in whichever popup holds it.
    if (!FindItemLocked(menu, position, flags, &ref))
    {
        // Not found by command: the system appends at the end.
        record->items.push_back(MakeItem(flags, id, text));
        return TRUE;
    }
    // Inserted into the popup that holds the match, which may differ from menu.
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
        // The old popup is noted only when the item is given a different handle.
        if (item.popup && item.popup != reinterpret_cast<HMENU>(id))
        {
            oldPopup = item.popup;
        }
        item = MakeItem(flags, id, text);
    }
    if (oldPopup && (flags & MF_POPUP) == 0)
    {
        // The old popup is destroyed only when the new item is not a popup.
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
    // The popup of a removed item is left alive for the caller, unlike DeleteMenu.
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
        // Destroyed after the lock is released, with its own nested popups.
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
    // Null for an item that has no popup.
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
    // A popup item gives -1 even though its id holds the handle.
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
    // Without a buffer the full length is returned.
    if (buffer == nullptr || maxCount <= 0)
    {
        return static_cast<int>(text.size());
    }
    // Truncates to maxCount - 1 characters: "Open" with maxCount 3 gives "Op" and returns 2.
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
        // A popup's item count goes from bit 8 up over its low flag byte: three items give 0x300 |
        // flags | MF_POPUP.
        state = (static_cast<UINT>(sub ? sub->items.size() : 0) << 8) | (state & 0xFF) | MF_POPUP;
    }
    return state;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    std::lock_guard lock(MenuMutex());
    ItemRef ref;
    // check serves both as the lookup flag (MF_BYPOSITION) and as the new state.
    if (!FindItemLocked(menu, item, check, &ref))
    {
        return static_cast<DWORD>(-1);
    }
    MenuItem& it = ref.menu->items[ref.index];
    // Returns the previous MF_CHECKED bit, or -1 when the item is not found.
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
        // -1 when not found; otherwise the previous grayed and disabled bits.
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
        // By position the range is indices in ref.menu; by command it is item ids.
        UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : static_cast<UINT>(it.id);
        // Popups, separators and items outside the range are left untouched.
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
    // TRUE only when check fell inside the range on an item that qualifies.
    return found ? TRUE : FALSE;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    auto window = FindWindowObject(hwnd);
    if (!window || (window->style & WS_CHILD) || (menu != nullptr && !IsMenu(menu)))
    {
        // A child window and a bad menu both report an invalid menu handle; only a missing window
        // reports an invalid window.
        SetLastError(window ? ERROR_INVALID_MENU_HANDLE : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    {
        // The menu field is guarded by the windows mutex, not the menu mutex.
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
    // Child windows have no menu, whatever the field holds.
    return (window->style & WS_CHILD) ? nullptr : window->menu;
}

BOOL DrawMenuBar(HWND hwnd)
{
    if (!IsWindow(hwnd))
    {
        return FALSE;
    }
    // Invalidates the non-client frame only, without the children.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
    return TRUE;
}

HMENU LoadMenuFromTemplate(const std::vector<MenuTemplateItem>& items, bool popup)
{
    HMENU menu = popup ? CreatePopupMenu() : CreateMenu();
    for (const MenuTemplateItem& item : items)
    {
        if (item.flags & MF_POPUP)
        {
            // The submenu is built first so its handle can be passed as the popup item's id.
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

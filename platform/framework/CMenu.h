/*
 * Declares the menu wrapper. Creating, loading and attaching put a handle into m_hMenu, Detach
 * takes it out without destroying it, and the destructor destroys whatever is still held. Wrappers
 * handed out by FromHandle and GetSubMenu carry a temporary flag that makes the destructor skip
 * the destroy. They belong to a shared map that DeleteTempMap clears.
 */
#pragma once

// The framework's menu object: a menu handle with the menu functions as members. Owns its menu
// (destroyed with the object) unless detached; wrappers from FromHandle own nothing and live
// until the application's next idle time.

#include "platform/framework/CString.h"
#include "platform/ui/Menu.h"

class CWnd;

class CMenu
{
public:
    CMenu() = default;
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    // Null gives null. Otherwise it returns the shared wrapper for the handle, created on first
    // use.
    static CMenu* FromHandle(win::HMENU menu);
    // Destroys every wrapper that FromHandle has made, so any pointer to one of them dangles
    // afterwards.
    static void DeleteTempMap();

    // False for a null handle or when a handle is already held.
    bool Attach(win::HMENU menu);
    // Gives up ownership: returns the handle and leaves the object empty.
    win::HMENU Detach();
    bool CreateMenu();
    bool CreatePopupMenu();
    // The menu resource id of the program's module.
    bool LoadMenu(win::UINT resourceId);
    // False when nothing is held or when the handle is no longer a menu. In both cases the object
    // ends up empty.
    bool DestroyMenu();
    win::HMENU GetSafeHmenu() const { return m_hMenu; }
    // Lets the object be passed wherever a menu handle is expected.
    operator win::HMENU() const { return m_hMenu; }

    // The submenu at that position as a temporary wrapper, or null when there is none.
    CMenu* GetSubMenu(int position) const;
    int GetMenuItemCount() const { return win::GetMenuItemCount(m_hMenu); }
    win::UINT GetMenuItemID(int position) const { return win::GetMenuItemID(m_hMenu, position); }
    win::UINT GetMenuState(win::UINT item, win::UINT flags) const
    {
        return win::GetMenuState(m_hMenu, item, flags);
    }
    int GetMenuString(win::UINT item, char* buffer, int maxCount, win::UINT flags) const
    {
        return win::GetMenuString(m_hMenu, item, buffer, maxCount, flags);
    }
    int GetMenuString(win::UINT item, CString& text, win::UINT flags) const;
    bool AppendMenu(win::UINT flags, win::UINT_PTR id = 0, const char* text = nullptr)
    {
        return win::AppendMenu(m_hMenu, flags, id, text) != win::FALSE;
    }
    bool InsertMenu(win::UINT position, win::UINT flags, win::UINT_PTR id = 0, const char* text = nullptr)
    {
        return win::InsertMenu(m_hMenu, position, flags, id, text) != win::FALSE;
    }
    bool ModifyMenu(win::UINT position, win::UINT flags, win::UINT_PTR id = 0, const char* text = nullptr)
    {
        return win::ModifyMenu(m_hMenu, position, flags, id, text) != win::FALSE;
    }
    bool DeleteMenu(win::UINT position, win::UINT flags)
    {
        return win::DeleteMenu(m_hMenu, position, flags) != win::FALSE;
    }
    bool RemoveMenu(win::UINT position, win::UINT flags)
    {
        return win::RemoveMenu(m_hMenu, position, flags) != win::FALSE;
    }
    win::UINT CheckMenuItem(win::UINT item, win::UINT check)
    {
        return static_cast<win::UINT>(win::CheckMenuItem(m_hMenu, item, check));
    }
    bool CheckMenuRadioItem(win::UINT first, win::UINT last, win::UINT item, win::UINT flags)
    {
        return win::CheckMenuRadioItem(m_hMenu, first, last, item, flags) != win::FALSE;
    }
    win::UINT EnableMenuItem(win::UINT item, win::UINT enable)
    {
        return static_cast<win::UINT>(win::EnableMenuItem(m_hMenu, item, enable));
    }
    bool TrackPopupMenu(win::UINT flags, int x, int y, CWnd* owner, const win::RECT* rect = nullptr);

    win::HMENU m_hMenu = nullptr;

private:
    // Set only on wrappers made by FromHandle; the destructor then leaves the menu alone.
    bool m_temporary = false;
};

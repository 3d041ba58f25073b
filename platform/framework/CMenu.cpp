/*
 * Keeps the wrappers made by FromHandle in one process-wide map, keyed by handle and guarded by a
 * mutex. Repeated lookups of the same handle return the same object until DeleteTempMap empties
 * the map.
 */
#include "platform/framework/CMenu.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/framework/ResourceHandle.h"
#include "platform/framework/Wnd.h"

namespace
{
std::mutex g_menuMutex;
std::unordered_map<win::HMENU, std::unique_ptr<CMenu>>& TemporaryMenus()
{
    // The map is allocated once and never freed, so it outlives static destruction.
    static auto* map = new std::unordered_map<win::HMENU, std::unique_ptr<CMenu>>;
    return *map;
}
} // namespace

CMenu* AfxMenuFromHandle(win::HMENU menu)
{
    return CMenu::FromHandle(menu);
}

CMenu::~CMenu()
{
    if (!m_temporary)
    {
        DestroyMenu();
    }
}

CMenu* CMenu::FromHandle(win::HMENU menu)
{
    if (menu == nullptr)
    {
        return nullptr;
    }
    std::lock_guard lock(g_menuMutex);
    // operator[] inserts an empty slot on the first lookup of a handle, and that slot is then
    // filled with a wrapper marked temporary.
    auto& wrapper = TemporaryMenus()[menu];
    if (!wrapper)
    {
        wrapper = std::make_unique<CMenu>();
        wrapper->m_hMenu = menu;
        wrapper->m_temporary = true;
    }
    return wrapper.get();
}

void CMenu::DeleteTempMap()
{
    // The map is swapped out under the lock, and the wrappers are destroyed after the lock is
    // released. Because they are temporary, destroying them leaves their menus alone.
    std::unordered_map<win::HMENU, std::unique_ptr<CMenu>> doomed;
    {
        std::lock_guard lock(g_menuMutex);
        doomed.swap(TemporaryMenus());
    }
}

bool CMenu::Attach(win::HMENU menu)
{
    // Refuses a null handle and refuses to replace a handle already held.
    if (menu == nullptr || m_hMenu != nullptr)
    {
        return false;
    }
    m_hMenu = menu;
    return true;
}

win::HMENU CMenu::Detach()
{
    win::HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

bool CMenu::CreateMenu()
{
    return Attach(win::CreateMenu());
}

bool CMenu::CreatePopupMenu()
{
    return Attach(win::CreatePopupMenu());
}

bool CMenu::LoadMenu(win::UINT resourceId)
{
    return m_hMenu == nullptr && Attach(AfxLoadMenu(resourceId));
}

bool CMenu::DestroyMenu()
{
    if (m_hMenu == nullptr)
    {
        return false;
    }
    win::HMENU menu = Detach();
    // The object is emptied first, so it holds nothing afterwards even when the handle is no
    // longer a menu.
    return win::IsMenu(menu) && win::DestroyMenu(menu) != win::FALSE;
}

CMenu* CMenu::GetSubMenu(int position) const
{
    return FromHandle(win::GetSubMenu(m_hMenu, position));
}

int CMenu::GetMenuString(win::UINT item, CString& text, win::UINT flags) const
{
    char buffer[256] = {};
    // Text longer than 255 characters is cut to fit the buffer. The returned length is the count
    // the call reports.
    int length = win::GetMenuString(m_hMenu, item, buffer, static_cast<int>(sizeof(buffer)), flags);
    text = buffer;
    return length;
}

bool CMenu::TrackPopupMenu(win::UINT flags, int x, int y, CWnd* owner, const win::RECT* rect)
{
    // A null owner passes a null window handle.
    return win::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rect) != win::FALSE;
}

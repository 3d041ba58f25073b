/*
 * Keeps the process's notification-area icons in g_icons under g_mutex, and mirrors each one onto
 * the display's own tray when a presenter exists. Shell_NotifyIconA adds, changes and removes
 * records and keeps the matching DesktopIcon in g_desktopIcons in step. A DesktopIcon turns tray
 * presses into mouse messages and hands them to ClickNotifyIcon, which posts the icon's callback
 * message to its owner. Records are found by (owner, id) with a linear search, and readers get
 * copies taken under the lock.
 */
#include "platform/shell/NotifyIcon.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/base/LastError.h"
#include "platform/display/Presenter.h"
#include "platform/time/Clock.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Display.h"
#include "platform/ui/Icon.h"
#include "platform/ui/Message.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{

namespace
{

std::mutex g_mutex;
std::vector<NotifyIconRecord> g_icons;

// An icon's place in the desktop's notification area, where the display has one: clicks on it
// come back as the icon's callback messages.
class DesktopIcon final : public display::TrayIconSink
{
public:
    DesktopIcon(HWND owner, UINT id) : m_owner(owner), m_id(id) {}

    void OnTrayButton(display::MouseButton button, bool down, int screenX, int screenY) override
    {
        static constexpr UINT kDown[] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
        static constexpr UINT kUp[] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
        static constexpr UINT kDouble[] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK};
        // The button's value indexes the three tables, which are in left, right, middle order.
        const int index = static_cast<int>(button);
        const POINT at{screenX, screenY};
        // A menu the owner opens for the click opens at the pointer.
        NoteCursorFromInput(at);
        UINT message = down ? kDown[index] : kUp[index];
        if (down)
        {
            // The display reports presses only: two quick ones close together are a double click.
            const DWORD now = GetTickCount();
            // Unsigned tick subtraction stays right across the counter's wrap. Example: a left
            // press at 1000 ms and another at 1300 ms, 1 pixel apart, gives WM_LBUTTONDBLCLK.
            const bool twice = m_lastButton == index && now - m_lastTime <= DOUBLE_CLICK_MS &&
                               std::abs(at.x - m_lastPoint.x) <= DOUBLE_CLICK_SLACK &&
                               std::abs(at.y - m_lastPoint.y) <= DOUBLE_CLICK_SLACK;
            message = twice ? kDouble[index] : message;
            // Forgetting the button after a double click makes a third quick press a plain
            // WM_LBUTTONDOWN again rather than a second double click.
            m_lastButton = twice ? -1 : index;
            m_lastTime = now;
            m_lastPoint = at;
        }
        ClickNotifyIcon(m_owner, m_id, message);
    }

    void OnTrayKey(unsigned int virtualKey, bool down) override { DeliverDisplayKey(virtualKey, down); }
    void OnTrayChar(unsigned char character) override { DeliverDisplayChar(character); }

    std::unique_ptr<display::TrayIcon> m_tray;

private:
    static constexpr DWORD DOUBLE_CLICK_MS = 500;
    static constexpr int DOUBLE_CLICK_SLACK = 2;

    HWND m_owner;
    UINT m_id;
    int m_lastButton = -1;
    DWORD m_lastTime = 0;
    POINT m_lastPoint{};
};

// Holds only icons whose tray entry was created, so any entry found here has a non-null m_tray;
// each DesktopIcon is also the sink its tray reports to, and erasing the entry ends both.
std::map<std::pair<HWND, UINT>, std::unique_ptr<DesktopIcon>> g_desktopIcons;

// Puts the icon on the desktop's notification area when the display has one.
void ShowOnDesktopLocked(const NotifyIconRecord& icon)
{
    display::Presenter* presenter = GetPresenter();
    if (presenter == nullptr)
    {
        return;
    }
    auto desktop = std::make_unique<DesktopIcon>(icon.owner, icon.id);
    desktop->m_tray = presenter->CreateTrayIcon(IconPictureOf(icon.icon), icon.tip, desktop.get());
    if (desktop->m_tray)
    {
        // A tray that could not be created leaves the icon in g_icons only, and the unused
        // DesktopIcon is destroyed on return.
        g_desktopIcons[{icon.owner, icon.id}] = std::move(desktop);
    }
}

std::vector<NotifyIconRecord>::iterator FindIcon(HWND owner, UINT id)
{
    return std::find_if(g_icons.begin(), g_icons.end(),
                        [&](const NotifyIconRecord& icon) { return icon.owner == owner && icon.id == id; });
}

// Copies only the fields whose NIF_ flag is set and leaves the rest of the record as it was, so
// NIM_MODIFY with NIF_TIP alone keeps the icon and callback.
void TakeFields(NotifyIconRecord& icon, const NOTIFYICONDATAA& data)
{
    if ((data.uFlags & NIF_MESSAGE) != 0)
    {
        icon.hasCallback = true;
        icon.callbackMessage = data.uCallbackMessage;
    }
    if ((data.uFlags & NIF_ICON) != 0)
    {
        icon.icon = data.hIcon;
    }
    if ((data.uFlags & NIF_TIP) != 0)
    {
        // A tip without its terminating zero must not run past the field.
        std::size_t length = ::strnlen(data.szTip, sizeof(data.szTip));
        // Example: a field of 128 non-zero bytes gives strnlen 128 and keeps 127 characters; a
        // shorter tip stops at its zero.
        icon.tip.assign(data.szTip, std::min(length, sizeof(data.szTip) - 1));
    }
}

} // namespace

BOOL Shell_NotifyIconA(DWORD message, const NOTIFYICONDATAA* data)
{
    // Accepts the 488-byte form and this build's own size; any other cbSize is rejected before the
    // lock is taken.
    if (data == nullptr ||
        (data->cbSize != NOTIFYICONDATAA_V2_SIZE && data->cbSize != sizeof(NOTIFYICONDATAA)))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(g_mutex);
    auto it = FindIcon(data->hWnd, data->uID);
    switch (message)
    {
    case NIM_ADD:
    {
        if (!IsWindow(data->hWnd))
        {
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        if (it != g_icons.end())
        {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        NotifyIconRecord icon;
        icon.owner = data->hWnd;
        icon.id = data->uID;
        TakeFields(icon, *data);
        g_icons.push_back(std::move(icon));
        ShowOnDesktopLocked(g_icons.back());
        return TRUE;
    }
    case NIM_MODIFY:
    {
        if (it == g_icons.end())
        {
            SetLastError(ERROR_NOT_FOUND);
            return FALSE;
        }
        TakeFields(*it, *data);
        auto desktop = g_desktopIcons.find({it->owner, it->id});
        if (desktop != g_desktopIcons.end())
        {
            // Only the parts named in uFlags are pushed to the tray; a callback change needs
            // nothing there, since ClickNotifyIcon reads the record at click time.
            if ((data->uFlags & NIF_ICON) != 0)
            {
                desktop->second->m_tray->SetPicture(IconPictureOf(it->icon));
            }
            if ((data->uFlags & NIF_TIP) != 0)
            {
                desktop->second->m_tray->SetTip(it->tip);
            }
        }
        return TRUE;
    }
    case NIM_DELETE:
        if (it == g_icons.end())
        {
            SetLastError(ERROR_NOT_FOUND);
            return FALSE;
        }
        // The tray entry goes first, keyed from the record, because erasing the record invalidates
        // the iterator.
        g_desktopIcons.erase({it->owner, it->id});
        g_icons.erase(it);
        return TRUE;
    default:
        // Focus and version requests belong to shells with keyboard navigation and balloons;
        // no program here sends them.
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }
}

std::vector<NotifyIconRecord> GetNotifyIcons()
{
    std::lock_guard lock(g_mutex);
    return g_icons;
}

BOOL ClickNotifyIcon(HWND owner, UINT id, UINT mouseMessage)
{
    // The record is copied under the lock and the message is posted after the lock is released.
    NotifyIconRecord icon;
    {
        std::lock_guard lock(g_mutex);
        auto it = FindIcon(owner, id);
        if (it == g_icons.end())
        {
            SetLastError(ERROR_NOT_FOUND);
            return FALSE;
        }
        if (!IsWindow(owner))
        {
            g_icons.erase(it);
            SetLastError(ERROR_INVALID_WINDOW_HANDLE);
            return FALSE;
        }
        icon = *it;
    }
    if (!icon.hasCallback)
    {
        SetLastError(ERROR_NOT_FOUND);
        return FALSE;
    }
    // Posted, not sent: the owner handles the click in its own loop, so a menu it tracks
    // there does not run inside the caller.
    return PostMessage(owner, icon.callbackMessage, static_cast<WPARAM>(icon.id),
                       static_cast<LPARAM>(mouseMessage));
}

void ClearNotifyIcons()
{
    std::lock_guard lock(g_mutex);
    // Tray entries are cleared along with the records, so no DesktopIcon outlives the list.
    g_desktopIcons.clear();
    g_icons.clear();
}

} // namespace win

#include "platform/shell/NotifyIcon.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/base/LastError.h"
#include "platform/ui/Message.h"
#include "platform/ui/Window.h"

namespace win
{

namespace
{

std::mutex g_mutex;
std::vector<NotifyIconRecord> g_icons;

std::vector<NotifyIconRecord>::iterator FindIcon(HWND owner, UINT id)
{
    return std::find_if(g_icons.begin(), g_icons.end(),
                        [&](const NotifyIconRecord& icon) { return icon.owner == owner && icon.id == id; });
}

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
        icon.tip.assign(data.szTip, std::min(length, sizeof(data.szTip) - 1));
    }
}

} // namespace

BOOL Shell_NotifyIconA(DWORD message, const NOTIFYICONDATAA* data)
{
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
        return TRUE;
    }
    case NIM_MODIFY:
        if (it == g_icons.end())
        {
            SetLastError(ERROR_NOT_FOUND);
            return FALSE;
        }
        TakeFields(*it, *data);
        return TRUE;
    case NIM_DELETE:
        if (it == g_icons.end())
        {
            SetLastError(ERROR_NOT_FOUND);
            return FALSE;
        }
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
    g_icons.clear();
}

} // namespace win

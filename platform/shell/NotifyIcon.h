#pragma once

// The notification area in the shape of the shell's Shell_NotifyIcon. Icons are kept per
// process, keyed by (owner window, id), in the order they were added; where the display has a
// notification area of its own (the X11 system tray) each icon is shown there too, from the
// thread that installed the display. A click on an icon delivers the icon's callback message to
// its owner window, posted as the shell does, with wParam the icon's id and lParam the mouse
// message. Tests read the area with GetNotifyIcons and click icons with ClickNotifyIcon.

#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

namespace win
{

constexpr DWORD NIM_ADD = 0x00000000;
constexpr DWORD NIM_MODIFY = 0x00000001;
constexpr DWORD NIM_DELETE = 0x00000002;
constexpr DWORD NIM_SETFOCUS = 0x00000003;
constexpr DWORD NIM_SETVERSION = 0x00000004;

constexpr UINT NIF_MESSAGE = 0x00000001;
constexpr UINT NIF_ICON = 0x00000002;
constexpr UINT NIF_TIP = 0x00000004;
constexpr UINT NIF_STATE = 0x00000008;
constexpr UINT NIF_INFO = 0x00000010;

// The record with the 128-character tip. The programs state its size as 488 bytes, the size
// of this form where handles are 32 bits wide; with 64-bit handles the same fields take
// sizeof(NOTIFYICONDATAA). Both sizes are accepted.
struct NOTIFYICONDATAA
{
    DWORD cbSize;
    HWND hWnd;
    UINT uID;
    UINT uFlags;
    UINT uCallbackMessage;
    HICON hIcon;
    CHAR szTip[128];
    DWORD dwState;
    DWORD dwStateMask;
    CHAR szInfo[256];
    union
    {
        UINT uTimeout;
        UINT uVersion;
    };
    CHAR szInfoTitle[64];
    DWORD dwInfoFlags;
};
using NOTIFYICONDATA = NOTIFYICONDATAA;
constexpr DWORD NOTIFYICONDATAA_V2_SIZE = 488;

// NIM_ADD fails when the owner is not a window or the (owner, id) icon exists; NIM_MODIFY and
// NIM_DELETE fail when it does not exist. Only the fields named in uFlags are taken; the tip is
// read within its field and cut to 127 characters. Failures set the last error.
BOOL Shell_NotifyIconA(DWORD message, const NOTIFYICONDATAA* data);
inline BOOL Shell_NotifyIcon(DWORD message, const NOTIFYICONDATAA* data)
{
    return Shell_NotifyIconA(message, data);
}

// What the area shows of one icon.
struct NotifyIconRecord
{
    HWND owner = nullptr;
    UINT id = 0;
    bool hasCallback = false;
    UINT callbackMessage = 0;
    HICON icon = nullptr;
    std::string tip;
};

std::vector<NotifyIconRecord> GetNotifyIcons();

// A click with one mouse message (WM_LBUTTONDOWN, WM_RBUTTONDBLCLK, ...). FALSE when there is no
// such icon or it has no callback message. An icon whose owner window is gone is removed, as
// the shell removes such icons when the mouse reaches them, and the click gives FALSE.
BOOL ClickNotifyIcon(HWND owner, UINT id, UINT mouseMessage);

// Empties the area, for tests that start clean.
void ClearNotifyIcons();

} // namespace win

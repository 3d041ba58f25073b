/*
 * Wraps the shell's notification-area calls for one icon, which the shell knows by the owner
 * window and id that Init stores. Add, Modify and Delete each start from PrepareData's zeroed
 * record, then set only the flags and fields their call needs. All three return FALSE without
 * reaching the shell until Init has supplied an owner. ShowMenu is separate: it builds a two-item
 * pop-up at the cursor, and the chosen command goes to the application's main window, or to the
 * owner when there is none.
 */
#include "control_panel/NotifyAreaIcon.h"

#include <cstring>

#include "platform/framework/App.h"
#include "platform/framework/Wnd.h"
#include "platform/shell/NotifyIcon.h"
#include "platform/ui/Cursor.h"
#include "platform/ui/Desktop.h"
#include "platform/ui/Menu.h"

namespace
{

// The tip field holds 127 characters and its terminator; longer tips are cut.
void CopyTip(win::NOTIFYICONDATAA& data, const char* tip)
{
    // Bounded by the field size minus one, so the terminator always fits. For example, a
    // 200-character tip copies sizeof(szTip) - 1 characters and puts the terminator in the last
    // slot.
    std::size_t length = ::strnlen(tip, sizeof(data.szTip) - 1);
    std::memcpy(data.szTip, tip, length);
    data.szTip[length] = '\0';
}

} // namespace

void CNotifyAreaIcon::Init(win::HWND hOwnerWnd, win::UINT uID)
{
    m_hOwnerWnd = hOwnerWnd;
    m_uID = uID;
}

void CNotifyAreaIcon::PrepareData(win::NOTIFYICONDATAA& data) const
{
    // Zeroing leaves uFlags at 0, so Modify changes only the parts whose flags it adds afterwards.
    std::memset(&data, 0, sizeof(data));
    // The version-2 size tells the shell which record layout to read.
    data.cbSize = win::NOTIFYICONDATAA_V2_SIZE;
    data.hWnd = m_hOwnerWnd;
    data.uID = m_uID;
}

win::BOOL CNotifyAreaIcon::Add(win::HICON hIcon, const char* tip)
{
    if (m_hOwnerWnd == nullptr)
    {
        return win::FALSE;
    }
    win::NOTIFYICONDATAA data;
    PrepareData(data);
    data.uFlags = win::NIF_MESSAGE | win::NIF_ICON | win::NIF_TIP;
    // Mouse events on the icon come back to the owner as this message, with wParam the id and
    // lParam the mouse message.
    data.uCallbackMessage = WM_NOTIFY_AREA_ICON;
    data.hIcon = hIcon;
    if (tip != nullptr)
    {
        CopyTip(data, tip);
    }
    return win::Shell_NotifyIcon(win::NIM_ADD, &data);
}

win::BOOL CNotifyAreaIcon::Modify(win::HICON hIcon, const char* tip)
{
    if (m_hOwnerWnd == nullptr)
    {
        return win::FALSE;
    }
    // There is nothing to change, so the shell is not called and the result counts as success.
    if (hIcon == nullptr && tip == nullptr)
    {
        return win::TRUE;
    }
    win::NOTIFYICONDATAA data;
    PrepareData(data);
    // A null icon leaves NIF_ICON clear, so the shell keeps the current icon; the tip works the
    // same way.
    if (hIcon != nullptr)
    {
        data.uFlags |= win::NIF_ICON;
        data.hIcon = hIcon;
    }
    if (tip != nullptr)
    {
        data.uFlags |= win::NIF_TIP;
        CopyTip(data, tip);
    }
    return win::Shell_NotifyIcon(win::NIM_MODIFY, &data);
}

win::BOOL CNotifyAreaIcon::Delete()
{
    if (m_hOwnerWnd == nullptr)
    {
        return win::FALSE;
    }
    win::NOTIFYICONDATAA data;
    PrepareData(data);
    // Removal needs only the owner and id that PrepareData fills in.
    return win::Shell_NotifyIcon(win::NIM_DELETE, &data);
}

win::BOOL CNotifyAreaIcon::ShowMenu(const char* text1, const char* text2, win::UINT id1, win::UINT id2)
{
    win::POINT point{};
    win::GetCursorPos(&point);
    win::HMENU menu = win::CreatePopupMenu();
    win::AppendMenu(menu, win::MF_STRING, id1, text1);
    win::AppendMenu(menu, win::MF_STRING, id2, text2);
    if (m_hOwnerWnd != nullptr)
    {
        // The owner is brought to the foreground before tracking, so that clicking elsewhere
        // dismisses the pop-up.
        win::SetForegroundWindow(m_hOwnerWnd);
    }
    CWnd* mainWnd = AfxGetMainWnd();
    // Without TPM_RETURNCMD the choice is posted as WM_COMMAND to the window given here. The menu
    // is centred horizontally on the cursor.
    win::TrackPopupMenu(menu, win::TPM_CENTERALIGN | win::TPM_RIGHTBUTTON, point.x, point.y, 0,
                        mainWnd != nullptr ? mainWnd->m_hWnd : m_hOwnerWnd, nullptr);
    // Tracking has returned by this point, so the menu can be freed. The result is TRUE whether or
    // not an item was chosen.
    win::DestroyMenu(menu);
    return win::TRUE;
}

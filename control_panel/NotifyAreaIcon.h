#pragma once

// The panel's icon in the notification area: one icon, identified to the shell by its owner
// window and id, whose mouse messages come back to the owner as WM_NOTIFY_AREA_ICON. The owner
// removes the icon before it goes away; the destructor leaves the shell alone.

#include "platform/base/WinTypes.h"
#include "platform/ui/Message.h"
#include "platform/ui/UiTypes.h"

// The icon's callback message: wParam the icon id, lParam the mouse message.
constexpr win::UINT WM_NOTIFY_AREA_ICON = win::WM_APP + 3;

namespace win
{
struct NOTIFYICONDATAA;
}

class CNotifyAreaIcon
{
public:
    CNotifyAreaIcon() = default;
    ~CNotifyAreaIcon() {}

    void Init(win::HWND hOwnerWnd, win::UINT uID);
    // FALSE without an owner; otherwise the shell's answer.
    win::BOOL Add(win::HICON hIcon, const char* tip);
    // TRUE and nothing sent when both are null.
    win::BOOL Modify(win::HICON hIcon, const char* tip);
    win::BOOL Delete();
    // A pop-up of two items at the cursor, tracked with the right button.
    win::BOOL ShowMenu(const char* text1, const char* text2, win::UINT id1, win::UINT id2);

    win::HWND m_hOwnerWnd = nullptr;
    win::UINT m_uID = 0;

private:
    // The record with size, owner and id filled in and everything else zero.
    void PrepareData(win::NOTIFYICONDATAA& data) const;
};

#pragma once

// The state of one command's user-interface item (a menu item, a status pane, a control) as the
// command's update handler sets it.

#include "platform/base/WinTypes.h"
#include "platform/ui/Menu.h"

class CCmdTarget;
class CWnd;

class CCmdUI
{
public:
    virtual ~CCmdUI() = default;

    virtual void Enable(bool on = true);
    virtual void SetCheck(int check = 1);
    virtual void SetRadio(bool on = true);
    virtual void SetText(const char* text);

    // Asks target for the state; when no handler answers and disableIfNoHandler is set, a menu
    // item is greyed (a command nobody handles cannot be chosen).
    bool DoUpdate(CCmdTarget* target, bool disableIfNoHandler);

    win::UINT m_nID = 0;
    win::UINT m_nIndex = 0;
    win::UINT m_nIndexMax = 0;
    win::HMENU m_pMenu = nullptr;    // the popup holding the item, for menu items
    win::HMENU m_pSubMenu = nullptr; // the item's own popup, when it opens one
    CWnd* m_pOther = nullptr;        // a control or bar, for other items
    bool m_bEnableChanged = false;
    bool m_bContinueRouting = false;
};

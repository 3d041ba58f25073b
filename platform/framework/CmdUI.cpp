/*
 * Carries one command's update decisions to its item: a menu item by its position in m_pMenu, else
 * the window in m_pOther. DoUpdate routes the command with this object as ui, so update handlers
 * call these setters. Enable sets m_bEnableChanged, which DoUpdate clears first and reads
 * afterwards to learn whether a handler decided availability.
 */
#include "platform/framework/CmdUI.h"

#include <string>
#include <vector>

#include "platform/framework/CmdTarget.h"
#include "platform/framework/Wnd.h"

void CCmdUI::Enable(bool on)
{
    if (m_pMenu != nullptr)
    {
        win::EnableMenuItem(m_pMenu, m_nIndex, win::MF_BYPOSITION | (on ? win::MF_ENABLED : win::MF_GRAYED));
    }
    else if (m_pOther != nullptr)
    {
        m_pOther->EnableWindow(on);
    }
    // Set even when there is no item, so DoUpdate leaves a handler's choice alone.
    m_bEnableChanged = true;
}

void CCmdUI::SetCheck(int check)
{
    if (m_pMenu != nullptr)
    {
        win::CheckMenuItem(m_pMenu, m_nIndex,
                           win::MF_BYPOSITION | (check ? win::MF_CHECKED : win::MF_UNCHECKED));
    }
    else if (m_pOther != nullptr)
    {
        m_pOther->SendMessage(CWnd::BM_SETCHECK_MESSAGE, static_cast<win::WPARAM>(check), 0);
    }
}

void CCmdUI::SetRadio(bool on)
{
    if (m_pMenu != nullptr && on)
    {
        win::CheckMenuRadioItem(m_pMenu, m_nIndex, m_nIndex, m_nIndex, win::MF_BYPOSITION);
        return;
    }
    SetCheck(on ? 1 : 0);
}

void CCmdUI::SetText(const char* text)
{
    if (m_pMenu != nullptr)
    {
        win::UINT state = win::GetMenuState(m_pMenu, m_nIndex, win::MF_BYPOSITION);
        // ModifyMenu replaces the item's flags, so the grey, disabled, check and radio bits are
        // carried over; without them a rename would re-enable and uncheck the item.
        win::UINT keep = state & (win::MF_GRAYED | win::MF_DISABLED | win::MF_CHECKED | win::MFT_RADIOCHECK);
        win::ModifyMenu(m_pMenu, m_nIndex, win::MF_BYPOSITION | win::MF_STRING | keep, m_nID, text);
    }
    else if (m_pOther != nullptr)
    {
        m_pOther->SetWindowText(text);
    }
}

bool CCmdUI::DoUpdate(CCmdTarget* target, bool disableIfNoHandler)
{
    m_bEnableChanged = false;
    bool handled = target->OnCmdMsg(m_nID, 0, this);
    if (!handled && disableIfNoHandler && !m_bEnableChanged)
    {
        // No update handler: the item is available exactly when some handler would run it.
        Enable(target->OnCmdMsg(m_nID, 0, nullptr, true));
    }
    return handled;
}

/*
 * Drives a tooltip control by describing each tool in a TOOLINFO. FillInToolInfo sets the window
 * handle and id that the control uses to find a tool, and each public call adds text, a rectangle
 * or a resource string before sending its message. Deleting, retitling or moving a tool therefore
 * needs the same window and id that AddTool was given.
 */
#include "platform/framework/ToolTipCtrl.h"

#include "platform/framework/ResourceHandle.h"
#include "platform/ui/Resources.h"

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

bool CToolTipCtrl::Create(CWnd* parent, win::DWORD style)
{
    // The zero size leaves sizing and placing the popup to the control each time a tip is shown.
    return CreateEx(0, win::TOOLTIPS_CLASS, nullptr, win::WS_POPUP | style, 0, 0, 0, 0,
                    parent != nullptr ? parent->m_hWnd : nullptr, 0);
}

void CToolTipCtrl::FillInToolInfo(win::TOOLINFO& info, CWnd* wnd, win::UINT_PTR toolId) const
{
    info = win::TOOLINFO{};
    win::HWND hwnd = wnd != nullptr ? wnd->m_hWnd : nullptr;
    // With id 0 the window is its own tool: its handle goes in uId under TTF_IDISHWND, and hwnd
    // names its parent, which receives the control's notifications.
    if (toolId == 0)
    {
        info.hwnd = hwnd != nullptr ? win::GetParent(hwnd) : nullptr;
        info.uFlags = win::TTF_IDISHWND;
        info.uId = reinterpret_cast<win::UINT_PTR>(hwnd);
    }
    else
    {
        info.hwnd = hwnd;
        info.uId = toolId;
    }
}

bool CToolTipCtrl::AddTool(CWnd* wnd, const char* text, const win::RECT* rect, win::UINT_PTR toolId)
{
    if (wnd == nullptr || wnd->m_hWnd == nullptr)
    {
        return false;
    }
    win::TOOLINFO info;
    FillInToolInfo(info, wnd, toolId);
    // Without rect, the rectangle stays zeroed from FillInToolInfo.
    if (rect != nullptr)
    {
        info.rect = *rect;
    }
    info.lpszText = const_cast<char*>(text);
    return SendMessage(win::TTM_ADDTOOL, 0, reinterpret_cast<win::LPARAM>(&info)) != 0;
}

bool CToolTipCtrl::AddTool(CWnd* wnd, win::UINT textId, const win::RECT* rect, win::UINT_PTR toolId)
{
    if (wnd == nullptr || wnd->m_hWnd == nullptr)
    {
        return false;
    }
    win::TOOLINFO info;
    FillInToolInfo(info, wnd, toolId);
    if (rect != nullptr)
    {
        info.rect = *rect;
    }
    info.hinst = AfxGetResourceModule();
    // Only the low 16 bits of textId survive the cast; for example, 0x12345 would name string
    // 0x2345 of the resource module.
    info.lpszText = const_cast<char*>(win::MAKEINTRESOURCE(static_cast<win::WORD>(textId)));
    return SendMessage(win::TTM_ADDTOOL, 0, reinterpret_cast<win::LPARAM>(&info)) != 0;
}

void CToolTipCtrl::DelTool(CWnd* wnd, win::UINT_PTR toolId)
{
    win::TOOLINFO info;
    FillInToolInfo(info, wnd, toolId);
    SendMessage(win::TTM_DELTOOL, 0, reinterpret_cast<win::LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(const char* text, CWnd* wnd, win::UINT_PTR toolId)
{
    win::TOOLINFO info;
    FillInToolInfo(info, wnd, toolId);
    info.lpszText = const_cast<char*>(text);
    SendMessage(win::TTM_UPDATETIPTEXT, 0, reinterpret_cast<win::LPARAM>(&info));
}

void CToolTipCtrl::UpdateTipText(win::UINT textId, CWnd* wnd, win::UINT_PTR toolId)
{
    win::TOOLINFO info;
    FillInToolInfo(info, wnd, toolId);
    info.hinst = AfxGetResourceModule();
    info.lpszText = const_cast<char*>(win::MAKEINTRESOURCE(static_cast<win::WORD>(textId)));
    SendMessage(win::TTM_UPDATETIPTEXT, 0, reinterpret_cast<win::LPARAM>(&info));
}

void CToolTipCtrl::SetToolRect(CWnd* wnd, win::UINT_PTR toolId, const win::RECT* rect)
{
    if (rect == nullptr)
    {
        return;
    }
    win::TOOLINFO info;
    FillInToolInfo(info, wnd, toolId);
    info.rect = *rect;
    SendMessage(win::TTM_NEWTOOLRECT, 0, reinterpret_cast<win::LPARAM>(&info));
}

void CToolTipCtrl::GetText(CString& text, CWnd* wnd, win::UINT_PTR toolId) const
{
    win::TOOLINFO info;
    FillInToolInfo(info, wnd, toolId);
    // Text is read into a fixed 256-byte buffer, so a longer tip comes back cut to what fits.
    char buffer[256] = {};
    info.lpszText = buffer;
    SendMessage(win::TTM_GETTEXT, sizeof buffer, reinterpret_cast<win::LPARAM>(&info));
    text = buffer;
}

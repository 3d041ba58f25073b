// Message boxes of the framework, in a file of their own: a program that shows none does not
// need the windowing layer's message boxes.

#include "platform/framework/App.h"
#include "platform/framework/ResourceHandle.h"
#include "platform/framework/Wnd.h"
#include "platform/ui/Focus.h"
#include "platform/ui/MessageBox.h"

int CWnd::MessageBox(const char* text, const char* caption, win::UINT type)
{
    return win::MessageBox(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

int AfxMessageBox(const char* text, win::UINT type, win::UINT)
{
    // Owned by the main window while it is enabled (a disabled one means a modal dialog owns
    // the screen; the box then has no owner rather than a dead one).
    CWnd* mainWnd = AfxGetMainWnd();
    win::HWND owner = mainWnd != nullptr && mainWnd->m_hWnd != nullptr ? mainWnd->m_hWnd : nullptr;
    if (owner != nullptr && !win::IsWindowEnabled(owner))
    {
        owner = win::GetActiveWindow();
    }
    return win::MessageBox(owner, text, AfxGetAppName(), type);
}

int AfxMessageBox(win::UINT stringId, win::UINT type, win::UINT helpId)
{
    const char* text = LoadResourceString(stringId);
    return AfxMessageBox(text ? text : "", type, helpId);
}

/*
 * Creates a standard button control and turns a reflected WM_DRAWITEM into a call to DrawItem.
 */
#include "platform/framework/Button.h"

IMPLEMENT_DYNAMIC(CButton, CWnd)

bool CButton::Create(const char* caption, win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id)
{
    return CWnd::Create(win::WC_BUTTON, caption, style, rect, parent, id);
}

// Draws nothing here; owner-drawn subclasses override it.
void CButton::DrawItem(win::DRAWITEMSTRUCT*) {}

bool CButton::OnChildNotify(win::UINT message, win::WPARAM wParam, win::LPARAM lParam, win::LRESULT* result)
{
    // A draw record is handled and reported with TRUE. A null record returns false without going
    // to the base class.
    if (message == win::WM_DRAWITEM)
    {
        auto* item = reinterpret_cast<win::DRAWITEMSTRUCT*>(lParam);
        if (item == nullptr)
        {
            return false;
        }
        DrawItem(item);
        *result = win::TRUE;
        return true;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, result);
}

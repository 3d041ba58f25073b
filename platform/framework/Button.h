#pragma once

// Wrapper of a "Button" control: push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons (which draw themselves through DrawItem when the parent reflects
// WM_DRAWITEM to them).

#include "platform/framework/Wnd.h"
#include "platform/ui/controls/Button.h"

class CButton : public CWnd
{
    DECLARE_DYNAMIC(CButton)

public:
    bool Create(const char* caption, win::DWORD style, const win::RECT& rect, CWnd* parent, win::UINT id);

    // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE.
    int GetCheck() const { return static_cast<int>(SendMessage(win::BM_GETCHECK)); }
    void SetCheck(int check) { SendMessage(win::BM_SETCHECK, static_cast<win::WPARAM>(check)); }
    // The check state with BST_PUSHED and BST_FOCUS.
    win::UINT GetState() const { return static_cast<win::UINT>(SendMessage(win::BM_GETSTATE)); }
    void SetState(bool highlight) { SendMessage(win::BM_SETSTATE, highlight ? 1 : 0); }
    win::UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
    void SetButtonStyle(win::UINT style, bool redraw = true)
    {
        SendMessage(win::BM_SETSTYLE, style, redraw ? 1 : 0);
    }
    win::HBITMAP SetBitmap(win::HBITMAP bitmap)
    {
        return reinterpret_cast<win::HBITMAP>(
            SendMessage(win::BM_SETIMAGE, win::IMAGE_BITMAP, reinterpret_cast<win::LPARAM>(bitmap)));
    }
    win::HBITMAP GetBitmap() const
    {
        return reinterpret_cast<win::HBITMAP>(SendMessage(win::BM_GETIMAGE, win::IMAGE_BITMAP));
    }
    win::HICON SetIcon(win::HICON icon)
    {
        return reinterpret_cast<win::HICON>(
            SendMessage(win::BM_SETIMAGE, win::IMAGE_ICON, reinterpret_cast<win::LPARAM>(icon)));
    }
    win::HICON GetIcon() const
    {
        return reinterpret_cast<win::HICON>(SendMessage(win::BM_GETIMAGE, win::IMAGE_ICON));
    }
    // As a click would: BN_CLICKED to the parent.
    void Click() { SendMessage(win::BM_CLICK); }

    // Owner-drawn buttons: draws the button in the record's device context and rectangle.
    virtual void DrawItem(win::DRAWITEMSTRUCT* item);
    bool OnChildNotify(win::UINT message, win::WPARAM wParam, win::LPARAM lParam,
                       win::LRESULT* result) override;
};

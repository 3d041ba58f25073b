#pragma once

// Wrapper of a "Static" control: text, frames, icons and bitmaps.

#include "platform/framework/Wnd.h"
#include "platform/ui/controls/Static.h"

class CStatic : public CWnd
{
    DECLARE_DYNAMIC(CStatic)

public:
    bool Create(const char* text, win::DWORD style, const win::RECT& rect, CWnd* parent,
                win::UINT id = 0xFFFF)
    {
        return CWnd::Create(win::WC_STATIC, text, style, rect, parent, id);
    }
    // The previous image; the control does not own what it is given.
    win::HICON SetIcon(win::HICON icon)
    {
        return reinterpret_cast<win::HICON>(
            SendMessage(win::STM_SETICON, reinterpret_cast<win::WPARAM>(icon)));
    }
    win::HICON GetIcon() const { return reinterpret_cast<win::HICON>(SendMessage(win::STM_GETICON)); }
    win::HBITMAP SetBitmap(win::HBITMAP bitmap)
    {
        return reinterpret_cast<win::HBITMAP>(
            SendMessage(win::STM_SETIMAGE, win::IMAGE_BITMAP, reinterpret_cast<win::LPARAM>(bitmap)));
    }
    win::HBITMAP GetBitmap() const
    {
        return reinterpret_cast<win::HBITMAP>(SendMessage(win::STM_GETIMAGE, win::IMAGE_BITMAP));
    }
};

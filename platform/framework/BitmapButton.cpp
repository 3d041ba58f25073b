/*
 * Loads up to four bitmaps from the resource module into a button and blits the one that matches
 * the button's draw state when the parent reflects WM_DRAWITEM. LoadBitmaps frees the old set
 * before loading a new one. SizeToContent fits the window to the up image. FreeBitmaps runs both
 * on reload and in the destructor, and each handle is deleted only once.
 */
#include "platform/framework/BitmapButton.h"

#include "platform/framework/ResourceHandle.h"
#include "platform/ui/Resources.h"
#include "platform/ui/gdi/Gdi.h"

IMPLEMENT_DYNAMIC(CBitmapButton, CButton)

namespace
{

// A null name gives a null handle without a load call, so unused slots pass straight through.
win::HBITMAP Load(const char* name)
{
    return name != nullptr ? win::LoadBitmap(AfxGetResourceModule(), name) : nullptr;
}

// Id 0 maps to a null name, so that slot is skipped. Any other id is packed as an integer resource
// name.
const char* NameOf(win::UINT id)
{
    return id != 0 ? win::MAKEINTRESOURCE(static_cast<win::WORD>(id)) : nullptr;
}

} // namespace

CBitmapButton::~CBitmapButton()
{
    FreeBitmaps();
}

void CBitmapButton::FreeBitmaps()
{
    // Each handle is set to null after it is deleted, so a reload followed by the destructor
    // deletes nothing twice.
    for (win::HBITMAP* bitmap : {&m_bitmap, &m_bitmapSel, &m_bitmapFocus, &m_bitmapDisabled})
    {
        if (*bitmap != nullptr)
        {
            win::DeleteObject(*bitmap);
            *bitmap = nullptr;
        }
    }
}

bool CBitmapButton::LoadBitmaps(win::UINT upId, win::UINT downId, win::UINT focusId, win::UINT disabledId)
{
    return LoadBitmaps(NameOf(upId), NameOf(downId), NameOf(focusId), NameOf(disabledId));
}

bool CBitmapButton::LoadBitmaps(const char* up, const char* down, const char* focus, const char* disabled)
{
    FreeBitmaps();
    m_bitmap = Load(up);
    // On this failure every slot is empty, because FreeBitmaps already ran.
    if (m_bitmap == nullptr)
    {
        return false;
    }
    bool all = true;
    const struct
    {
        const char* name;
        win::HBITMAP* bitmap;
    } others[] = {{down, &m_bitmapSel}, {focus, &m_bitmapFocus}, {disabled, &m_bitmapDisabled}};
    for (const auto& other : others)
    {
        if (other.name != nullptr)
        {
            *other.bitmap = Load(other.name);
            // A failed optional image leaves its slot null and makes the result false, but the
            // images that did load are kept.
            all = all && *other.bitmap != nullptr;
        }
    }
    if (m_hWnd != nullptr)
    {
        Invalidate(false);
    }
    return all;
}

void CBitmapButton::SizeToContent()
{
    win::BITMAP info{};
    if (m_bitmap == nullptr || m_hWnd == nullptr || win::GetObject(m_bitmap, sizeof info, &info) == 0)
    {
        return;
    }
    SetWindowPos(nullptr, 0, 0, info.bmWidth, info.bmHeight,
                 win::SWP_NOMOVE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

void CBitmapButton::DrawItem(win::DRAWITEMSTRUCT* item)
{
    win::HBITMAP bitmap = m_bitmap;
    // Selected wins over focused, which wins over disabled. A pressed, focused button with no
    // pressed image draws the focus image. A state without its image falls back to the up image.
    if ((item->itemState & win::ODS_SELECTED) && m_bitmapSel != nullptr)
    {
        bitmap = m_bitmapSel;
    }
    else if ((item->itemState & win::ODS_FOCUS) && m_bitmapFocus != nullptr)
    {
        bitmap = m_bitmapFocus;
    }
    else if ((item->itemState & win::ODS_DISABLED) && m_bitmapDisabled != nullptr)
    {
        bitmap = m_bitmapDisabled;
    }
    if (bitmap == nullptr || item->hDC == nullptr)
    {
        return;
    }
    win::HDC memory = win::CreateCompatibleDC(item->hDC);
    win::HGDIOBJ old = win::SelectObject(memory, bitmap);
    const win::RECT& r = item->rcItem;
    win::BitBlt(item->hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, memory, 0, 0, win::SRCCOPY);
    // The old object goes back into the memory DC before the DC is deleted, so the bitmap is not
    // left selected in it.
    win::SelectObject(memory, old);
    win::DeleteDC(memory);
}

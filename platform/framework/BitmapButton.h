#pragma once

// An owner-drawn push button that shows bitmaps instead of a face: the up image, and where
// given the pressed, focused and disabled ones (the up image stands in for any that is missing).
// The button owns the bitmaps it loads.

#include "platform/framework/Button.h"

class CBitmapButton : public CButton
{
    DECLARE_DYNAMIC(CBitmapButton)

public:
    CBitmapButton() = default;
    ~CBitmapButton() override;

    // Bitmaps by resource id from the resource module; 0 for an image not used. Replaces the
    // images loaded before and redraws. False when the up image cannot be loaded.
    bool LoadBitmaps(win::UINT upId, win::UINT downId = 0, win::UINT focusId = 0, win::UINT disabledId = 0);
    bool LoadBitmaps(const char* up, const char* down = nullptr, const char* focus = nullptr,
                     const char* disabled = nullptr);
    // Resizes the button to the up image.
    void SizeToContent();

    void DrawItem(win::DRAWITEMSTRUCT* item) override;

    win::HBITMAP m_bitmap = nullptr;
    win::HBITMAP m_bitmapSel = nullptr;
    win::HBITMAP m_bitmapFocus = nullptr;
    win::HBITMAP m_bitmapDisabled = nullptr;

private:
    void FreeBitmaps();
};

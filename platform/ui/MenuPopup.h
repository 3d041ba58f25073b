#pragma once

// One open popup menu: a top-level window of its own (WS_POPUP, no caption, at screen
// coordinates, above other windows, never activated) that lays out and draws the menu's items
// with the highlighted one. The menu tracker owns it and reads the mouse itself; the window
// only paints. Internal to platform/ui.

#include <vector>

#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

class MenuPopup
{
public:
    // Lays out the menu's items as they are now; the window is made hidden.
    explicit MenuPopup(HMENU menu);
    ~MenuPopup();
    MenuPopup(const MenuPopup&) = delete;
    MenuPopup& operator=(const MenuPopup&) = delete;

    HWND Hwnd() const { return m_hwnd; }
    HMENU Menu() const { return m_menu; }
    SIZE Size() const { return m_size; }
    // Shows the window with its top-left corner at a screen point, without activating it.
    void ShowAt(POINT topLeft);
    RECT ScreenRect() const;

    int Highlight() const { return m_highlight; }
    void SetHighlight(int index);
    // The item under a screen point, or -1 (a frame, or outside).
    int ItemFromPoint(POINT screen) const;
    // An item's rectangle in screen coordinates; empty for a position past the end.
    RECT ItemRect(int index) const;

    // The window procedure's painting.
    void Paint(HDC dc) const;

private:
    HMENU m_menu;
    HWND m_hwnd = nullptr;
    SIZE m_size{};
    std::vector<RECT> m_items; // client coordinates
    int m_labelWidth = 0;
    int m_highlight = -1;
};

// Where popups go, kept on the screen (SM_CXSCREEN x SM_CYSCREEN): returns the top-left corner.
// TrackPopupMenu's point with its TPM_ alignment flags; a popup that does not fit on the right
// or below is put on the other side of the point, then shifted inside the screen.
POINT PlacePopupAtPoint(SIZE size, POINT point, UINT flags);
// A menu bar's drop-down below its item (above it when there is no room below).
POINT PlaceDropDown(SIZE size, const RECT& barItem);
// A submenu beside its parent item, on the right unless there is no room there.
POINT PlaceSubmenu(SIZE size, const RECT& parentPopup, const RECT& parentItem);

} // namespace win

/*
 * Keeps one caret per thread and draws it by inverting its rectangle in the owner's device
 * context, so a second inversion erases the first. hideCount counts outstanding hides, and the
 * caret should be visible only while it has an owner and the count is zero. Sync inverts only when
 * that wish differs from drawn, so inversions always come in pairs and never leave stray marks.
 * CreateCaret starts the count at 1, so the caret stays hidden until the first ShowCaret. The
 * paint hooks raise and lower the same count around a window's painting.
 */
#include "platform/ui/Caret.h"

#include "platform/ui/Painting.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{

namespace
{

struct Caret
{
    HWND owner = nullptr;
    int width = 0;
    int height = 0;
    POINT pos{0, 0};
    int hideCount = 0;
    // Whether the inversion is on screen right now, which may differ from whether it should be.
    bool drawn = false;
};

thread_local Caret t_caret;

// Does nothing once the owner is gone or no device context can be had.
void Invert()
{
    if (!IsWindow(t_caret.owner))
    {
        return;
    }
    HDC dc = GetDC(t_caret.owner);
    if (dc == nullptr)
    {
        return;
    }
    RECT r{t_caret.pos.x, t_caret.pos.y, t_caret.pos.x + t_caret.width, t_caret.pos.y + t_caret.height};
    InvertRect(dc, &r);
    ReleaseDC(t_caret.owner, dc);
}

void Sync()
{
    bool shouldShow = t_caret.owner != nullptr && t_caret.hideCount == 0;
    if (shouldShow != t_caret.drawn)
    {
        Invert();
        t_caret.drawn = shouldShow;
    }
}

} // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height)
{
    if (!IsWindow(hwnd))
    {
        return FALSE;
    }
    // Any earlier caret is erased from its owner before the new one replaces it.
    DestroyCaret();
    // A null bitmap or the value 1 keeps the given width and height; a real bitmap's size replaces
    // them when GetObject succeeds.
    if (bitmap != nullptr && bitmap != reinterpret_cast<HBITMAP>(1))
    {
        BITMAP info;
        if (GetObject(bitmap, sizeof info, &info) != 0)
        {
            width = info.bmWidth;
            height = info.bmHeight;
        }
    }
    t_caret.owner = hwnd;
    // A width or height of zero or less becomes 1.
    t_caret.width = width > 0 ? width : 1;
    t_caret.height = height > 0 ? height : 1;
    t_caret.pos = POINT{0, 0};
    t_caret.hideCount = 1;
    t_caret.drawn = false;
    return TRUE;
}

BOOL DestroyCaret()
{
    if (t_caret.owner == nullptr)
    {
        return FALSE;
    }
    // Forcing the count to 1 makes Sync erase a drawn caret before the state is reset.
    t_caret.hideCount = 1;
    Sync();
    t_caret = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hwnd)
{
    // A null hwnd matches any owner; a caret already shown fails rather than pushing the count
    // below zero.
    if (t_caret.owner == nullptr || (hwnd != nullptr && hwnd != t_caret.owner) || t_caret.hideCount == 0)
    {
        return FALSE;
    }
    --t_caret.hideCount;
    Sync();
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    if (t_caret.owner == nullptr || (hwnd != nullptr && hwnd != t_caret.owner))
    {
        return FALSE;
    }
    ++t_caret.hideCount;
    Sync();
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    if (t_caret.owner == nullptr)
    {
        return FALSE;
    }
    // An unchanged position returns early, so the caret does not flicker.
    if (t_caret.pos.x == x && t_caret.pos.y == y)
    {
        return TRUE;
    }
    // A drawn caret is erased at its old place and drawn at the new one; a hidden one only moves.
    bool wasDrawn = t_caret.drawn;
    if (wasDrawn)
    {
        Invert();
    }
    t_caret.pos = POINT{x, y};
    if (wasDrawn)
    {
        Invert();
    }
    return TRUE;
}

BOOL GetCaretPos(POINT* point)
{
    if (point == nullptr || t_caret.owner == nullptr)
    {
        return FALSE;
    }
    *point = t_caret.pos;
    return TRUE;
}

CaretState GetCaretState()
{
    CaretState state;
    state.owner = t_caret.owner;
    state.rect = RECT{t_caret.pos.x, t_caret.pos.y, t_caret.pos.x + t_caret.width, t_caret.pos.y + t_caret.height};
    state.hideCount = t_caret.hideCount;
    state.drawn = t_caret.drawn;
    return state;
}

// Only the owner's painting counts, and each call must be paired with ShowCaretAfterPaint.
void HideCaretForPaint(HWND hwnd)
{
    if (t_caret.owner == hwnd && hwnd != nullptr)
    {
        ++t_caret.hideCount;
        Sync();
    }
}

void ShowCaretAfterPaint(HWND hwnd)
{
    if (t_caret.owner == hwnd && hwnd != nullptr && t_caret.hideCount > 0)
    {
        --t_caret.hideCount;
        // The paint drew over the old inversion, so the caret is drawn anew.
        t_caret.drawn = false;
        // If the count is still above zero, drawn stays false, which matches the screen after the
        // paint.
        Sync();
    }
}

void DropCaretOf(HWND hwnd)
{
    // A single caret per thread means only its owner's destruction takes it away.
    if (t_caret.owner == hwnd && hwnd != nullptr)
    {
        DestroyCaret();
    }
}

} // namespace win

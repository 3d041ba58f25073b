/*
 * Answers metric queries from a fixed table, takes only the screen size and work area from the
 * display, and works out a window's outer rectangle from its client rectangle and styles.
 * AdjustWindowRectEx reads every non-client size through GetSystemMetrics, so changing a value in
 * the table changes the frames it computes. MulDiv does its arithmetic in 64 bits and rounds to
 * the nearest integer.
 */
#include "platform/ui/SystemMetrics.h"

#include <cstdint>

#include "platform/ui/Display.h"
#include "platform/ui/Window.h"

namespace win
{

// Any index not handled in the switch gives 0.
int GetSystemMetrics(int index)
{
    switch (index)
    {
    case SM_CXSCREEN:
        return DisplayScreenWidth();
    case SM_CYSCREEN:
        return DisplayScreenHeight();
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
        return 17;
    case SM_CYCAPTION:
        return 26;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_CYMENU:
        return 20;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    // The smallest a sizing border drags a window: room for the caption's buttons; the caption
    // and both frames.
    case SM_CXMINTRACK:
        return 112;
    case SM_CYMINTRACK:
        // 26 + 2 * 4 = 34 pixels.
        return 26 + 2 * 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYSMCAPTION:
        return 18;
    default:
        return 0;
    }
}

// Only action and param are read. Any other action, or a null param, returns FALSE and writes
// nothing.
BOOL SystemParametersInfo(UINT action, UINT, void* param, UINT)
{
    if (action != SPI_GETWORKAREA || param == nullptr)
    {
        return FALSE;
    }
    *static_cast<RECT*>(param) = DisplayWorkArea();
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD exStyle)
{
    if (rect == nullptr)
    {
        return FALSE;
    }
    int cx = 0;
    int cy = 0;
    // Only one frame applies: a thick frame wins over the dialog frame, which wins over a plain
    // border.
    if (style & WS_THICKFRAME)
    {
        cx = GetSystemMetrics(SM_CXFRAME);
        cy = GetSystemMetrics(SM_CYFRAME);
    }
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
    {
        // WS_CAPTION includes WS_DLGFRAME: a fixed window with a caption has the dialog frame.
        cx = GetSystemMetrics(SM_CXDLGFRAME);
        cy = GetSystemMetrics(SM_CYDLGFRAME);
    }
    else if (style & WS_BORDER)
    {
        cx = GetSystemMetrics(SM_CXBORDER);
        cy = GetSystemMetrics(SM_CYBORDER);
    }
    if (exStyle & WS_EX_CLIENTEDGE)
    {
        cx += GetSystemMetrics(SM_CXEDGE);
        cy += GetSystemMetrics(SM_CYEDGE);
    }
    if (exStyle & WS_EX_STATICEDGE)
    {
        cx += GetSystemMetrics(SM_CXBORDER);
        cy += GetSystemMetrics(SM_CYBORDER);
    }
    // Example: WS_OVERLAPPEDWINDOW, client {0,0,100,100}, no menu. The thick frame of 4 on each
    // side gives {-4,-4,104,104}, then the 26-pixel caption moves top to -30.
    rect->left -= cx;
    rect->right += cx;
    rect->top -= cy;
    rect->bottom += cy;
    // Both bits of WS_CAPTION are needed: WS_BORDER or WS_DLGFRAME alone adds no caption. Tool
    // windows take the 18-pixel small caption instead of 26.
    if ((style & WS_CAPTION) == WS_CAPTION)
    {
        rect->top -= GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
    }
    // A child window gets no menu bar height even when menu is TRUE.
    if (menu && !(style & WS_CHILD))
    {
        rect->top -= GetSystemMetrics(SM_CYMENU);
    }
    // Scroll bars grow the rectangle outward on the right and bottom only.
    if (style & WS_VSCROLL)
    {
        rect->right += GetSystemMetrics(SM_CXVSCROLL);
    }
    if (style & WS_HSCROLL)
    {
        rect->bottom += GetSystemMetrics(SM_CYHSCROLL);
    }
    return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// Example: MulDiv(7, 1, 2) gives num 7, den 2, q = (7 + 1) / 2 = 4. MulDiv(-7, 1, 2) gives -4,
// because the magnitude is rounded before the sign goes back.
int MulDiv(int a, int b, int c)
{
    if (c == 0)
    {
        // A zero divisor gives -1, the same value as an out-of-range result.
        return -1;
    }
    // Two 32-bit ints multiply to at most 2^62 in magnitude, so the 64-bit product cannot
    // overflow.
    std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Rounding the magnitude and then restoring the sign makes rounding symmetric about zero.
    bool negative = (product < 0) != (c < 0);
    std::int64_t num = product < 0 ? -product : product;
    std::int64_t den = c < 0 ? -static_cast<std::int64_t>(c) : c;
    std::int64_t q = (num + den / 2) / den;
    // An exact half: den odd cannot make one; den even rounds up above, which is away from zero.
    std::int64_t result = negative ? -q : q;
    // A quotient outside the int range, for example a large product divided by 1, gives -1.
    if (result > INT32_MAX || result < INT32_MIN)
    {
        return -1;
    }
    return static_cast<int>(result);
}

} // namespace win

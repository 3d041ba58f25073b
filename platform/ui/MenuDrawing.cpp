/*
 * Draws menu text and marks with GDI in the menu font. The measuring functions select the font
 * into a temporary memory DC, then restore and delete it. The drawing functions select the font
 * and colours into the caller's DC and restore them afterwards. Every drawing goes through
 * WithInk, which draws a second, offset pass first for etched grey. Marks are pixel glyphs centred
 * on a point.
 */
#include "platform/ui/MenuDrawing.h"

#include <functional>
#include <string>

#include "platform/ui/Rect.h"
#include "platform/ui/gdi/Gdi.h"

namespace win
{

namespace
{

// Glyphs of the marks, one row per string, 'x' for ink.
constexpr const char* CHECK_MARK[] = {
    "......x", ".....xx", "x...xxx", "xx.xxx.", "xxxxx..", ".xxx...", "..x....",
};
constexpr const char* RADIO_MARK[] = {
    ".xxxx.", "xxxxxx", "xxxxxx", "xxxxxx", "xxxxxx", ".xxxx.",
};
constexpr const char* SUBMENU_ARROW[] = {
    "x...", "xx..", "xxx.", "xxxx", "xxx.", "xx..", "x...",
};

// GreyHighlighted shares plain grey with Grey, and any value not listed falls back to the menu
// text colour.
COLORREF InkColour(MenuInk ink)
{
    switch (ink)
    {
    case MenuInk::Highlighted:
        return GetSysColor(COLOR_HIGHLIGHTTEXT);
    case MenuInk::Grey:
    case MenuInk::GreyHighlighted:
        return GetSysColor(COLOR_GRAYTEXT);
    case MenuInk::Normal:
    default:
        return GetSysColor(COLOR_MENUTEXT);
    }
}

// Grey ink on the menu colour is etched: a highlight one pixel down and right under the grey.
void WithInk(MenuInk ink, const std::function<void(COLORREF, int)>& draw)
{
    // Only Grey is etched. The highlight pass comes first so the grey pass, drawn at offset 0,
    // paints over it; GreyHighlighted sits on the selection colour and gets the grey alone.
    if (ink == MenuInk::Grey)
    {
        draw(GetSysColor(COLOR_3DHILIGHT), 1);
    }
    draw(InkColour(ink), 0);
}

// The width comes from the first row, so every row of a glyph needs the same length. A 7-by-7
// glyph centred on (10, 10) covers 7..13; a 6-wide glyph at x = 10 starts at 7, a half pixel left
// of centre.
template <std::size_t N> void DrawGlyph(HDC dc, const char* const (&rows)[N], int x, int y, MenuInk ink)
{
    const int width = static_cast<int>(std::char_traits<char>::length(rows[0]));
    const int left = x - width / 2;
    const int top = y - static_cast<int>(N) / 2;
    WithInk(ink,
            [&](COLORREF colour, int offset)
            {
                for (std::size_t row = 0; row < N; ++row)
                {
                    for (int column = 0; column < width; ++column)
                    {
                        if (rows[row][column] == 'x')
                        {
                            // One SetPixel per 'x' cell, shifted by the pass's offset.
                            SetPixel(dc, left + column + offset, top + static_cast<int>(row) + offset, colour);
                        }
                    }
                }
            });
}

} // namespace

// A stock object, so callers select it but never delete it.
HFONT MenuFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

SIZE MeasureMenuText(const std::string& text)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    RECT r{0, 0, 0, 0};
    // DT_CALCRECT only measures. With the font and single-line flag used for drawing, the
    // resulting right and bottom edges are the width and height.
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteDC(dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

int MenuTextHeight()
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, MenuFont());
    // Zero-initialised, so a failed GetTextMetrics yields a height of 0.
    TEXTMETRIC metrics{};
    GetTextMetrics(dc, &metrics);
    SelectObject(dc, old);
    DeleteDC(dc);
    return metrics.tmHeight;
}

MenuInk InkOf(bool enabled, bool highlighted)
{
    if (!enabled)
    {
        return highlighted ? MenuInk::GreyHighlighted : MenuInk::Grey;
    }
    return highlighted ? MenuInk::Highlighted : MenuInk::Normal;
}

void DrawMenuText(HDC dc, const std::string& text, const RECT& rect, MenuInk ink)
{
    HGDIOBJ old = SelectObject(dc, MenuFont());
    // Transparent, so a highlight fill already drawn under the text stays visible. The mode,
    // colour and font are restored in reverse order at the end.
    int mode = SetBkMode(dc, TRANSPARENT);
    COLORREF previous = GetTextColor(dc);
    WithInk(ink,
            [&](COLORREF colour, int offset)
            {
                RECT r = rect;
                OffsetRect(&r, offset, offset);
                SetTextColor(dc, colour);
                // DT_VCENTER takes effect only with DT_SINGLELINE.
                DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
            });
    SetTextColor(dc, previous);
    SetBkMode(dc, mode);
    SelectObject(dc, old);
}

void DrawMenuCheckMark(HDC dc, int x, int y, MenuInk ink) { DrawGlyph(dc, CHECK_MARK, x, y, ink); }
void DrawMenuRadioMark(HDC dc, int x, int y, MenuInk ink) { DrawGlyph(dc, RADIO_MARK, x, y, ink); }
void DrawMenuSubmenuArrow(HDC dc, int x, int y, MenuInk ink) { DrawGlyph(dc, SUBMENU_ARROW, x, y, ink); }

} // namespace win

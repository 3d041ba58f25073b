#pragma once

// What menu bars and popup menus share when they draw, in the platform's plain classic style:
// the menu font, text measured and drawn with its '&' mnemonic underlined (grey items etched,
// the highlighted item in the selection colours), the check and radio marks and the submenu
// arrow. Internal to platform/ui.

#include <string>

#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

// The font menus are drawn in.
HFONT MenuFont();
// The size of a text (with '&' prefixes) in the menu font.
SIZE MeasureMenuText(const std::string& text);
// The menu font's cell height.
int MenuTextHeight();

enum class MenuInk
{
    Normal,      // menu text on the menu colour
    Grey,        // an unavailable item: etched grey
    Highlighted, // the selection colours
    GreyHighlighted,
};
MenuInk InkOf(bool enabled, bool highlighted);
// Text is drawn left-aligned and centred vertically in rect, transparently.
void DrawMenuText(HDC dc, const std::string& text, const RECT& rect, MenuInk ink);

// Marks are drawn centred on (x, y).
void DrawMenuCheckMark(HDC dc, int x, int y, MenuInk ink);
void DrawMenuRadioMark(HDC dc, int x, int y, MenuInk ink);
void DrawMenuSubmenuArrow(HDC dc, int x, int y, MenuInk ink);

} // namespace win

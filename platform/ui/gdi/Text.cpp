// Text measurement and drawing: code page 1252 bytes through the selected font's pre-rendered
// glyphs, blended onto the surface with their coverage.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/GdiObjects.h"

namespace win
{

namespace
{

using gdi::DeviceContext;
using gdi::FontInstance;
using gdi::Pixel;
using gdi::Surface;

// One display line: its characters with '&' prefixes already removed, and the places where prefix
// underlines go.
struct TextLine
{
    std::string text;
    // Indexes into text of the characters an '&' prefix marked.
    std::vector<int> underline;
};

// A negative count means a NUL-terminated string; a null pointer gives an empty view whatever the
// count.
std::string_view TextOf(LPCSTR text, int count)
{
    if (text == nullptr)
    {
        return {};
    }
    return count < 0 ? std::string_view(text) : std::string_view(text, static_cast<std::size_t>(count));
}

// A tab moves to the next multiple of tabWidth and never by 0: at x 10 with stops of 32 it
// advances 22, and at x 32 a full 32. With tabWidth 0 a tab takes the font's own advance.
int Advance(const FontInstance& font, unsigned char c, int x, int tabWidth)
{
    if (c == '\t' && tabWidth > 0)
    {
        return (x / tabWidth + 1) * tabWidth - x;
    }
    return font.Advance(c);
}

// x is the running pen position, and tab stops are measured from it.
int MeasureLine(const FontInstance& font, std::string_view text, int tabWidth)
{
    int x = 0;
    for (const char c : text)
    {
        x += Advance(font, static_cast<unsigned char>(c), x, tabWidth);
    }
    return x;
}

// Mixes each channel by coverage a with rounding; e.g. red 255 over 0 at a 128 gives (32640 + 127)
// / 255 = 128. Full coverage returns src unchanged, and the result's top byte is 0.
inline Pixel Blend(Pixel dst, Pixel src, unsigned a)
{
    if (a == 255)
    {
        return src;
    }
    const unsigned inv = 255 - a;
    const unsigned r = (((src >> 16) & 0xFF) * a + ((dst >> 16) & 0xFF) * inv + 127) / 255;
    const unsigned g = (((src >> 8) & 0xFF) * a + ((dst >> 8) & 0xFF) * inv + 127) / 255;
    const unsigned b = ((src & 0xFF) * a + (dst & 0xFF) * inv + 127) / 255;
    return (r << 16) | (g << 8) | b;
}

// Each clip rectangle is intersected with rect on its own. Rows are written through Row, so their
// bands are stamped for the surface's fill notes.
void FillRects(Surface& surface, const std::vector<RECT>& clip, const RECT& rect, Pixel value)
{
    for (const RECT& c : clip)
    {
        const RECT r = gdi::IntersectRects(c, rect);
        for (int y = r.top; y < r.bottom; ++y)
        {
            std::fill(surface.Row(y) + r.left, surface.Row(y) + r.right, value);
        }
    }
}

// With glyphs false only the '&' underlines are drawn; with prefixUnderline false those underlines
// are hidden.
struct LineStyle
{
    Pixel color = 0;
    int tabWidth = 0;
    bool glyphs = true;
    bool prefixUnderline = true;
    bool fontUnderline = false;
    bool strikeOut = false;
};

// Draws one line with its top-left corner at (x, top), surface coordinates.
void DrawLineText(Surface& surface, const std::vector<RECT>& clip, const FontInstance& font, int x, int top,
                  const TextLine& line, const LineStyle& style)
{
    // glyph.top is measured upward from the baseline, so a glyph's rows start at baseline - top.
    const int baseline = top + font.Ascent();
    // Underlines sit one pixel below the baseline, inside the descent.
    const int underlineY = baseline + std::min(1, std::max(font.Descent() - 1, 0));
    // penX is relative to x and starts at 0 for each line, so tab stops count from the line's left
    // end. With a descent of 3 the underline sits at baseline + 1; with a descent of 1 it sits on
    // the baseline.
    int penX = 0;
    std::size_t nextUnderline = 0;
    for (std::size_t i = 0; i < line.text.size(); ++i)
    {
        const auto c = static_cast<unsigned char>(line.text[i]);
        const int advance = Advance(font, c, penX, style.tabWidth);
        const gdi::Glyph& glyph = font.GlyphOf(c);
        // Tabs and zero-width glyphs only move the pen.
        if (style.glyphs && c != '\t' && glyph.width > 0)
        {
            const RECT box{x + penX + glyph.left, baseline - glyph.top, x + penX + glyph.left + glyph.width,
                           baseline - glyph.top + glyph.height};
            for (const RECT& cr : clip)
            {
                const RECT r = gdi::IntersectRects(cr, box);
                // Clipped rows and columns are mapped back into the glyph's coverage by their
                // offset from box.
                for (int y = r.top; y < r.bottom; ++y)
                {
                    const std::uint8_t* in = glyph.coverage.data() + static_cast<std::size_t>(y - box.top) * glyph.width;
                    Pixel* out = surface.Row(y);
                    for (int px = r.left; px < r.right; ++px)
                    {
                        const unsigned a = in[px - box.left];
                        // Uncovered pixels are left untouched.
                        if (a != 0)
                        {
                            out[px] = Blend(out[px], style.color, a);
                        }
                    }
                }
            }
        }
        // underline holds ascending indexes, so a single cursor walks it alongside i.
        while (nextUnderline < line.underline.size() && line.underline[nextUnderline] < static_cast<int>(i))
        {
            ++nextUnderline;
        }
        if (style.prefixUnderline && nextUnderline < line.underline.size() &&
            line.underline[nextUnderline] == static_cast<int>(i))
        {
            // A prefix underline spans the character's whole advance.
            FillRects(surface, clip, RECT{x + penX, underlineY, x + penX + advance, underlineY + 1}, style.color);
        }
        penX += advance;
    }
    if (style.glyphs && style.fontUnderline)
    {
        // The font underline and strike-out span the full pen run, tabs included.
        FillRects(surface, clip, RECT{x, underlineY, x + penX, underlineY + 1}, style.color);
    }
    if (style.glyphs && style.strikeOut)
    {
        // Strike-out sits a third of the ascent above the baseline, and at least one pixel above
        // it: an ascent of 12 puts it 4 rows up.
        const int y = baseline - std::max(1, font.Ascent() / 3);
        FillRects(surface, clip, RECT{x, y, x + penX, y + 1}, style.color);
    }
}

// '&x' marks x; '&&' is one '&'; a trailing '&' is dropped.
TextLine ProcessPrefix(std::string_view text)
{
    // "&&A&b" gives text "&Ab" with underline {2}. The doubled pair yields a plain '&', and the
    // lone '&' marks b at its index in the output text.
    TextLine line;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '&')
        {
            if (i + 1 >= text.size())
            {
                break;
            }
            ++i;
            if (text[i] != '&')
            {
                line.underline.push_back(static_cast<int>(line.text.size()));
            }
        }
        line.text.push_back(text[i]);
    }
    return line;
}

TextLine Slice(const TextLine& line, std::size_t from, std::size_t to)
{
    TextLine out;
    // from and to index the processed text. Underlines outside the slice are dropped, and the rest
    // are shifted to count from the slice's start.
    out.text = line.text.substr(from, to - from);
    for (const int u : line.underline)
    {
        if (u >= static_cast<int>(from) && u < static_cast<int>(to))
        {
            out.underline.push_back(u - static_cast<int>(from));
        }
    }
    return out;
}

// Greedy breaking at spaces; a word wider than the width stays whole on its own line.
void WrapLine(const TextLine& line, const FontInstance& font, int width, int tabWidth, std::vector<TextLine>& out)
{
    const std::string& t = line.text;
    std::size_t start = 0;
    // An empty line is kept as one empty line, so blank lines still take up their height.
    if (t.empty())
    {
        out.push_back(line);
        return;
    }
    while (start < t.size())
    {
        int x = 0;
        // Index of the last space seen on this line; the line breaks there.
        std::size_t lastBreak = std::string::npos;
        std::size_t i = start;
        for (; i < t.size(); ++i)
        {
            if (t[i] == ' ')
            {
                lastBreak = i;
            }
            // x counts from the start of the line, so tabs wrap against the line's own stops.
            x += Advance(font, static_cast<unsigned char>(t[i]), x, tabWidth);
            // A space may run past the width without causing a break; only a visible character
            // does. E.g. with width 30, every advance 10 and text "ab cd", c reaches 40, so the
            // break goes at the space, giving "ab" and then "cd".
            if (x > width && t[i] != ' ')
            {
                if (lastBreak != std::string::npos)
                {
                    break;
                }
                // The word overflows: keep it whole up to the next space.
                while (i < t.size() && t[i] != ' ')
                {
                    ++i;
                }
                // lastBreak now points at the space after the long word, or at the end of the
                // text; at the end, the check below emits the rest whole.
                lastBreak = i;
                break;
            }
        }
        if (i >= t.size())
        {
            out.push_back(Slice(line, start, t.size()));
            return;
        }
        std::size_t end = lastBreak;
        // Spaces before the break are trimmed from the emitted line, and spaces at the start of
        // the next line are skipped.
        while (end > start && t[end - 1] == ' ')
        {
            --end;
        }
        out.push_back(Slice(line, start, end));
        start = lastBreak;
        while (start < t.size() && t[start] == ' ')
        {
            ++start;
        }
    }
}

void AddEllipsis(TextLine& line, const FontInstance& font, int width, int tabWidth)
{
    // Text that already fits is left alone. Otherwise characters come off the end one at a time
    // until the rest plus "..." fits. The text can end up empty, leaving only the dots, even when
    // they are wider than width.
    if (MeasureLine(font, line.text, tabWidth) <= width)
    {
        return;
    }
    const int dots = MeasureLine(font, "...", 0);
    while (!line.text.empty() && MeasureLine(font, line.text, tabWidth) + dots > width)
    {
        line.text.pop_back();
    }
    // Underlines on characters that were cut off are removed.
    std::erase_if(line.underline, [&](int u) { return u >= static_cast<int>(line.text.size()); });
    line.text += "...";
}

// Dereferences the selected font and its instance without a check, so every caller needs a DC that
// holds a font.
const FontInstance& FontOf(const DeviceContext& dc) { return *dc.state.font->instance; }

} // namespace

BOOL GetTextExtentPoint32(HDC handle, LPCSTR text, int count, SIZE* size)
{
    auto dc = gdi::FindDC(handle);
    if (!dc || size == nullptr || (text == nullptr && count != 0))
    {
        return FALSE;
    }
    const FontInstance& font = FontOf(*dc);
    // Tabs get the font's advance, not tab stops. Null text with count 0 measures as width 0.
    size->cx = MeasureLine(font, TextOf(text, count), 0);
    // The height is the font's full line height, whatever the text.
    size->cy = font.Height();
    return TRUE;
}

BOOL GetTextMetrics(HDC handle, TEXTMETRIC* metrics)
{
    auto dc = gdi::FindDC(handle);
    if (!dc || metrics == nullptr)
    {
        return FALSE;
    }
    const FontInstance& font = FontOf(*dc);
    const LOGFONT& log = dc->state.font->log;
    *metrics = TEXTMETRIC{};
    metrics->tmHeight = font.Height();
    metrics->tmAscent = font.Ascent();
    metrics->tmDescent = font.Descent();
    // Internal leading is the part of the line height above the font's pixel size, and is never
    // negative.
    metrics->tmInternalLeading = std::max(0, font.Height() - font.PixelSize());
    metrics->tmExternalLeading = 0;
    metrics->tmAveCharWidth = font.AverageCharWidth();
    metrics->tmMaxCharWidth = font.MaxCharWidth();
    // Weight only distinguishes bold from normal.
    metrics->tmWeight = font.Bold() ? FW_BOLD : FW_NORMAL;
    metrics->tmItalic = log.lfItalic;
    metrics->tmUnderlined = log.lfUnderline;
    metrics->tmStruckOut = log.lfStrikeOut;
    metrics->tmPitchAndFamily = log.lfPitchAndFamily;
    metrics->tmCharSet = log.lfCharSet;
    return TRUE;
}

BOOL TextOut(HDC handle, int x, int y, LPCSTR text, int count)
{
    auto dc = gdi::FindDC(handle);
    if (!dc || (text == nullptr && count != 0))
    {
        return FALSE;
    }
    Surface* surface = dc->Target();
    if (surface == nullptr)
    {
        return FALSE;
    }
    const FontInstance& font = FontOf(*dc);
    TextLine line;
    line.text = std::string(TextOf(text, count));
    const int width = MeasureLine(font, line.text, 0);
    const UINT align = dc->state.textAlign;
    // With TA_UPDATECP, the current position replaces x and y.
    if ((align & TA_UPDATECP) != 0)
    {
        x = dc->state.position.x;
        y = dc->state.position.y;
    }
    int left = x;
    // TA_CENTER's bits include TA_RIGHT's, so center is tested as a whole first; likewise
    // TA_BASELINE includes TA_BOTTOM. E.g. with x 100 and width 40, center gives left 80 and right
    // gives 60.
    if ((align & TA_CENTER) == TA_CENTER)
    {
        left = x - width / 2;
    }
    else if ((align & TA_RIGHT) != 0)
    {
        left = x - width;
    }
    int top = y;
    if ((align & TA_BASELINE) == TA_BASELINE)
    {
        top = y - font.Ascent();
    }
    else if ((align & TA_BOTTOM) != 0)
    {
        top = y - font.Height();
    }
    if ((align & TA_UPDATECP) != 0)
    {
        // The position moves past the text for left-aligned runs, back before it for right-aligned.
        if ((align & TA_CENTER) != TA_CENTER)
        {
            // Only x moves, and a centred run leaves it unchanged; e.g. a left-aligned run from
            // 100 with width 40 leaves the position at 140.
            dc->state.position.x = (align & TA_RIGHT) != 0 ? x - width : x + width;
        }
    }
    // DX and DY turn DC coordinates into surface coordinates.
    const int sx = left + dc->DX();
    const int sy = top + dc->DY();
    std::vector<RECT> clip;
    // The clip is bounded by the whole surface, since TextOut has no rect of its own.
    gdi::EffectiveClip(*dc, *surface, RECT{0, 0, surface->Width(), surface->Height()}, clip);
    // Glyphs may reach past their advances: all the clip may change.
    gdi::NoteDrawn(*dc, clip);
    if (dc->state.bkMode == OPAQUE)
    {
        // An opaque background covers the advance width and the full line height before the glyphs
        // are drawn.
        FillRects(*surface, clip, RECT{sx, sy, sx + width, sy + font.Height()}, gdi::PixelFromColor(dc->state.bkColor));
    }
    LineStyle style;
    style.color = gdi::PixelFromColor(dc->state.textColor);
    style.fontUnderline = dc->state.font->log.lfUnderline != 0;
    style.strikeOut = dc->state.font->log.lfStrikeOut != 0;
    // TextOut draws no '&' underlines, because line.underline stays empty.
    DrawLineText(*surface, clip, font, sx, sy, line, style);
    return TRUE;
}

int DrawText(HDC handle, LPCSTR text, int count, RECT* rect, UINT format)
{
    auto dc = gdi::FindDC(handle);
    if (!dc || rect == nullptr || (text == nullptr && count != 0))
    {
        return 0;
    }
    const FontInstance& font = FontOf(*dc);
    const std::string_view all = TextOf(text, count);
    const int rectWidth = rect->right - rect->left;
    // With DT_TABSTOP, bits 8–15 of format give the stop width in average character widths;
    // otherwise it is 8. E.g. an average width of 7 gives 56 pixels. Without DT_EXPANDTABS, tabs
    // use the font's advance.
    const int tabWidth = (format & DT_EXPANDTABS) != 0
                             ? ((format & DT_TABSTOP) != 0 ? static_cast<int>((format >> 8) & 0xFF) : 8) *
                                   font.AverageCharWidth()
                             : 0;
    const bool prefix = (format & DT_NOPREFIX) == 0;

    // Logical lines.
    std::vector<std::string_view> pieces;
    if ((format & DT_SINGLELINE) != 0)
    {
        pieces.push_back(all);
    }
    else
    {
        std::size_t start = 0;
        for (std::size_t i = 0; i < all.size(); ++i)
        {
            // CR, LF and a CR LF pair each end a line, so a CR LF pair between two words makes two
            // lines. A final break adds no empty line, and empty text gives no lines at all.
            if (all[i] == '\r' || all[i] == '\n')
            {
                pieces.push_back(all.substr(start, i - start));
                if (all[i] == '\r' && i + 1 < all.size() && all[i + 1] == '\n')
                {
                    ++i;
                }
                start = i + 1;
            }
        }
        if (start < all.size())
        {
            pieces.push_back(all.substr(start));
        }
    }
    std::vector<TextLine> lines;
    for (std::string_view piece : pieces)
    {
        TextLine line;
        if (prefix)
        {
            line = ProcessPrefix(piece);
        }
        else
        {
            line.text = std::string(piece);
        }
        // Line breaks are removed after prefix processing, so the '&' rules see the text as
        // passed.
        if ((format & DT_SINGLELINE) != 0)
        {
            // A single line shows no line breaks.
            std::erase_if(line.text, [](char c) { return c == '\r' || c == '\n'; });
        }
        // Wrapping applies only to multi-line output and uses the rect's width.
        if ((format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0)
        {
            WrapLine(line, font, rectWidth, tabWidth, lines);
        }
        else
        {
            lines.push_back(std::move(line));
        }
    }
    // All three ellipsis styles are handled alike, cutting at the end of each line.
    if ((format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) != 0)
    {
        for (TextLine& line : lines)
        {
            AddEllipsis(line, font, rectWidth, tabWidth);
        }
    }

    const int lineHeight = font.Height();
    const int totalHeight = lineHeight * static_cast<int>(lines.size());
    int maxWidth = 0;
    std::vector<int> widths;
    widths.reserve(lines.size());
    for (const TextLine& line : lines)
    {
        // Widths are measured after wrapping and ellipsis, and they drive both alignment and
        // DT_CALCRECT.
        widths.push_back(MeasureLine(font, line.text, tabWidth));
        maxWidth = std::max(maxWidth, widths.back());
    }

    int top = rect->top;
    // Vertical alignment applies only with DT_SINGLELINE; multi-line text starts at the top.
    if ((format & DT_SINGLELINE) != 0)
    {
        if ((format & DT_VCENTER) != 0)
        {
            top = rect->top + (rect->bottom - rect->top - totalHeight) / 2;
        }
        else if ((format & DT_BOTTOM) != 0)
        {
            top = rect->bottom - totalHeight;
        }
    }
    // The returned value counts from rect->top down to the text's bottom. For a rect from 0 to 30
    // with one line of 14 and DT_VCENTER, top is 8 and the result is 22.
    const int result = (top - rect->top) + totalHeight;

    if ((format & DT_CALCRECT) != 0)
    {
        // Only right and bottom change, measured from the unchanged left and top. Nothing is
        // drawn, and the plain text height is returned.
        rect->right = rect->left + maxWidth;
        rect->bottom = rect->top + totalHeight;
        return totalHeight;
    }

    Surface* surface = dc->Target();
    if (surface == nullptr)
    {
        // Without a surface to draw into, the height is still reported.
        return result;
    }
    const RECT surfaceRect{rect->left + dc->DX(), rect->top + dc->DY(), rect->right + dc->DX(), rect->bottom + dc->DY()};
    std::vector<RECT> clip;
    // DT_NOCLIP lets text spill over the whole surface; otherwise it is held to the rect.
    gdi::EffectiveClip(*dc, *surface,
                       (format & DT_NOCLIP) != 0 ? RECT{0, 0, surface->Width(), surface->Height()} : surfaceRect, clip);
    LineStyle style;
    style.color = gdi::PixelFromColor(dc->state.textColor);
    style.tabWidth = tabWidth;
    // DT_PREFIXONLY draws just the underlines, with no background either. DT_HIDEPREFIX still
    // strips the '&' characters but draws no underline.
    style.glyphs = (format & DT_PREFIXONLY) == 0;
    style.prefixUnderline = (format & DT_HIDEPREFIX) == 0;
    style.fontUnderline = dc->state.font->log.lfUnderline != 0;
    style.strikeOut = dc->state.font->log.lfStrikeOut != 0;
    const Pixel background = gdi::PixelFromColor(dc->state.bkColor);
    // Glyphs may reach past their advances: all the clip may change.
    gdi::NoteDrawn(*dc, clip);
    for (std::size_t i = 0; i < lines.size(); ++i)
    {
        int left = rect->left;
        if ((format & DT_CENTER) != 0)
        {
            // Centring uses the rect's width, so a line wider than the rect starts to the left of
            // it.
            left = rect->left + (rectWidth - widths[i]) / 2;
        }
        else if ((format & DT_RIGHT) != 0)
        {
            left = rect->right - widths[i];
        }
        const int sx = left + dc->DX();
        // Lines are stacked at the font height with no spacing between them.
        const int sy = top + static_cast<int>(i) * lineHeight + dc->DY();
        if (dc->state.bkMode == OPAQUE && style.glyphs)
        {
            FillRects(*surface, clip, RECT{sx, sy, sx + widths[i], sy + lineHeight}, background);
        }
        DrawLineText(*surface, clip, font, sx, sy, lines[i], style);
    }
    return result;
}

} // namespace win

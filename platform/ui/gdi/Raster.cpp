// Pixels, lines, rectangles and bitmap transfers. Every call resolves its context once, cuts its
// target rectangle against the clip list, and then works on whole rows.

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/GdiObjects.h"

namespace win
{

namespace
{

using gdi::DeviceContext;
using gdi::Pixel;
using gdi::Surface;

// The low 24 bits of a pixel: white, the value that inverts every channel under XOR, and the mask
// that keeps the top byte of returned colours zero.
constexpr Pixel RGB_MASK = 0x00FFFFFF;
constexpr int FILL_NOTE_MIN_ROWS = 4;

// Set writes the value; Xor flips the bits of the existing pixels that are set in the value.
enum class RowOp
{
    Set,
    Xor,
};

// Fills a surface rectangle (right and bottom excluded) within the clip.
void FillClipped(const DeviceContext& dc, Surface& surface, const RECT& rect, Pixel value, RowOp op = RowOp::Set)
{
    if (gdi::RectEmpty(rect))
    {
        return;
    }
    // Each clip rectangle is cut separately against the target and the surface bounds; pixels
    // outside every clip rectangle stay untouched, and an empty clip list draws nothing.
    for (const RECT& clip : dc.state.clip)
    {
        RECT r = gdi::IntersectRects(clip, rect);
        r = gdi::IntersectRects(r, RECT{0, 0, surface.Width(), surface.Height()});
        if (gdi::RectEmpty(r))
        {
            continue;
        }
        if (op == RowOp::Xor)
        {
            // An XOR always changes the pixels it touches, so the whole cut rectangle is noted
            // without any comparison.
            gdi::NoteDrawn(dc, r);
            for (int y = r.top; y < r.bottom; ++y)
            {
                Pixel* row = surface.RowSpan(y, r.left, r.right);
                for (int x = r.left; x < r.right; ++x)
                {
                    row[x] ^= value;
                }
            }
            continue;
        }
        // Rows already of the colour count as unchanged: a lamp filled again on every tick with
        // the colour it shows sends nothing to the display. A fill of a few rows is checked
        // faster than its note is, so only taller ones are noted.
        const bool noted = r.bottom - r.top >= FILL_NOTE_MIN_ROWS;
        if (noted && surface.StillFilled(r, value))
        {
            continue;
        }
        // Rows are read through the const view, which counts no write; only a changed span is.
        const Surface& shown = surface;
        // Starting inverted makes the noted rectangle empty (top above bottom) when no row
        // changes; for rows 10 to 20 left unchanged it is top 20, bottom 10.
        int changedTop = r.bottom;
        int changedBottom = r.top;
        for (int y = r.top; y < r.bottom; ++y)
        {
            const Pixel* row = shown.Row(y);
            // Only the span from the first differing pixel to the right edge is rewritten: with
            // left 0, right 10 and pixels 0 to 3 already of the value, columns 4 to 9 are filled.
            const Pixel* first = std::find_if(row + r.left, row + r.right, [value](Pixel p) { return p != value; });
            if (first == row + r.right)
            {
                continue;
            }
            const int from = static_cast<int>(first - row);
            Pixel* out = surface.RowSpan(y, from, r.right);
            std::fill(out + from, out + r.right, value);
            changedTop = std::min(changedTop, y);
            changedBottom = y + 1;
        }
        if (noted)
        {
            // Recorded after the rows have been written, so the note matches what the surface now
            // holds.
            surface.NoteFilled(r, value);
        }
        gdi::NoteDrawn(dc, RECT{r.left, changedTop, r.right, changedBottom});
    }
}

// Right and bottom clip edges are excluded; a point off the surface fails even when a clip
// rectangle covers it.
bool InClip(const DeviceContext& dc, const Surface& surface, int x, int y)
{
    if (!surface.Contains(x, y))
    {
        return false;
    }
    for (const RECT& r : dc.state.clip)
    {
        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
        {
            return true;
        }
    }
    return false;
}

// Shifts every edge by the DC offset, so width and height are kept.
RECT LogicalToSurface(const DeviceContext& dc, const RECT& r)
{
    return {r.left + dc.DX(), r.top + dc.DY(), r.right + dc.DX(), r.bottom + dc.DY()};
}

// On/off run lengths of the dashed pen styles, in pixels.
const int* DashPattern(UINT style, int& length)
{
    // Runs alternate on and off, starting with on: DASH is 18 pixels drawn, then 6 skipped.
    static const int DASH[] = {18, 6};
    static const int DOT[] = {3, 3};
    static const int DASHDOT[] = {9, 6, 3, 6};
    static const int DASHDOTDOT[] = {9, 3, 3, 3, 3, 3};
    switch (style)
    {
    case PS_DASH:
        length = 2;
        return DASH;
    case PS_DOT:
        length = 2;
        return DOT;
    case PS_DASHDOT:
        length = 4;
        return DASHDOT;
    case PS_DASHDOTDOT:
        length = 6;
        return DASHDOTDOT;
    default:
        length = 0;
        return nullptr;
    }
}

// A line in surface coordinates from (x0, y0) up to, not including, (x1, y1).
void DrawLine(const DeviceContext& dc, Surface& surface, const gdi::PenObject& pen, int x0, int y0, int x1, int y1)
{
    if (pen.log.lopnStyle == PS_NULL)
    {
        return;
    }
    // A pen width of 0 or less draws one pixel wide.
    const int width = std::max<int>(pen.log.lopnWidth.x, 1);
    int patternLength = 0;
    // Dash patterns apply only to one-pixel pens; wider dashed pens draw solid.
    const int* pattern = width == 1 ? DashPattern(pen.log.lopnStyle, patternLength) : nullptr;
    // Centres a thick pen on the line: width 3 gives before 1 and after 2, covering y-1 to y+1;
    // width 4 covers y-1 to y+2, so the extra pixel falls below or to the right.
    const int before = (width - 1) / 2;
    const int after = width - before;
    if (pattern == nullptr && (y0 == y1 || x0 == x1))
    {
        // Horizontal and vertical lines are rectangles: the common case in the controls.
        RECT r;
        if (y0 == y1)
        {
            // Leftwards, the start pixel is drawn and the end pixel is not, as rightwards.
            r = x1 < x0 ? RECT{x1 + 1, y0 - before, x0 + 1, y0 + after} : RECT{x0, y0 - before, x1, y0 + after};
        }
        else
        {
            if (y1 < y0)
            {
                r = {x0 - before, y1 + 1, x0 + after, y0 + 1};
            }
            else
            {
                r = {x0 - before, y0, x0 + after, y1};
            }
        }
        FillClipped(dc, surface, r, pen.pixel);
        return;
    }
    // The line's own pixels; a thick pen's squares, which reach past them, note themselves.
    gdi::NoteDrawn(dc, RECT{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1});
    // Bresenham's integer stepping with dy kept negative, so a single error term serves every
    // octant.
    const int dx = std::abs(x1 - x0);
    const int dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1;
    const int sy = y0 < y1 ? 1 : -1;
    int error = dx + dy;
    int x = x0;
    int y = y0;
    int patternIndex = 0;
    int patternLeft = pattern != nullptr ? pattern[0] : 0;
    // The loop stops on reaching the end point without drawing it, so a line from a point to
    // itself draws nothing.
    while (x != x1 || y != y1)
    {
        const bool on = pattern == nullptr || patternIndex % 2 == 0;
        if (on)
        {
            if (width == 1)
            {
                if (InClip(dc, surface, x, y))
                {
                    surface.At(x, y) = pen.pixel;
                }
            }
            else
            {
                FillClipped(dc, surface, RECT{x - before, y - before, x + after, y + after}, pen.pixel);
            }
        }
        // The pattern advances one step per pixel whether that pixel is on or off, and wraps after
        // its last run.
        if (pattern != nullptr && --patternLeft == 0)
        {
            patternIndex = (patternIndex + 1) % patternLength;
            patternLeft = pattern[patternIndex];
        }
        const int e2 = 2 * error;
        // When both tests hold, the step is diagonal.
        if (e2 >= dy)
        {
            error += dy;
            x += sx;
        }
        if (e2 <= dx)
        {
            error += dx;
            y += sy;
        }
    }
}

// A DC together with its target surface; it is false when the handle is unknown or the DC has no
// surface.
struct Target
{
    std::shared_ptr<DeviceContext> dc;
    Surface* surface = nullptr;
    explicit operator bool() const { return dc && surface != nullptr; }
};

Target Resolve(HDC handle)
{
    Target t;
    t.dc = gdi::FindDC(handle);
    if (t.dc)
    {
        t.surface = t.dc->Target();
    }
    return t;
}

// A rectangle's outline in surface coordinates with the pen, inside the bounds.
void FrameWithPen(const DeviceContext& dc, Surface& surface, const gdi::PenObject& pen, const RECT& r)
{
    if (pen.log.lopnStyle == PS_NULL || gdi::RectEmpty(r))
    {
        return;
    }
    const int w = std::max<int>(pen.log.lopnWidth.x, 1);
    int patternLength = 0;
    // Each side ends just before the next side's start, so every corner pixel is drawn exactly
    // once and the pattern runs on around the frame.
    if (w == 1 && DashPattern(pen.log.lopnStyle, patternLength) != nullptr)
    {
        DrawLine(dc, surface, pen, r.left, r.top, r.right - 1, r.top);
        DrawLine(dc, surface, pen, r.right - 1, r.top, r.right - 1, r.bottom - 1);
        DrawLine(dc, surface, pen, r.right - 1, r.bottom - 1, r.left, r.bottom - 1);
        DrawLine(dc, surface, pen, r.left, r.bottom - 1, r.left, r.top);
        return;
    }
    // Four bands of width w inside r, each clamped to r so a thick pen on a small rectangle never
    // crosses the opposite edge; corners are filled twice with the same colour.
    FillClipped(dc, surface, RECT{r.left, r.top, r.right, std::min(r.top + w, r.bottom)}, pen.pixel);
    FillClipped(dc, surface, RECT{r.left, std::max(r.bottom - w, r.top), r.right, r.bottom}, pen.pixel);
    FillClipped(dc, surface, RECT{r.left, r.top, std::min(r.left + w, r.right), r.bottom}, pen.pixel);
    FillClipped(dc, surface, RECT{std::max(r.right - w, r.left), r.top, r.right, r.bottom}, pen.pixel);
}

void FrameWithPixel(const DeviceContext& dc, Surface& surface, const RECT& r, Pixel value)
{
    if (gdi::RectEmpty(r))
    {
        return;
    }
    // The side columns span only between the top and bottom rows, so no pixel is written twice;
    // for a one-row rectangle the sides are empty.
    FillClipped(dc, surface, RECT{r.left, r.top, r.right, r.top + 1}, value);
    FillClipped(dc, surface, RECT{r.left, r.bottom - 1, r.right, r.bottom}, value);
    FillClipped(dc, surface, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, value);
    FillClipped(dc, surface, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, value);
}

Pixel ApplyRop(DWORD rop, Pixel dst, Pixel src)
{
    switch (rop)
    {
    case SRCPAINT:
        return dst | src;
    case SRCAND:
        return dst & src;
    case SRCINVERT:
        return dst ^ src;
    case NOTSRCCOPY:
        // Masked so an inverted source keeps the top byte zero; unlisted operations copy the
        // source.
        return ~src & RGB_MASK;
    default:
        return src;
    }
}

bool IsSourceRop(DWORD rop)
{
    // The operations that read a source pixel; BitBlt hands every other code to PatBlt.
    return rop == SRCCOPY || rop == SRCPAINT || rop == SRCAND || rop == SRCINVERT || rop == NOTSRCCOPY;
}

} // namespace

COLORREF SetPixel(HDC handle, int x, int y, COLORREF color)
{
    Target t = Resolve(handle);
    if (!t)
    {
        return CLR_INVALID;
    }
    const int sx = x + t.dc->DX();
    const int sy = y + t.dc->DY();
    // A point outside the clip is neither written nor noted.
    if (!InClip(*t.dc, *t.surface, sx, sy))
    {
        return CLR_INVALID;
    }
    t.surface->At(sx, sy) = gdi::PixelFromColor(color);
    gdi::NoteDrawn(*t.dc, RECT{sx, sy, sx + 1, sy + 1});
    // Returns the requested colour in 24 bits, not the stored pixel read back.
    return color & RGB_MASK;
}

COLORREF GetPixel(HDC handle, int x, int y)
{
    Target t = Resolve(handle);
    if (!t)
    {
        return CLR_INVALID;
    }
    const int sx = x + t.dc->DX();
    const int sy = y + t.dc->DY();
    if (!InClip(*t.dc, *t.surface, sx, sy))
    {
        return CLR_INVALID;
    }
    return gdi::ColorFromPixel(t.surface->At(sx, sy));
}

BOOL MoveToEx(HDC handle, int x, int y, POINT* previous)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        return FALSE;
    }
    if (previous != nullptr)
    {
        *previous = dc->state.position;
    }
    // Stores logical coordinates; the DC offset is applied only when drawing.
    dc->state.position = {x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC handle, POINT* position)
{
    auto dc = gdi::FindDC(handle);
    if (!dc || position == nullptr)
    {
        return FALSE;
    }
    *position = dc->state.position;
    return TRUE;
}

BOOL LineTo(HDC handle, int x, int y)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        return FALSE;
    }
    // Without a target surface or a pen the position still moves. The end point is not drawn, so
    // consecutive LineTo calls do not draw their shared points twice.
    if (Surface* surface = dc->Target(); surface != nullptr && dc->state.pen)
    {
        DrawLine(*dc, *surface, *dc->state.pen, dc->state.position.x + dc->DX(), dc->state.position.y + dc->DY(),
                 x + dc->DX(), y + dc->DY());
    }
    dc->state.position = {x, y};
    return TRUE;
}

BOOL Polyline(HDC handle, const POINT* points, int count)
{
    if (points == nullptr || count < 2)
    {
        return FALSE;
    }
    Target t = Resolve(handle);
    if (!t)
    {
        return FALSE;
    }
    // Uses neither the current position nor updates it; since each segment excludes its end, the
    // last point is not drawn.
    for (int i = 1; i < count; ++i)
    {
        DrawLine(*t.dc, *t.surface, *t.dc->state.pen, points[i - 1].x + t.dc->DX(), points[i - 1].y + t.dc->DY(),
                 points[i].x + t.dc->DX(), points[i].y + t.dc->DY());
    }
    return TRUE;
}

int FillRect(HDC handle, const RECT* rect, HBRUSH brush)
{
    if (rect == nullptr)
    {
        return 0;
    }
    Target t = Resolve(handle);
    auto b = gdi::FindBrush(brush);
    if (!t || !b)
    {
        return 0;
    }
    // A null brush style returns success without drawing.
    if (b->log.lbStyle != BS_NULL)
    {
        FillClipped(*t.dc, *t.surface, LogicalToSurface(*t.dc, *rect), b->pixel);
    }
    return 1;
}

int FrameRect(HDC handle, const RECT* rect, HBRUSH brush)
{
    if (rect == nullptr)
    {
        return 0;
    }
    Target t = Resolve(handle);
    auto b = gdi::FindBrush(brush);
    if (!t || !b)
    {
        return 0;
    }
    if (b->log.lbStyle != BS_NULL)
    {
        FrameWithPixel(*t.dc, *t.surface, LogicalToSurface(*t.dc, *rect), b->pixel);
    }
    return 1;
}

BOOL InvertRect(HDC handle, const RECT* rect)
{
    Target t = Resolve(handle);
    if (!t || rect == nullptr)
    {
        return FALSE;
    }
    // XOR with white inverts each channel: 0x102030 becomes 0xEFDFCF, and a second call restores
    // it.
    FillClipped(*t.dc, *t.surface, LogicalToSurface(*t.dc, *rect), RGB_MASK, RowOp::Xor);
    return TRUE;
}

BOOL Rectangle(HDC handle, int left, int top, int right, int bottom)
{
    Target t = Resolve(handle);
    if (!t)
    {
        return FALSE;
    }
    // Corners given in either order are normalised before the offset is applied.
    RECT r = LogicalToSurface(*t.dc, RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                                          std::max(top, bottom)});
    const gdi::PenObject& pen = *t.dc->state.pen;
    const gdi::BrushObject& brush = *t.dc->state.brush;
    if (pen.log.lopnStyle == PS_NULL)
    {
        // Without a pen the filled area is one pixel smaller on the right and at the bottom.
        if (brush.log.lbStyle != BS_NULL)
        {
            FillClipped(*t.dc, *t.surface, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, brush.pixel);
        }
        return TRUE;
    }
    const int w = std::max<int>(pen.log.lopnWidth.x, 1);
    if (brush.log.lbStyle != BS_NULL)
    {
        // The fill is inset by the pen width so it ends where the frame begins: r from 0 to 10
        // with w 1 fills 1 to 9, and the frame covers 0 and 9.
        FillClipped(*t.dc, *t.surface, RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, brush.pixel);
    }
    FrameWithPen(*t.dc, *t.surface, pen, r);
    return TRUE;
}

BOOL PatBlt(HDC handle, int x, int y, int width, int height, DWORD rop)
{
    Target t = Resolve(handle);
    if (!t)
    {
        return FALSE;
    }
    // Negative sizes swap the edges: x = 10 with width -4 gives left 6 and right 10.
    RECT r{x, y, x + width, y + height};
    if (width < 0)
    {
        std::swap(r.left, r.right);
    }
    if (height < 0)
    {
        std::swap(r.top, r.bottom);
    }
    r = LogicalToSurface(*t.dc, r);
    const gdi::BrushObject& brush = *t.dc->state.brush;
    switch (rop)
    {
    case PATCOPY:
        if (brush.log.lbStyle != BS_NULL)
        {
            FillClipped(*t.dc, *t.surface, r, brush.pixel);
        }
        return TRUE;
    case PATINVERT:
        if (brush.log.lbStyle != BS_NULL)
        {
            FillClipped(*t.dc, *t.surface, r, brush.pixel, RowOp::Xor);
        }
        return TRUE;
    case DSTINVERT:
        FillClipped(*t.dc, *t.surface, r, RGB_MASK, RowOp::Xor);
        return TRUE;
    case BLACKNESS:
        FillClipped(*t.dc, *t.surface, r, 0);
        return TRUE;
    case WHITENESS:
        FillClipped(*t.dc, *t.surface, r, RGB_MASK);
        return TRUE;
    default:
        // Raster codes not listed here fail without drawing.
        return FALSE;
    }
}

BOOL DrawEdge(HDC handle, RECT* rect, UINT edge, UINT flags)
{
    Target t = Resolve(handle);
    if (!t || rect == nullptr)
    {
        return FALSE;
    }
    RECT r = LogicalToSurface(*t.dc, *rect);
    auto color = [](int index) { return gdi::PixelFromColor(GetSysColor(index)); };
    struct Ring
    {
        bool present;
        Pixel topLeft;
        Pixel bottomRight;
    };
    // Each ring is one pixel wide; the outer ring is drawn first, then the inner one one pixel
    // inside it.
    Ring outer{(edge & BDR_OUTER) != 0, 0, 0};
    Ring inner{(edge & BDR_INNER) != 0, 0, 0};
    // Mono takes precedence over flat; otherwise each ring picks raised or sunken colours from its
    // own bit.
    if ((flags & BF_MONO) != 0)
    {
        outer.topLeft = outer.bottomRight = color(COLOR_WINDOWFRAME);
        inner.topLeft = inner.bottomRight = color(COLOR_WINDOW);
    }
    else if ((flags & BF_FLAT) != 0)
    {
        outer.topLeft = outer.bottomRight = color(COLOR_3DSHADOW);
        inner.topLeft = inner.bottomRight = color(COLOR_3DFACE);
    }
    else
    {
        if ((edge & BDR_RAISEDOUTER) != 0)
        {
            outer.topLeft = color(COLOR_3DLIGHT);
            outer.bottomRight = color(COLOR_3DDKSHADOW);
        }
        else
        {
            outer.topLeft = color(COLOR_3DSHADOW);
            outer.bottomRight = color(COLOR_3DHILIGHT);
        }
        if ((edge & BDR_RAISEDINNER) != 0)
        {
            inner.topLeft = color(COLOR_3DHILIGHT);
            inner.bottomRight = color(COLOR_3DSHADOW);
        }
        else
        {
            inner.topLeft = color(COLOR_3DDKSHADOW);
            inner.bottomRight = color(COLOR_3DLIGHT);
        }
    }
    for (const Ring& ring : {outer, inner})
    {
        if (!ring.present || gdi::RectEmpty(r))
        {
            continue;
        }
        // The bottom-right colour owns the top-right and bottom-left corners.
        if ((flags & BF_TOP) != 0)
        {
            FillClipped(*t.dc, *t.surface, RECT{r.left, r.top, r.right, r.top + 1}, ring.topLeft);
        }
        if ((flags & BF_LEFT) != 0)
        {
            FillClipped(*t.dc, *t.surface, RECT{r.left, r.top, r.left + 1, r.bottom}, ring.topLeft);
        }
        if ((flags & BF_RIGHT) != 0)
        {
            FillClipped(*t.dc, *t.surface, RECT{r.right - 1, r.top, r.right, r.bottom}, ring.bottomRight);
        }
        if ((flags & BF_BOTTOM) != 0)
        {
            FillClipped(*t.dc, *t.surface, RECT{r.left, r.bottom - 1, r.right, r.bottom}, ring.bottomRight);
        }
        // Only the sides that were drawn move inward, so the inner ring and the middle fill begin
        // inside them.
        r.left += (flags & BF_LEFT) != 0 ? 1 : 0;
        r.top += (flags & BF_TOP) != 0 ? 1 : 0;
        r.right -= (flags & BF_RIGHT) != 0 ? 1 : 0;
        r.bottom -= (flags & BF_BOTTOM) != 0 ? 1 : 0;
    }
    if ((flags & BF_MIDDLE) != 0)
    {
        FillClipped(*t.dc, *t.surface, r, color((flags & BF_MONO) != 0 ? COLOR_WINDOW : COLOR_3DFACE));
    }
    if ((flags & BF_ADJUST) != 0)
    {
        *rect = {r.left - t.dc->DX(), r.top - t.dc->DY(), r.right - t.dc->DX(), r.bottom - t.dc->DY()};
    }
    return TRUE;
}

BOOL DrawFocusRect(HDC handle, const RECT* rect)
{
    Target t = Resolve(handle);
    if (!t || rect == nullptr)
    {
        return FALSE;
    }
    const RECT r = LogicalToSurface(*t.dc, *rect);
    if (gdi::RectEmpty(r))
    {
        return TRUE;
    }
    // The whole rectangle is noted although only its outline changes.
    gdi::NoteDrawn(*t.dc, r);
    // Every other pixel of the outline, counted from the top-left corner, inverted.
    auto invert = [&](int x, int y) {
        // Parity from the top-left corner inverts the corner pixel and every second pixel after
        // it; XOR makes a second identical call restore the outline.
        if (((x - r.left) + (y - r.top)) % 2 == 0 && InClip(*t.dc, *t.surface, x, y))
        {
            t.surface->At(x, y) ^= RGB_MASK;
        }
    };
    for (int x = r.left; x < r.right; ++x)
    {
        invert(x, r.top);
        // A one-row rectangle would otherwise invert its only row twice, undoing it; the same
        // holds for one column below.
        if (r.bottom - 1 > r.top)
        {
            invert(x, r.bottom - 1);
        }
    }
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
    {
        invert(r.left, y);
        if (r.right - 1 > r.left)
        {
            invert(r.right - 1, y);
        }
    }
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    if (!IsSourceRop(rop))
    {
        return PatBlt(dst, x, y, width, height, rop);
    }
    Target d = Resolve(dst);
    Target s = Resolve(src);
    // An empty size returns TRUE with nothing drawn when both handles resolve.
    if (!d || !s || width <= 0 || height <= 0)
    {
        return d && s ? TRUE : FALSE;
    }
    // Source rectangle in source surface coordinates, cut to the source surface; the destination
    // follows the cut.
    int sx = srcX + s.dc->DX();
    int sy = srcY + s.dc->DY();
    int dx = x + d.dc->DX();
    int dy = y + d.dc->DY();
    int w = width;
    int h = height;
    // A source starting left of the surface moves the destination by the same amount: sx = -3 adds
    // 3 to dx, takes 3 from w and sets sx to 0.
    if (sx < 0)
    {
        dx -= sx;
        w += sx;
        sx = 0;
    }
    if (sy < 0)
    {
        dy -= sy;
        h += sy;
        sy = 0;
    }
    // Only the source edges are handled here; destination bounds and clip come from EffectiveClip
    // below.
    w = std::min(w, s.surface->Width() - sx);
    h = std::min(h, s.surface->Height() - sy);
    if (w <= 0 || h <= 0)
    {
        return TRUE;
    }
    // A copy within one surface may overlap itself: take the source first.
    Surface copy;
    const Surface* from = s.surface;
    int fromX = sx;
    int fromY = sy;
    // With one surface as both source and destination, rows written earlier could be read again as
    // source, so the source block is copied out first.
    if (s.surface == d.surface)
    {
        copy.Resize(w, h);
        for (int row = 0; row < h; ++row)
        {
            std::memcpy(copy.Row(row), s.surface->Row(sy + row) + sx, static_cast<std::size_t>(w) * sizeof(Pixel));
        }
        from = &copy;
        fromX = 0;
        fromY = 0;
    }
    const RECT dstRect{dx, dy, dx + w, dy + h};
    std::vector<RECT> clip;
    gdi::EffectiveClip(*d.dc, *d.surface, dstRect, clip);
    for (const RECT& r : clip)
    {
        gdi::NoteDrawn(*d.dc, r);
        for (int row = r.top; row < r.bottom; ++row)
        {
            // row - dy is the row within the copied block, and r.left - dx is the column offset
            // within it.
            const Pixel* in = from->Row(fromY + row - dy) + fromX + (r.left - dx);
            Pixel* out = d.surface->Row(row) + r.left;
            const int count = r.right - r.left;
            if (rop == SRCCOPY)
            {
                std::memcpy(out, in, static_cast<std::size_t>(count) * sizeof(Pixel));
            }
            else
            {
                for (int i = 0; i < count; ++i)
                {
                    out[i] = ApplyRop(rop, out[i], in[i]);
                }
            }
        }
    }
    return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop)
{
    // Equal sizes take BitBlt's direct path, which also routes non-source operations to PatBlt;
    // here they fail instead.
    if (width == srcWidth && height == srcHeight)
    {
        return BitBlt(dst, x, y, width, height, src, srcX, srcY, rop);
    }
    Target d = Resolve(dst);
    Target s = Resolve(src);
    if (!d || !s || !IsSourceRop(rop) || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0)
    {
        return FALSE;
    }
    const int dx = x + d.dc->DX();
    const int dy = y + d.dc->DY();
    const int sx = srcX + s.dc->DX();
    const int sy = srcY + s.dc->DY();
    // Nearest neighbour from a copy of the source, so overlapping surfaces stay correct.
    Surface copy(srcWidth, srcHeight);
    for (int row = 0; row < srcHeight; ++row)
    {
        for (int col = 0; col < srcWidth; ++col)
        {
            copy.At(col, row) = s.surface->Get(sx + col, sy + row);
        }
    }
    std::vector<RECT> clip;
    gdi::EffectiveClip(*d.dc, *d.surface, RECT{dx, dy, dx + width, dy + height}, clip);
    for (const RECT& r : clip)
    {
        gdi::NoteDrawn(*d.dc, r);
        for (int row = r.top; row < r.bottom; ++row)
        {
            // Nearest neighbour by truncation: height 20 from srcHeight 10 maps destination row 7
            // to 7 * 10 / 20 = 3. The product is taken in long long so it cannot overflow int.
            const int fromRow = static_cast<int>((static_cast<long long>(row - dy) * srcHeight) / height);
            const Pixel* in = copy.Row(fromRow);
            Pixel* out = d.surface->Row(row);
            for (int col = r.left; col < r.right; ++col)
            {
                const int fromCol = static_cast<int>((static_cast<long long>(col - dx) * srcWidth) / width);
                out[col] = ApplyRop(rop, out[col], in[fromCol]);
            }
        }
    }
    return TRUE;
}

} // namespace win

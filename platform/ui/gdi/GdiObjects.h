#pragma once

// Inside the drawing layer: the objects behind GDI handles, device contexts, and the tables that
// number them. Not for use outside platform/ui/gdi.

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/ui/gdi/FontEngine.h"
#include "platform/ui/gdi/GdiTypes.h"
#include "platform/ui/gdi/Surface.h"

namespace win::gdi
{

enum class ObjectKind
{
    Pen,
    Brush,
    Font,
    Bitmap,
};

struct GdiObject
{
    explicit GdiObject(ObjectKind kind) : kind(kind) {}
    virtual ~GdiObject() = default;
    const ObjectKind kind;
    bool stock = false;
};

struct PenObject : GdiObject
{
    PenObject() : GdiObject(ObjectKind::Pen) {}
    LOGPEN log;
    Pixel pixel = 0;
};

struct BrushObject : GdiObject
{
    BrushObject() : GdiObject(ObjectKind::Brush) {}
    LOGBRUSH log;
    Pixel pixel = 0;
};

struct FontObject : GdiObject
{
    FontObject() : GdiObject(ObjectKind::Font) {}
    LOGFONT log;
    const FontInstance* instance = nullptr;
};

struct BitmapObject : GdiObject
{
    BitmapObject() : GdiObject(ObjectKind::Bitmap) {}
    std::shared_ptr<Surface> surface;
    // The memory context it is selected into; a bitmap is in at most one at a time.
    HDC selectedInto = nullptr;
};

// What SaveDC keeps.
struct DCState
{
    std::shared_ptr<PenObject> pen;
    HGDIOBJ penHandle = nullptr;
    std::shared_ptr<BrushObject> brush;
    HGDIOBJ brushHandle = nullptr;
    std::shared_ptr<FontObject> font;
    HGDIOBJ fontHandle = nullptr;
    std::shared_ptr<BitmapObject> bitmap;
    HGDIOBJ bitmapHandle = nullptr;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    UINT textAlign = TA_LEFT | TA_TOP;
    POINT position = {0, 0};
    POINT viewport = {0, 0};
    // Surface coordinates. Window contexts: as given at creation, narrowed by clip calls.
    std::vector<RECT> clip;
};

struct DeviceContext
{
    HDC handle = nullptr;
    bool memory = false;
    // Window contexts: the window's surface. Memory contexts draw into state.bitmap's surface.
    std::shared_ptr<Surface> windowSurface;
    // Window contexts: the top-level window whose surface that is, when the windowing layer said.
    HWND owner = nullptr;
    // Window contexts: the bounds of the clip given at creation, which no drawing leaves.
    RECT reach = {0, 0, 0, 0};
    // The bounds of the pixels drawing through the context may have changed (surface
    // coordinates): what a released window context sends to the display.
    mutable RECT drawn = {0, 0, 0, 0};
    POINT origin = {0, 0};
    DCState state;
    std::vector<DCState> saved;
    // Released and set aside for its thread's next window context: its handle names nothing.
    bool spare = false;

    Surface* Target() const
    {
        if (memory)
        {
            return state.bitmap ? state.bitmap->surface.get() : nullptr;
        }
        return windowSurface.get();
    }
    // Logical to surface coordinates.
    int DX() const { return origin.x + state.viewport.x; }
    int DY() const { return origin.y + state.viewport.y; }
};

// Adds r, or every rectangle of a list (surface coordinates), to what drawing through dc changed.
void NoteDrawn(const DeviceContext& dc, const RECT& r);
void NoteDrawn(const DeviceContext& dc, const std::vector<RECT>& rects);

std::shared_ptr<DeviceContext> FindDC(HDC dc);
std::shared_ptr<GdiObject> FindObject(HGDIOBJ object);
template <class T> std::shared_ptr<T> FindObjectAs(HGDIOBJ object, ObjectKind kind)
{
    std::shared_ptr<GdiObject> found = FindObject(object);
    if (!found || found->kind != kind)
    {
        return nullptr;
    }
    return std::static_pointer_cast<T>(std::move(found));
}
// A brush handle, or a system colour index + 1 as window classes give it.
std::shared_ptr<BrushObject> FindBrush(HBRUSH brush);

// The clip rectangles of dc (surface coordinates) cut to the surface and to bounds.
void EffectiveClip(const DeviceContext& dc, const Surface& surface, const RECT& bounds, std::vector<RECT>& out);
// Inline: every drawing call cuts its rectangle against the clip with them.
inline bool RectEmpty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }
inline RECT IntersectRects(const RECT& a, const RECT& b)
{
    const RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                 std::min(a.bottom, b.bottom)};
    return RectEmpty(r) ? RECT{0, 0, 0, 0} : r;
}
// The smallest rectangle holding both; an empty one adds nothing.
inline RECT BoundsOfRects(const RECT& a, const RECT& b)
{
    if (RectEmpty(a))
    {
        return b;
    }
    if (RectEmpty(b))
    {
        return a;
    }
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

} // namespace win::gdi

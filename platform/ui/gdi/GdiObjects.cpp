/*
 * Keeps the tables behind every GDI handle: drawing objects and device contexts in two maps keyed
 * by handle value, plus stock objects, system colour brushes and a 1 x 1 stock bitmap whose
 * handles are fixed values decoded by arithmetic, not looked up. The maps, the lazily built stock
 * fonts and each bitmap's selectedInto are guarded by the one mutex of a never-destroyed Tables. A
 * context's own state (objects, clip, colours, viewport) is changed without that lock once FindDC
 * has handed out a shared_ptr to it. A window context released on a thread is kept as that
 * thread's single spare and handed back, handle and all, by its next CreateSurfaceDC. Clipping
 * keeps a list of surface rectangles that are cut and split, never merged.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "platform/base/Handles.h"
#include "platform/sync/LightMutex.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/GdiObjects.h"
#include "platform/ui/gdi/Png.h"

namespace win
{

namespace
{

using gdi::BitmapObject;
using gdi::BrushObject;
using gdi::DeviceContext;
using gdi::FontObject;
using gdi::GdiObject;
using gdi::ObjectKind;
using gdi::PenObject;

// Fixed handle values, far above anything the platform's handle counter reaches.
constexpr std::uintptr_t STOCK_BASE = 0xFF000000;
// Both fixed ranges step by 4, so stock index i is STOCK_BASE + 4 * i and system colour brush i is
// SYSCOLOR_BRUSH_BASE + 4 * i; Find rejects values in range that are not multiples of 4.
constexpr std::uintptr_t SYSCOLOR_BRUSH_BASE = 0xFF100000;
constexpr std::uintptr_t STOCK_BITMAP = 0xFF200000;
// Slots in the stock array; only the indices MakeBrush, MakePen or Stock fill ever yield an
// object, and the rest stay null.
constexpr int STOCK_COUNT = 20;
constexpr int SYSCOLOR_COUNT = 31;

// Handles are plain integers in pointer form; these two convert between the map keys and the
// handle types.
HGDIOBJ FromValue(std::uintptr_t value) { return reinterpret_cast<HGDIOBJ>(value); }
std::uintptr_t ValueOf(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// The classic scheme.
constexpr std::array<COLORREF, SYSCOLOR_COUNT> SYSTEM_COLORS = {
    RGB(192, 192, 192), // COLOR_SCROLLBAR
    RGB(0, 128, 128),   // COLOR_BACKGROUND
    RGB(0, 0, 128),     // COLOR_ACTIVECAPTION
    RGB(128, 128, 128), // COLOR_INACTIVECAPTION
    RGB(192, 192, 192), // COLOR_MENU
    RGB(255, 255, 255), // COLOR_WINDOW
    RGB(0, 0, 0),       // COLOR_WINDOWFRAME
    RGB(0, 0, 0),       // COLOR_MENUTEXT
    RGB(0, 0, 0),       // COLOR_WINDOWTEXT
    RGB(255, 255, 255), // COLOR_CAPTIONTEXT
    RGB(192, 192, 192), // COLOR_ACTIVEBORDER
    RGB(192, 192, 192), // COLOR_INACTIVEBORDER
    RGB(128, 128, 128), // COLOR_APPWORKSPACE
    RGB(0, 0, 128),     // COLOR_HIGHLIGHT
    RGB(255, 255, 255), // COLOR_HIGHLIGHTTEXT
    RGB(192, 192, 192), // COLOR_BTNFACE
    RGB(128, 128, 128), // COLOR_BTNSHADOW
    RGB(128, 128, 128), // COLOR_GRAYTEXT
    RGB(0, 0, 0),       // COLOR_BTNTEXT
    RGB(192, 192, 192), // COLOR_INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // COLOR_BTNHIGHLIGHT
    RGB(0, 0, 0),       // COLOR_3DDKSHADOW
    RGB(223, 223, 223), // COLOR_3DLIGHT
    RGB(0, 0, 0),       // COLOR_INFOTEXT
    RGB(255, 255, 225), // COLOR_INFOBK
    RGB(181, 181, 181), // unused index 25
    RGB(0, 0, 255),     // COLOR_HOTLIGHT
    RGB(16, 132, 208),  // COLOR_GRADIENTACTIVECAPTION
    RGB(181, 181, 181), // COLOR_GRADIENTINACTIVECAPTION
    RGB(0, 0, 128),     // COLOR_MENUHILIGHT
    RGB(192, 192, 192), // COLOR_MENUBAR
};

// Negative widths become 0. The stored LOGPEN colour drops the top byte, so GetObject reports a
// plain RGB value. The pixel is converted from the full colour.
std::shared_ptr<PenObject> MakePen(UINT style, int width, COLORREF color)
{
    auto pen = std::make_shared<PenObject>();
    pen->log.lopnStyle = style;
    pen->log.lopnWidth = {std::max(width, 0), 0};
    pen->log.lopnColor = color & 0x00FFFFFF;
    pen->pixel = gdi::PixelFromColor(color);
    return pen;
}

// Shared by CreateSolidBrush, CreateBrushIndirect, the stock brushes and the system colour
// brushes; the same masking as MakePen applies to the LOGBRUSH colour.
std::shared_ptr<BrushObject> MakeBrush(UINT style, COLORREF color)
{
    auto brush = std::make_shared<BrushObject>();
    brush->log.lbStyle = style;
    brush->log.lbColor = color & 0x00FFFFFF;
    brush->pixel = gdi::PixelFromColor(color);
    return brush;
}

// The face name is forced to end inside the array before the font engine reads it. The instance
// pointer comes from AcquireFontInstance, which the header promises is never null and lives until
// exit, so the object holds it without owning it.
std::shared_ptr<FontObject> MakeFont(const LOGFONT& log)
{
    auto font = std::make_shared<FontObject>();
    font->log = log;
    font->log.lfFaceName[LF_FACESIZE - 1] = '\0';
    font->instance = gdi::AcquireFontInstance(font->log);
    return font;
}

// Builds the LOGFONT of a lazily made stock font: a negative height asks for that character
// height, a positive one for that cell height, as LOGFONT heights mean.
LOGFONT StockFontLog(const char* face, LONG height, LONG weight)
{
    LOGFONT log;
    log.lfHeight = height;
    log.lfWeight = weight;
    std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
    return log;
}

// The one process-wide store. mutex guards both maps, the lazy fill of stock, and every bitmap's
// selectedInto.
struct Tables
{
    LightMutex mutex;
    std::unordered_map<std::uintptr_t, std::shared_ptr<GdiObject>> objects;
    std::unordered_map<std::uintptr_t, std::shared_ptr<DeviceContext>> contexts;
    std::array<std::shared_ptr<GdiObject>, STOCK_COUNT> stock;
    std::array<std::shared_ptr<BrushObject>, SYSCOLOR_COUNT> sysBrushes;
    std::shared_ptr<BitmapObject> stockBitmap;

    // Brushes, pens, system colour brushes and the stock bitmap are made here; the stock flag set
    // at the end makes DeleteObject ignore them and SelectObject skip selectedInto tracking for
    // them.
    Tables()
    {
        auto stockBrush = [this](int index, UINT style, COLORREF color) { stock[index] = MakeBrush(style, color); };
        auto stockPen = [this](int index, UINT style, COLORREF color) { stock[index] = MakePen(style, 1, color); };
        stockBrush(WHITE_BRUSH, BS_SOLID, RGB(255, 255, 255));
        stockBrush(LTGRAY_BRUSH, BS_SOLID, RGB(192, 192, 192));
        stockBrush(GRAY_BRUSH, BS_SOLID, RGB(128, 128, 128));
        stockBrush(DKGRAY_BRUSH, BS_SOLID, RGB(64, 64, 64));
        stockBrush(BLACK_BRUSH, BS_SOLID, RGB(0, 0, 0));
        stockBrush(NULL_BRUSH, BS_NULL, RGB(0, 0, 0));
        stockPen(WHITE_PEN, PS_SOLID, RGB(255, 255, 255));
        stockPen(BLACK_PEN, PS_SOLID, RGB(0, 0, 0));
        stockPen(NULL_PEN, PS_NULL, RGB(0, 0, 0));
        // Fonts are made on first use (FontStock), so a program that never draws text never
        // loads a face.
        for (int i = 0; i < SYSCOLOR_COUNT; ++i)
        {
            sysBrushes[i] = MakeBrush(BS_SOLID, SYSTEM_COLORS[i]);
            sysBrushes[i]->stock = true;
        }
        stockBitmap = std::make_shared<BitmapObject>();
        stockBitmap->surface = std::make_shared<gdi::Surface>(1, 1);
        stockBitmap->stock = true;
        for (auto& object : stock)
        {
            if (object)
            {
                object->stock = true;
            }
        }
    }

    // Caller holds the mutex.
    std::shared_ptr<GdiObject> Stock(int index)
    {
        // Out-of-range indices and slots that are neither filled here nor a stock font give null,
        // which GetStockObject turns into a null handle.
        if (index < 0 || index >= STOCK_COUNT)
        {
            return nullptr;
        }
        if (!stock[index])
        {
            std::shared_ptr<FontObject> font;
            switch (index)
            {
            // The three fixed-pitch stock fonts share one Courier New request, but each index gets
            // its own FontObject when first asked for.
            case OEM_FIXED_FONT:
            case ANSI_FIXED_FONT:
            case SYSTEM_FIXED_FONT:
                font = MakeFont(StockFontLog("Courier New", -13, FW_NORMAL));
                break;
            case ANSI_VAR_FONT:
                font = MakeFont(StockFontLog("MS Sans Serif", -11, FW_NORMAL));
                break;
            case SYSTEM_FONT:
            case DEVICE_DEFAULT_FONT:
                // The one stock font asked for by cell height (16) and bold weight; it is also the
                // font every new context starts with.
                font = MakeFont(StockFontLog("System", 16, FW_BOLD));
                break;
            case DEFAULT_GUI_FONT:
                font = MakeFont(StockFontLog("MS Shell Dlg", -11, FW_NORMAL));
                break;
            default:
                return nullptr;
            }
            font->stock = true;
            stock[index] = font;
        }
        return stock[index];
    }

    // Caller holds the mutex.
    std::shared_ptr<GdiObject> Find(HGDIOBJ handle)
    {
        // Tried in order: stock range, system colour brush range, the stock bitmap value, then the
        // map. For example 0xFF000008 is stock index 2, and 0xFF10003C is the system colour brush
        // for entry 15.
        const std::uintptr_t value = ValueOf(handle);
        if (value >= STOCK_BASE && value < STOCK_BASE + STOCK_COUNT * 4 && value % 4 == 0)
        {
            return Stock(static_cast<int>((value - STOCK_BASE) / 4));
        }
        if (value >= SYSCOLOR_BRUSH_BASE && value < SYSCOLOR_BRUSH_BASE + SYSCOLOR_COUNT * 4 && value % 4 == 0)
        {
            return sysBrushes[(value - SYSCOLOR_BRUSH_BASE) / 4];
        }
        if (value == STOCK_BITMAP)
        {
            return stockBitmap;
        }
        auto it = objects.find(value);
        return it == objects.end() ? nullptr : it->second;
    }

    // The handle value is drawn before the lock is taken; only the map insertion needs the mutex.
    HGDIOBJ Insert(std::shared_ptr<GdiObject> object)
    {
        const std::uintptr_t value = AllocateHandleValue();
        std::lock_guard lock(mutex);
        objects.emplace(value, std::move(object));
        return FromValue(value);
    }
};

Tables& GetTables()
{
    // Never destroyed, so contexts released from static destructors still find their tables.
    static Tables* tables = new Tables;
    return *tables;
}

// The inverse of the stock branch in Find: index 3 gives 0xFF00000C.
HGDIOBJ StockHandle(int index) { return FromValue(STOCK_BASE + static_cast<std::uintptr_t>(index) * 4); }

// Built once, under the tables' lock, on the first context created. Every new context starts from
// a copy: black pen, white brush and the System stock font, each with its fixed handle.
const gdi::DCState& DefaultState()
{
    // Stock objects live as long as the tables, that is for good.
    static const gdi::DCState defaults = []
    {
        Tables& tables = GetTables();
        std::lock_guard lock(tables.mutex);
        gdi::DCState state;
        state.pen = std::static_pointer_cast<PenObject>(tables.Stock(BLACK_PEN));
        state.penHandle = StockHandle(BLACK_PEN);
        state.brush = std::static_pointer_cast<BrushObject>(tables.Stock(WHITE_BRUSH));
        state.brushHandle = StockHandle(WHITE_BRUSH);
        state.font = std::static_pointer_cast<FontObject>(tables.Stock(SYSTEM_FONT));
        state.fontHandle = StockHandle(SYSTEM_FONT);
        return state;
    }();
    return defaults;
}

// Gives the context its handle before it enters the map, so DeleteDCLocked and the reuse path can
// read dc->handle.
HDC InsertDC(std::shared_ptr<DeviceContext> dc)
{
    const std::uintptr_t value = AllocateHandleValue();
    dc->handle = reinterpret_cast<HDC>(value);
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    tables.contexts.emplace(value, dc);
    return dc->handle;
}

// A window context released on a thread stays in the table, handle and all, set aside for the
// thread's next GetDC, as a window manager's cached contexts are: a control drawn through its
// own context on every timer tick then costs no allocation and no table change.
struct SpareDC
{
    std::shared_ptr<DeviceContext> dc;

    ~SpareDC();
};

// At most one spare per thread; DeleteDCLocked fills it and CreateSurfaceDC empties it by moving
// out of it.
thread_local SpareDC t_spareDC;
// Set once the thread's spare has gone with the thread's other objects: contexts released later
// (from static destructors at exit) are simply deleted. Trivial, so valid to the thread's end.
thread_local bool t_spareGone = false;

// Runs at thread exit. The flag is set first, so any context released later on this thread goes
// straight to deletion. The spare's entry is then removed from the map so no table slot outlives
// the thread.
SpareDC::~SpareDC()
{
    t_spareGone = true;
    if (!dc)
    {
        return;
    }
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    tables.contexts.erase(ValueOf(dc->handle));
    dc.reset();
}

// A memory context may draw anywhere on its selected bitmap; with no target the list stays empty
// and nothing is drawn. Any narrower clip set before is dropped.
void ResetMemoryClip(DeviceContext& dc)
{
    dc.state.clip.clear();
    if (const gdi::Surface* surface = dc.Target())
    {
        dc.state.clip.push_back({0, 0, surface->Width(), surface->Height()});
    }
}

// A live context's entry, or end() for a handle that names none (a spare names none). Lock held.
auto FindLiveDCLocked(Tables& tables, HDC handle)
{
    // Spare entries stay in the map but are treated as missing, so DeleteDC, SelectObject and the
    // rest fail on a released context's handle until the context is reused.
    auto it = tables.contexts.find(ValueOf(handle));
    return it == tables.contexts.end() || it->second->spare ? tables.contexts.end() : it;
}

// Deletes the live context at `it`, or sets it aside as its thread's spare. Lock held.
void DeleteDCLocked(Tables& tables, decltype(Tables::contexts)::iterator it)
{
    DeviceContext& dc = *it->second;
    // Clears selectedInto on every bitmap this context holds, current or saved, but only where it
    // still names this context, so each bitmap can be selected elsewhere.
    auto release = [&](const gdi::DCState& state) {
        if (state.bitmap && state.bitmap->selectedInto == dc.handle)
        {
            state.bitmap->selectedInto = nullptr;
        }
    };
    release(dc.state);
    for (const gdi::DCState& state : dc.saved)
    {
        release(state);
    }
    // A context is set aside only when it is a window context, the thread's spare slot is still
    // alive and empty, and the map holds the only reference. Any other holder, such as a FindDC
    // result still in use on another thread, forces deletion. Saved states and the window surface
    // are dropped so the spare keeps no surface alive.
    if (!dc.memory && !t_spareGone && !t_spareDC.dc && it->second.use_count() == 1)
    {
        dc.spare = true;
        dc.saved.clear();
        dc.windowSurface.reset();
        t_spareDC.dc = it->second;
        return;
    }
    tables.contexts.erase(it);
}

} // namespace

namespace gdi
{

// Hands out a shared reference so the caller can use the context after the lock is released. That
// extra count also keeps DeleteDCLocked from making it a spare while it is in use.
std::shared_ptr<DeviceContext> FindDC(HDC dc)
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    auto it = FindLiveDCLocked(tables, dc);
    return it == tables.contexts.end() ? nullptr : it->second;
}

std::shared_ptr<GdiObject> FindObject(HGDIOBJ object)
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    return tables.Find(object);
}

std::shared_ptr<BrushObject> FindBrush(HBRUSH brush)
{
    const std::uintptr_t value = ValueOf(brush);
    // Values 1 to 31 are taken as system colour index + 1, as window class backgrounds give them:
    // COLOR_BTNFACE + 1, that is 16, yields sysBrushes[15].
    if (value >= 1 && value <= SYSCOLOR_COUNT)
    {
        Tables& tables = GetTables();
        std::lock_guard lock(tables.mutex);
        return tables.sysBrushes[value - 1];
    }
    return FindObjectAs<BrushObject>(brush, ObjectKind::Brush);
}

HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const std::vector<RECT>& clip, HWND owner)
{
    return CreateSurfaceDC(std::move(surface), origin, clip.data(), clip.size(), owner);
}

// A null surface gives no context. With a spare available, the context object and its handle value
// are reused, so a released window context's handle is returned again to that thread's next
// caller.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const RECT* clip, std::size_t count, HWND owner)
{
    if (!surface)
    {
        return nullptr;
    }
    // A spare is touched by no other thread: no handle names it, and it was set aside only
    // when nobody else held it.
    std::shared_ptr<DeviceContext> dc = t_spareGone ? nullptr : std::move(t_spareDC.dc);
    const bool reused = dc != nullptr;
    if (!reused)
    {
        dc = std::make_shared<DeviceContext>();
    }
    dc->windowSurface = std::move(surface);
    dc->owner = owner;
    dc->origin = origin;
    // reach collects the bounds of the given clip and drawn the bounds of later drawing; both
    // start empty on a reused context too.
    dc->reach = RECT{0, 0, 0, 0};
    dc->drawn = RECT{0, 0, 0, 0};
    // Copied over a spare's state, the defaults leave alike objects' counts alone and the clip's
    // storage in place.
    dc->state = DefaultState();
    // Empty rectangles are skipped, so a list of only empty rectangles leaves a context that draws
    // nothing.
    for (std::size_t k = 0; k < count; ++k)
    {
        const RECT& r = clip[k];
        if (RectEmpty(r))
        {
            continue;
        }
        dc->reach = BoundsOfRects(dc->reach, r);
        dc->state.clip.push_back(r);
    }
    if (!reused)
    {
        return InsertDC(std::move(dc));
    }
    // Other threads read spare under the lock while looking handles up, so it is cleared under the
    // lock.
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    dc->spare = false;
    return dc->handle;
}

// Widens the bounds of what this context has drawn; DeleteWindowDC reports them cut to the clip's
// reach.
void NoteDrawn(const DeviceContext& dc, const RECT& r)
{
    dc.drawn = BoundsOfRects(dc.drawn, r);
}

void NoteDrawn(const DeviceContext& dc, const std::vector<RECT>& rects)
{
    for (const RECT& r : rects)
    {
        NoteDrawn(dc, r);
    }
}

RECT DeleteWindowDC(HDC handle, HWND* owner)
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    auto it = FindLiveDCLocked(tables, handle);
    if (it == tables.contexts.end())
    {
        *owner = nullptr;
        return RECT{0, 0, 0, 0};
    }
    const DeviceContext& dc = *it->second;
    *owner = dc.owner;
    // Drawing outside the clip changed nothing, so drawn is cut to reach: with reach {0, 0, 100,
    // 80} and drawn {90, 70, 120, 90} the result is {90, 70, 100, 80}.
    const RECT drawn = dc.memory ? RECT{0, 0, 0, 0} : IntersectRects(dc.drawn, dc.reach);
    DeleteDCLocked(tables, it);
    return drawn;
}

// A memory context answers with its selected bitmap's surface, which drawing through the context
// changes. A window context answers with the surface it was made over, which a spare does not
// keep.
std::shared_ptr<Surface> SurfaceOfDC(HDC handle)
{
    auto dc = FindDC(handle);
    if (!dc)
    {
        return nullptr;
    }
    if (dc->memory)
    {
        return dc->state.bitmap ? dc->state.bitmap->surface : nullptr;
    }
    return dc->windowSurface;
}

std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP bitmap)
{
    auto object = FindObjectAs<BitmapObject>(bitmap, ObjectKind::Bitmap);
    return object ? object->surface : nullptr;
}

// Copies the surface, so later changes to the argument do not reach the bitmap; an empty surface
// gives no bitmap.
HBITMAP CreateBitmapFromSurface(const Surface& surface)
{
    if (surface.Empty())
    {
        return nullptr;
    }
    auto bitmap = std::make_shared<BitmapObject>();
    bitmap->surface = std::make_shared<Surface>(surface);
    return static_cast<HBITMAP>(GetTables().Insert(std::move(bitmap)));
}

std::size_t LiveObjectCount()
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    return tables.objects.size();
}

std::size_t LiveDCCount()
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    // Set-aside contexts are released ones.
    return static_cast<std::size_t>(std::count_if(tables.contexts.begin(), tables.contexts.end(),
                                                  [](const auto& entry) { return !entry.second->spare; }));
}

// Cuts each clip rectangle to bounds and to the surface, leaving out what becomes empty. When
// bounds misses the surface entirely, out is left empty.
void EffectiveClip(const DeviceContext& dc, const Surface& surface, const RECT& bounds, std::vector<RECT>& out)
{
    out.clear();
    const RECT limit = IntersectRects(bounds, RECT{0, 0, surface.Width(), surface.Height()});
    if (RectEmpty(limit))
    {
        return;
    }
    for (const RECT& r : dc.state.clip)
    {
        const RECT cut = IntersectRects(r, limit);
        if (!RectEmpty(cut))
        {
            out.push_back(cut);
        }
    }
}

} // namespace gdi

HPEN CreatePen(int style, int width, COLORREF color)
{
    // Styles outside PS_SOLID to PS_INSIDEFRAME are refused with a null handle, not coerced.
    if (style < PS_SOLID || style > PS_INSIDEFRAME)
    {
        return nullptr;
    }
    return static_cast<HPEN>(GetTables().Insert(MakePen(static_cast<UINT>(style), width, color)));
}

HPEN CreatePenIndirect(const LOGPEN* logPen)
{
    if (logPen == nullptr)
    {
        return nullptr;
    }
    return CreatePen(static_cast<int>(logPen->lopnStyle), logPen->lopnWidth.x, logPen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    return static_cast<HBRUSH>(GetTables().Insert(MakeBrush(BS_SOLID, color)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush)
{
    // Only solid and null brushes exist here; any other style gives a null handle.
    if (logBrush == nullptr || (logBrush->lbStyle != BS_SOLID && logBrush->lbStyle != BS_NULL))
    {
        return nullptr;
    }
    return static_cast<HBRUSH>(GetTables().Insert(MakeBrush(logBrush->lbStyle, logBrush->lbColor)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR faceName)
{
    LOGFONT log;
    log.lfHeight = height;
    log.lfWidth = width;
    log.lfEscapement = escapement;
    log.lfOrientation = orientation;
    log.lfWeight = weight;
    // The flag arguments are reduced to 0 or 1, so any non-zero DWORD means on. A null face name
    // leaves lfFaceName as the LOGFONT was constructed.
    log.lfItalic = static_cast<BYTE>(italic != 0);
    log.lfUnderline = static_cast<BYTE>(underline != 0);
    log.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
    log.lfCharSet = static_cast<BYTE>(charSet);
    log.lfOutPrecision = static_cast<BYTE>(outPrecision);
    log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    log.lfQuality = static_cast<BYTE>(quality);
    log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName != nullptr)
    {
        std::strncpy(log.lfFaceName, faceName, LF_FACESIZE - 1);
    }
    return CreateFontIndirect(&log);
}

HFONT CreateFontIndirect(const LOGFONT* logFont)
{
    if (logFont == nullptr)
    {
        return nullptr;
    }
    return static_cast<HFONT>(GetTables().Insert(MakeFont(*logFont)));
}

HGDIOBJ GetStockObject(int index)
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    // May build a stock font on this first request, under the lock; the handle is the fixed value,
    // never a map key.
    return tables.Stock(index) ? StockHandle(index) : nullptr;
}

BOOL DeleteObject(HGDIOBJ object)
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    std::shared_ptr<GdiObject> found = tables.Find(object);
    if (!found)
    {
        return FALSE;
    }
    // Stock objects cannot be deleted; the call succeeds and changes nothing.
    if (found->stock)
    {
        return TRUE;
    }
    // Removes only the table's reference; contexts with the object selected keep their own
    // shared_ptr and draw with it until something else is selected.
    tables.objects.erase(ValueOf(object));
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ object)
{
    // Contexts are tried first. Both kinds draw handle values from the same counter, so a value
    // names at most one of them.
    if (auto dc = gdi::FindDC(static_cast<HDC>(object)))
    {
        return dc->memory ? OBJ_MEMDC : OBJ_DC;
    }
    auto found = gdi::FindObject(object);
    if (!found)
    {
        return 0;
    }
    switch (found->kind)
    {
    case ObjectKind::Pen:
        return OBJ_PEN;
    case ObjectKind::Brush:
        return OBJ_BRUSH;
    case ObjectKind::Font:
        return OBJ_FONT;
    case ObjectKind::Bitmap:
        return OBJ_BITMAP;
    }
    return 0;
}

int GetObject(HGDIOBJ object, int size, void* buffer)
{
    auto found = gdi::FindObject(object);
    if (!found)
    {
        return 0;
    }
    // Follows GetObject's protocol: a null buffer asks for the size, a buffer smaller than the
    // record gives 0 and is left untouched.
    auto copy = [&](const auto& record) -> int {
        const int needed = static_cast<int>(sizeof record);
        if (buffer == nullptr)
        {
            return needed;
        }
        if (size < needed)
        {
            return 0;
        }
        std::memcpy(buffer, &record, sizeof record);
        return needed;
    };
    switch (found->kind)
    {
    case ObjectKind::Pen:
        return copy(static_cast<const PenObject&>(*found).log);
    case ObjectKind::Brush:
        return copy(static_cast<const BrushObject&>(*found).log);
    case ObjectKind::Font:
        return copy(static_cast<const FontObject&>(*found).log);
    case ObjectKind::Bitmap:
    {
        // Every bitmap is reported as one plane of 32 bits per pixel, with the surface's stride as
        // its row width in bytes.
        const gdi::Surface& surface = *static_cast<const BitmapObject&>(*found).surface;
        BITMAP bm;
        bm.bmType = 0;
        bm.bmWidth = surface.Width();
        bm.bmHeight = surface.Height();
        bm.bmWidthBytes = surface.Stride();
        bm.bmPlanes = 1;
        bm.bmBitsPixel = 32;
        return copy(bm);
    }
    }
    return 0;
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || planes != 1 ||
        (bitsPerPixel != 1 && bitsPerPixel != 24 && bitsPerPixel != 32))
    {
        return nullptr;
    }
    gdi::Surface surface(width, height);
    if (bits != nullptr)
    {
        const auto* in = static_cast<const unsigned char*>(bits);
        // Rows are padded to 16 bits, as bitmap bits are.
        const std::size_t rowBytes = ((static_cast<std::size_t>(width) * bitsPerPixel + 15) / 16) * 2;
        for (int y = 0; y < height; ++y)
        {
            const unsigned char* row = in + rowBytes * y;
            gdi::Pixel* out = surface.Row(y);
            for (int x = 0; x < width; ++x)
            {
                if (bitsPerPixel == 1)
                {
                    // Bit 7 of each byte is the leftmost pixel: x = 9 reads byte 1 with mask 0x40.
                    // A set bit gives white, a clear bit black.
                    out[x] = (row[x >> 3] & (0x80 >> (x & 7))) != 0 ? 0x00FFFFFF : 0;
                }
                else if (bitsPerPixel == 24)
                {
                    const unsigned char* p = row + x * 3;
                    // Bytes come in B, G, R order and are packed as R << 16 | G << 8 | B with the
                    // top byte zero; the 32-bit form skips each fourth byte.
                    out[x] = (static_cast<gdi::Pixel>(p[2]) << 16) | (static_cast<gdi::Pixel>(p[1]) << 8) | p[0];
                }
                else
                {
                    const unsigned char* p = row + x * 4;
                    out[x] = (static_cast<gdi::Pixel>(p[2]) << 16) | (static_cast<gdi::Pixel>(p[1]) << 8) | p[0];
                }
            }
        }
    }
    return gdi::CreateBitmapFromSurface(surface);
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height)
{
    // A null context is accepted; a handle naming no live context is refused. The result never
    // depends on the context beyond that check.
    if (dc != nullptr && !gdi::FindDC(dc))
    {
        return nullptr;
    }
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    {
        return nullptr;
    }
    return gdi::CreateBitmapFromSurface(gdi::Surface(width, height));
}

HBITMAP LoadBitmapFromPng(const unsigned char* data, std::size_t size)
{
    std::optional<gdi::Surface> surface = gdi::DecodePng(data, size);
    return surface ? gdi::CreateBitmapFromSurface(*surface) : nullptr;
}

COLORREF GetSysColor(int index)
{
    if (index < 0 || index >= SYSCOLOR_COUNT)
    {
        return 0;
    }
    return SYSTEM_COLORS[index];
}

HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index >= SYSCOLOR_COUNT)
    {
        return nullptr;
    }
    // Always the fixed handle for the index; the brush itself lives in sysBrushes from the tables'
    // construction on.
    return static_cast<HBRUSH>(FromValue(SYSCOLOR_BRUSH_BASE + static_cast<std::uintptr_t>(index) * 4));
}

HDC CreateCompatibleDC(HDC dc)
{
    if (dc != nullptr && !gdi::FindDC(dc))
    {
        return nullptr;
    }
    auto memory = std::make_shared<DeviceContext>();
    memory->memory = true;
    // A memory context starts with the default objects and the stock 1 x 1 bitmap, so its clip is
    // {0, 0, 1, 1} until a real bitmap is selected.
    memory->state = DefaultState();
    {
        Tables& tables = GetTables();
        std::lock_guard lock(tables.mutex);
        memory->state.bitmap = tables.stockBitmap;
    }
    memory->state.bitmapHandle = FromValue(STOCK_BITMAP);
    ResetMemoryClip(*memory);
    return InsertDC(std::move(memory));
}

BOOL DeleteDC(HDC handle)
{
    Tables& tables = GetTables();
    std::lock_guard lock(tables.mutex);
    auto it = FindLiveDCLocked(tables, handle);
    if (it == tables.contexts.end())
    {
        return FALSE;
    }
    DeleteDCLocked(tables, it);
    return TRUE;
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    // One look into the tables for the context and the object: a meter selects two pens for
    // every segment it draws.
    Tables& tables = GetTables();
    std::unique_lock lock(tables.mutex);
    auto it = FindLiveDCLocked(tables, handle);
    if (it == tables.contexts.end())
    {
        return nullptr;
    }
    // Context and object are looked up under the same lock, so neither can be deleted between the
    // two lookups.
    std::shared_ptr<GdiObject> found = tables.Find(object);
    if (!found)
    {
        return nullptr;
    }
    DeviceContext* dc = it->second.get();
    gdi::DCState& state = dc->state;
    HGDIOBJ previous = nullptr;
    switch (found->kind)
    {
    // Each case returns the handle that was selected, which may be one since deleted; the object
    // itself lives on as long as some context or saved state holds it.
    case ObjectKind::Pen:
        previous = state.penHandle;
        state.pen = std::static_pointer_cast<PenObject>(std::move(found));
        state.penHandle = object;
        break;
    case ObjectKind::Brush:
        previous = state.brushHandle;
        state.brush = std::static_pointer_cast<BrushObject>(std::move(found));
        state.brushHandle = object;
        break;
    case ObjectKind::Font:
        previous = state.fontHandle;
        state.font = std::static_pointer_cast<FontObject>(std::move(found));
        state.fontHandle = object;
        break;
    case ObjectKind::Bitmap:
    {
        auto bitmap = std::static_pointer_cast<BitmapObject>(std::move(found));
        // Bitmaps go only into memory contexts, and into one at a time.
        if (!dc->memory || (!bitmap->stock && bitmap->selectedInto != nullptr && bitmap->selectedInto != handle))
        {
            // Fails without changing anything when the context is a window context, or the bitmap
            // is already selected into another context; reselecting into the same context is
            // allowed.
            return nullptr;
        }
        previous = state.bitmapHandle;
        if (state.bitmap && state.bitmap->selectedInto == handle)
        {
            state.bitmap->selectedInto = nullptr;
        }
        // Stock bitmaps are never marked, so the 1 x 1 stock bitmap can sit in any number of
        // memory contexts at once.
        if (!bitmap->stock)
        {
            bitmap->selectedInto = handle;
        }
        state.bitmap = std::move(bitmap);
        state.bitmapHandle = object;
        // Selecting a bitmap widens the clip to the whole new bitmap, dropping any
        // IntersectClipRect or ExcludeClipRect done before.
        ResetMemoryClip(*dc);
        break;
    }
    }
    return previous;
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        return nullptr;
    }
    // Returns handles as recorded at selection; after a DeleteObject the handle may no longer name
    // anything.
    switch (type)
    {
    case OBJ_PEN:
        return dc->state.penHandle;
    case OBJ_BRUSH:
        return dc->state.brushHandle;
    case OBJ_FONT:
        return dc->state.fontHandle;
    case OBJ_BITMAP:
        return dc->state.bitmapHandle;
    default:
        return nullptr;
    }
}

int SaveDC(HDC handle)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        return 0;
    }
    // The whole state is copied, clip and viewport included; the result is the new depth, 1 for
    // the first save.
    dc->saved.push_back(dc->state);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC handle, int savedDC)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        return FALSE;
    }
    const int count = static_cast<int>(dc->saved.size());
    // Negative values count back from the newest save: with 3 saved, -1 is level 3 and -3 is level
    // 1. Restoring a level also discards every save above it.
    const int level = savedDC < 0 ? count + 1 + savedDC : savedDC;
    if (level < 1 || level > count)
    {
        return FALSE;
    }
    gdi::DCState restored = dc->saved[level - 1];
    dc->saved.resize(level - 1);
    {
        Tables& tables = GetTables();
        std::lock_guard lock(tables.mutex);
        // Bitmap ownership moves with the restore: the bitmap being replaced lets go of this
        // context if it still names it, and the restored one, unless stock, is marked as selected
        // here again.
        if (dc->state.bitmap != restored.bitmap)
        {
            if (dc->state.bitmap && dc->state.bitmap->selectedInto == handle)
            {
                dc->state.bitmap->selectedInto = nullptr;
            }
            if (restored.bitmap && !restored.bitmap->stock)
            {
                restored.bitmap->selectedInto = handle;
            }
        }
    }
    dc->state = std::move(restored);
    return TRUE;
}

int GetDeviceCaps(HDC handle, int index)
{
    auto dc = gdi::FindDC(handle);
    const gdi::Surface* surface = dc ? dc->Target() : nullptr;
    // Only the sizes depend on the context, read from its target surface, and are 0 for a bad
    // handle; depth, planes and 96 dots per inch are fixed for every context.
    switch (index)
    {
    case HORZRES:
        return surface ? surface->Width() : 0;
    case VERTRES:
        return surface ? surface->Height() : 0;
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    default:
        return 0;
    }
}

BOOL SetViewportOrgEx(HDC handle, int x, int y, POINT* previous)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        return FALSE;
    }
    if (previous != nullptr)
    {
        *previous = dc->state.viewport;
    }
    // The viewport is part of the saved state, so SaveDC and RestoreDC save and restore it too.
    dc->state.viewport = {x, y};
    return TRUE;
}

BOOL GetViewportOrgEx(HDC handle, POINT* origin)
{
    auto dc = gdi::FindDC(handle);
    if (!dc || origin == nullptr)
    {
        return FALSE;
    }
    *origin = dc->state.viewport;
    return TRUE;
}

BOOL OffsetViewportOrgEx(HDC handle, int dx, int dy, POINT* previous)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        return FALSE;
    }
    if (previous != nullptr)
    {
        *previous = dc->state.viewport;
    }
    // previous receives the origin before the offset: from (10, 5), an offset of (3, -2) reports
    // (10, 5) and leaves (13, 3).
    dc->state.viewport.x += dx;
    dc->state.viewport.y += dy;
    return TRUE;
}

namespace
{

// Judged by the number of rectangles, not by their shape: two rectangles that together form one
// rectangle still count as COMPLEXREGION.
int ClipComplexity(const DeviceContext& dc)
{
    if (dc.state.clip.empty())
    {
        return NULLREGION;
    }
    return dc.state.clip.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Corners may come in any order: (10, 20, 5, 8) becomes {5, 8, 10, 20} before being shifted into
// surface coordinates by the context's DX and DY.
RECT ToSurface(const DeviceContext& dc, int left, int top, int right, int bottom)
{
    RECT r{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
    r.left += dc.DX();
    r.right += dc.DX();
    r.top += dc.DY();
    r.bottom += dc.DY();
    return r;
}

} // namespace

int IntersectClipRect(HDC handle, int left, int top, int right, int bottom)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        return ERROR;
    }
    const RECT cut = ToSurface(*dc, left, top, right, bottom);
    std::vector<RECT> clip;
    for (const RECT& r : dc->state.clip)
    {
        // Each clip rectangle is cut to the new rectangle separately. Rectangles that fall wholly
        // outside it drop out, and when all do the result is NULLREGION and nothing is drawn.
        const RECT i = gdi::IntersectRects(r, cut);
        if (!gdi::RectEmpty(i))
        {
            clip.push_back(i);
        }
    }
    dc->state.clip = std::move(clip);
    return ClipComplexity(*dc);
}

int ExcludeClipRect(HDC handle, int left, int top, int right, int bottom)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        return ERROR;
    }
    const RECT cut = ToSurface(*dc, left, top, right, bottom);
    std::vector<RECT> clip;
    for (const RECT& r : dc->state.clip)
    {
        // Rectangles the excluded area misses are kept whole; the rest are split into up to four
        // pieces, so the list can grow by three per rectangle each call.
        const RECT i = gdi::IntersectRects(r, cut);
        if (gdi::RectEmpty(i))
        {
            clip.push_back(r);
            continue;
        }
        // What is left of r around i: a band above, a band below, and the two sides between.
        const RECT pieces[] = {
            {r.left, r.top, r.right, i.top},
            {r.left, i.bottom, r.right, r.bottom},
            {r.left, i.top, i.left, i.bottom},
            {i.right, i.top, r.right, i.bottom},
        };
        for (const RECT& piece : pieces)
        {
            if (!gdi::RectEmpty(piece))
            {
                clip.push_back(piece);
            }
        }
    }
    dc->state.clip = std::move(clip);
    return ClipComplexity(*dc);
}

int GetClipBox(HDC handle, RECT* rect)
{
    auto dc = gdi::FindDC(handle);
    if (!dc || rect == nullptr)
    {
        return ERROR;
    }
    RECT box{0, 0, 0, 0};
    if (const gdi::Surface* surface = dc->Target())
    {
        std::vector<RECT> clip;
        // The clip as drawing sees it, cut to the target surface; its bounding box is then shifted
        // back by DX and DY into logical coordinates.
        gdi::EffectiveClip(*dc, *surface, RECT{0, 0, surface->Width(), surface->Height()}, clip);
        bool first = true;
        for (const RECT& r : clip)
        {
            if (first)
            {
                box = r;
                first = false;
            }
            else
            {
                box = {std::min(box.left, r.left), std::min(box.top, r.top), std::max(box.right, r.right),
                       std::max(box.bottom, r.bottom)};
            }
        }
        if (!first)
        {
            box.left -= dc->DX();
            box.right -= dc->DX();
            box.top -= dc->DY();
            box.bottom -= dc->DY();
        }
    }
    *rect = box;
    // A context with no target or nothing left to draw reports an empty box and NULLREGION;
    // otherwise the kind is judged by rectangle count as ClipComplexity does.
    return gdi::RectEmpty(box) ? NULLREGION : ClipComplexity(*dc);
}

COLORREF SetTextColor(HDC handle, COLORREF color)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        return CLR_INVALID;
    }
    // The top byte is dropped before storing, and the previous colour is returned; CLR_INVALID
    // means the handle names no live context.
    return std::exchange(dc->state.textColor, color & 0x00FFFFFF);
}

COLORREF GetTextColor(HDC handle)
{
    auto dc = gdi::FindDC(handle);
    return dc ? dc->state.textColor : CLR_INVALID;
}

COLORREF SetBkColor(HDC handle, COLORREF color)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        return CLR_INVALID;
    }
    return std::exchange(dc->state.bkColor, color & 0x00FFFFFF);
}

COLORREF GetBkColor(HDC handle)
{
    auto dc = gdi::FindDC(handle);
    return dc ? dc->state.bkColor : CLR_INVALID;
}

int SetBkMode(HDC handle, int mode)
{
    auto dc = gdi::FindDC(handle);
    // Only TRANSPARENT and OPAQUE are taken; anything else returns 0 and leaves the mode as it
    // was.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
    {
        return 0;
    }
    return std::exchange(dc->state.bkMode, mode);
}

int GetBkMode(HDC handle)
{
    auto dc = gdi::FindDC(handle);
    return dc ? dc->state.bkMode : 0;
}

UINT SetTextAlign(HDC handle, UINT align)
{
    auto dc = gdi::FindDC(handle);
    if (!dc)
    {
        // 0xFFFFFFFF is the failure value for a bad handle, since 0 is a valid alignment.
        return 0xFFFFFFFF;
    }
    return std::exchange(dc->state.textAlign, align);
}

UINT GetTextAlign(HDC handle)
{
    auto dc = gdi::FindDC(handle);
    return dc ? dc->state.textAlign : 0xFFFFFFFF;
}

} // namespace win

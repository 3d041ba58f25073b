/*
 * Keeps icons and cursors as a color surface plus a mask surface in one process-wide registry that
 * hands out integer handles. Images come either from a module's PNG resources, decoded with libpng
 * and thresholded on alpha, or, for a null module, from 32-pixel drawings made with Canvas.
 * LoadShared caches each (module, type, id) and marks the object shared, so DestroyIcon leaves it
 * registered. Drawing turns both surfaces into temporary GDI bitmaps on every call and combines
 * them in a mask-AND, image-XOR pair. The current cursor is held per thread and passed on to the
 * display each time it is set.
 */
#include "platform/ui/Icon.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "platform/base/LastError.h"
#include "platform/ui/Display.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Surface.h"

namespace win
{
namespace
{

using gdi::Pixel;
using gdi::Surface;

struct IconObject
{
    Surface color; // black where transparent
    Surface mask; // white where transparent, black where opaque
    // True for icons and false for cursors; GetIconInfo reports it as fIcon.
    bool icon = true;
    // Pixel in the image that marks the pointer position; stays (0, 0) unless the source supplies
    // one.
    POINT hotSpot{};
    // Set only by LoadShared; DestroyIcon returns TRUE for a shared object but keeps it in the
    // registry.
    bool shared = false;
    // A system cursor's IDC_ number, 0 for every other image.
    UINT systemCursorId = 0;
};

// Process-wide registry; every access to either map holds the mutex.
struct Icons
{
    std::mutex mutex;
    // Values are shared_ptr so that a caller holding the result of Find keeps a valid object even
    // if DestroyIcon erases the entry meanwhile.
    std::map<std::uintptr_t, std::shared_ptr<IconObject>> objects;
    // Shared icons and cursors by (module, kind, id).
    std::map<std::tuple<std::uintptr_t, UINT, UINT>, HICON> loaded;
    // Handle values only grow, so the value of a destroyed handle is not handed out again and Find
    // on it fails.
    std::uintptr_t next = 0x10000;
};

Icons& Reg()
{
    // Allocated once and never deleted, so the registry stays usable during static destruction.
    static auto* icons = new Icons;
    return *icons;
}

// One current cursor per thread, null until that thread calls SetCursor.
thread_local HCURSOR t_cursor = nullptr;

// Looks the handle up under the lock; a null or unknown handle gives null.
std::shared_ptr<IconObject> Find(HICON icon)
{
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    auto it = reg.objects.find(reinterpret_cast<std::uintptr_t>(icon));
    return it == reg.objects.end() ? nullptr : it->second;
}

HICON Add(std::shared_ptr<IconObject> object)
{
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    // The handle is the counter value cast to a pointer, so handles start at 0x10000.
    std::uintptr_t value = reg.next++;
    reg.objects[value] = std::move(object);
    return reinterpret_cast<HICON>(value);
}

// An image with alpha: opaque where alpha is at least half.
std::shared_ptr<IconObject> FromBgra(int width, int height, const std::vector<std::uint8_t>& bgra)
{
    auto object = std::make_shared<IconObject>();
    object->color = Surface(width, height, 0);
    // The mask starts all white and the color all black, so every pixel below the alpha threshold
    // stays transparent with the black color that ICONINFO expects there.
    object->mask = Surface(width, height, 0xFFFFFF);
    for (int y = 0; y < height; ++y)
    {
        for (int x = 0; x < width; ++x)
        {
            const std::uint8_t* p = &bgra[(static_cast<std::size_t>(y) * width + x) * 4];
            // The bgra buffer must hold width * height * 4 bytes in row order. An alpha of 128
            // makes the pixel opaque; 127 leaves it transparent.
            if (p[3] >= 128)
            {
                // Bytes B, G, R become the Pixel 0xRRGGBB; the mask pixel turns black to mark it
                // opaque.
                object->color.At(x, y) = (static_cast<Pixel>(p[2]) << 16) | (static_cast<Pixel>(p[1]) << 8) | p[0];
                object->mask.At(x, y) = 0;
            }
        }
    }
    return object;
}

std::shared_ptr<IconObject> DecodePngWithAlpha(const unsigned char* data, std::size_t size)
{
    // A null pointer or an empty buffer gives null without calling libpng.
    if (data == nullptr || size == 0)
    {
        return nullptr;
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Reads only the header here; width, height and the stored format are filled in.
    if (png_image_begin_read_from_memory(&image, data, size) == 0)
    {
        return nullptr;
    }
    // Asks libpng to convert to 4-byte BGRA, the layout FromBgra reads; PNG_IMAGE_SIZE then sizes
    // the buffer for that format.
    image.format = PNG_FORMAT_BGRA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows; on failure the image is freed and null
    // returned.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        png_image_free(&image);
        return nullptr;
    }
    return FromBgra(static_cast<int>(image.width), static_cast<int>(image.height), pixels);
}

// The standard images, drawn here so they look the same on every machine.
class Canvas
{
public:
    // All bytes start at zero, so every pixel is transparent until something is drawn on it.
    explicit Canvas(int size) : m_size(size), m_bgra(static_cast<std::size_t>(size) * size * 4, 0) {}

    void Set(int x, int y, COLORREF c)
    {
        // Points outside the square are dropped silently, which lets shapes run over the edge.
        if (x < 0 || y < 0 || x >= m_size || y >= m_size)
        {
            return;
        }
        std::uint8_t* p = &m_bgra[(static_cast<std::size_t>(y) * m_size + x) * 4];
        p[0] = GetBValue(c);
        p[1] = GetGValue(c);
        p[2] = GetRValue(c);
        // Full alpha so that FromBgra treats each drawn pixel as opaque.
        p[3] = 255;
    }
    void Disc(double cx, double cy, double r, COLORREF c)
    {
        for (int y = 0; y < m_size; ++y)
        {
            for (int x = 0; x < m_size; ++x)
            {
                // Tests pixel centers. For Disc(16, 16, 15), pixel (16, 1) has dx 0.5 and dy
                // -14.5, 210.5 <= 225, and is drawn; pixel (16, 0) gives 240.25 and is not.
                double dx = x + 0.5 - cx;
                double dy = y + 0.5 - cy;
                if (dx * dx + dy * dy <= r * r)
                {
                    Set(x, y, c);
                }
            }
        }
    }
    // Right and bottom are exclusive.
    void Box(int left, int top, int right, int bottom, COLORREF c)
    {
        for (int y = top; y < bottom; ++y)
        {
            for (int x = left; x < right; ++x)
            {
                Set(x, y, c);
            }
        }
    }
    // Passes the drawing through FromBgra, so only the drawn pixels show.
    std::shared_ptr<IconObject> Finish() const { return FromBgra(m_size, m_size, m_bgra); }

private:
    int m_size;
    std::vector<std::uint8_t> m_bgra;
};

std::shared_ptr<IconObject> StandardIcon(UINT id)
{
    Canvas canvas(32);
    const COLORREF white = RGB(255, 255, 255);
    switch (id)
    {
    // Two diagonals of 2x2 boxes; for i = 9 the boxes cover columns 9-10 on rows 9-10 and rows
    // 21-22.
    case 32513: // hand: a red disc with a white cross
        canvas.Disc(16, 16, 15, RGB(0xC0, 0, 0));
        for (int i = 9; i < 23; ++i)
        {
            canvas.Box(i, i, i + 2, i + 2, white);
            canvas.Box(i, 31 - i - 1, i + 2, 31 - i + 1, white);
        }
        break;
    case 32514: // question: a blue disc with a white question mark
        canvas.Disc(16, 16, 15, RGB(0, 0x40, 0xC0));
        canvas.Box(11, 7, 21, 10, white);
        canvas.Box(18, 10, 21, 15, white);
        canvas.Box(15, 14, 19, 17, white);
        canvas.Box(15, 17, 18, 20, white);
        canvas.Box(15, 22, 18, 25, white);
        break;
    // Each row widens by one pixel every two rows: at y = 2 half is 1 (columns 15-16), at y = 29
    // half is 14 (columns 2-29).
    case 32515: // exclamation: a yellow triangle with a black mark
        for (int y = 2; y < 30; ++y)
        {
            int half = (y - 2) / 2 + 1;
            canvas.Box(16 - half, y, 16 + half, y + 1, RGB(0xFF, 0xD0, 0));
        }
        canvas.Box(15, 10, 18, 22, RGB(0, 0, 0));
        canvas.Box(15, 24, 18, 27, RGB(0, 0, 0));
        break;
    case 32516: // asterisk: a blue disc with a white "i"
        canvas.Disc(16, 16, 15, RGB(0, 0x40, 0xC0));
        canvas.Box(14, 7, 18, 11, white);
        canvas.Box(14, 13, 18, 25, white);
        break;
    // Also taken by IDI_APPLICATION, IDI_WINLOGO and any other id from 32512 up that has no case.
    default: // application: a window
        canvas.Box(2, 4, 30, 28, RGB(0, 0, 0));
        canvas.Box(3, 5, 29, 9, RGB(0, 0, 0x80));
        canvas.Box(3, 9, 29, 27, white);
        break;
    }
    return canvas.Finish();
}

std::shared_ptr<IconObject> StandardCursor(UINT id)
{
    Canvas canvas(32);
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF white = RGB(255, 255, 255);
    // Stays (0, 0), the arrow's tip, for the default case.
    POINT hot{};
    switch (id)
    {
    // The same number means a hand for icons; the type in LoadShared's cache key keeps the two
    // apart.
    case 32513: // I-beam
        canvas.Box(12, 4, 21, 6, black);
        canvas.Box(15, 6, 17, 26, black);
        canvas.Box(12, 26, 21, 28, black);
        hot = {16, 16};
        break;
    case 32515: // cross and the sizing cursors
    case 32642:
    case 32643:
    case 32644:
    case 32645:
    case 32646:
        canvas.Box(15, 4, 17, 28, black);
        canvas.Box(4, 15, 28, 17, black);
        hot = {16, 16};
        break;
    case 32514: // wait: an hourglass
        for (int y = 4; y < 28; ++y)
        {
            // A black row one pixel wider on each side, then a white row inside it, leaves a
            // one-pixel outline. At y = 4 half is 7 (black 8-24, white 9-23); at y = 16 half is 1
            // (black 14-17, white 15-16).
            int half = std::abs(16 - y) / 2 + 1;
            canvas.Box(16 - half - 1, y, 16 + half + 1, y + 1, black);
            canvas.Box(16 - half, y, 16 + half, y + 1, white);
        }
        hot = {16, 16};
        break;
    case 32648: // no
        canvas.Disc(16, 16, 12, RGB(0xC0, 0, 0));
        canvas.Disc(16, 16, 9, white);
        for (int i = 8; i < 24; ++i)
        {
            canvas.Box(i, i, i + 3, i + 3, RGB(0xC0, 0, 0));
        }
        hot = {16, 16};
        break;
    // Row y is black from column 0 up to y + 1 (capped at 11); rows 2 to 14 are white inside that
    // from column 1 up to y (capped at 10); the box below is the tail.
    default: // arrow (also the hand, the up arrow, help and app-starting)
        for (int y = 0; y < 17; ++y)
        {
            canvas.Box(0, y, std::min(y + 1, 11), y + 1, black);
            if (y >= 2 && y < 15)
            {
                canvas.Box(1, y, std::min(y, 10), y + 1, white);
            }
        }
        canvas.Box(5, 17, 8, 21, black);
        break;
    }
    auto object = canvas.Finish();
    // A drawn cursor is never flagged as an icon, whatever its hot spot.
    object->icon = false;
    object->hotSpot = hot;
    return object;
}

// Returns one handle per (module, type, id) for the whole process, creating the object the first
// time.
HICON LoadShared(HINSTANCE module, LPCSTR name, UINT type)
{
    UINT id = ResourceIdFromName(name);
    // A name that ResourceIdFromName maps to 0 gives null without setting the last error.
    if (id == 0)
    {
        return nullptr;
    }
    auto key = std::make_tuple(reinterpret_cast<std::uintptr_t>(module), type, id);
    {
        auto& reg = Reg();
        std::lock_guard lock(reg.mutex);
        // Fast path: a cached handle is returned under the lock without building anything.
        if (auto it = reg.loaded.find(key); it != reg.loaded.end())
        {
            return it->second;
        }
    }
    std::shared_ptr<IconObject> object;
    // Drawn images only for a null module and ids from 32512 up; everything else goes to the
    // module's resources.
    if (module == nullptr && id >= 32512)
    {
        object = type == IMAGE_ICON ? StandardIcon(id) : StandardCursor(id);
        if (type == IMAGE_CURSOR)
        {
            // Only drawn system cursors record their id, for SystemCursorId.
            object->systemCursorId = id;
        }
    }
    else if (const ImageResource* image = FindImageResource(module, name, type))
    {
        object = DecodePngWithAlpha(image->png, image->size);
        if (object)
        {
            object->icon = type == IMAGE_ICON;
            object->hotSpot = image->hotSpot;
        }
    }
    if (!object)
    {
        // Both a missing resource and an undecodable PNG end here.
        SetLastError(ERROR_NOT_FOUND);
        return nullptr;
    }
    object->shared = true;
    // Add takes the registry lock itself, so it runs before the lock is taken again below;
    // std::mutex is not recursive.
    HICON handle = Add(object);
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    // Another thread may have loaded it meanwhile; one handle per resource either way.
    auto [it, inserted] = reg.loaded.emplace(key, handle);
    if (!inserted)
    {
        // This thread lost the race: its own handle is dropped and the winner's returned.
        reg.objects.erase(reinterpret_cast<std::uintptr_t>(handle));
    }
    return it->second;
}

// Each call builds a new bitmap; the caller deletes it.
HBITMAP BitmapOf(const Surface& surface) { return gdi::CreateBitmapFromSurface(surface); }

} // namespace

HICON LoadIcon(HINSTANCE module, LPCSTR name) { return LoadShared(module, name, IMAGE_ICON); }

HCURSOR LoadCursor(HINSTANCE module, LPCSTR name) { return LoadShared(module, name, IMAGE_CURSOR); }

HICON CreateIconIndirect(const ICONINFO* info)
{
    // The mask is required; the color bitmap may be null.
    if (info == nullptr || info->hbmMask == nullptr)
    {
        return nullptr;
    }
    auto mask = gdi::SurfaceOfBitmap(info->hbmMask);
    if (!mask)
    {
        return nullptr;
    }
    auto object = std::make_shared<IconObject>();
    object->mask = *mask;
    if (info->hbmColor != nullptr)
    {
        auto color = gdi::SurfaceOfBitmap(info->hbmColor);
        if (!color)
        {
            return nullptr;
        }
        object->color = *color;
        // The color surface is brought to the mask's size, since the mask alone decides the icon's
        // size.
        object->color.Resize(mask->Width(), mask->Height());
    }
    else
    {
        // Without a color bitmap the color is all black, so the XOR pass of DrawIconEx changes
        // nothing and only the mask shows.
        object->color = Surface(mask->Width(), mask->Height(), 0);
    }
    object->icon = info->fIcon != FALSE;
    object->hotSpot = {static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
    // Created icons are not shared and carry no system cursor id, so DestroyIcon removes them.
    return Add(object);
}

BOOL GetIconInfo(HICON icon, ICONINFO* info)
{
    auto object = Find(icon);
    if (!object || info == nullptr)
    {
        return FALSE;
    }
    info->fIcon = object->icon ? TRUE : FALSE;
    info->xHotspot = static_cast<DWORD>(object->hotSpot.x);
    info->yHotspot = static_cast<DWORD>(object->hotSpot.y);
    // New bitmaps on every call, built from the stored surfaces.
    info->hbmMask = BitmapOf(object->mask);
    info->hbmColor = BitmapOf(object->color);
    return TRUE;
}

BOOL DestroyIcon(HICON icon)
{
    auto& reg = Reg();
    std::lock_guard lock(reg.mutex);
    auto it = reg.objects.find(reinterpret_cast<std::uintptr_t>(icon));
    if (it == reg.objects.end())
    {
        return FALSE;
    }
    // Shared images stay registered and still report success.
    if (!it->second->shared)
    {
        reg.objects.erase(it);
    }
    return TRUE;
}

BOOL DestroyCursor(HCURSOR cursor) { return DestroyIcon(cursor); }

BOOL GetIconSize(HICON icon, SIZE* size)
{
    auto object = Find(icon);
    if (!object || size == nullptr)
    {
        return FALSE;
    }
    // The size comes from the mask, which CreateIconIndirect keeps the color surface matched to.
    size->cx = object->mask.Width();
    size->cy = object->mask.Height();
    return TRUE;
}

// The step and brush arguments take no part in the drawing.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT, HBRUSH, UINT flags)
{
    auto object = Find(icon);
    if (!object || dc == nullptr)
    {
        return FALSE;
    }
    int width = object->mask.Width();
    int height = object->mask.Height();
    if (cx == 0)
    {
        cx = width;
    }
    if (cy == 0)
    {
        cy = height;
    }
    // Flags with neither DI_MASK nor DI_IMAGE, such as DI_DEFAULTSIZE alone, draw both passes.
    if ((flags & DI_NORMAL) == 0)
    {
        flags |= DI_NORMAL;
    }
    // Temporary bitmaps for this one draw, deleted before returning.
    HBITMAP mask = BitmapOf(object->mask);
    HBITMAP color = BitmapOf(object->color);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, mask);
    // The classic two passes: the mask clears what the image covers, the image is then put in.
    bool both = (flags & DI_NORMAL) == DI_NORMAL;
    // With both passes the mask is ANDed in: its black opaque pixels clear the destination and its
    // white ones keep it; a single pass copies the bitmap as it is.
    if (flags & DI_MASK)
    {
        StretchBlt(dc, x, y, cx, cy, memory, 0, 0, width, height, both ? SRCAND : SRCCOPY);
    }
    if (flags & DI_IMAGE)
    {
        SelectObject(memory, color);
        // XOR with the color: opaque pixels land on the cleared area, and the black transparent
        // pixels leave the destination unchanged.
        StretchBlt(dc, x, y, cx, cy, memory, 0, 0, width, height, both ? SRCINVERT : SRCCOPY);
    }
    // The original object goes back into the memory DC before the DC and the bitmaps are deleted.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(mask);
    DeleteObject(color);
    return TRUE;
}

BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR previous = t_cursor;
    t_cursor = cursor;
    // Passed to the display on every call, even when the cursor is unchanged.
    ShowCursorOnDisplay(cursor);
    return previous;
}

HCURSOR GetCursor() { return t_cursor; }

UINT SystemCursorId(HCURSOR cursor)
{
    // 0 for unknown handles and for every image that is not a drawn system cursor.
    auto object = Find(cursor);
    return object ? object->systemCursorId : 0;
}

HICON CreateIconFromPng(const unsigned char* data, std::size_t size, BOOL icon, POINT hotSpot)
{
    // Null data, an empty buffer or bytes libpng cannot read give null.
    auto object = DecodePngWithAlpha(data, size);
    if (!object)
    {
        return nullptr;
    }
    object->icon = icon != FALSE;
    object->hotSpot = hotSpot;
    return Add(object);
}

} // namespace win

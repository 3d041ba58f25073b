/*
 * Image lists kept as heap objects and handed out as HIMAGELIST. Each holds fixed-size images
 * decoded into pixel arrays with a transparency flag per pixel. Every handle is recorded in a set
 * guarded by a mutex, and every entry point checks its handle against that set before use. The
 * lock covers only the set, not a list's contents. Images enter by cutting a bitmap into tiles cx
 * wide in AddFromSurfaces, and ImageList_Draw paints them back pixel by pixel.
 */
#include "platform/ui/controls/ImageList.h"

#include <mutex>
#include <set>
#include <vector>

#include "platform/ui/Icon.h"
#include "platform/ui/gdi/Gdi.h"
#include "platform/ui/gdi/Surface.h"

namespace win
{

// pixels and transparent are row-major arrays of cx*cy entries for each image. When background is
// CLR_NONE there is no background colour.
struct IMAGELIST_
{
    int cx = 0;
    int cy = 0;
    UINT flags = 0;
    int grow = 1;
    COLORREF background = CLR_NONE;
    struct Image
    {
        std::vector<gdi::Pixel> pixels;
        std::vector<bool> transparent;
    };
    std::vector<Image> images;
};

namespace
{

std::mutex g_listsMutex;
std::set<HIMAGELIST> g_lists;

// Rejects null, handles not made by ImageList_Create, and handles already destroyed.
bool Valid(HIMAGELIST list)
{
    std::lock_guard lock(g_listsMutex);
    return list != nullptr && g_lists.count(list) != 0;
}

// Cuts a bitmap into images of the list's size; transparency from the mask surface (white
// where transparent) or from a colour.
int AddFromSurfaces(HIMAGELIST list, const gdi::Surface& image, const gdi::Surface* mask, const COLORREF* maskColor)
{
    // A bitmap narrower than one tile adds nothing and returns -1. Columns left over after whole
    // tiles are ignored, so a strip 50 wide with cx 16 adds 3 images and returns the first one's
    // index.
    if (list->cx <= 0 || list->cy <= 0 || image.Width() < list->cx)
    {
        return -1;
    }
    int first = static_cast<int>(list->images.size());
    int count = image.Width() / list->cx;
    bool useMask = (list->flags & ILC_MASK) != 0;
    for (int n = 0; n < count; ++n)
    {
        IMAGELIST_::Image entry;
        entry.pixels.resize(static_cast<std::size_t>(list->cx) * list->cy);
        entry.transparent.resize(entry.pixels.size(), false);
        for (int y = 0; y < list->cy; ++y)
        {
            for (int x = 0; x < list->cx; ++x)
            {
                int sx = n * list->cx + x;
                gdi::Pixel p = image.Get(sx, y);
                bool clear = false;
                // Transparency applies only with ILC_MASK. A mask surface wins over a colour, and
                // a white mask pixel means the image pixel is clear.
                if (useMask && mask != nullptr)
                {
                    clear = (mask->Get(sx, y) & 0xFFFFFF) == 0xFFFFFF;
                }
                else if (useMask && maskColor != nullptr)
                {
                    clear = (p & 0xFFFFFF) == gdi::PixelFromColor(*maskColor);
                }
                std::size_t i = static_cast<std::size_t>(y) * list->cx + x;
                entry.pixels[i] = p;
                entry.transparent[i] = clear;
            }
        }
        list->images.push_back(std::move(entry));
    }
    return first;
}

} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow)
{
    if (cx <= 0 || cy <= 0)
    {
        return nullptr;
    }
    auto* list = new IMAGELIST_;
    list->cx = cx;
    list->cy = cy;
    list->flags = flags;
    list->grow = grow;
    list->images.reserve(static_cast<std::size_t>(initial > 0 ? initial : 0));
    std::lock_guard lock(g_listsMutex);
    g_lists.insert(list);
    return list;
}

BOOL ImageList_Destroy(HIMAGELIST list)
{
    {
        std::lock_guard lock(g_listsMutex);
        // The handle leaves the set under the lock before it is deleted, so destroying the same
        // handle a second time returns FALSE.
        if (list == nullptr || g_lists.erase(list) == 0)
        {
            return FALSE;
        }
    }
    delete list;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST list)
{
    return Valid(list) ? static_cast<int>(list->images.size()) : 0;
}

BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy)
{
    if (!Valid(list) || cx == nullptr || cy == nullptr)
    {
        return FALSE;
    }
    *cx = list->cx;
    *cy = list->cy;
    return TRUE;
}

int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask)
{
    if (!Valid(list))
    {
        return -1;
    }
    auto surface = gdi::SurfaceOfBitmap(image);
    if (!surface)
    {
        return -1;
    }
    auto maskSurface = mask != nullptr ? gdi::SurfaceOfBitmap(mask) : nullptr;
    return AddFromSurfaces(list, *surface, maskSurface.get(), nullptr);
}

int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColor)
{
    if (!Valid(list))
    {
        return -1;
    }
    auto surface = gdi::SurfaceOfBitmap(image);
    if (!surface)
    {
        return -1;
    }
    // ILC_MASK is forced on for this call only, so the colour key applies even to lists made
    // without it.
    UINT saved = list->flags;
    list->flags |= ILC_MASK;
    int index = AddFromSurfaces(list, *surface, nullptr, &maskColor);
    list->flags = saved;
    return index;
}

int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon)
{
    if (!Valid(list))
    {
        return -1;
    }
    ICONINFO info;
    if (!GetIconInfo(icon, &info))
    {
        return -1;
    }
    auto color = gdi::SurfaceOfBitmap(info.hbmColor);
    auto mask = gdi::SurfaceOfBitmap(info.hbmMask);
    int result = -1;
    if (color)
    {
        // Icons are scaled to the list's size by nearest pixel.
        gdi::Surface scaled(list->cx, list->cy);
        gdi::Surface scaledMask(list->cx, list->cy, 0);
        for (int y = 0; y < list->cy; ++y)
        {
            for (int x = 0; x < list->cx; ++x)
            {
                // Nearest-pixel scaling: a 32x32 icon drawn into 16x16 reads source column 10 for
                // x=5.
                int sx = x * color->Width() / list->cx;
                int sy = y * color->Height() / list->cy;
                scaled.At(x, y) = color->Get(sx, sy);
                // With no mask every mask pixel is 0, so the whole icon is opaque.
                scaledMask.At(x, y) = mask ? mask->Get(sx, sy) : 0;
            }
        }
        UINT saved = list->flags;
        list->flags |= ILC_MASK;
        std::size_t before = list->images.size();
        AddFromSurfaces(list, scaled, &scaledMask, nullptr);
        list->flags = saved;
        // The scaled icon is appended. A valid index then moves it into that slot; otherwise, for
        // example with -1, it stays appended and its new index is returned.
        if (list->images.size() > before)
        {
            result = static_cast<int>(before);
            if (index >= 0 && index < static_cast<int>(before))
            {
                list->images[static_cast<std::size_t>(index)] = std::move(list->images.back());
                list->images.pop_back();
                result = index;
            }
        }
    }
    // Both bitmaps from GetIconInfo are deleted on every path once that call has succeeded.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return result;
}

BOOL ImageList_Remove(HIMAGELIST list, int index)
{
    if (!Valid(list))
    {
        return FALSE;
    }
    // -1 clears the whole list. Removing one image moves every later image down one index.
    if (index == -1)
    {
        list->images.clear();
        return TRUE;
    }
    if (index < 0 || index >= static_cast<int>(list->images.size()))
    {
        return FALSE;
    }
    list->images.erase(list->images.begin() + index);
    return TRUE;
}

COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF color)
{
    if (!Valid(list))
    {
        return CLR_NONE;
    }
    COLORREF previous = list->background;
    list->background = color;
    return previous;
}

BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style)
{
    if (!Valid(list) || index < 0 || index >= static_cast<int>(list->images.size()))
    {
        return FALSE;
    }
    const IMAGELIST_::Image& image = list->images[static_cast<std::size_t>(index)];
    // Clear pixels are skipped when ILD_TRANSPARENT is asked for or the list has no background.
    // Otherwise they take the background colour.
    bool honourMask = (style & ILD_TRANSPARENT) || list->background == CLR_NONE;
    COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    for (int row = 0; row < list->cy; ++row)
    {
        for (int col = 0; col < list->cx; ++col)
        {
            std::size_t i = static_cast<std::size_t>(row) * list->cx + col;
            bool clear = image.transparent[i];
            COLORREF color = gdi::ColorFromPixel(image.pixels[i]);
            if (style & ILD_MASK)
            {
                // ILD_MASK paints the mask itself: white where the image is clear and black
                // elsewhere.
                SetPixel(dc, x + col, y + row, clear ? RGB(255, 255, 255) : RGB(0, 0, 0));
                continue;
            }
            if (clear)
            {
                if (honourMask)
                {
                    continue;
                }
                color = list->background;
            }
            // ILD_FOCUS alone tints one pixel in four, where (row + col) % 4 is 0.
            if (style & (ILD_SELECTED | ILD_FOCUS))
            {
                // Blended towards the highlight colour, every other pixel for 50 %.
                bool blend = (style & ILD_SELECTED) ? ((row + col) % 2 == 0) : ((row + col) % 4 == 0);
                if (blend)
                {
                    color = highlight;
                }
            }
            SetPixel(dc, x + col, y + row, color);
        }
    }
    return TRUE;
}

} // namespace win

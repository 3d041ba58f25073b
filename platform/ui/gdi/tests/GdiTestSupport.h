/*
 * Gives each drawing test a Surface filled with BACKGROUND and a device context drawing into it,
 * and answers pixel questions against that fill. The constructor clips the context to the whole
 * surface unless a clip list is given. Touched, CountTouched and TouchedBox treat any pixel that
 * differs from BACKGROUND as drawn, so ink of exactly the background value is invisible to them.
 */
#pragma once

// A window-like surface with a device context over it, and pixel queries for the drawing tests.

#include <memory>
#include <vector>

#include "platform/ui/gdi/Gdi.h"

namespace win::gdi::testing
{

constexpr Pixel BACKGROUND = 0x00FFFFFF;

// Owns the context and frees it in the destructor; copying is deleted because two copies would
// delete the same HDC.
struct Canvas
{
    explicit Canvas(int width = 40, int height = 30, POINT origin = {0, 0}, std::vector<RECT> clip = {})
        : surface(std::make_shared<Surface>(width, height, BACKGROUND))
    {
        // With no clip rectangles given, the clip becomes the whole surface, so nothing drawn
        // inside the bounds is dropped.
        if (clip.empty())
        {
            clip.push_back({0, 0, width, height});
        }
        dc = CreateSurfaceDC(surface, origin, clip);
    }
    ~Canvas() { DeleteDC(dc); }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    Pixel At(int x, int y) const { return surface->At(x, y); }
    bool Touched(int x, int y) const { return surface->At(x, y) != BACKGROUND; }
    int CountTouched() const
    {
        int n = 0;
        for (int y = 0; y < surface->Height(); ++y)
        {
            for (int x = 0; x < surface->Width(); ++x)
            {
                n += Touched(x, y) ? 1 : 0;
            }
        }
        return n;
    }
    // Bounding box of every changed pixel; empty when none changed.
    RECT TouchedBox() const
    {
        // Starts inverted (left at width, right at 0) so the first touched pixel sets every edge;
        // e.g. one pixel at (3,5) gives {3,5,4,6}, with right and bottom exclusive.
        RECT box{surface->Width(), surface->Height(), 0, 0};
        for (int y = 0; y < surface->Height(); ++y)
        {
            for (int x = 0; x < surface->Width(); ++x)
            {
                if (Touched(x, y))
                {
                    box.left = std::min<LONG>(box.left, x);
                    box.top = std::min<LONG>(box.top, y);
                    box.right = std::max<LONG>(box.right, x + 1);
                    box.bottom = std::max<LONG>(box.bottom, y + 1);
                }
            }
        }
        // Nothing touched leaves left above right, so the result is the all-zero rectangle.
        if (box.left >= box.right)
        {
            return {0, 0, 0, 0};
        }
        return box;
    }

    std::shared_ptr<Surface> surface;
    HDC dc = nullptr;
};

} // namespace win::gdi::testing

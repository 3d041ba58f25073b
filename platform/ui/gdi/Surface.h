#pragma once

// A 32-bit framebuffer: what a top-level window and a bitmap draw into. Pixels are 32-bit words
// 0x00RRGGBB (bytes B, G, R, X in memory, the layout X11 and PNG conversion expect), rows packed
// with no padding, top row first. Drawing code works on rows directly; there is no per-pixel
// virtual call anywhere between a GDI call and the memory.

#include <cstdint>
#include <vector>

#include "platform/ui/gdi/GdiTypes.h"

namespace win::gdi
{

using Pixel = std::uint32_t;

constexpr Pixel PixelFromColor(COLORREF c)
{
    return (static_cast<Pixel>(GetRValue(c)) << 16) | (static_cast<Pixel>(GetGValue(c)) << 8) | GetBValue(c);
}
constexpr COLORREF ColorFromPixel(Pixel p)
{
    return RGB(static_cast<BYTE>((p >> 16) & 0xFF), static_cast<BYTE>((p >> 8) & 0xFF), static_cast<BYTE>(p & 0xFF));
}

class Surface
{
public:
    Surface() = default;
    Surface(int width, int height, Pixel fill = 0);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_width <= 0 || m_height <= 0; }

    // Changes the size; the overlapping top-left part keeps its pixels, new pixels get fill.
    // Negative sizes count as 0.
    void Resize(int width, int height, Pixel fill = 0);
    void Fill(Pixel value);
    // Fills the part of rect (surface coordinates, right and bottom excluded) inside the surface.
    void FillRect(const RECT& rect, Pixel value);

    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < m_width && y < m_height; }
    // Unchecked access; callers clip first.
    Pixel At(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    Pixel& At(int x, int y) { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    // Checked read: 0 outside the surface.
    Pixel Get(int x, int y) const { return Contains(x, y) ? At(x, y) : 0; }

    Pixel* Row(int y) { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
    const Pixel* Row(int y) const { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
    Pixel* Data() { return m_pixels.data(); }
    const Pixel* Data() const { return m_pixels.data(); }
    // Bytes per row.
    int Stride() const { return m_width * 4; }

    friend bool operator==(const Surface&, const Surface&) = default;

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<Pixel> m_pixels;
};

} // namespace win::gdi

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
    // Unchecked access; callers clip first. Every access that can write counts as a write of
    // what it reaches (the pixel's tile, the row's band of tiles, the span's tiles, the whole
    // surface), for StillFilled.
    Pixel At(int x, int y) const { return m_pixels[static_cast<std::size_t>(y) * m_width + x]; }
    Pixel& At(int x, int y)
    {
        m_tileWrittenAt[TileOf(x, y)] = ++m_writes;
        return m_pixels[static_cast<std::size_t>(y) * m_width + x];
    }
    // Checked read: 0 outside the surface.
    Pixel Get(int x, int y) const { return Contains(x, y) ? At(x, y) : 0; }

    Pixel* Row(int y)
    {
        m_bandWrittenAt[static_cast<std::size_t>(y / TILE)] = ++m_writes;
        return m_pixels.data() + static_cast<std::size_t>(y) * m_width;
    }
    const Pixel* Row(int y) const { return m_pixels.data() + static_cast<std::size_t>(y) * m_width; }
    // Row y for writing the pixels from left up to right only (0 <= left < right <= Width()).
    Pixel* RowSpan(int y, int left, int right);
    Pixel* Data()
    {
        m_wholeWrittenAt = ++m_writes;
        return m_pixels.data();
    }
    const Pixel* Data() const { return m_pixels.data(); }
    // Bytes per row.
    int Stride() const { return m_width * 4; }

    // A lamp filled again on every tick with the colour it already shows need not read its rows
    // back to learn so: NoteFilled remembers that rect (inside the surface) holds value, and
    // StillFilled answers from that note alone while nothing has been written since into the
    // 16 x 16 tiles the rect touches. The notes are few, two to a set of rectangles alike in
    // their hash; a newer note takes the older one's place, and a dropped note only makes
    // StillFilled answer false.
    void NoteFilled(const RECT& rect, Pixel value);
    bool StillFilled(const RECT& rect, Pixel value) const;

    friend bool operator==(const Surface& a, const Surface& b)
    {
        return a.m_width == b.m_width && a.m_height == b.m_height && a.m_pixels == b.m_pixels;
    }

private:
    struct FillNote
    {
        RECT rect{};
        Pixel value = 0;
        std::uint64_t at = 0; // 0: no note
    };
    static constexpr int FILL_NOTE_SET_BITS = 6;
    static constexpr int TILE = 16;

    std::size_t TileOf(int x, int y) const
    {
        return static_cast<std::size_t>(y / TILE) * static_cast<std::size_t>(m_tileColumns) + static_cast<std::size_t>(x / TILE);
    }
    // The first of the two notes rect may have.
    static std::size_t NoteSet(const RECT& rect);

    int m_width = 0;
    int m_height = 0;
    std::vector<Pixel> m_pixels;
    // When the whole surface, each band of TILE rows and each tile were last written, counted
    // in writes.
    std::uint64_t m_writes = 0;
    std::uint64_t m_wholeWrittenAt = 0;
    int m_tileColumns = 0;
    std::vector<std::uint64_t> m_bandWrittenAt;
    std::vector<std::uint64_t> m_tileWrittenAt;
    std::vector<FillNote> m_fillNotes; // made on the first note
};

} // namespace win::gdi

/*
 * Holds the pixel buffer and, beside it, write stamps that let a repeated solid fill be confirmed
 * without reading pixels back. Each writing access takes the next value of the shared counter
 * m_writes and stamps what it reaches: the whole surface (Resize, Fill, Data), a band of 16 rows
 * (Row) or single 16 x 16 tiles (At, RowSpan). NoteFilled stores a rect, its colour and the
 * current counter in a small two-way table. StillFilled is true only while no stamp over the
 * rect's tiles is newer than that note, so the note must be taken right after the fill.
 */
#include "platform/ui/gdi/Surface.h"

#include <algorithm>

namespace win::gdi
{

namespace
{

// A note belongs to a rect only when all four edges match; sharing a hash set alone never counts.
bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

} // namespace

Surface::Surface(int width, int height, Pixel fill)
{
    Resize(width, height, fill);
}

void Surface::Resize(int width, int height, Pixel fill)
{
    // Negative sizes become 0; an unchanged size returns early, so stamps and notes stay valid.
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == m_width && height == m_height)
    {
        return;
    }
    std::vector<Pixel> pixels(static_cast<std::size_t>(width) * height, fill);
    const int keepWidth = std::min(width, m_width);
    const int keepHeight = std::min(height, m_height);
    // Copies the overlap row by row because the row length changes; e.g. going from 10 x 5 to 6 x
    // 8 keeps 6 pixels in each of 5 rows.
    for (int y = 0; y < keepHeight; ++y)
    {
        std::copy_n(Row(y), keepWidth, pixels.data() + static_cast<std::size_t>(y) * width);
    }
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    // Rounds up so that a partial tile counts: width 40 gives 3 columns, and height 30 gives 2
    // bands and 6 tiles.
    m_tileColumns = (width + TILE - 1) / TILE;
    const std::size_t bands = static_cast<std::size_t>((height + TILE - 1) / TILE);
    m_bandWrittenAt.assign(bands, 0);
    m_tileWrittenAt.assign(bands * static_cast<std::size_t>(m_tileColumns), 0);
    // Stamping the whole surface after every existing note makes each of those notes answer false
    // in StillFilled.
    m_wholeWrittenAt = ++m_writes;
}

void Surface::Fill(Pixel value)
{
    std::fill(m_pixels.begin(), m_pixels.end(), value);
    m_wholeWrittenAt = ++m_writes;
}

void Surface::FillRect(const RECT& rect, Pixel value)
{
    const int left = std::max<int>(rect.left, 0);
    const int top = std::max<int>(rect.top, 0);
    const int right = std::min<int>(rect.right, m_width);
    const int bottom = std::min<int>(rect.bottom, m_height);
    if (left >= right || top >= bottom)
    {
        return;
    }
    for (int y = top; y < bottom; ++y)
    {
        Pixel* row = RowSpan(y, left, right);
        std::fill(row + left, row + right, value);
    }
}

Pixel* Surface::RowSpan(int y, int left, int right)
{
    // One stamp covers the whole span; its tiles sit next to each other in band y / 16. For
    // example, left 4 and right 20 stamp columns 0 and 1.
    const std::uint64_t now = ++m_writes;
    for (std::size_t tile = TileOf(left, y), last = TileOf(right - 1, y); tile <= last; ++tile)
    {
        m_tileWrittenAt[tile] = now;
    }
    return m_pixels.data() + static_cast<std::size_t>(y) * m_width;
}

std::size_t Surface::NoteSet(const RECT& rect)
{
    const auto field = [](LONG v) { return static_cast<std::uint64_t>(static_cast<std::uint16_t>(v)); };
    // Packs the low 16 bits of each edge, so negative or large edges wrap and distinct rects can
    // share a key; only SameRect tells them apart.
    const std::uint64_t key = field(rect.left) << 48 | field(rect.top) << 32 | field(rect.right) << 16 | field(rect.bottom);
    // The top 6 bits of the product pick one of 64 sets, and doubling gives the index of that
    // set's first note in the 128-note table.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - FILL_NOTE_SET_BITS)) * 2;
}

void Surface::NoteFilled(const RECT& rect, Pixel value)
{
    if (m_fillNotes.empty())
    {
        m_fillNotes.resize(std::size_t{2} << FILL_NOTE_SET_BITS);
    }
    // Unused notes have at 0, so they are taken before any used note in the set.
    FillNote* set = &m_fillNotes[NoteSet(rect)];
    // The rect's own note if it has one, else the older of the two.
    FillNote& note = SameRect(set[1].rect, rect) || (!SameRect(set[0].rect, rect) && set[1].at < set[0].at) ? set[1] : set[0];
    // What the fill itself wrote counts as written before the note.
    note = FillNote{rect, value, m_writes};
}

bool Surface::StillFilled(const RECT& rect, Pixel value) const
{
    // The tile loops below index by the rect's edges, so only non-empty rects inside the surface
    // are looked up.
    if (m_fillNotes.empty() || rect.left < 0 || rect.top < 0 || rect.right > m_width || rect.bottom > m_height ||
        rect.left >= rect.right || rect.top >= rect.bottom)
    {
        return false;
    }
    const FillNote* set = &m_fillNotes[NoteSet(rect)];
    const FillNote& note = SameRect(set[1].rect, rect) ? set[1] : set[0];
    // An at of 0 marks an empty slot. set[0] may belong to another rect, so its edges are checked
    // again here.
    if (note.at == 0 || note.value != value || !SameRect(note.rect, rect) || m_wholeWrittenAt > note.at)
    {
        return false;
    }
    // The note's at equals the fill's last stamp, and any later write stamps higher. E.g. a fill
    // stamps 11..22 and the note records 22; a SetPixel then stamps 23 and the answer turns false.
    // Rect {4,4,16,16} checks only band 0 and tile 0, while {0,0,17,17} checks bands 0–1 and four
    // tiles.
    for (int band = rect.top / TILE; band <= (rect.bottom - 1) / TILE; ++band)
    {
        if (m_bandWrittenAt[static_cast<std::size_t>(band)] > note.at)
        {
            return false;
        }
        const std::size_t first = static_cast<std::size_t>(band) * static_cast<std::size_t>(m_tileColumns);
        for (int column = rect.left / TILE; column <= (rect.right - 1) / TILE; ++column)
        {
            if (m_tileWrittenAt[first + static_cast<std::size_t>(column)] > note.at)
            {
                return false;
            }
        }
    }
    return true;
}

} // namespace win::gdi

/*
 * Turns 0xRRGGBB colours into pixel values of the screen's default visual. On true-colour and
 * direct-colour visuals each channel is scaled into its mask. Otherwise a colour gets a cell of
 * the default colormap, cached per colour. Once allocation fails, the whole map is read a single
 * time and later colours share its nearest cell, or else fall back to the nearest colour this
 * program was given, or to black or white.
 */
#include "platform/display/X11Pixels.h"

#include <algorithm>
#include <limits>

namespace win::display
{

namespace
{

// An 8-bit channel scaled into the bits of mask.
unsigned long Channel(unsigned value, unsigned long mask)
{
    if (mask == 0)
    {
        return 0;
    }
    int shift = 0;
    // Finds the mask's lowest set bit; max is then the channel's largest value if its bits are
    // contiguous. For a 5-bit red mask 0xF800, shift is 11 and max 31, so 255 gives 31 << 11 and
    // 128 gives (128*31+127)/255 = 16.
    while (((mask >> shift) & 1) == 0)
    {
        ++shift;
    }
    const unsigned long max = mask >> shift;
    return ((value * max + 127) / 255) << shift;
}

unsigned Red(gdi::Pixel p) { return (p >> 16) & 0xFF; }
unsigned Green(gdi::Pixel p) { return (p >> 8) & 0xFF; }
unsigned Blue(gdi::Pixel p) { return p & 0xFF; }

long Distance(gdi::Pixel a, gdi::Pixel b)
{
    const long r = static_cast<long>(Red(a)) - static_cast<long>(Red(b));
    const long g = static_cast<long>(Green(a)) - static_cast<long>(Green(b));
    const long u = static_cast<long>(Blue(a)) - static_cast<long>(Blue(b));
    // Squared distance in RGB, enough to compare which colour is nearest.
    return r * r + g * g + u * u;
}

} // namespace

X11Colors::X11Colors(Display* display, int screen)
    : m_display(display), m_screen(screen), m_visual(DefaultVisual(display, screen)),
      m_trueColor(m_visual->c_class == TrueColor || m_visual->c_class == DirectColor)
{
}

unsigned long X11Colors::Pixel(gdi::Pixel p)
{
    // Drops the top byte so that it never reaches the masks and never splits the cache key.
    p &= 0xFFFFFF;
    if (m_trueColor)
    {
        return Channel(Red(p), m_visual->red_mask) | Channel(Green(p), m_visual->green_mask) |
               Channel(Blue(p), m_visual->blue_mask);
    }
    if (auto found = m_cells.find(p); found != m_cells.end())
    {
        return found->second;
    }
    const unsigned long pixel = FromMap(p);
    m_cells.emplace(p, pixel);
    return pixel;
}

gdi::Pixel X11Colors::Allocate(gdi::Pixel p, unsigned long& pixel)
{
    XColor colour{};
    // Multiplying by 257 spreads 0..255 over X's 16-bit range: 255 becomes 65535.
    colour.red = static_cast<unsigned short>(Red(p) * 257);
    colour.green = static_cast<unsigned short>(Green(p) * 257);
    colour.blue = static_cast<unsigned short>(Blue(p) * 257);
    colour.flags = DoRed | DoGreen | DoBlue;
    if (XAllocColor(m_display, DefaultColormap(m_display, m_screen), &colour) == 0)
    {
        return NO_COLOUR;
    }
    pixel = colour.pixel;
    // A fixed map (static colour, grey scale) answers with its nearest: what it gave counts.
    return (static_cast<gdi::Pixel>(colour.red >> 8) << 16) | (static_cast<gdi::Pixel>(colour.green >> 8) << 8) |
           (colour.blue >> 8);
}

unsigned long X11Colors::FromMap(gdi::Pixel p)
{
    unsigned long pixel = 0;
    // The map is read only once: after the first failed allocation, every later colour goes
    // straight to the nearest-cell search.
    if (m_map.empty())
    {
        if (const gdi::Pixel given = Allocate(p, pixel); given != NO_COLOUR)
        {
            m_had.emplace_back(given, pixel);
            return pixel;
        }
        // The map is full: what every cell holds now, whoever asked for it.
        const Colormap map = DefaultColormap(m_display, m_screen);
        std::vector<XColor> cells(static_cast<std::size_t>(std::max(m_visual->map_entries, 1)));
        for (std::size_t i = 0; i < cells.size(); ++i)
        {
            cells[i].pixel = i;
        }
        XQueryColors(m_display, map, cells.data(), static_cast<int>(cells.size()));
        for (const XColor& cell : cells)
        {
            m_map.push_back((static_cast<gdi::Pixel>(cell.red >> 8) << 16) |
                            (static_cast<gdi::Pixel>(cell.green >> 8) << 8) | (cell.blue >> 8));
        }
    }
    // The nearest colour of the map, shared as another program's colour is shared; a cell
    // another program may still change is not, and the nearest of this program's own stands in.
    long best = std::numeric_limits<long>::max();
    gdi::Pixel nearest = NO_COLOUR;
    for (const gdi::Pixel cell : m_map)
    {
        if (const long d = Distance(p, cell); d < best)
        {
            best = d;
            nearest = cell;
        }
    }
    if (nearest != NO_COLOUR && Allocate(nearest, pixel) == nearest)
    {
        return pixel;
    }
    // The weights add up to 100, so 12800 is 128 on every channel: mid grey 128,128,128 gives
    // 12800 and white. When m_had is not empty, the nearest colour already allocated replaces this
    // choice.
    pixel = Red(p) * 30 + Green(p) * 59 + Blue(p) * 11 >= 12800 ? WhitePixel(m_display, m_screen)
                                                                 : BlackPixel(m_display, m_screen);
    best = std::numeric_limits<long>::max();
    for (const auto& [colour, had] : m_had)
    {
        if (const long d = Distance(p, colour); d < best)
        {
            best = d;
            pixel = had;
        }
    }
    return pixel;
}

} // namespace win::display

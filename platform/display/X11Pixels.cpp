#include "platform/display/X11Pixels.h"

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
    while (((mask >> shift) & 1) == 0)
    {
        ++shift;
    }
    const unsigned long max = mask >> shift;
    return ((value * max + 127) / 255) << shift;
}

} // namespace

unsigned long VisualPixel(Display* display, int screen, const Visual* visual, gdi::Pixel p)
{
    if (visual->c_class != TrueColor && visual->c_class != DirectColor)
    {
        const unsigned luminance = (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100;
        return luminance >= 128 ? WhitePixel(display, screen) : BlackPixel(display, screen);
    }
    return Channel((p >> 16) & 0xFF, visual->red_mask) | Channel((p >> 8) & 0xFF, visual->green_mask) |
           Channel(p & 0xFF, visual->blue_mask);
}

} // namespace win::display

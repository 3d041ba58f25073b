// The programs' colours on X screens: on a true-colour screen by its channel masks, on an 8-bit
// screen with a colour map each colour asked of the map once, and the nearest one had once the
// map is full. Skipped without Xvfb.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/display/X11Pixels.h"
#include "platform/testing/Xvfb.h"

namespace win::display
{
namespace
{

struct Screen
{
    explicit Screen(const std::string& spec) : server(spec)
    {
        if (!server.Name().empty())
        {
            display = XOpenDisplay(server.Name().c_str());
        }
    }
    ~Screen()
    {
        if (display != nullptr)
        {
            XCloseDisplay(display);
        }
    }

    // The colour the screen shows for a pixel, 0xRRGGBB.
    gdi::Pixel Shown(unsigned long pixel) const
    {
        XColor colour{};
        colour.pixel = pixel;
        XQueryColor(display, DefaultColormap(display, DefaultScreen(display)), &colour);
        return (static_cast<gdi::Pixel>(colour.red >> 8) << 16) | (static_cast<gdi::Pixel>(colour.green >> 8) << 8) |
               (colour.blue >> 8);
    }

    testing::XvfbServer server;
    Display* display = nullptr;
};

int ChannelGap(gdi::Pixel a, gdi::Pixel b)
{
    int gap = 0;
    for (int shift : {0, 8, 16})
    {
        gap = std::max(gap, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
    }
    return gap;
}

long Distance(gdi::Pixel a, gdi::Pixel b)
{
    long sum = 0;
    for (int shift : {0, 8, 16})
    {
        const long d = static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

TEST(X11ColorsTest, EveryScreenShowsTheColoursAskedAsCloselyAsItCan)
{
    // The dialog grey and its shadow, the caption's navy, white, black, a meter's green.
    const gdi::Pixel colours[] = {0xC0C0C0, 0x808080, 0x000080, 0xFFFFFF, 0x000000, 0x00C000};
    struct Case
    {
        const char* screen;
        int gap; // what the screen's channels can be off by
    };
    for (const Case c : {Case{"320x200x24", 0}, Case{"320x200x16", 4}, Case{"320x200x8", 0}})
    {
        Screen screen(c.screen);
        if (screen.display == nullptr)
        {
            GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
        }
        X11Colors colors(screen.display, DefaultScreen(screen.display));
        for (const gdi::Pixel colour : colours)
        {
            EXPECT_LE(ChannelGap(screen.Shown(colors.Pixel(colour)), colour), c.gap)
                << c.screen << std::hex << " 0x" << colour;
        }
    }
}

TEST(X11ColorsTest, AFullColourMapLendsTheNearestColourItHas)
{
    Screen screen("320x200x8");
    if (screen.display == nullptr)
    {
        GTEST_SKIP() << "no X server could be started (Xvfb missing?)";
    }
    X11Colors colors(screen.display, DefaultScreen(screen.display));
    // More colours than an 8-bit map holds.
    for (gdi::Pixel level = 0; level < 256; ++level)
    {
        colors.Pixel(level * 0x010101);
        colors.Pixel(0x0000FF00 | level);
    }
    const gdi::Pixel red = 0xFF0101;
    const gdi::Pixel shown = screen.Shown(colors.Pixel(red));
    EXPECT_NE(shown, red) << "the map was not full";
    long nearest = Distance(0, red);
    for (unsigned long pixel = 0; pixel < 256; ++pixel)
    {
        nearest = std::min(nearest, Distance(screen.Shown(pixel), red));
    }
    EXPECT_EQ(Distance(shown, red), nearest) << std::hex << "0x" << shown;
}

} // namespace
} // namespace win::display

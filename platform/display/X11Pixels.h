#pragma once

// Our 0x00RRGGBB pixels in an X visual's terms, for every X window the presenter draws into. A
// true-colour visual takes them by its channel masks; on a screen with a colour map (8 bits and
// fewer) each colour is asked of the default colour map once, and when the map is full the
// nearest colour in it stands in, as a palette display shows colours it lacks.

#include <X11/Xlib.h>

#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/gdi/Surface.h"

namespace win::display
{

class X11Colors
{
public:
    X11Colors(Display* display, int screen);
    X11Colors(const X11Colors&) = delete;
    X11Colors& operator=(const X11Colors&) = delete;

    // The screen's pixel for p.
    unsigned long Pixel(gdi::Pixel p);

private:
    // Not a colour: pixels are 0x00RRGGBB.
    static constexpr gdi::Pixel NO_COLOUR = 0xFF000000;

    unsigned long FromMap(gdi::Pixel p);
    // Asks the map for p: the colour given (NO_COLOUR when the map is full) and its pixel.
    gdi::Pixel Allocate(gdi::Pixel p, unsigned long& pixel);

    Display* m_display;
    int m_screen;
    Visual* m_visual;
    bool m_trueColor;
    std::unordered_map<gdi::Pixel, unsigned long> m_cells; // what each colour asked became
    std::vector<std::pair<gdi::Pixel, unsigned long>> m_had; // the colours the map gave, as it gave them
    std::vector<gdi::Pixel> m_map; // every cell's colour, read once the map is full
};

} // namespace win::display

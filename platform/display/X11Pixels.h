#pragma once

// Our 0x00RRGGBB pixels in an X visual's terms, for every X window the presenter draws into.

#include <X11/Xlib.h>

#include "platform/ui/gdi/Surface.h"

namespace win::display
{

// The visual's pixel for p; on a visual without true colour, black or white by luminance.
unsigned long VisualPixel(Display* display, int screen, const Visual* visual, gdi::Pixel p);

} // namespace win::display

#pragma once

// The X11 keyboard seen as the programs see a keyboard: keysyms as Windows virtual-key codes.

#include <X11/X.h>

namespace win::display
{

// The VK_ code of a key the programs and controls react to; 0 for any other.
unsigned int VirtualKeyOf(KeySym sym);

} // namespace win::display

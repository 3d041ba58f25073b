#pragma once

// The X11 keyboard seen as the programs see a keyboard: keysyms as Windows virtual-key codes,
// and the characters keys type in code page 1252, dead keys composed as a Windows keyboard
// layout composes them.

#include <X11/X.h>

#include <optional>
#include <string>

namespace win::display
{

// The VK_ code of a key the programs and controls react to; 0 for any other.
unsigned int VirtualKeyOf(KeySym sym);

// The keysym whose VK_ code a key press carries: the key's own, except on the number pad with
// Num Lock on, where the keys are the number keys (VK_NUMPAD0..9, VK_DECIMAL). plain is the
// key's keysym without modifiers, typed the one XLookupString found.
KeySym VirtualKeySym(KeySym plain, KeySym typed);

// The character a key types in code page 1252, from its keysym after Shift, Caps Lock and Num
// Lock and the text XLookupString found for it; nullopt when it types none the code page has.
std::optional<unsigned char> Cp1252CharOf(KeySym sym, const char* text, int length);

// A dead key types nothing and puts its accent on the next letter; followed by Space it types
// the accent alone, followed by a character the accent does not go with (or by another dead
// key) it types the accent and then that character. Control characters (Backspace, Escape)
// drop the waiting accent.
class DeadKeys
{
public:
    // The characters a key press types: typed is what the key types on its own.
    std::string Type(KeySym sym, std::optional<unsigned char> typed);

private:
    KeySym m_waiting = NoSymbol;
};

} // namespace win::display

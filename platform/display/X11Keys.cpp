#include "platform/display/X11Keys.h"

#include <X11/keysym.h>

namespace win::display
{

// Windows virtual-key codes of the keys the programs and controls react to.
unsigned int VirtualKeyOf(KeySym sym)
{
    if (sym >= XK_a && sym <= XK_z)
    {
        return static_cast<unsigned int>('A' + (sym - XK_a));
    }
    if (sym >= XK_A && sym <= XK_Z)
    {
        return static_cast<unsigned int>('A' + (sym - XK_A));
    }
    if (sym >= XK_0 && sym <= XK_9)
    {
        return static_cast<unsigned int>('0' + (sym - XK_0));
    }
    if (sym >= XK_F1 && sym <= XK_F24)
    {
        return static_cast<unsigned int>(0x70 + (sym - XK_F1));
    }
    if (sym >= XK_KP_0 && sym <= XK_KP_9)
    {
        return static_cast<unsigned int>(0x60 + (sym - XK_KP_0));
    }
    switch (sym)
    {
    case XK_BackSpace:
        return 0x08;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return 0x09;
    case XK_Return:
    case XK_KP_Enter:
        return 0x0D;
    case XK_Shift_L:
    case XK_Shift_R:
        return 0x10;
    case XK_Control_L:
    case XK_Control_R:
        return 0x11;
    case XK_Alt_L:
    case XK_Alt_R:
        return 0x12;
    case XK_Pause:
        return 0x13;
    case XK_Caps_Lock:
        return 0x14;
    case XK_Escape:
        return 0x1B;
    case XK_space:
        return 0x20;
    case XK_Prior:
    case XK_KP_Prior:
        return 0x21;
    case XK_Next:
    case XK_KP_Next:
        return 0x22;
    case XK_End:
    case XK_KP_End:
        return 0x23;
    case XK_Home:
    case XK_KP_Home:
        return 0x24;
    case XK_Left:
    case XK_KP_Left:
        return 0x25;
    case XK_Up:
    case XK_KP_Up:
        return 0x26;
    case XK_Right:
    case XK_KP_Right:
        return 0x27;
    case XK_Down:
    case XK_KP_Down:
        return 0x28;
    case XK_Insert:
    case XK_KP_Insert:
        return 0x2D;
    case XK_Delete:
    case XK_KP_Delete:
        return 0x2E;
    case XK_Menu:
        return 0x5D;
    default:
        return 0;
    }
}

} // namespace win::display

#pragma once

// Codes the custom controls exchange with their pages, with the system's values: scroll codes
// of WM_VSCROLL and WM_HSCROLL, the dialog code of WM_GETDLGCODE, the click notification and
// the application commands of WM_APPCOMMAND.

#include "platform/base/WinTypes.h"

inline constexpr win::WORD SB_LINEUP = 0;
inline constexpr win::WORD SB_LINELEFT = 0;
inline constexpr win::WORD SB_LINEDOWN = 1;
inline constexpr win::WORD SB_LINERIGHT = 1;
inline constexpr win::WORD SB_PAGEUP = 2;
inline constexpr win::WORD SB_PAGEDOWN = 3;
inline constexpr win::WORD SB_THUMBPOSITION = 4;
inline constexpr win::WORD SB_THUMBTRACK = 5;
inline constexpr win::WORD SB_TOP = 6;
inline constexpr win::WORD SB_BOTTOM = 7;
inline constexpr win::WORD SB_ENDSCROLL = 8;

inline constexpr win::LRESULT DLGC_WANTARROWS = 0x0001;

inline constexpr win::WORD BN_CLICKED = 0;

inline constexpr int APPCOMMAND_VOLUME_MUTE = 8;
inline constexpr int APPCOMMAND_VOLUME_DOWN = 9;
inline constexpr int APPCOMMAND_VOLUME_UP = 10;

// The command of WM_APPCOMMAND sits in the high word of lParam below the device bits.
constexpr int GET_APPCOMMAND_LPARAM(win::LPARAM lParam)
{
    return static_cast<int>(
        static_cast<win::SHORT>(win::HIWORD(static_cast<win::DWORD_PTR>(lParam)) & ~0xF000));
}
// The signed wheel turn of WM_MOUSEWHEEL, in multiples of WHEEL_DELTA.
constexpr int GET_WHEEL_DELTA_WPARAM(win::WPARAM wParam)
{
    return static_cast<win::SHORT>(win::HIWORD(wParam));
}
// Signed client or screen coordinates of mouse messages.
constexpr int GET_X_LPARAM(win::LPARAM lParam)
{
    return static_cast<win::SHORT>(win::LOWORD(static_cast<win::DWORD_PTR>(lParam)));
}
constexpr int GET_Y_LPARAM(win::LPARAM lParam)
{
    return static_cast<win::SHORT>(win::HIWORD(static_cast<win::DWORD_PTR>(lParam)));
}

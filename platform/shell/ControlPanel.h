#pragma once

// The Control Panel's applet interface: the messages it sends to an applet library's CPlApplet
// entry point and the record an applet fills to describe itself.

#include "platform/base/WinTypes.h"

namespace win
{

constexpr UINT CPL_INIT = 1;
constexpr UINT CPL_GETCOUNT = 2;
constexpr UINT CPL_INQUIRE = 3;
constexpr UINT CPL_SELECT = 4;
constexpr UINT CPL_DBLCLK = 5;
constexpr UINT CPL_STOP = 6;
constexpr UINT CPL_EXIT = 7;
constexpr UINT CPL_NEWINQUIRE = 8;
constexpr UINT CPL_STARTWPARMSA = 9;
constexpr UINT CPL_SETUP = 200;

// Resource ids of the applet's icon, name and description, and a value of the applet's own
// that comes back with CPL_DBLCLK and CPL_STOP.
struct CPLINFO
{
    int idIcon;
    int idName;
    int idInfo;
    LONG_PTR lData;
};
static_assert(sizeof(CPLINFO) == 24 && offsetof(CPLINFO, lData) == 16);

// The Control Panel's window, the message and its two parameters.
using APPLET_PROC = LONG (*)(HWND hwndCPl, UINT msg, LPARAM lParam1, LPARAM lParam2);

// The entry point's name, as the Control Panel looks it up.
constexpr const char* CPL_ENTRY_POINT = "CPlApplet";

} // namespace win

#pragma once

// The applet library's resources: its icon group and its two strings. They are the library's
// own table, kept in this one place so that handing them to the windowing layer's per-module
// resources is one change.

#include <cstddef>

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

inline constexpr char OSTR_CPL_EXT_MODULE_NAME[] = "ostr_cpl_ext";

// The library's module in the windowing layer's resources, where the tables are registered too.
win::HINSTANCE AppletResourceModule();

// Null for an id the library has no string for.
const char* FindAppletString(win::UINT id);

struct AppletIcon
{
    win::UINT id;
    const unsigned char* png;
    std::size_t size;
};
// Null for an id the library has no icon group for.
const AppletIcon* FindAppletIcon(win::UINT id);

/*
 * Opaque handle types, each a pointer to its own incomplete struct, and a rectangle whose edges
 * start at 0.
 */
#pragma once

// Handle types of the windowing layer.

#include "platform/base/WinTypes.h"

namespace win
{

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__*;
using HMODULE = HINSTANCE;
struct HMENU__;
using HMENU = HMENU__*;
struct HICON__;
using HICON = HICON__*;
using HCURSOR = HICON;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
using ATOM = WORD;

struct RECT
{
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;
};

} // namespace win

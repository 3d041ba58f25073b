#pragma once

// Ondine's bitmaps and cursors: PNG files compiled into the program and looked up by id. Every
// part of the program loads its images through these two functions.

#include <cstddef>
#include <span>

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

struct OndineImageResource
{
    win::UINT id;
    const unsigned char* data;
    std::size_t size;
};

// A new bitmap from the program's table; null when the id is not there or its bytes do not
// decode. The caller owns the bitmap.
win::HBITMAP LoadOndineBitmap(win::UINT id);

// The program's cursor of that id (the fader's hand), or null for an id it does not have.
win::HCURSOR LoadOndineCursor(win::UINT id);

// The standard arrow cursor.
win::HCURSOR LoadArrowCursor();

// Puts another bitmap table in place and returns the one that was in use, so a test can take a
// bitmap away or spoil its bytes.
std::span<const OndineImageResource> ReplaceOndineBitmapTable(std::span<const OndineImageResource> table);

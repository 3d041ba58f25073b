/*
 * Defines NMHDR and the shared NM_ notification codes.
 */
#pragma once

// The header every WM_NOTIFY message carries, and the common notification codes.

#include "platform/base/WinTypes.h"

namespace win
{

struct NMHDR
{
    HWND hwndFrom = nullptr;
    UINT_PTR idFrom = 0;
    UINT code = 0;
};

constexpr UINT NM_FIRST = 0;
// The subtraction is done in UINT, so 0 - 2 wraps round to the largest UINT less one. The codes
// therefore count down from the top of the range.
constexpr UINT NM_CLICK = static_cast<UINT>(NM_FIRST - 2);
constexpr UINT NM_DBLCLK = static_cast<UINT>(NM_FIRST - 3);
constexpr UINT NM_RETURN = static_cast<UINT>(NM_FIRST - 4);
constexpr UINT NM_RCLICK = static_cast<UINT>(NM_FIRST - 5);
constexpr UINT NM_RDBLCLK = static_cast<UINT>(NM_FIRST - 6);
constexpr UINT NM_SETFOCUS = static_cast<UINT>(NM_FIRST - 7);
constexpr UINT NM_KILLFOCUS = static_cast<UINT>(NM_FIRST - 8);
constexpr UINT NM_CUSTOMDRAW = static_cast<UINT>(NM_FIRST - 12);

} // namespace win

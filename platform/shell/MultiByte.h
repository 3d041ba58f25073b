#pragma once

// Multibyte text in the system code page. The programs' texts are code page 1252, a
// single-byte code page: no byte starts a two-byte character. Code that walks paths byte by
// byte asks anyway, so it stays right under a double-byte code page.

#include "platform/base/WinTypes.h"

namespace win
{

constexpr UINT CP_ACP = 0;

// The code page that program texts are in.
inline UINT GetACP()
{
    return 1252;
}

inline BOOL IsDBCSLeadByte(BYTE)
{
    return FALSE;
}

} // namespace win

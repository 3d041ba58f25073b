#pragma once

// Movable global memory and the clipboard, as the programs hand text to other applications:
// open, empty, set CF_TEXT (code page 1252 bytes with a terminator), close. The memory given to
// it with SetClipboardData belongs to it from then on. On a display with a clipboard shared
// between programs (X11) CF_TEXT is the desktop's: the text set is offered to other programs
// until one of them takes the clipboard, and GetClipboardData(CF_TEXT) then reads theirs.
// Offscreen the clipboard is the process's own.

#include <cstddef>

#include "platform/base/WinTypes.h"

namespace win
{

using HGLOBAL = HANDLE;
using SIZE_T = std::size_t;

constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;
constexpr UINT GPTR = GMEM_FIXED | GMEM_ZEROINIT;

constexpr UINT CF_TEXT = 1;

constexpr DWORD ERROR_NOT_LOCKED = 158;
constexpr DWORD ERROR_CLIPBOARD_NOT_OPEN = 1418;

// Null (ERROR_NOT_ENOUGH_MEMORY) when the memory cannot be had. A block of zero bytes is valid.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address, counted per lock; null for a handle that is not a live block.
LPVOID GlobalLock(HGLOBAL memory);
// TRUE while locks remain; FALSE with NO_ERROR once the last lock is released.
BOOL GlobalUnlock(HGLOBAL memory);
// Null on success, the handle back when it is not a live block or the clipboard owns it.
HGLOBAL GlobalFree(HGLOBAL memory);
SIZE_T GlobalSize(HGLOBAL memory);

// Fails while another window (or thread) holds the clipboard open.
BOOL OpenClipboard(HWND owner);
BOOL CloseClipboard();
// Needs the clipboard open; frees what it held and makes the opener its owner.
BOOL EmptyClipboard();
// Needs the clipboard open. On success the clipboard owns memory (the caller must not free it)
// and any earlier data of that format is freed; returns memory, or null on failure, when the
// caller keeps it.
HANDLE SetClipboardData(UINT format, HANDLE memory);
// Needs the clipboard open; the handle stays the clipboard's.
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
HWND GetOpenClipboardWindow();
HWND GetClipboardOwner();

namespace testing
{
// The next count GlobalAlloc calls fail, as when memory runs out.
void FailNextGlobalAllocs(int count);
// While busy, OpenClipboard fails as when another application holds the clipboard open.
void SetClipboardHeldElsewhere(bool busy);
// Empties the clipboard and closes it, between tests.
void ResetClipboard();
} // namespace testing

} // namespace win

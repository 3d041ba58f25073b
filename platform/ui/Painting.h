#pragma once

// Invalidation, WM_PAINT and device contexts over windows.
//
// Each window keeps an update region (client coordinates). While it is not empty and the window
// is visible, the queue hands out WM_PAINT for it; BeginPaint takes the region and empties it.
// Invalidating a hidden window (or one inside a hidden ancestor) does nothing, so hidden windows
// never paint; showing a window invalidates it whole. Without WS_CLIPCHILDREN, invalidating a
// parent invalidates its children too, as the system does.
//
// Every top-level window owns a framebuffer (gdi::Surface) the size of its window rectangle.
// GetDC, GetWindowDC and BeginPaint make device contexts over it, clipped to the window's
// visible part: inside every ancestor's client area, less overlapping siblings above it when it
// has WS_CLIPSIBLINGS and less its children when it has WS_CLIPCHILDREN. The caret is hidden
// while BeginPaint's context is out.

#include <memory>
#include <vector>

#include "platform/ui/UiTypes.h"
#include "platform/ui/Window.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

namespace gdi
{
class Surface;
}

struct PAINTSTRUCT
{
    HDC hdc = nullptr;
    BOOL fErase = FALSE;
    RECT rcPaint{};
    BOOL fRestore = FALSE;
    BOOL fIncUpdate = FALSE;
    BYTE rgbReserved[32] = {};
};

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;

// GetDCEx flags the layer honours.
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags);
// Sends WM_PAINT at once when the update region is not empty.
BOOL UpdateWindow(HWND hwnd);
// The bounding box of the update region; FALSE when it is empty.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC dc);
// A context over the non-client area only (the frame, caption and menu bar).
HDC GetNonClientDC(HWND hwnd);
// What scrolling a window can move by copying pixels: the part of its client area that shows,
// its children's places included whatever its styles (client coordinates, disjoint), and a
// context over a given part of it (client coordinates), released with ReleaseDC.
std::vector<RECT> GetVisibleClientArea(HWND hwnd);
HDC GetClientDCOver(HWND hwnd, const std::vector<RECT>& part);
// IsWindowVisible: a window inside a hidden ancestor has nothing to paint.
bool IsWindowVisibleForPaint(HWND hwnd);

// The framebuffer of a window's top-level window (null for message-only windows).
std::shared_ptr<gdi::Surface> GetWindowSurface(HWND hwnd);

// Sizes a top-level window's framebuffer to its window rectangle (made on first use).
void ResizeWindowSurface(HWND hwnd);
// Repaints every window of the calling thread that has a non-empty update region, non-client
// parts included, by sending WM_PAINT; what a presenter does before it shows a frame.
void PaintPendingWindows();

} // namespace win

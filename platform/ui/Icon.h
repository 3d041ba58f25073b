#pragma once

// Icons and cursors: an image with a mask. Loaded from a module's resources (PNG with alpha; the
// alpha channel makes the mask) or, with a null module, the standard IDI_ and IDC_ images.
// Loaded icons and cursors are shared: each (module, id) gives one handle for the process, and
// DestroyIcon on a shared one does nothing, as the system does.

#include "platform/ui/Resources.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

struct ICONINFO
{
    BOOL fIcon = TRUE;
    DWORD xHotspot = 0;
    DWORD yHotspot = 0;
    HBITMAP hbmMask = nullptr; // white where the image is transparent, black where it shows
    HBITMAP hbmColor = nullptr; // black where the image is transparent
};

inline const LPCSTR IDI_APPLICATION = MAKEINTRESOURCE(32512);
inline const LPCSTR IDI_HAND = MAKEINTRESOURCE(32513);
inline const LPCSTR IDI_QUESTION = MAKEINTRESOURCE(32514);
inline const LPCSTR IDI_EXCLAMATION = MAKEINTRESOURCE(32515);
inline const LPCSTR IDI_ASTERISK = MAKEINTRESOURCE(32516);
inline const LPCSTR IDI_WINLOGO = MAKEINTRESOURCE(32517);
inline const LPCSTR IDI_WARNING = IDI_EXCLAMATION;
inline const LPCSTR IDI_ERROR = IDI_HAND;
inline const LPCSTR IDI_INFORMATION = IDI_ASTERISK;

inline const LPCSTR IDC_ARROW = MAKEINTRESOURCE(32512);
inline const LPCSTR IDC_IBEAM = MAKEINTRESOURCE(32513);
inline const LPCSTR IDC_WAIT = MAKEINTRESOURCE(32514);
inline const LPCSTR IDC_CROSS = MAKEINTRESOURCE(32515);
inline const LPCSTR IDC_UPARROW = MAKEINTRESOURCE(32516);
inline const LPCSTR IDC_SIZENWSE = MAKEINTRESOURCE(32642);
inline const LPCSTR IDC_SIZENESW = MAKEINTRESOURCE(32643);
inline const LPCSTR IDC_SIZEWE = MAKEINTRESOURCE(32644);
inline const LPCSTR IDC_SIZENS = MAKEINTRESOURCE(32645);
inline const LPCSTR IDC_SIZEALL = MAKEINTRESOURCE(32646);
inline const LPCSTR IDC_NO = MAKEINTRESOURCE(32648);
inline const LPCSTR IDC_HAND = MAKEINTRESOURCE(32649);
inline const LPCSTR IDC_APPSTARTING = MAKEINTRESOURCE(32650);
inline const LPCSTR IDC_HELP = MAKEINTRESOURCE(32651);

// DrawIconEx.
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;
constexpr UINT DI_DEFAULTSIZE = 0x0008;

HICON LoadIcon(HINSTANCE module, LPCSTR name);
HCURSOR LoadCursor(HINSTANCE module, LPCSTR name);
// The bitmaps are copied: the caller keeps its own and the icon owns its copies.
HICON CreateIconIndirect(const ICONINFO* info);
// Fills copies of the icon's bitmaps; the caller deletes them.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DestroyIcon(HICON icon);
BOOL DestroyCursor(HCURSOR cursor);
// The icon's own size; FALSE for a bad handle.
BOOL GetIconSize(HICON icon, SIZE* size);
// cx, cy 0: the icon's own size.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flickerFree, UINT flags);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// The cursor shown over the thread's windows; returns the previous one. A window hears
// WM_SETCURSOR as the mouse moves over it, and DefWindowProc shows its class's cursor there, the
// sizing arrows over its borders and the arrow elsewhere.
HCURSOR SetCursor(HCURSOR cursor);
HCURSOR GetCursor();
// The windowing layer's side: the IDC_ number of a system cursor, 0 for any other handle.
UINT SystemCursorId(HCURSOR cursor);

// Icons loaded from a PNG file's bytes (alpha is the mask); null when they are not a PNG.
HICON CreateIconFromPng(const unsigned char* data, std::size_t size, BOOL icon, POINT hotSpot);

} // namespace win

#pragma once

// GDI on a software raster: device contexts, pens, brushes, fonts, bitmaps and the drawing calls
// the programs and the standard controls use, in namespace win with the Windows names.
//
// Contract with the windowing layer
// ---------------------------------
// - Every top-level window owns a gdi::Surface (Surface.h), created and sized by the windowing
//   layer and held by shared_ptr, so a device context outliving its window still draws into
//   valid memory.
// - gdi::CreateSurfaceDC makes a device context over such a surface. `origin` is where the
//   client area's (0, 0) lies in the surface; `clip` lists the rectangles (surface coordinates,
//   right and bottom excluded, overlapping allowed) that may be drawn: the visible part of the
//   window, children excluded for WS_CLIPCHILDREN, the update region for BeginPaint. An empty
//   list draws nothing (a hidden window). Everything is also clipped to the surface itself.
//   DeleteDC (and the windowing layer's ReleaseDC/EndPaint, which call it) frees the context.
// - Memory contexts (CreateCompatibleDC) draw into the bitmap selected into them; they start with
//   a 1 x 1 stock bitmap, and their clip is the whole selected bitmap.
// - Handles: objects and contexts are numbered from the platform's handle counter, so a deleted
//   handle never names a newer object; calls on dead handles fail. Stock objects and the system
//   colour brushes have fixed handles and ignore DeleteObject.
// - Deleting an object that is still selected is allowed: the handle dies at once, contexts
//   that hold the object keep drawing with it until something else is selected.
// - Text is code page 1252 bytes. A `count` of -1 means a zero-terminated text.
// - Brushes passed to FillRect and FrameRect may also be a system colour index + 1, as window
//   classes give their background (COLOR_BTNFACE + 1).
// - Device contexts are not shared between threads; the object tables are thread-safe.

#include <memory>
#include <vector>

#include "platform/ui/gdi/GdiTypes.h"
#include "platform/ui/gdi/Surface.h"

namespace win
{

namespace gdi
{

// `owner` is the top-level window whose surface it is, told back by DeleteWindowDC.
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const std::vector<RECT>& clip, HWND owner = nullptr);
HDC CreateSurfaceDC(std::shared_ptr<Surface> surface, POINT origin, const RECT* clip, std::size_t count, HWND owner);
// Deletes a context as DeleteDC does, giving back the bounds of what drawing through it changed
// on its window's surface (surface coordinates; empty for a memory context or when nothing
// changed) and, in owner, the window given at creation (null for a handle that names nothing).
RECT DeleteWindowDC(HDC dc, HWND* owner);
// The surface a context draws into (a memory context: its selected bitmap's), or null.
std::shared_ptr<Surface> SurfaceOfDC(HDC dc);
// The surface of a bitmap, shared: drawing into it changes the bitmap. Null for a bad handle.
std::shared_ptr<Surface> SurfaceOfBitmap(HBITMAP bitmap);
// A bitmap holding a copy of surface.
HBITMAP CreateBitmapFromSurface(const Surface& surface);
// Number of live (non-stock) drawing objects and contexts, for tests that check nothing leaks.
std::size_t LiveObjectCount();
std::size_t LiveDCCount();

} // namespace gdi

// Objects.
HPEN CreatePen(int style, int width, COLORREF color);
HPEN CreatePenIndirect(const LOGPEN* logPen);
HBRUSH CreateSolidBrush(COLORREF color);
HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                 DWORD quality, DWORD pitchAndFamily, LPCSTR faceName);
HFONT CreateFontIndirect(const LOGFONT* logFont);
inline HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                         DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                         DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, LPCSTR faceName)
{
    return CreateFont(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                      outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
}
inline HFONT CreateFontIndirectA(const LOGFONT* logFont) { return CreateFontIndirect(logFont); }
HGDIOBJ GetStockObject(int index);
BOOL DeleteObject(HGDIOBJ object);
DWORD GetObjectType(HGDIOBJ object);
// Fills a BITMAP, LOGPEN, LOGBRUSH or LOGFONT; returns the bytes written, 0 on failure. With a
// null buffer, returns the size needed.
int GetObject(HGDIOBJ object, int size, void* buffer);
inline int GetObjectA(HGDIOBJ object, int size, void* buffer) { return GetObject(object, size, buffer); }

// Bitmaps. CreateBitmap takes rows of 1 (rows padded to 16 bits; set bits white), 24 (B, G, R)
// or 32 (B, G, R, X) bits per pixel, top row first; bits may be null (black).
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
// Decodes a PNG file's bytes (any colour type; alpha is composited over black). Null when the
// bytes are not a PNG.
HBITMAP LoadBitmapFromPng(const unsigned char* data, std::size_t size);

// System colours (fixed classic values).
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

// Device contexts.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int savedDC);
int GetDeviceCaps(HDC dc, int index);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL GetViewportOrgEx(HDC dc, POINT* origin);
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* previous);

// Clipping (logical coordinates).
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int GetClipBox(HDC dc, RECT* rect);

// Colours and modes.
COLORREF SetTextColor(HDC dc, COLORREF color);
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF color);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode);
int GetBkMode(HDC dc);
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

// Pixels and lines.
COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
COLORREF GetPixel(HDC dc, int x, int y);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL GetCurrentPositionEx(HDC dc, POINT* position);
// Draws from the current position up to, not including, (x, y), which becomes the position.
BOOL LineTo(HDC dc, int x, int y);
BOOL Polyline(HDC dc, const POINT* points, int count);

// Areas (right and bottom excluded).
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
int FrameRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL InvertRect(HDC dc, const RECT* rect);
// Frame with the selected pen, inside with the selected brush.
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop);
BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags);
// Dotted frame drawn by inverting, so a second call removes it.
BOOL DrawFocusRect(HDC dc, const RECT* rect);

// Bitmap transfer between contexts.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);

// Text.
BOOL GetTextExtentPoint32(HDC dc, LPCSTR text, int count, SIZE* size);
inline BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, SIZE* size)
{
    return GetTextExtentPoint32(dc, text, count, size);
}
BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics);
inline BOOL GetTextMetricsA(HDC dc, TEXTMETRIC* metrics) { return GetTextMetrics(dc, metrics); }
BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count);
inline BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int count) { return TextOut(dc, x, y, text, count); }
// Returns the height of the text (with DT_VCENTER or DT_BOTTOM: from rect->top to the text's
// bottom); 0 on failure. DT_CALCRECT measures into rect without drawing.
int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
inline int DrawTextA(HDC dc, LPCSTR text, int count, RECT* rect, UINT format)
{
    return DrawText(dc, text, count, rect, format);
}

} // namespace win

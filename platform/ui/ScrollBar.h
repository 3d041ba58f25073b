#pragma once

// A window's standard scroll bars: the vertical one (WS_VSCROLL) right of the client area and the
// horizontal one (WS_HSCROLL) below it, each with its range, page and position, drawn in the
// non-client area in the classic style (arrow buttons, track, a thumb sized to the page), with a
// plain square where the two meet, and worked with the mouse as on Windows. A press on an arrow
// scrolls a line, on the track a page towards the press, both repeating while held; the thumb
// drags. The window hears each step as WM_VSCROLL or WM_HSCROLL (SB_THUMBTRACK with the dragged
// position, SB_THUMBPOSITION at the release) and SB_ENDSCROLL at the release; it moves its
// contents and sets the position itself.

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_BOTH = 3;

// A horizontal bar's codes are the vertical one's: left for up, right for down.
constexpr WORD SB_LINEUP = 0;
constexpr WORD SB_LINELEFT = 0;
constexpr WORD SB_LINEDOWN = 1;
constexpr WORD SB_LINERIGHT = 1;
constexpr WORD SB_PAGEUP = 2;
constexpr WORD SB_PAGELEFT = 2;
constexpr WORD SB_PAGEDOWN = 3;
constexpr WORD SB_PAGERIGHT = 3;
constexpr WORD SB_THUMBPOSITION = 4;
constexpr WORD SB_THUMBTRACK = 5;
constexpr WORD SB_TOP = 6;
constexpr WORD SB_LEFT = 6;
constexpr WORD SB_BOTTOM = 7;
constexpr WORD SB_RIGHT = 7;
constexpr WORD SB_ENDSCROLL = 8;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

struct SCROLLINFO
{
    UINT cbSize = sizeof(SCROLLINFO);
    UINT fMask = 0;
    int nMin = 0;
    int nMax = 0;
    UINT nPage = 0;
    int nPos = 0;
    int nTrackPos = 0;
};

// SB_HORZ or SB_VERT. The page is held to the range and the position to the range less the
// page; returns the position. Redraws the bar when asked and the window shows it.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);
// FALSE for another bar or window; SIF_TRACKPOS is the thumb's place while it is dragged.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
// SB_HORZ, SB_VERT or SB_BOTH: adds or takes away WS_HSCROLL and WS_VSCROLL, so the client area
// gives room to the bars or takes it back.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);

// The windowing layer's side: where a bar lies in window coordinates (empty when the window does
// not show it), the drawing of both bars into a non-client context, and the mouse's press on one.
RECT ScrollBarRect(HWND hwnd, int bar);
void DrawScrollBars(HWND hwnd, HDC windowDc);
void TrackScrollBar(HWND hwnd, int bar, POINT screen);

} // namespace win

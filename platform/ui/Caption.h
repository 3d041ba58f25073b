#pragma once

// The caption every top-level window draws itself (no window manager decorates them): its bar
// with the title, its buttons (close with a system menu; minimise and maximise where the style
// asks for either), the hit test that finds them, pressing a button as the system does (it acts
// when released over it), dragging the window by its caption and by its sizing border.

#include <functional>

#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;

// The caption bar in window coordinates; empty when the style has no caption.
RECT CaptionRect(HWND hwnd);
// HTCLOSE, HTMINBUTTON, HTMAXBUTTON or HTCAPTION for a point of the caption bar (window
// coordinates); HTNOWHERE outside it.
LRESULT CaptionHitTest(HWND hwnd, POINT inWindow);
// Draws the bar, title and buttons into the window's non-client device context.
void DrawCaption(HWND hwnd, HDC dc);

// WM_NCLBUTTONDOWN on a caption button: tracks the button until the left button is released
// and sends the button's WM_SYSCOMMAND when it was released over it.
void TrackCaptionButton(HWND hwnd, LRESULT hit);
// SC_MOVE: the window follows the pointer from start (screen) until the button is released;
// Escape puts it back.
void RunMoveLoop(HWND hwnd, POINT start);
// SC_SIZE with a WMSZ_ edge (a press on a sizing border): the dragged edges follow the pointer
// from start (screen) until the button is released, each step offered to the window with
// WM_SIZING, which may change it; Escape puts the window back.
void RunSizeLoop(HWND hwnd, WPARAM edge, POINT start);

// The window menu of a window with a system menu (Alt+Space, a right click on the caption), at
// screen: Restore, Minimize and Maximize where the caption has those buttons, then Close; the
// item chosen is sent on as its WM_SYSCOMMAND.
void TrackSystemMenu(HWND hwnd, POINT screen);
// Where Alt+Space opens it: under the caption's left end.
POINT SystemMenuPoint(HWND hwnd);

// The windowing layer's loop for a press it tracks (caption buttons, moves, scroll bars): runs the
// thread's messages with the mouse captured while the left button is held. Mouse input goes to
// follow (screen point), Escape ends with false, the release with true. Everything else is
// dispatched, so timers and painting go on.
bool TrackLeftButton(HWND hwnd, const std::function<void(POINT)>& follow);

} // namespace win

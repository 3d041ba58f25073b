#pragma once

// The caret: one per thread, owned by a window, with a hide count. CreateCaret makes it hidden
// (count 1); each HideCaret adds one and each ShowCaret takes one away, and it shows at 0. It is
// drawn by inverting its rectangle, so drawing it twice removes it; BeginPaint hides it while
// the owner paints and EndPaint brings it back. It does not blink: a blinking caret would make
// every snapshot depend on the moment it was taken.

#include "platform/ui/UiTypes.h"
#include "platform/ui/gdi/GdiTypes.h"

namespace win
{

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* point);

struct CaretState
{
    HWND owner = nullptr;
    RECT rect{}; // client coordinates of the owner
    int hideCount = 0;
    bool drawn = false;
};
// The calling thread's caret, for tests.
CaretState GetCaretState();

// The caret is taken away while a window paints and put back afterwards.
void HideCaretForPaint(HWND hwnd);
void ShowCaretAfterPaint(HWND hwnd);
// The owner is being destroyed.
void DropCaretOf(HWND hwnd);

} // namespace win

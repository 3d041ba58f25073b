#pragma once

// The mouse cursor's position in screen coordinates. Mouse input moves it as it is taken from
// the queue; SetCursorPos puts it somewhere by hand.

#include "platform/ui/Message.h"
#include "platform/ui/UiTypes.h"

namespace win
{

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// Called by the input layer for every mouse message it hands out (pt is in screen coordinates).
void NoteCursorFromInput(POINT screenPoint);

// Called by the message queue for every mouse message of the input it hands out, outside its
// locks: unless a window has the capture, the window under the pointer hears WM_SETCURSOR, with
// the hit-test code and the mouse message, and picks the cursor shown.
void SetCursorForMouseInput(const MSG& msg);
// The top-level window the thread's last mouse input was for: where SetCursor shows.
HWND PointerTopLevelWindow();

} // namespace win

#pragma once

// The mouse cursor's position in screen coordinates. Mouse input moves it as it is taken from
// the queue; SetCursorPos puts it somewhere by hand.

#include "platform/ui/UiTypes.h"

namespace win
{

BOOL GetCursorPos(POINT* point);
BOOL SetCursorPos(int x, int y);

// Called by the input layer for every mouse message it hands out (pt is in screen coordinates).
void NoteCursorFromInput(POINT screenPoint);

} // namespace win

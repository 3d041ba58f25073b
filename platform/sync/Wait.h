#pragma once

#include "platform/base/WinTypes.h"

namespace win
{

// Waits on one or several waitable objects. With several, the lowest signalled index wins and
// only that object is consumed. A timeout of INFINITE never moves the virtual clock by itself.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

} // namespace win

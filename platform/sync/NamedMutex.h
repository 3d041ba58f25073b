#pragma once

#include "platform/base/WinTypes.h"

namespace win
{

// Named mutexes, per user. The name is backed by a lock file in the runtime folder: while any
// process holds a handle made by the first CreateMutex, later creators (in this process or
// another) get a handle with the last error ERROR_ALREADY_EXISTS.
HANDLE CreateMutex(void* security, BOOL initialOwner, LPCSTR name);
BOOL ReleaseMutex(HANDLE mutex);

} // namespace win

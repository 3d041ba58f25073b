#pragma once

#include "platform/base/WinTypes.h"

namespace win
{

// Unnamed events; name must be null (no part of the system names one).
HANDLE CreateEvent(void* security, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

} // namespace win

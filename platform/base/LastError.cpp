/*
 * Keeps one error code per thread, so setting it on one thread leaves every other thread's code
 * unchanged.
 */
#include "platform/base/LastError.h"

namespace win
{

namespace
{
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD code) { t_lastError = code; }

} // namespace win

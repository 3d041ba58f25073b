#pragma once

#include "platform/base/WinTypes.h"

namespace win
{

using LPTHREAD_START_ROUTINE = DWORD (*)(void* parameter);
constexpr DWORD STILL_ACTIVE = 259;

// Threads. The handle is signalled when the thread ends; the thread's state lives until both
// the thread and every handle are gone, so closing a handle never affects a running thread.
HANDLE CreateThread(void* security, std::size_t stackSize, LPTHREAD_START_ROUTINE start, void* parameter,
                    DWORD flags, DWORD* threadId);
// The run-time library's form: returns the handle as an integer, 0 on failure.
std::uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned (*start)(void*), void* argument,
                              unsigned flags, unsigned* threadId);
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);
DWORD GetCurrentThreadId();

} // namespace win

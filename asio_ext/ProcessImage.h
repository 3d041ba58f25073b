#pragma once

// Which program a process runs: the path of its executable, for this process in the shape of
// GetModuleFileNameA, and for any process of the user by id. A program that stands in for
// another one (the ASIO host stand-in, a test) names the executable it pretends to be, as the
// other program's own path would be seen.
//
// Kept beside the ASIO extension until the platform has a shell facility for it; it holds
// process-wide state, so it lives in the platform's shared library with the rest of that state.

#include <string>

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

namespace win
{

// The full path of the process's executable (module must be null: the only module asked for).
// Copies at most size - 1 bytes and terminates; returns the bytes copied, or size when the path
// was cut (the buffer then holds the cut, terminated path), 0 on failure.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size);

// The executable this process presents itself as; an empty path goes back to the real one.
void SetProcessImagePath(const std::string& path);
// The real or presented path of this process, the path of another process's executable, or
// empty when that process does not exist or cannot be looked at.
std::string QueryProcessImagePath(DWORD processId);
DWORD GetCurrentProcessId();

} // namespace win

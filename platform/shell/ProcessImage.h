#pragma once

// Which program a process runs: the path of its executable, for this process and for any
// process of the user by id. A program that stands in for another one (the ASIO host stand-in,
// a test) names the executable it pretends to be; GetModuleFileName of the executable then
// answers that path, as the other program's own path would be seen.

#include <string>

#include "platform/base/WinTypes.h"

namespace win
{

// The executable this process presents itself as; an empty path goes back to the real one.
void SetProcessImagePath(const std::string& path);
// The real or presented path of this process, the path of another process's executable, or
// empty when that process does not exist or cannot be looked at.
std::string QueryProcessImagePath(DWORD processId);
DWORD GetCurrentProcessId();

} // namespace win

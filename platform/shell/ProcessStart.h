#pragma once

// Starting programs. A program is started by its path with an argument vector, never through
// a shell: no argument is split, quoted, expanded or searched for on a path. The started
// program inherits the environment and, unless told otherwise, the working folder.
//
// Programs started here and not yet waited for are reaped at the next start, so a long-running
// caller that never waits collects no zombies beyond its most recent starts.

#include <string>
#include <vector>

#include "platform/base/WinTypes.h"
#include "platform/ui/UiTypes.h"

namespace win
{

struct StartOptions
{
    // Empty: the caller's working folder.
    std::string workingFolder;
};

// Starts path with argv[0] = path and argv[1..] = args exactly as given. Returns ERROR_SUCCESS
// and the process id, or ERROR_FILE_NOT_FOUND / ERROR_PATH_NOT_FOUND (no such file or folder),
// ERROR_ACCESS_DENIED (not an executable file), ERROR_BAD_FORMAT (the system cannot run it) or
// ERROR_DIRECTORY (the working folder is missing).
DWORD StartProgram(const std::string& path, const std::vector<std::string>& args, DWORD* processId = nullptr,
                   const StartOptions& options = {});

// Waits, blocking for real, for a program this process started to end. The exit code is the
// program's status, or 128 + the signal number that ended it. ERROR_INVALID_HANDLE when the id is
// not a program of this process still unwaited.
DWORD WaitForProgram(DWORD processId, DWORD* exitCode);

// ShellExecute results: a value above 32 is success.
constexpr INT_PTR SE_ERR_FNF = 2;
constexpr INT_PTR SE_ERR_PNF = 3;
constexpr INT_PTR SE_ERR_ACCESSDENIED = 5;
constexpr INT_PTR SE_ERR_OOM = 8;
constexpr INT_PTR SE_ERR_NOASSOC = 31;
constexpr INT_PTR SE_ERR_BAD_FORMAT = 11;

// The "open" verb (or none) on an executable file starts it with StartProgram. Parameters
// cannot be passed: splitting a command line would interpret it, so a non-empty parameter text
// gives SE_ERR_BAD_FORMAT; callers with arguments use StartProgram. The show command has no
// carrier to a Linux process and is not passed on. Other verbs and files that are not
// executables give SE_ERR_NOASSOC (no program is associated with them).
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                        int showCommand);
inline HINSTANCE ShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder,
                              int showCommand)
{
    return ShellExecuteA(owner, verb, file, parameters, folder, showCommand);
}

} // namespace win

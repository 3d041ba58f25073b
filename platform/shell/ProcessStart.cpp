/*
 * Starts programs with posix_spawn from a path and an argument vector, after checking the file and
 * the working folder so failures map to specific error codes. Every started pid is recorded in
 * g_started under g_mutex; each StartProgram first reaps finished ones without blocking, and
 * WaitForProgram takes its pid out of the set before blocking on it. ShellExecuteA accepts only
 * the open verb without parameters and turns StartProgram's errors into SE_ERR_ codes.
 */
#include "platform/shell/ProcessStart.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/base/LastError.h"

extern char** environ;

namespace win
{

namespace
{

std::mutex g_mutex;
std::set<pid_t> g_started;

void ReapFinishedLocked()
{
    for (auto it = g_started.begin(); it != g_started.end();)
    {
        int status = 0;
        // WNOHANG returns 0 for a program still running, which keeps its pid for a later pass.
        pid_t done = ::waitpid(*it, &status, WNOHANG);
        // ECHILD: someone else (a test, a SIGCHLD handler) has collected it already.
        if (done == *it || (done < 0 && errno == ECHILD))
        {
            it = g_started.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

DWORD ErrorFromErrno(int error)
{
    switch (error)
    {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOMEM:
    case EAGAIN:
        return ERROR_NOT_ENOUGH_MEMORY;
    default:
        // Anything else, ENOEXEC among them, is reported as a file the system cannot run.
        return ERROR_BAD_FORMAT;
    }
}

// Checks what the start would fail on, so the caller gets a precise answer rather than a
// failed exec's.
DWORD CheckExecutable(const std::string& path)
{
    struct stat st
    {
    };
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
    {
        return path.empty() ? ERROR_FILE_NOT_FOUND : ErrorFromErrno(errno);
    }
    // stat follows links, so a link to a program passes; a directory fails S_ISREG and gives
    // ERROR_ACCESS_DENIED.
    if (!S_ISREG(st.st_mode) || ::access(path.c_str(), X_OK) != 0)
    {
        return ERROR_ACCESS_DENIED;
    }
    return ERROR_SUCCESS;
}

} // namespace

DWORD StartProgram(const std::string& path, const std::vector<std::string>& args, DWORD* processId,
                   const StartOptions& options)
{
    // Zeroed first, so every failure path leaves the caller's id at 0.
    if (processId != nullptr)
    {
        *processId = 0;
    }
    DWORD check = CheckExecutable(path);
    if (check != ERROR_SUCCESS)
    {
        return check;
    }
    if (!options.workingFolder.empty())
    {
        struct stat st
        {
        };
        if (::stat(options.workingFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        {
            return ERROR_DIRECTORY;
        }
    }

    std::vector<char*> argv;
    // Two extra slots, for argv[0] and the terminating null; the pointers borrow the strings,
    // which outlive the spawn.
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args)
    {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (::posix_spawn_file_actions_init(&actions) != 0)
    {
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    // The folder change happens in the child only; the caller's working folder stays as it was.
    if (!options.workingFolder.empty() &&
        ::posix_spawn_file_actions_addchdir_np(&actions, options.workingFolder.c_str()) != 0)
    {
        ::posix_spawn_file_actions_destroy(&actions);
        return ERROR_NOT_ENOUGH_MEMORY;
    }

    // The lock covers reaping, spawning and recording, so the new pid is in g_started before any
    // WaitForProgram can look for it.
    std::lock_guard lock(g_mutex);
    ReapFinishedLocked();
    pid_t pid = 0;
    // posix_spawn, not posix_spawnp: the path is used as given, never looked up on PATH.
    int error = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
    {
        return ErrorFromErrno(error);
    }
    g_started.insert(pid);
    if (processId != nullptr)
    {
        *processId = static_cast<DWORD>(pid);
    }
    return ERROR_SUCCESS;
}

DWORD WaitForProgram(DWORD processId, DWORD* exitCode)
{
    pid_t pid = static_cast<pid_t>(processId);
    {
        std::lock_guard lock(g_mutex);
        // Removing the pid first makes a second wait on it fail and keeps the next start's reaping
        // away from it; the lock is dropped before the blocking wait so starts can go on
        // meanwhile.
        if (g_started.erase(pid) == 0)
        {
            return ERROR_INVALID_HANDLE;
        }
    }
    int status = 0;
    pid_t done = 0;
    do
    {
        done = ::waitpid(pid, &status, 0);
    } while (done < 0 && errno == EINTR);
    if (done != pid)
    {
        return ERROR_INVALID_HANDLE;
    }
    // Example: exit(3) gives 3; a program ended by signal 15 gives 143.
    if (exitCode != nullptr)
    {
        *exitCode = WIFEXITED(status) ? static_cast<DWORD>(WEXITSTATUS(status))
                                      : 128u + static_cast<DWORD>(WTERMSIG(status));
    }
    return ERROR_SUCCESS;
}

HINSTANCE ShellExecuteA(HWND, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR folder, int)
{
    auto result = [](INT_PTR code) { return reinterpret_cast<HINSTANCE>(code); };
    // A null verb counts as open, and the comparison ignores case.
    if (verb != nullptr && ::strcasecmp(verb, "open") != 0)
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return result(SE_ERR_NOASSOC);
    }
    if (file == nullptr || *file == '\0')
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return result(SE_ERR_FNF);
    }
    if (parameters != nullptr && *parameters != '\0')
    {
        SetLastError(ERROR_BAD_FORMAT);
        return result(SE_ERR_BAD_FORMAT);
    }
    StartOptions options;
    if (folder != nullptr)
    {
        options.workingFolder = folder;
    }
    DWORD error = StartProgram(file, {}, nullptr, options);
    if (error == ERROR_SUCCESS)
    {
        return result(42);
    }
    SetLastError(error);
    switch (error)
    {
    case ERROR_FILE_NOT_FOUND:
        return result(SE_ERR_FNF);
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
        return result(SE_ERR_PNF);
    case ERROR_ACCESS_DENIED:
    {
        // A file that is there but not a program: with no association there is nothing to
        // open it with.
        struct stat st
        {
        };
        bool regular = ::stat(file, &st) == 0 && S_ISREG(st.st_mode);
        // A regular file with no execute bit at all has nothing to open it with: mode 0644 gives
        // SE_ERR_NOASSOC, while a directory, or a path stat cannot read, gives
        // SE_ERR_ACCESSDENIED.
        return result(regular && (st.st_mode & 0111) == 0 ? SE_ERR_NOASSOC : SE_ERR_ACCESSDENIED);
    }
    case ERROR_NOT_ENOUGH_MEMORY:
        return result(SE_ERR_OOM);
    default:
        return result(SE_ERR_BAD_FORMAT);
    }
}

} // namespace win

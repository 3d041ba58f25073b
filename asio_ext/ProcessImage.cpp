/*
 * Reports which executable a process runs by reading its /proc exe link, with a mutex-guarded
 * override that lets the current process present another path. GetModuleFileNameA puts that path
 * into a caller's buffer in the Windows manner, setting the last error when it fails or cuts the
 * path.
 */
#include "asio_ext/ProcessImage.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "platform/base/LastError.h"

namespace win
{

namespace
{

std::mutex g_mutex;
std::string g_presentedPath;

std::string ReadLink(const std::string& link)
{
    // readlink writes no terminator and fills the whole buffer when the link may be longer, so a
    // full result doubles the buffer and reads again: with PATH_MAX 4096, a return of 4096 retries
    // with 8192.
    std::string path(PATH_MAX, '\0');
    for (;;)
    {
        ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
        if (n < 0)
        {
            return {};
        }
        if (static_cast<std::size_t>(n) < path.size())
        {
            path.resize(static_cast<std::size_t>(n));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace

DWORD GetCurrentProcessId()
{
    return static_cast<DWORD>(::getpid());
}

void SetProcessImagePath(const std::string& path)
{
    std::lock_guard lock(g_mutex);
    g_presentedPath = path;
}

std::string QueryProcessImagePath(DWORD processId)
{
    // Only the current process can have a presented path; any other id always reads its real /proc
    // link.
    if (processId == GetCurrentProcessId())
    {
        std::lock_guard lock(g_mutex);
        if (!g_presentedPath.empty())
        {
            return g_presentedPath;
        }
        return ReadLink("/proc/self/exe");
    }
    return ReadLink("/proc/" + std::to_string(processId) + "/exe");
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size)
{
    if (module != nullptr || fileName == nullptr || size == 0)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string path = QueryProcessImagePath(GetCurrentProcessId());
    if (path.empty())
    {
        fileName[0] = '\0';
        SetLastError(ERROR_FILE_NOT_FOUND);
        return 0;
    }
    // The path is cut: with size 10 and a 15-byte path, 9 bytes and a terminator are copied and 10
    // is returned.
    if (path.size() >= size)
    {
        std::memcpy(fileName, path.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

} // namespace win

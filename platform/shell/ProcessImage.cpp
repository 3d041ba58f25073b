#include "platform/shell/ProcessImage.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string_view>


namespace win
{

namespace
{

std::mutex g_mutex;
std::string g_presentedPath;

std::string ReadLink(const std::string& link)
{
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

// The path a process's executable was started from. When the file was replaced (a rebuild, a
// package update) or removed while the process runs, the kernel marks the link " (deleted)";
// the process still runs the program of that path, and whoever asks which program it is must
// get the same name as before.
std::string ReadExecutableLink(const std::string& link)
{
    std::string path = ReadLink(link);
    constexpr std::string_view mark = " (deleted)";
    struct stat status{};
    if (path.size() > mark.size() && path.compare(path.size() - mark.size(), mark.size(), mark) == 0 &&
        ::stat(path.c_str(), &status) != 0)
    {
        path.resize(path.size() - mark.size());
    }
    return path;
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
    if (processId == GetCurrentProcessId())
    {
        std::lock_guard lock(g_mutex);
        if (!g_presentedPath.empty())
        {
            return g_presentedPath;
        }
        return ReadExecutableLink("/proc/self/exe");
    }
    return ReadExecutableLink("/proc/" + std::to_string(processId) + "/exe");
}

} // namespace win

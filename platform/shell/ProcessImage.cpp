#include "platform/shell/ProcessImage.h"

#include <unistd.h>

#include <climits>
#include <mutex>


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
        return ReadLink("/proc/self/exe");
    }
    return ReadLink("/proc/" + std::to_string(processId) + "/exe");
}

} // namespace win

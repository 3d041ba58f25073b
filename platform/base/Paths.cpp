#include "platform/base/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace win
{

namespace
{

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    return (value && *value) ? std::string(value) : fallback;
}

} // namespace

bool MakeDirs(const std::string& dir, unsigned mode)
{
    if (dir.empty())
    {
        return false;
    }
    for (std::size_t pos = dir.find('/', 1); pos != std::string::npos; pos = dir.find('/', pos + 1))
    {
        std::string parent = dir.substr(0, pos);
        if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST)
        {
            return false;
        }
    }
    if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST)
    {
        return false;
    }
    struct stat st{};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string RuntimeDir()
{
    std::string fallback = EnvOr("XDG_RUNTIME_DIR", "/tmp/ondine-platform-" + std::to_string(::getuid()));
    std::string dir = EnvOr("PLATFORM_RUNTIME_DIR", fallback + "/ondine-platform");
    MakeDirs(dir, 0700);
    return dir;
}

std::string StateDir()
{
    std::string home = EnvOr("HOME", "/tmp");
    std::string fallback = EnvOr("XDG_STATE_HOME", home + "/.local/state");
    std::string dir = EnvOr("PLATFORM_STATE_DIR", fallback + "/ondine-platform");
    MakeDirs(dir, 0700);
    return dir;
}

} // namespace win

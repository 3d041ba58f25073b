/*
 * Finds and creates the per-user folders for runtime and state files, and checks that a folder is
 * private. PLATFORM_ variables win over XDG variables, which win over fixed fallbacks. RuntimeDir
 * and StateDir create their folder but ignore whether that worked.
 */
#include "platform/base/Paths.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win
{

namespace
{

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* value = std::getenv(name);
    // An unset variable and an empty one both give the fallback.
    return (value && *value) ? std::string(value) : fallback;
}

} // namespace

bool MakeDirs(const std::string& dir, unsigned mode)
{
    if (dir.empty())
    {
        return false;
    }
    // The search starts at index 1, so a leading slash is not taken as an empty parent. For
    // /a/b/c, the parents /a and /a/b are made with mode 0755, and an existing one is accepted.
    for (std::size_t pos = dir.find('/', 1); pos != std::string::npos; pos = dir.find('/', pos + 1))
    {
        std::string parent = dir.substr(0, pos);
        if (::mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST)
        {
            return false;
        }
    }
    // EEXIST is also returned when a file that is not a folder has the name, so the final stat
    // decides.
    if (::mkdir(dir.c_str(), mode) != 0 && errno != EEXIST)
    {
        return false;
    }
    struct stat st{};
    return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool MakePrivateFolder(const std::string& dir, std::string* why)
{
    struct stat st{};
    // lstat does not follow links, so a symbolic link is reported as a link rather than as its
    // target.
    if (::lstat(dir.c_str(), &st) != 0)
    {
        if (errno != ENOENT)
        {
            *why = dir + ": " + std::strerror(errno);
            return false;
        }
        // A missing folder is made with mode 0700 and looked at again, so the checks below apply
        // to what was made.
        if (!MakeDirs(dir, 0700) || ::lstat(dir.c_str(), &st) != 0)
        {
            *why = "cannot make the folder " + dir + ": " + std::strerror(errno);
            return false;
        }
    }
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(st.st_mode & 07777));
    if (S_ISLNK(st.st_mode))
    {
        *why = dir + " is a symbolic link; it must be a folder of this user's, of mode 0700";
    }
    else if (!S_ISDIR(st.st_mode))
    {
        *why = dir + " is not a folder";
    }
    else if (st.st_uid != ::geteuid())
    {
        *why = dir + " belongs to another user (uid " + std::to_string(st.st_uid) + "); it must be this user's";
    }
    else if ((st.st_mode & 077) != 0)
    {
        *why = dir + " is open to other users (mode " + mode + "); it must be of mode 0700";
    }
    else
    {
        return true;
    }
    return false;
}

std::string RuntimeDir()
{
    // With no XDG_RUNTIME_DIR, the fallback is a folder under /tmp named with the real user id.
    std::string fallback = EnvOr("XDG_RUNTIME_DIR", "/tmp/ondine-platform-" + std::to_string(::getuid()));
    std::string dir = EnvOr("PLATFORM_RUNTIME_DIR", fallback + "/ondine-platform");
    MakeDirs(dir, 0700);
    return dir;
}

std::string StateDir()
{
    std::string fallback = EnvOr("XDG_STATE_HOME", HomeDir() + "/.local/state");
    std::string dir = EnvOr("PLATFORM_STATE_DIR", fallback + "/ondine-platform");
    MakeDirs(dir, 0700);
    return dir;
}

std::string HomeDir()
{
    const passwd* entry = ::getpwuid(::getuid());
    const bool listed = entry != nullptr && entry->pw_dir != nullptr && *entry->pw_dir != '\0';
    return EnvOr("HOME", listed ? entry->pw_dir : "/");
}

} // namespace win

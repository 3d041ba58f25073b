#include "platform/registry/FileRegistryStore.h"

#include "platform/base/LastError.h"
#include "platform/base/Paths.h"
#include "platform/registry/RegistryHiveFormat.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win
{

namespace
{

// Highest n tried for <hive>.corrupt-<n> before the file is left where it is.
constexpr int MAX_CORRUPT_COPIES = 10000;

// What stands at a path where the store keeps a file of its own, when it is not a regular file.
// A folder says so in the system's own words, as when it fails the open; anything else is named.
std::string NotAFile(mode_t mode)
{
    if (S_ISDIR(mode))
    {
        return std::strerror(EISDIR);
    }
    if (S_ISFIFO(mode))
    {
        return "a FIFO, not a file";
    }
    if (S_ISSOCK(mode))
    {
        return "a socket, not a file";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode))
    {
        return "a device, not a file";
    }
    if (S_ISLNK(mode))
    {
        return "a symbolic link, not a file";
    }
    return "not a regular file";
}

// Opens one of the store's files, but only a regular file (or, with O_CREAT, one not there yet).
// A FIFO in its place would block the open until a writer came, for ever at start-up, and a
// device would be read without end or act on being opened; a folder, a FIFO, a socket or a
// device is therefore never opened for use, never read and never moved aside. The path is
// looked at before the open and the descriptor after it, without blocking and without taking a
// terminal, so one swapped in between is caught too. links tells whether a symbolic link is
// followed. Returns the descriptor, with what fstat says of it in opened, or -1 with error (an
// errno value, ENOENT when nothing is there) and reason (what the report says) set.
int OpenStoreFile(const std::string& path, int flags, bool links, int& error, std::string& reason,
                  struct stat* opened = nullptr)
{
    auto refuse = [&](int fd, mode_t mode)
    {
        if (fd >= 0)
        {
            ::close(fd);
        }
        error = S_ISDIR(mode) ? EISDIR : EINVAL;
        reason = NotAFile(mode);
        return -1;
    };
    struct stat st = {};
    if ((links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) == 0 && !S_ISREG(st.st_mode))
    {
        return refuse(-1, st.st_mode);
    }
    const int fd =
        ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links ? 0 : O_NOFOLLOW), 0600);
    if (fd < 0)
    {
        error = errno;
        reason = std::strerror(error);
        return -1;
    }
    if (::fstat(fd, &st) != 0)
    {
        error = errno;
        reason = std::strerror(error);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode))
    {
        return refuse(fd, st.st_mode);
    }
    if (opened != nullptr)
    {
        *opened = st;
    }
    return fd;
}

// Holds the exclusive flock on a hive's lock file while it lives.
class HiveLock
{
  public:
    explicit HiveLock(const std::string& path)
    {
        m_fd = OpenStoreFile(path, O_RDWR | O_CREAT, true, m_error, m_reason);
        if (m_fd < 0)
        {
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0)
        {
            if (errno != EINTR)
            {
                m_error = errno;
                m_reason = std::strerror(m_error);
                ::close(m_fd);
                m_fd = -1;
                return;
            }
        }
    }
    ~HiveLock()
    {
        if (m_fd >= 0)
        {
            ::close(m_fd); // releases the lock
        }
    }
    HiveLock(const HiveLock&) = delete;
    HiveLock& operator=(const HiveLock&) = delete;

    bool Held() const { return m_fd >= 0; }
    int Error() const { return m_error; }
    const std::string& Reason() const { return m_reason; }

  private:
    int m_fd = -1;
    int m_error = 0;
    std::string m_reason;
};

DWORD WriteErrorFromErrno(int error)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
    case EROFS:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_CANTWRITE;
    }
}

bool ReadAll(int fd, std::size_t size, std::string& text)
{
    text.assign(size, '\0');
    std::size_t done = 0;
    while (done < size)
    {
        ssize_t n = ::read(fd, text.data() + done, size - done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            // Shorter than fstat said: only a file changed in place can do that; what was read is
            // parsed and fails as cut off.
            text.resize(done);
            return n == 0;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size())
    {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
        {
            continue;
        }
        if (n <= 0)
        {
            if (n == 0)
            {
                errno = ENOSPC;
            }
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

FileRegistryStore::FileRegistryStore(std::string folder) : m_folder(std::move(folder))
{
    MakeDirs(m_folder, 0700);
}

std::string FileRegistryStore::HivePath(RegistryHive hive) const
{
    return m_folder +
           (hive == RegistryHive::CurrentUser ? "/HKEY_CURRENT_USER.hive" : "/HKEY_LOCAL_MACHINE.hive");
}

FileRegistryStore::FileIdentity FileRegistryStore::IdentityFrom(const struct stat& st)
{
    FileIdentity identity;
    identity.exists = true;
    identity.device = st.st_dev;
    identity.inode = st.st_ino;
    identity.size = st.st_size;
    identity.modifiedNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return identity;
}

bool FileRegistryStore::IdentityOf(const std::string& path, FileIdentity& identity, int& error)
{
    struct stat st = {};
    identity = FileIdentity{};
    if (::stat(path.c_str(), &st) != 0)
    {
        error = errno;
        return false;
    }
    identity = IdentityFrom(st);
    return true;
}

DWORD FileRegistryStore::Read(RegistryHive hive, const Reader& reader)
{
    std::lock_guard lock(m_mutex);
    std::string why;
    DWORD result = Refresh(hive, false, false, &why);
    if (result != ERROR_SUCCESS)
    {
        // A hive that cannot be read cannot be changed either: the programs open their keys
        // before they write, so this is where an unusable hive file first shows.
        ReportFailure(hive, why);
        return result;
    }
    return reader(m_hives[static_cast<int>(hive)].root);
}

DWORD FileRegistryStore::Modify(RegistryHive hive, const Change& change)
{
    std::lock_guard lock(m_mutex);
    if (!IsWritable(hive))
    {
        // The machine hive of a user who may not change it, as on Windows: refused, not failed.
        return ERROR_ACCESS_DENIED;
    }
    std::string why;
    const DWORD result = ModifyLocked(hive, change, why);
    if (!why.empty())
    {
        ReportFailure(hive, why);
    }
    else if (result == ERROR_SUCCESS)
    {
        m_hives[static_cast<int>(hive)].failureReported = false;
    }
    return result;
}

void FileRegistryStore::ReportFailure(RegistryHive hive, const std::string& why)
{
    CachedHive& cached = m_hives[static_cast<int>(hive)];
    if (!cached.failureReported)
    {
        cached.failureReported = true;
        std::fprintf(stderr, "registry: %s; settings are not saved\n", why.c_str());
        std::fflush(stderr);
    }
}

DWORD FileRegistryStore::ModifyLocked(RegistryHive hive, const Change& change, std::string& why)
{
    MakeDirs(m_folder, 0700);
    const std::string lockPath = HivePath(hive) + ".lock";
    HiveLock fileLock(lockPath);
    if (!fileLock.Held())
    {
        why = lockPath + " cannot be opened (" + fileLock.Reason() + ")";
        return WriteErrorFromErrno(fileLock.Error());
    }
    // Under the lock the file is read again whatever the cache says, so a change made by another
    // process a moment ago is kept.
    DWORD result = Refresh(hive, true, true, &why);
    if (result != ERROR_SUCCESS)
    {
        return result;
    }
    CachedHive& cached = m_hives[static_cast<int>(hive)];
    RegistryKey changed = cached.root;
    result = change(changed);
    if (result != ERROR_SUCCESS)
    {
        return result;
    }
    std::string text = SerializeHive(changed);
    if (text.size() > REGISTRY_MAX_HIVE_FILE)
    {
        // Kept out of the file: a hive this large would not be read back.
        why = HivePath(hive) + " would grow past " + std::to_string(REGISTRY_MAX_HIVE_FILE) + " bytes";
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    FileIdentity written;
    result = WriteHive(hive, text, written, why);
    if (result != ERROR_SUCCESS)
    {
        return result;
    }
    cached.root = std::move(changed);
    cached.identity = written;
    cached.loaded = true;
    return ERROR_SUCCESS;
}

bool FileRegistryStore::IsWritable(RegistryHive hive)
{
    return hive == RegistryHive::CurrentUser || ::access(m_folder.c_str(), W_OK) == 0;
}

DWORD FileRegistryStore::Flush(RegistryHive)
{
    // Every change reached the disk (written, synced and renamed) before Modify returned.
    return ERROR_SUCCESS;
}

DWORD FileRegistryStore::Refresh(RegistryHive hive, bool force, bool locked, std::string* why)
{
    CachedHive& cached = m_hives[static_cast<int>(hive)];
    const std::string path = HivePath(hive);
    auto cannotRead = [&](const std::string& reason)
    {
        if (why != nullptr)
        {
            *why = path + " cannot be read (" + reason + ")";
        }
        return ERROR_CANTREAD;
    };
    // A few rounds cover a file replaced by another process while it was being set aside.
    for (int round = 0; round < 3; ++round)
    {
        int error = 0;
        std::string reason;
        // Something other than a file in the hive's place is unreadable, as a file without read
        // permission is: the program runs on defaults and is told its settings are not saved.
        struct stat st = {};
        int fd = OpenStoreFile(path, O_RDONLY, true, error, reason, &st);
        if (fd < 0)
        {
            if (error != ENOENT)
            {
                return cannotRead(reason);
            }
            cached.root = RegistryKey{};
            cached.identity = FileIdentity{};
            cached.loaded = true;
            return ERROR_SUCCESS;
        }
        const FileIdentity identity = IdentityFrom(st);
        if (!force && cached.loaded && identity == cached.identity)
        {
            ::close(fd);
            return ERROR_SUCCESS;
        }
        if (cached.corruptKept && identity == cached.corruptIdentity)
        {
            // The same broken file that could not be moved: already reported, still empty.
            ::close(fd);
            cached.root = RegistryKey{};
            cached.identity = identity;
            cached.loaded = true;
            return ERROR_SUCCESS;
        }
        std::string text;
        RegistryKey root;
        bool parsed = false;
        if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > REGISTRY_MAX_HIVE_FILE)
        {
            reason = "file too large";
        }
        else if (!ReadAll(fd, static_cast<std::size_t>(st.st_size), text))
        {
            const int failure = errno;
            ::close(fd);
            return cannotRead(std::strerror(failure));
        }
        else
        {
            parsed = ParseHive(text, root, reason);
        }
        ::close(fd);
        if (parsed)
        {
            cached.root = std::move(root);
            cached.identity = identity;
            cached.loaded = true;
            return ERROR_SUCCESS;
        }
        switch (SetAside(hive, identity, reason, locked))
        {
        case AsideResult::Moved:
            cached.root = RegistryKey{};
            cached.identity = FileIdentity{};
            cached.loaded = true;
            return ERROR_SUCCESS;
        case AsideResult::Kept:
            cached.root = RegistryKey{};
            cached.identity = identity;
            cached.corruptKept = true;
            cached.corruptIdentity = identity;
            cached.loaded = true;
            return ERROR_SUCCESS;
        case AsideResult::Changed:
            break;
        }
    }
    if (why != nullptr)
    {
        *why = path + " keeps changing while it is read";
    }
    return ERROR_CANTREAD;
}

FileRegistryStore::AsideResult FileRegistryStore::SetAside(RegistryHive hive, const FileIdentity& identity,
                                                           const std::string& reason, bool locked)
{
    const std::string path = HivePath(hive);
    // A reader takes the hive lock (Modify holds it already) so that of two processes finding
    // the same broken file only one moves and reports it. Without a lock file, as in a folder
    // that is not writable, nothing can be moved anyway.
    std::optional<HiveLock> readerLock;
    if (!locked)
    {
        readerLock.emplace(path + ".lock");
    }
    FileIdentity current;
    int error = 0;
    if (!IdentityOf(path, current, error) || !(current == identity))
    {
        return AsideResult::Changed;
    }
    for (int n = 1; n <= MAX_CORRUPT_COPIES; ++n)
    {
        std::string aside = path + ".corrupt-" + std::to_string(n);
        struct stat st = {};
        if (::lstat(aside.c_str(), &st) == 0)
        {
            continue;
        }
        if (errno != ENOENT)
        {
            break;
        }
        if (::rename(path.c_str(), aside.c_str()) == 0)
        {
            std::fprintf(stderr, "registry: %s could not be read (%s); moved to %s, the hive starts empty\n",
                         path.c_str(), reason.c_str(), aside.c_str());
            std::fflush(stderr);
            return AsideResult::Moved;
        }
        error = errno;
        break;
    }
    std::fprintf(stderr, "registry: %s could not be read (%s) nor moved aside (%s); the hive starts empty\n",
                 path.c_str(), reason.c_str(), error ? std::strerror(error) : "no free name");
    std::fflush(stderr);
    return AsideResult::Kept;
}

DWORD FileRegistryStore::WriteHive(RegistryHive hive, const std::string& text, FileIdentity& written,
                                   std::string& why)
{
    const std::string path = HivePath(hive);
    // A fixed name: a temporary file left by a crash is never read and is overwritten next time.
    const std::string temporary = path + ".tmp";
    auto failed = [&](const std::string& file, const char* what, int error)
    {
        why = file + " " + what + " (" + std::strerror(error) + ")";
        return WriteErrorFromErrno(error);
    };
    // Not through a link either: the file written is the one renamed over the hive.
    int openError = 0;
    std::string openReason;
    int fd = OpenStoreFile(temporary, O_WRONLY | O_CREAT | O_TRUNC, false, openError, openReason);
    if (fd < 0)
    {
        why = temporary + " cannot be made (" + openReason + ")";
        return WriteErrorFromErrno(openError);
    }
    if (!WriteAll(fd, text) || ::fsync(fd) != 0)
    {
        int error = errno;
        ::close(fd);
        ::unlink(temporary.c_str());
        return failed(temporary, "cannot be written", error);
    }
    if (::close(fd) != 0)
    {
        int error = errno;
        ::unlink(temporary.c_str());
        return failed(temporary, "cannot be written", error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0)
    {
        int error = errno;
        ::unlink(temporary.c_str());
        return failed(path, "cannot be replaced", error);
    }
    // The rename itself must reach the disk, or a crash could bring back the old hive.
    int dirFd = ::open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0)
    {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    int error = 0;
    IdentityOf(path, written, error);
    return ERROR_SUCCESS;
}

} // namespace win

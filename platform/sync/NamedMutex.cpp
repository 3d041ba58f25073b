/*
 * Mutexes are Waitable objects that are free while m_owner is 0. Within a process, named ones are
 * shared through g_names, which holds weak pointers, so a name lives as long as some handle to its
 * object does. Across processes, a name is claimed by an exclusive flock on a per-name lock file
 * in the runtime folder, held by the first creator's object until that object is destroyed. Later
 * creators get ERROR_ALREADY_EXISTS: in this process they share the same object, while another
 * process gets its own object holding no lock. Ownership changes happen under SignalMutex.
 */
#include "platform/sync/NamedMutex.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "platform/base/LastError.h"
#include "platform/base/Paths.h"
#include "platform/sync/Thread.h"
#include "platform/sync/Waitable.h"
#include "platform/time/Waiting.h"

namespace win
{

namespace
{

class MutexObject final : public Waitable
{
public:
    explicit MutexObject(int lockFd) : m_lockFd(lockFd) {}
    ~MutexObject() override
    {
        if (m_lockFd >= 0)
        {
            ::close(m_lockFd);
        }
    }

    bool IsSignalledLocked() const override { return m_owner == 0; }
    void ConsumeLocked() override { m_owner = CurrentOwner(); }

    static DWORD CurrentOwner();

    int m_lockFd;
    DWORD m_owner = 0;
};

std::mutex g_namesMutex;
std::map<std::string, std::weak_ptr<MutexObject>> g_names;

std::string LockFileName(const std::string& name)
{
    std::string safe;
    for (char c : name)
    {
        // Every character outside 0-9, a-z, A-Z and '-' becomes '_', so no name can add a path
        // separator; "a.b" gives mutex-a_b.lock.
        bool plain = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
        safe += plain ? c : '_';
    }
    return RuntimeDir() + "/mutex-" + safe + ".lock";
}

} // namespace

DWORD MutexObject::CurrentOwner() { return GetCurrentThreadId(); }

HANDLE CreateMutex(void*, BOOL initialOwner, LPCSTR name)
{
    std::string key = name ? name : "";
    // Held from lookup through registration, so two threads creating the same name cannot both
    // miss the map.
    std::lock_guard namesLock(g_namesMutex);
    if (!key.empty())
    {
        auto it = g_names.find(key);
        if (it != g_names.end())
        {
            // An expired pointer means every handle to that object is gone; the code then falls
            // through and creates the mutex anew.
            if (auto existing = it->second.lock())
            {
                HANDLE handle = InsertHandle(existing);
                SetLastError(ERROR_ALREADY_EXISTS);
                return handle;
            }
        }
    }

    int fd = -1;
    bool existsElsewhere = false;
    if (!key.empty())
    {
        std::string path = LockFileName(key);
        // O_CLOEXEC keeps started programs from inheriting the descriptor, which would share the
        // lock and keep the name claimed after this object closes it.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return nullptr;
        }
        // LOCK_NB makes a lock held elsewhere fail at once instead of blocking.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        {
            // Another process made it first; this handle names the same mutex but holds no lock.
            existsElsewhere = true;
            ::close(fd);
            fd = -1;
        }
    }

    auto object = std::make_shared<MutexObject>(fd);
    // Only the creator that holds the lock file can start out owning the mutex.
    if (initialOwner && !existsElsewhere)
    {
        object->m_owner = GetCurrentThreadId();
    }
    HANDLE handle = InsertHandle(object);
    // Only the lock-holding object is registered, so later creators in this process find and share
    // it.
    if (!key.empty() && !existsElsewhere)
    {
        g_names[key] = object;
    }
    SetLastError(existsElsewhere ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = LookupHandleAs<MutexObject>(mutex);
    if (!object)
    {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    {
        std::lock_guard lock(SignalMutex());
        // Only the owning thread may release; any other caller gets ERROR_ACCESS_DENIED.
        if (object->m_owner != GetCurrentThreadId())
        {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        // Owner 0 makes the mutex signalled again; waiters are woken after SignalMutex is
        // released.
        object->m_owner = 0;
    }
    NotifyObjectSignal();
    return TRUE;
}

} // namespace win

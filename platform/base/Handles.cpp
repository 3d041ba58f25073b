/*
 * Keeps one process-wide map from handle values to shared kernel objects behind a mutex.
 * InsertHandle takes a fresh value from an atomic counter and stores the object, LookupHandle
 * hands out another owner of it, and CloseHandle removes the entry and drops the table's
 * ownership.
 */
#include "platform/base/Handles.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

#include "platform/base/LastError.h"

namespace win
{

namespace
{

// Starts at 0x104 and steps by 4, giving 0x104, 0x108 and 0x10C, so every value is a nonzero
// multiple of four.
std::atomic<DWORD> g_nextHandleValue{0x104};

struct HandleTable
{
    std::mutex mutex;
    std::unordered_map<DWORD, std::shared_ptr<KernelObject>> objects;
};

HandleTable& Table()
{
    static HandleTable* table = new HandleTable; // outlives every static destructor that closes handles
    return *table;
}

} // namespace

DWORD AllocateHandleValue() { return g_nextHandleValue.fetch_add(4); }

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    // A null object is refused with ERROR_INVALID_PARAMETER and uses up no handle value.
    if (!object)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    DWORD value = AllocateHandleValue();
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    table.objects.emplace(value, std::move(object));
    return HandleFromValue(value);
}

// Returns a new owner, so the object outlives a concurrent CloseHandle of the same handle. An
// unknown handle gives nullptr.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    auto it = table.objects.find(HandleValue(handle));
    if (it == table.objects.end())
    {
        return nullptr;
    }
    return it->second;
}

BOOL CloseHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> object;
    {
        HandleTable& table = Table();
        std::lock_guard lock(table.mutex);
        auto it = table.objects.find(HandleValue(handle));
        if (it == table.objects.end())
        {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        object = std::move(it->second);
        table.objects.erase(it);
    }
    // The object is released outside the table lock: its destructor may close other handles.
    object.reset();
    return TRUE;
}

std::size_t OpenHandleCount()
{
    HandleTable& table = Table();
    std::lock_guard lock(table.mutex);
    return table.objects.size();
}

} // namespace win

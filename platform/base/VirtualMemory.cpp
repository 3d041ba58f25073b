/*
 * Serves VirtualAlloc and VirtualFree from anonymous mmap. Each block's size is kept in a map
 * under a mutex, so a release unmaps exactly the length that was taken. A shared counter makes a
 * set number of later allocations fail, for tests.
 */
#include "platform/base/VirtualMemory.h"

#include <atomic>
#include <map>
#include <mutex>
#include <sys/mman.h>

#include "platform/base/LastError.h"

namespace win
{

namespace
{

std::mutex g_blocksMutex;
std::map<void*, std::size_t>& Blocks()
{
    // The map is allocated and never destroyed, so it is still usable from static destructors that
    // release blocks.
    static auto* blocks = new std::map<void*, std::size_t>;
    return *blocks;
}
std::atomic<int> g_failures{0};

} // namespace

void* VirtualAlloc(void* address, std::size_t size, DWORD allocationType, DWORD protect)
{
    if (address != nullptr || size == 0 || !(allocationType & MEM_COMMIT) || protect != PAGE_READWRITE)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    int failures = g_failures.load();
    // Failures are taken one at a time: if another thread changed the count, compare_exchange_weak
    // reloads failures and the loop retries. So n pending failures hit exactly n calls.
    while (failures > 0)
    {
        if (g_failures.compare_exchange_weak(failures, failures - 1))
        {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
    }
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
    {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::lock_guard lock(g_blocksMutex);
    Blocks().emplace(block, size);
    return block;
}

BOOL VirtualFree(void* address, std::size_t size, DWORD freeType)
{
    std::size_t length = 0;
    {
        std::lock_guard lock(g_blocksMutex);
        auto it = Blocks().find(address);
        // Only a whole-block release of a recorded address is accepted. An unknown or already
        // freed address fails without touching memory.
        if (it == Blocks().end() || size != 0 || freeType != MEM_RELEASE)
        {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        length = it->second;
        Blocks().erase(it);
    }
    ::munmap(address, length);
    return TRUE;
}

std::size_t VirtualBlockCount()
{
    std::lock_guard lock(g_blocksMutex);
    return Blocks().size();
}

void FailVirtualAllocations(int n) { g_failures = n; }

} // namespace win

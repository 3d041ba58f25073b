/*
 * Gives each block committed read-write virtual memory of its own and releases it whole; a null
 * block is ignored.
 */
#include "converter_link/PageAllocator.h"

#include "platform/base/VirtualMemory.h"

void* CPageAllocator::Allocate(std::size_t size)
{
    // A zero size asks for one byte, so a page still comes back.
    return win::VirtualAlloc(nullptr, size == 0 ? 1 : size, win::MEM_COMMIT, win::PAGE_READWRITE);
}

void CPageAllocator::Free(void* block)
{
    if (block != nullptr)
    {
        win::VirtualFree(block, 0, win::MEM_RELEASE);
    }
}

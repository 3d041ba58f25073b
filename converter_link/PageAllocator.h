#pragma once

#include <cstddef>

// The ASIO extension's allocator: every block is whole committed pages of its own, released
// whole. Null on failure.
class CPageAllocator
{
public:
    static void* Allocate(std::size_t size);
    static void Free(void* block);
};

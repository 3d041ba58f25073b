#pragma once

// What differs between the two programs that carry the converter link. The remote-control
// program writes no traces and allocates from the ordinary heap; the ASIO extension (library
// converter_link_asio, which defines CONVERTER_LINK_ASIO) writes trace lines to the debugger
// output and takes every object and block from its own pages.

#include <cstddef>
#include <cstdlib>

#ifdef CONVERTER_LINK_ASIO

#include "converter_link/DebugTrace.h"
#include "converter_link/PageAllocator.h"

#define LINK_TRACE(...) DebugTrace(__VA_ARGS__)

// Class-scoped allocation on the library's pages. The functions are non-throwing, so a failed
// allocation makes the new-expression yield null instead of running the constructor.
#define LINK_ALLOCATED                                                                                       \
    static void* operator new(std::size_t size) noexcept { return CPageAllocator::Allocate(size); }         \
    static void operator delete(void* block) noexcept { CPageAllocator::Free(block); }

inline void* LinkAllocateBlock(std::size_t size) { return CPageAllocator::Allocate(size); }
inline void LinkFreeBlock(void* block) { CPageAllocator::Free(block); }

#else

#define LINK_TRACE(...) ((void)0)
#define LINK_ALLOCATED

inline void* LinkAllocateBlock(std::size_t size) { return std::malloc(size); }
inline void LinkFreeBlock(void* block) { std::free(block); }

#endif

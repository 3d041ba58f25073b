#pragma once

// Whole committed pages in the shape of VirtualAlloc/VirtualFree, from mmap. The size of every
// block is recorded, so VirtualFree(address, 0, MEM_RELEASE) releases exactly what was taken.

#include <cstddef>

#include "platform/base/WinTypes.h"

namespace win
{

constexpr DWORD MEM_COMMIT = 0x00001000;
constexpr DWORD MEM_RESERVE = 0x00002000;
constexpr DWORD MEM_RELEASE = 0x00008000;
constexpr DWORD PAGE_READWRITE = 0x04;

// Only fresh committed read-write blocks (address null) are supported; anything else fails with
// ERROR_INVALID_PARAMETER.
void* VirtualAlloc(void* address, std::size_t size, DWORD allocationType, DWORD protect);
BOOL VirtualFree(void* address, std::size_t size, DWORD freeType);

// Blocks currently taken, for tests that check nothing leaks.
std::size_t VirtualBlockCount();
// The next n allocations fail with ERROR_NOT_ENOUGH_MEMORY.
void FailVirtualAllocations(int n);

} // namespace win

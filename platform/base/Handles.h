#pragma once

// Kernel object handles. Every handle value is taken from one counter that only grows, so a
// value is never reused within a run: a stale handle finds nothing instead of reaching a newer
// object. Window handles draw from the same counter.

#include <memory>

#include "platform/base/WinTypes.h"

namespace win
{

// Base of everything a HANDLE can name (events, threads, mutexes, device files).
class KernelObject
{
public:
    virtual ~KernelObject() = default;
};

// Next value for a new handle of any kind; never 0 and never INVALID_HANDLE_VALUE.
DWORD AllocateHandleValue();

HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);

template <class T> std::shared_ptr<T> LookupHandleAs(HANDLE handle)
{
    return std::dynamic_pointer_cast<T>(LookupHandle(handle));
}

// Closes one handle; the object lives on while other handles or owners hold it. A handle that
// names nothing fails with ERROR_INVALID_HANDLE.
BOOL CloseHandle(HANDLE handle);

// Number of open handles in this process, for tests that check nothing leaks.
std::size_t OpenHandleCount();

} // namespace win

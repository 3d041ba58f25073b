/*
 * Formats into fixed buffers through vsnprintf and measures fields that may lack a NUL. Truncation
 * is reported as false, never as a write past the given size.
 */
#include "platform/base/StringBounded.h"

#include <cstdio>
#include <cstring>

namespace win
{

bool FormatBoundedV(char* buf, std::size_t size, const char* format, va_list args)
{
    if (size == 0)
    {
        return false;
    }
    int n = std::vsnprintf(buf, size, format, args);
    // vsnprintf returns the full length it wanted, so n == size means the last character was
    // dropped to make room for the NUL.
    return n >= 0 && static_cast<std::size_t>(n) < size;
}

bool FormatBounded(char* buf, std::size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    bool ok = FormatBoundedV(buf, size, format, args);
    va_end(args);
    return ok;
}

std::size_t BoundedLength(const char* s, std::size_t max)
{
    const void* nul = std::memchr(s, 0, max);
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - s) : max;
}

} // namespace win

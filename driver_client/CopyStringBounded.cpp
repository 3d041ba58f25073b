/*
 * Fixed-width field copy: the loop stops one byte short of size, so the terminator always fits.
 */
#include "driver_client/CopyStringBounded.h"

char* CopyStringBounded(char* destination, const char* source, std::size_t size)
{
    if (destination == nullptr || size == 0)
    {
        return nullptr;
    }
    std::size_t n = 0;
    if (source != nullptr)
    {
        // With size 4 and source "abcdef", n stops at 3, so "abc" and its NUL fill all four bytes.
        while (n + 1 < size && source[n] != '\0')
        {
            destination[n] = source[n];
            ++n;
        }
    }
    destination[n] = '\0';
    return destination + n;
}

#pragma once

// Bounded string helpers: every write into a fixed buffer goes through these, and none of them
// writes past the size it is given.

#include <cstdarg>
#include <cstddef>

namespace win
{

// Formats into buf (size bytes, always terminated when size > 0). Returns false when the
// result did not fit (buf then holds the truncated text) or size is 0.
bool FormatBounded(char* buf, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool FormatBoundedV(char* buf, std::size_t size, const char* format, va_list args);

// Length of s, reading at most max bytes (a field of that width need not hold a NUL).
std::size_t BoundedLength(const char* s, std::size_t max);

} // namespace win

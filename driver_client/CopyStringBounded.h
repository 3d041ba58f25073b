#pragma once

#include <cstddef>

// The one way a text field of a driver record is written: copies source up to its NUL or until
// size - 1 characters are copied, then always writes a NUL; size is the field's width (a
// 40-byte Name holds at most 39 characters). Returns the terminating NUL it wrote.
//
// With size 0 (or no destination) nothing is written and the result is null: there is no room
// even for the terminator. A null source is copied as an empty text.
char* CopyStringBounded(char* destination, const char* source, std::size_t size);

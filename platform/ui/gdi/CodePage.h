#pragma once

// Code page 1252 <-> Unicode. Program texts are 1252 bytes; glyph lookup, the X11 display and
// the real clipboard need Unicode. The five bytes 1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) map to the C1 control of the same value, so every byte survives a round trip.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace win::gdi
{

// The Unicode code point of one 1252 byte.
char32_t Cp1252ToCodePoint(unsigned char byte);
// The 1252 byte of a code point, or fallback when 1252 has none.
unsigned char CodePointToCp1252(char32_t codePoint, unsigned char fallback = '?');

std::string Cp1252ToUtf8(std::string_view text);
// Malformed UTF-8 and characters outside 1252 become fallback, one per code point or bad byte.
std::string Utf8ToCp1252(std::string_view text, char fallback = '?');
// Latin-1, as X11's STRING type holds text: the bytes 0x80-0x9F, whose characters (the euro
// sign, the curly quotes) Latin-1 lacks, become fallback; every other byte is its own character.
std::string Cp1252ToLatin1(std::string_view text, char fallback = '?');

} // namespace win::gdi

/*
 * Tests the code page 1252 conversions. Each byte from 0x80 to 0x9F must map both ways to its
 * listed code point and UTF-8 bytes. Every nonzero byte must survive a trip through UTF-8 and
 * back. Malformed or unmappable UTF-8 must turn into '?'.
 */
#include <gtest/gtest.h>

#include "platform/ui/gdi/CodePage.h"

namespace win::gdi
{
namespace
{

TEST(CodePageTest, BytesFrom80To9FMapToTheirCharacters)
{
    struct Case
    {
        unsigned char byte;
        char32_t codePoint;
        const char* utf8;
    };
    const Case cases[] = {
        {0x80, 0x20AC, "\xE2\x82\xAC"}, {0x81, 0x0081, "\xC2\x81"},     {0x82, 0x201A, "\xE2\x80\x9A"},
        {0x83, 0x0192, "\xC6\x92"},     {0x84, 0x201E, "\xE2\x80\x9E"}, {0x85, 0x2026, "\xE2\x80\xA6"},
        {0x86, 0x2020, "\xE2\x80\xA0"}, {0x87, 0x2021, "\xE2\x80\xA1"}, {0x88, 0x02C6, "\xCB\x86"},
        {0x89, 0x2030, "\xE2\x80\xB0"}, {0x8A, 0x0160, "\xC5\xA0"},     {0x8B, 0x2039, "\xE2\x80\xB9"},
        {0x8C, 0x0152, "\xC5\x92"},     {0x8D, 0x008D, "\xC2\x8D"},     {0x8E, 0x017D, "\xC5\xBD"},
        {0x8F, 0x008F, "\xC2\x8F"},     {0x90, 0x0090, "\xC2\x90"},     {0x91, 0x2018, "\xE2\x80\x98"},
        {0x92, 0x2019, "\xE2\x80\x99"}, {0x93, 0x201C, "\xE2\x80\x9C"}, {0x94, 0x201D, "\xE2\x80\x9D"},
        {0x95, 0x2022, "\xE2\x80\xA2"}, {0x96, 0x2013, "\xE2\x80\x93"}, {0x97, 0x2014, "\xE2\x80\x94"},
        {0x98, 0x02DC, "\xCB\x9C"},     {0x99, 0x2122, "\xE2\x84\xA2"}, {0x9A, 0x0161, "\xC5\xA1"},
        {0x9B, 0x203A, "\xE2\x80\xBA"}, {0x9C, 0x0153, "\xC5\x93"},     {0x9D, 0x009D, "\xC2\x9D"},
        {0x9E, 0x017E, "\xC5\xBE"},     {0x9F, 0x0178, "\xC5\xB8"},
    };
    // The count fixes the table at one row per byte of the range, so a dropped row makes the test
    // fail.
    ASSERT_EQ(std::size(cases), 32u);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.byte));
        EXPECT_EQ(Cp1252ToCodePoint(c.byte), c.codePoint);
        EXPECT_EQ(CodePointToCp1252(c.codePoint), c.byte);
        const std::string one(1, static_cast<char>(c.byte));
        EXPECT_EQ(Cp1252ToUtf8(one), c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), one);
    }
}

TEST(CodePageTest, EveryByteSurvivesARoundTrip)
{
    std::string all;
    // Byte 0 is left out; the string holds bytes 1 to 255 in order.
    for (int b = 1; b < 256; ++b)
    {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
    // A fixed string with bytes above 0x7F checks the UTF-8 output itself, not only the round
    // trip.
    EXPECT_EQ(Cp1252ToUtf8("Gr\xFC\xDF"), "Gr\xC3\xBC\xC3\x9F");
}

TEST(CodePageTest, MalformedUtf8AndForeignCharactersBecomeTheFallback)
{
    struct Case
    {
        const char* utf8;
        const char* expected;
    };
    const Case cases[] = {
        {"a\xC3", "a?"},                  // truncated sequence
        {"\xC0\xAF", "??"},               // overlong '/'
        {"\xED\xA0\x80", "???"},          // surrogate
        {"\xE4\xB8\xAD!", "?!"},          // CJK: no 1252 byte
        {"\xF0\x9F\x8E\xB5x", "?x"},      // outside the BMP
        {"\x80z", "?z"},                  // stray continuation byte
    };
    // The expected strings set how many fallbacks appear. A malformed sequence gives one '?' per
    // byte, as in the overlong and surrogate cases. A well-formed character with no 1252 byte
    // gives a single '?'.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.expected);
    }
}

} // namespace
} // namespace win::gdi

/*
 * Checks CString formatting, character and substring search, slices that run past the end, and
 * that ReleaseBuffer takes the length from the first terminator written into GetBuffer's buffer.
 */
#include <gtest/gtest.h>

#include "platform/framework/CString.h"

namespace
{

TEST(CStringTest, FormatFindAndSlices)
{
    CString s;
    s.Format("%s V%d.%d", "Panel", 2, 14);
    EXPECT_EQ(s, "Panel V2.14");
    EXPECT_EQ(s.Find('V'), 6);
    EXPECT_EQ(s.Find("2."), 7);
    EXPECT_EQ(s.Left(5), "Panel");
    EXPECT_EQ(s.Mid(6), "V2.14");
    EXPECT_EQ(s.Right(2), "14");
    // A count past the end clamps to the whole text, and a start past the end gives an empty
    // string.
    EXPECT_EQ(s.Left(100), s);
    EXPECT_EQ(s.Mid(100), "");
}

TEST(CStringTest, BufferKeepsTextUpToTerminator)
{
    CString s;
    char* buffer = s.GetBuffer(16);
    buffer[0] = '\xE9'; // code page 1252 byte kept as is
    buffer[1] = 'a';
    buffer[2] = '\0';
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 2);
    EXPECT_EQ(s.GetAt(0), '\xE9');
}

} // namespace

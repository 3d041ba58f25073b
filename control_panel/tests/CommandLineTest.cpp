#include <gtest/gtest.h>

#include <string>

#include "control_panel/CommandLine.h"

namespace
{

struct OptionCase
{
    const char* commandLine;
    const char* option;
    bool ignoreCase;
    bool found;
    const char* value;
};

TEST(FindCommandLineOptionTest, MatchesWholeTokensAndTakesTheNextOneAsValue)
{
    const OptionCase cases[] = {
        // Plain tokens, any white space around them.
        {"-exit", "-exit", true, true, ""},
        {"  -asio\t", "-asio", true, true, ""},
        {"-hide -asio", "-asio", true, true, ""},
        {"\r\n-hide\v\f-x", "-hide", true, true, "-x"},
        // Case: letters match in any case only when asked.
        {"-EXIT", "-exit", true, true, ""},
        {"-AsIo", "-asio", true, true, ""},
        {"-EXIT", "-exit", false, false, ""},
        {"-exit", "-exit", false, true, ""},
        // Glued to other characters, or another dash character: another token.
        {"-exitnow", "-exit", true, false, ""},
        {"x-exit", "-exit", true, false, ""},
        {"/exit", "-exit", true, false, ""},
        {"--exit", "-exit", true, false, ""},
        {"-ex it", "-exit", true, false, ""},
        // The value is the next token, whatever it looks like; the first match ends the scan.
        {"-asio page2 -asio page3", "-asio", true, true, "page2"},
        {"-asio   -hide", "-asio", true, true, "-hide"},
        {"-asio", "-asio", true, true, ""},
        {"-asio   ", "-asio", true, true, ""},
        // Empty lines and empty options find nothing.
        {"", "-exit", true, false, ""},
        {" \t ", "-exit", true, false, ""},
        {"-exit", "", true, false, ""},
        // Bytes above 127 are ordinary characters, never white space, and fold as code-page
        // 1252 letters.
        {"\xA0-exit", "-exit", true, false, ""},
        {"-exit\xA0", "-exit", true, false, ""},
        {"-\xC9t\xC9 v\xFF", "-\xE9t\xE9", true, true, "v\xFF"},
        {"-\xC9t\xC9", "-\xE9t\xE9", false, false, ""},
        {"-\xD7", "-\xF7", true, false, ""},
        {"\x80\x81\xFE\xFF -hide", "-hide", true, true, ""},
    };
    for (const OptionCase& c : cases)
    {
        SCOPED_TRACE(std::string("line \"") + c.commandLine + "\" option \"" + c.option + "\"");
        CString value("stale");
        EXPECT_EQ(c.found, FindCommandLineOption(c.commandLine, c.option, &value, c.ignoreCase));
        EXPECT_EQ(std::string(c.value), value.Str());
        // Without a value string the answer is the same.
        EXPECT_EQ(c.found, FindCommandLineOption(c.commandLine, c.option, nullptr, c.ignoreCase));
    }
}

TEST(FindCommandLineOptionTest, NullTextsFindNothingAndEmptyTheValue)
{
    CString value("stale");
    EXPECT_FALSE(FindCommandLineOption(nullptr, "-exit", &value, true));
    EXPECT_TRUE(value.IsEmpty());
    value = "stale";
    EXPECT_FALSE(FindCommandLineOption("-exit", nullptr, &value, true));
    EXPECT_TRUE(value.IsEmpty());
}

TEST(FindCommandLineOptionTest, AVeryLongLineIsScannedToItsEnd)
{
    std::string line;
    for (int i = 0; i < 5000; ++i)
    {
        line += "-hid ";
    }
    line += "-HIDE";
    EXPECT_TRUE(FindCommandLineOption(line.c_str(), "-hide", nullptr, true));
    line.pop_back();
    EXPECT_FALSE(FindCommandLineOption(line.c_str(), "-hide", nullptr, true));
}

} // namespace

#include "control_panel/CommandLine.h"

#include <cctype>
#include <string_view>

namespace
{

// isspace of the C run-time, asked about the byte as unsigned: a byte above 127 (a
// code-page 1252 letter, or anything a caller passes) is never a negative argument, and no
// such byte counts as white space.
bool IsSpace(char ch)
{
    return std::isspace(static_cast<unsigned char>(ch)) != 0;
}

// The next token at or after p, moving p past it; empty at the end of the text.
std::string_view NextToken(const char*& p)
{
    while (*p != '\0' && IsSpace(*p))
    {
        ++p;
    }
    const char* start = p;
    while (*p != '\0' && !IsSpace(*p))
    {
        ++p;
    }
    return std::string_view(start, static_cast<std::size_t>(p - start));
}

// The lower-case form of a code-page 1252 letter; every other byte as it is. The code page is
// single-byte, so folding byte by byte is the whole of a multibyte-aware comparison here.
unsigned char FoldCase(unsigned char ch)
{
    if (ch >= 'A' && ch <= 'Z')
    {
        return static_cast<unsigned char>(ch + ('a' - 'A'));
    }
    // À..Þ without the multiplication sign.
    if (ch >= 0xC0 && ch <= 0xDE && ch != 0xD7)
    {
        return static_cast<unsigned char>(ch + 0x20);
    }
    switch (ch)
    {
    case 0x8A: // Š
    case 0x8C: // Œ
    case 0x8E: // Ž
        return static_cast<unsigned char>(ch + 0x10);
    case 0x9F: // Ÿ
        return 0xFF;
    default:
        return ch;
    }
}

bool TokenEquals(std::string_view token, std::string_view option, bool ignoreCase)
{
    if (token.size() != option.size())
    {
        return false;
    }
    if (!ignoreCase)
    {
        return token == option;
    }
    for (std::size_t i = 0; i < token.size(); ++i)
    {
        if (FoldCase(static_cast<unsigned char>(token[i])) != FoldCase(static_cast<unsigned char>(option[i])))
        {
            return false;
        }
    }
    return true;
}

} // namespace

bool FindCommandLineOption(const char* commandLine, const char* option, CString* value, bool ignoreCase)
{
    if (value != nullptr)
    {
        value->Empty();
    }
    if (commandLine == nullptr || option == nullptr)
    {
        return false;
    }
    const std::string_view wanted(option);
    const char* p = commandLine;
    for (;;)
    {
        std::string_view token = NextToken(p);
        if (token.empty())
        {
            return false;
        }
        if (TokenEquals(token, wanted, ignoreCase))
        {
            std::string_view next = NextToken(p);
            if (!next.empty() && value != nullptr)
            {
                *value = CString(next.data(), static_cast<int>(next.size()));
            }
            return true;
        }
    }
}

/*
 * Converts between code page 1252 bytes and Unicode using one constant table for 0x80-0x9F, where
 * every other byte is its own code point. Cp1252ToUtf8 maps each byte to a code point and encodes
 * it. Utf8ToCp1252 decodes each sequence, turns malformed bytes into the fallback one at a time,
 * and maps each code point back through the reverse table search. Cp1252ToLatin1 only replaces the
 * 0x80-0x9F range.
 */
#include "platform/ui/gdi/CodePage.h"

#include <array>

namespace win::gdi
{

namespace
{

// 0x80-0x9F; the unassigned bytes keep their C1 value.
constexpr std::array<char32_t, 32> HIGH_CONTROLS = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Picks one to four bytes by range; for example, 0xE9 is below 0x800 and gives 0xC0|0x03 = 0xC3,
// then 0x80|0x29 = 0xA9.
void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80)
    {
        out.push_back(static_cast<char>(cp));
    }
    else if (cp < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else if (cp < 0x10000)
    {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

char32_t Cp1252ToCodePoint(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
    {
        return HIGH_CONTROLS[byte - 0x80];
    }
    return byte;
}

unsigned char CodePointToCp1252(char32_t codePoint, unsigned char fallback)
{
    // Values below 0x80 and from 0xA0 to 0xFF map straight back. Values 0x80-0x9F go to the table
    // search, so a C1 value the table keeps returns its own byte.
    if (codePoint < 0x80 || (codePoint >= 0xA0 && codePoint <= 0xFF))
    {
        return static_cast<unsigned char>(codePoint);
    }
    for (std::size_t i = 0; i < HIGH_CONTROLS.size(); ++i)
    {
        if (HIGH_CONTROLS[i] == codePoint)
        {
            return static_cast<unsigned char>(0x80 + i);
        }
    }
    return fallback;
}

std::string Cp1252ToUtf8(std::string_view text)
{
    std::string out;
    // Only a lower bound, since each byte of 0x80 and above grows to two or three UTF-8 bytes.
    out.reserve(text.size());
    for (const char c : text)
    {
        AppendUtf8(out, Cp1252ToCodePoint(static_cast<unsigned char>(c)));
    }
    return out;
}

std::string Cp1252ToLatin1(std::string_view text, char fallback)
{
    std::string out;
    out.reserve(text.size());
    for (const char c : text)
    {
        // STRING holds no C1 controls either: all of 0x80-0x9F goes.
        const auto byte = static_cast<unsigned char>(c);
        out.push_back(byte >= 0x80 && byte <= 0x9F ? fallback : c);
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view text, char fallback)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size())
    {
        const auto lead = static_cast<unsigned char>(text[i]);
        int length = 0;
        char32_t cp = 0;
        if (lead < 0x80)
        {
            length = 1;
            cp = lead;
        }
        else if ((lead & 0xE0) == 0xC0)
        {
            length = 2;
            cp = lead & 0x1F;
        }
        else if ((lead & 0xF0) == 0xE0)
        {
            length = 3;
            cp = lead & 0x0F;
        }
        else if ((lead & 0xF8) == 0xF0)
        {
            length = 4;
            cp = lead & 0x07;
        }
        // A lead byte of 0x80-0xBF or 0xF8 and above leaves length at 0, and a sequence running
        // past the end is also invalid.
        bool valid = length > 0 && i + length <= text.size();
        for (int k = 1; valid && k < length; ++k)
        {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            cp = (cp << 6) | (next & 0x3F);
        }
        // Overlong forms and surrogates are malformed, not characters.
        static constexpr char32_t MIN_FOR_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
        // For example, C0 80 decodes to 0 with length 2, which is below 0x80 and so overlong,
        // while ED A0 80 decodes to 0xD800, a surrogate.
        if (valid && (cp < MIN_FOR_LENGTH[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
        {
            valid = false;
        }
        // Only the lead byte is consumed, so C3 followed by 'A' yields the fallback and then 'A'.
        if (!valid)
        {
            out.push_back(fallback);
            ++i;
            continue;
        }
        // A well-formed code point with no 1252 byte, such as 0x100 from C4 80, gives one fallback
        // for its whole sequence.
        out.push_back(static_cast<char>(CodePointToCp1252(cp, static_cast<unsigned char>(fallback))));
        i += length;
    }
    return out;
}

} // namespace win::gdi

/*
 * Implements the string over a std::string. Indexes, counts and positions are clamped into range
 * instead of failing, null pointers count as empty text, and case folding covers only ASCII
 * letters. Formatting measures the result with a first vsnprintf pass and writes it in a second.
 * The buffer functions resize the storage for direct writes, and ReleaseBuffer trims it back.
 */
#include "platform/framework/CString.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/framework/ResourceHandle.h"

namespace
{

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Maps a signed count into 0..max: Clamp(-3, 5) is 0 and Clamp(9, 5) is 5. This keeps substr and
// find within the string.
std::size_t Clamp(int value, std::size_t max)
{
    if (value < 0)
    {
        return 0;
    }
    return std::min(static_cast<std::size_t>(value), max);
}

} // namespace

CString::CString(const char* text, int length)
{
    if (text != nullptr && length > 0)
    {
        m_text.assign(text, static_cast<std::size_t>(length));
    }
}

// An index outside the text reads as NUL instead of failing, and SetAt below ignores one in the
// same way.
char CString::GetAt(int index) const
{
    return (index >= 0 && static_cast<std::size_t>(index) < m_text.size())
               ? m_text[static_cast<std::size_t>(index)]
               : '\0';
}

void CString::SetAt(int index, char ch)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_text.size())
    {
        m_text[static_cast<std::size_t>(index)] = ch;
    }
}

CString& CString::operator=(const char* text)
{
    m_text = text ? text : "";
    return *this;
}

CString& CString::operator+=(const CString& other)
{
    m_text += other.m_text;
    return *this;
}

CString& CString::operator+=(const char* text)
{
    if (text)
    {
        m_text += text;
    }
    return *this;
}

CString& CString::operator+=(char ch)
{
    m_text += ch;
    return *this;
}

CString operator+(const CString& a, const CString& b)
{
    return CString(a.m_text + b.m_text);
}
CString operator+(const CString& a, const char* b)
{
    return CString(a.m_text + (b ? b : ""));
}
CString operator+(const char* a, const CString& b)
{
    return CString(std::string(a ? a : "") + b.m_text);
}

int CString::Compare(const char* other) const
{
    return std::strcmp(m_text.c_str(), other ? other : "");
}

// Only A to Z are folded, so bytes above 127 compare by value. The result is the difference of the
// folded bytes at the first mismatch or terminator.
int CString::CompareNoCase(const char* other) const
{
    const char* a = m_text.c_str();
    const char* b = other ? other : "";
    for (;; ++a, ++b)
    {
        char ca = LowerAscii(*a);
        char cb = LowerAscii(*b);
        if (ca != cb || ca == '\0')
        {
            return static_cast<unsigned char>(ca) - static_cast<unsigned char>(cb);
        }
    }
}

// The list is copied for the measuring pass because vsnprintf consumes it. For "%d" with 42, n is
// 2, the buffer holds 3 bytes including the terminator, and it is cut back to 2. A format error
// empties the string.
void CString::FormatV(const char* format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
    {
        m_text.clear();
        return;
    }
    std::string result(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(result.data(), result.size(), format, args);
    result.resize(static_cast<std::size_t>(n));
    m_text = std::move(result);
}

void CString::Format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

// Formats into a separate string and appends it, so the existing text is kept.
void CString::AppendFormat(const char* format, ...)
{
    CString tail;
    va_list args;
    va_start(args, format);
    tail.FormatV(format, args);
    va_end(args);
    m_text += tail.m_text;
}

bool CString::LoadString(win::UINT id)
{
    const char* text = LoadResourceString(id);
    m_text = text ? text : "";
    return text != nullptr;
}

CString CString::Left(int count) const
{
    return CString(m_text.substr(0, Clamp(count, m_text.size())));
}

CString CString::Mid(int first) const
{
    return Mid(first, GetLength());
}

// "hello".Mid(3, 10) starts at 3 and clamps the count to the 2 characters remaining, giving "lo".
// A start past the end gives empty text.
CString CString::Mid(int first, int count) const
{
    std::size_t start = Clamp(first, m_text.size());
    return CString(m_text.substr(start, Clamp(count, m_text.size() - start)));
}

// Right(2) of "hello" sets n to 2 and returns substr(3), which is "lo". A count above the length
// returns the whole text.
CString CString::Right(int count) const
{
    std::size_t n = Clamp(count, m_text.size());
    return CString(m_text.substr(m_text.size() - n));
}

int CString::Find(char ch, int start) const
{
    std::size_t pos = m_text.find(ch, Clamp(start, m_text.size()));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::Find(const char* sub, int start) const
{
    std::size_t pos = m_text.find(sub ? sub : "", Clamp(start, m_text.size()));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int CString::ReverseFind(char ch) const
{
    std::size_t pos = m_text.rfind(ch);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

CString& CString::MakeUpper()
{
    std::transform(m_text.begin(), m_text.end(), m_text.begin(), UpperAscii);
    return *this;
}

CString& CString::MakeLower()
{
    std::transform(m_text.begin(), m_text.end(), m_text.begin(), LowerAscii);
    return *this;
}

CString& CString::TrimLeft()
{
    std::size_t i = 0;
    while (i < m_text.size() && IsSpace(m_text[i]))
    {
        ++i;
    }
    m_text.erase(0, i);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_text.empty() && IsSpace(m_text.back()))
    {
        m_text.pop_back();
    }
    return *this;
}

CString& CString::Trim()
{
    return TrimLeft().TrimRight();
}

int CString::Replace(const char* old, const char* replacement)
{
    std::string from = old ? old : "";
    std::string to = replacement ? replacement : "";
    // An empty pattern would match at every position and the loop would never end, so it replaces
    // nothing.
    if (from.empty())
    {
        return 0;
    }
    int count = 0;
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not scanned again. For "aaa" with "a" replaced by "aa", this makes three replacements and
    // gives "aaaaaa".
    for (std::size_t pos = m_text.find(from); pos != std::string::npos;
         pos = m_text.find(from, pos + to.size()))
    {
        m_text.replace(pos, from.size(), to);
        ++count;
    }
    return count;
}

char* CString::GetBuffer(int minLength)
{
    std::size_t length = m_text.size();
    // Requests are capped at 1 << 30 bytes and a negative request counts as 0. The text only grows
    // here and is never shortened.
    std::size_t wanted = Clamp(minLength, static_cast<std::size_t>(1) << 30);
    if (wanted > length)
    {
        m_text.resize(wanted, '\0');
    }
    return m_text.data();
}

char* CString::GetBufferSetLength(int length)
{
    m_text.resize(Clamp(length, static_cast<std::size_t>(1) << 30), '\0');
    return m_text.data();
}

void CString::ReleaseBuffer(int newLength)
{
    // With -1 the length is taken up to the first NUL written into the buffer. Otherwise newLength
    // is clamped to the current size, so it can shorten the text but not extend it.
    if (newLength < 0)
    {
        m_text.resize(std::strlen(m_text.c_str()));
    }
    else
    {
        m_text.resize(Clamp(newLength, m_text.size()));
    }
}

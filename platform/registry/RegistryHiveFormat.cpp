/*
 * Converts a RegistryKey tree to the line-based hive text and back. SerializeHive writes the
 * header line, then AppendKeys walks the tree depth-first: it writes each key's full path, that
 * key's values, and then its subkeys. It closes with an end line holding the key and value line
 * counts it gathered. ParseHive clears root and passes the text to ParseLines. ParseLines splits
 * the text at '\n', reads each record's fields with a LineReader that undoes the %XX escapes, and
 * rebuilds keys through KeyAt. It then checks the end line's counts against the records seen. Any
 * failure leaves root empty with a one-line reason.
 */
#include "platform/registry/RegistryHiveFormat.h"

#include "platform/base/LastError.h"

#include <charconv>
#include <set>

namespace win
{

namespace
{

// Must be the exact first line of the text; any other first line, including a different trailing
// number, fails with "not a registry hive file".
constexpr std::string_view HEADER = "ondine-registry-hive 1";
constexpr char HEX[] = "0123456789ABCDEF";

// Writes bytes between double quotes, escaping every byte below 0x20 or above 0x7E, plus '"' and
// '%', as %XX. The result therefore holds no newline and no bare quote, and the reader can find
// the field's end. Example: the bytes a, '"', 0xFF become "a%22%FF".
void AppendQuoted(std::string& out, std::string_view bytes)
{
    out += '"';
    for (char c : bytes)
    {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u > 0x7E || c == '"' || c == '%')
        {
            out += '%';
            // High nibble first, in upper case: byte 0x0A becomes "%0A" and 0xFF becomes "%FF".
            out += HEX[u >> 4];
            out += HEX[u & 0x0F];
        }
        else
        {
            out += c;
        }
    }
    out += '"';
}

// Writes the key line for key at path, then one value line per value in stored order, then
// recurses into subkeys in vector order. A parent's key line therefore always comes before its
// descendants' lines. keys and values count the lines written, for the end line.
void AppendKeys(std::string& out, const RegistryKey& key, const std::string& path, std::size_t& keys,
                std::size_t& values)
{
    out += "key ";
    AppendQuoted(out, path);
    out += '\n';
    ++keys;
    for (const RegistryValue& value : key.values)
    {
        out += "value ";
        AppendQuoted(out, value.name);
        out += ' ';
        // Decimal with no sign and no leading zero, the only form LineReader::Decimal accepts when
        // the file is read back.
        out += std::to_string(value.type);
        out += ' ';
        // The data bytes go through the same quoting as names; the length is passed explicitly, so
        // zero bytes inside the data are kept.
        AppendQuoted(out,
                     std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size()));
        out += '\n';
        ++values;
    }
    for (const RegistryKey& subkey : key.subkeys)
    {
        // The root's path is empty, so its children get their bare name rather than a leading '\',
        // which AppendKeyPath would refuse on reading. Deeper keys join with '\': root, then
        // "Software", then "Software\A".
        AppendKeys(out, subkey, path.empty() ? subkey.name : path + '\\' + subkey.name, keys, values);
    }
}

// Value of one hex digit in either case, or -1 so that Quoted can refuse the escape.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    return -1;
}

// Reads the fields of one line from left to right.
class LineReader
{
  public:
    // Holds only a view, so the line's text must outlive the reader.
    explicit LineReader(std::string_view line) : m_rest(line) {}

    // Consumes word only when it is an exact prefix of what remains; on a mismatch nothing is
    // consumed. ParseLines relies on this to try "key ", "value " and "end " in turn on the same
    // reader.
    bool Word(std::string_view word)
    {
        if (m_rest.substr(0, word.size()) != word)
        {
            return false;
        }
        m_rest.remove_prefix(word.size());
        return true;
    }

    // Exactly one space: a doubled space leaves a space in front of the next field, and that
    // field's read then fails.
    bool Space() { return Word(" "); }

    // Reads one quoted field into out and decodes %XX escapes. It returns false on a missing
    // opening or closing quote, a raw byte outside printable ASCII, or a short or non-hex escape.
    // It also fails when the decoded field would exceed maxBytes. maxBytes counts decoded bytes,
    // so "%25" counts as one byte.
    bool Quoted(std::string& out, std::size_t maxBytes)
    {
        if (!Word("\""))
        {
            return false;
        }
        out.clear();
        for (;;)
        {
            // The line ended before the closing quote, so the field is incomplete.
            if (m_rest.empty())
            {
                return false;
            }
            char c = m_rest.front();
            m_rest.remove_prefix(1);
            if (c == '"')
            {
                return true;
            }
            auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u > 0x7E)
            {
                return false;
            }
            if (c == '%')
            {
                // Both hex digits must still be on the line, so "%0" just before the closing quote
                // fails because only one character follows the '%'.
                if (m_rest.size() < 2)
                {
                    return false;
                }
                int hi = HexDigit(m_rest[0]);
                int lo = HexDigit(m_rest[1]);
                if (hi < 0 || lo < 0)
                {
                    return false;
                }
                m_rest.remove_prefix(2);
                c = static_cast<char>((hi << 4) | lo);
            }
            // Checked before appending, so a field of exactly maxBytes decoded bytes passes and
            // one byte more fails. The reader stops there without scanning the rest of an
            // oversized field.
            if (out.size() >= maxBytes)
            {
                return false;
            }
            out += c;
        }
    }

    // Parses the run of digits at the front into out with from_chars. A value outside Number's
    // range is refused rather than wrapped, for example 4294967296 read into a DWORD.
    template <class Number> bool Decimal(Number& out)
    {
        // Digits only: no sign, no leading zero other than "0" itself, so every number has one form.
        std::size_t digits = 0;
        while (digits < m_rest.size() && m_rest[digits] >= '0' && m_rest[digits] <= '9')
        {
            ++digits;
        }
        if (digits == 0 || (digits > 1 && m_rest[0] == '0'))
        {
            return false;
        }
        auto [end, error] = std::from_chars(m_rest.data(), m_rest.data() + digits, out);
        if (error != std::errc() || end != m_rest.data() + digits)
        {
            return false;
        }
        m_rest.remove_prefix(digits);
        return true;
    }

    // Callers check this last, so trailing text after a record, such as a space or '\r', makes the
    // record malformed.
    bool AtEnd() const { return m_rest.empty(); }

  private:
    std::string_view m_rest;
};

// Sets reason with the 1-based line number and returns false, so callers can return its result
// directly.
bool Fail(std::string& reason, std::size_t lineNumber, const char* what)
{
    reason = "line " + std::to_string(lineNumber) + ": " + what;
    return false;
}

// Joins the names, each followed by '\', folding only ASCII a to z to upper case. Paths that
// differ only in case get the same set entry: {"Software","a"} gives "SOFTWARE\A\". The root's
// empty path gives the empty string.
std::string FoldedPath(const std::vector<std::string>& path)
{
    std::string folded;
    for (const std::string& name : path)
    {
        for (char c : name)
        {
            folded += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
        folded += '\\';
    }
    return folded;
}

// Walks to the key at path, creating the keys on the way.
RegistryKey* KeyAt(RegistryKey& root, const std::vector<std::string>& path)
{
    RegistryKey* key = &root;
    for (const std::string& name : path)
    {
        RegistryKey* next = key->FindSubkey(name);
        // FindSubkey matches ignoring case, so an existing key keeps its first spelling. Missing
        // ancestors are created here without a key line of their own.
        key = next ? next : &key->AddSubkey(name);
    }
    return key;
}

// Fills root record by record and stops at the first error with reason set. On failure root may be
// partly filled; ParseHive clears it.
bool ParseLines(std::string_view text, RegistryKey& root, std::string& reason)
{
    if (text.size() > REGISTRY_MAX_HIVE_FILE)
    {
        reason = "file too large";
        return false;
    }
    // Requiring a final '\n' means every line has its terminator, so the find below never returns
    // npos inside the loop. A file cut in the middle of a line fails here.
    if (text.empty() || text.back() != '\n')
    {
        reason = "file does not end with a complete line";
        return false;
    }
    // Paths named by key lines so far, folded to upper case, to find a key listed twice.
    std::set<std::string> declared;
    RegistryKey* current = nullptr;
    std::size_t keyLines = 0;
    std::size_t valueLines = 0;
    bool ended = false;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Any line after the end line fails, even an empty one.
        if (ended)
        {
            return Fail(reason, lineNumber, "text after the end line");
        }
        if (lineNumber == 1)
        {
            if (line != HEADER)
            {
                return Fail(reason, lineNumber, "not a registry hive file");
            }
            continue;
        }
        LineReader reader(line);
        if (reader.Word("key "))
        {
            std::string pathText;
            // Bound on the decoded path: up to REGISTRY_MAX_KEY_DEPTH names of up to
            // REGISTRY_MAX_KEY_NAME bytes, each with a separator, so (255 + 1) * 512 = 131072
            // bytes. AppendKeyPath then checks each name and the total depth.
            if (!reader.Quoted(pathText, (REGISTRY_MAX_KEY_NAME + 1) * REGISTRY_MAX_KEY_DEPTH) ||
                !reader.AtEnd())
            {
                return Fail(reason, lineNumber, "malformed key line");
            }
            std::vector<std::string> path;
            // AppendKeyPath would accept one trailing '\', but the file form does not, so "a\" is
            // refused here. Together with AppendKeyPath's refusal of a leading '\' and of empty
            // names, each path has a single spelling in the file.
            if ((!pathText.empty() && pathText.back() == '\\') ||
                AppendKeyPath(pathText, path) != ERROR_SUCCESS)
            {
                return Fail(reason, lineNumber, "invalid key path");
            }
            // The first key line must be the root (an empty path), and no later key line may be
            // the root.
            if ((keyLines == 0) != path.empty())
            {
                return Fail(reason, lineNumber, "the root key must come first, once");
            }
            // Compared case-folded, so "a" followed by "A" is a duplicate. A key that KeyAt
            // created only as an ancestor is not in the set, so it may still get its own line
            // later.
            if (!declared.insert(FoldedPath(path)).second)
            {
                return Fail(reason, lineNumber, "key listed twice");
            }
            // Every following value line attaches to this key until the next key line.
            current = KeyAt(root, path);
            ++keyLines;
        }
        else if (reader.Word("value "))
        {
            std::string name;
            DWORD type = 0;
            std::string data;
            // Fields in order: name, one space, decimal type, one space, data, end of line.
            if (!reader.Quoted(name, REGISTRY_MAX_VALUE_NAME) || !reader.Space() || !reader.Decimal(type) ||
                !reader.Space() || !reader.Quoted(data, REGISTRY_MAX_VALUE_DATA) || !reader.AtEnd())
            {
                return Fail(reason, lineNumber, "malformed value line");
            }
            // Only reachable before the first key line, because every key line sets current.
            if (!current)
            {
                return Fail(reason, lineNumber, "value before any key");
            }
            // Value names compare ignoring ASCII case, so "a" and "A" under one key collide.
            if (current->FindValue(name))
            {
                return Fail(reason, lineNumber, "value listed twice");
            }
            // SetValue appends a new value, so the values keep their file order.
            current->SetValue(name, type, std::vector<BYTE>(data.begin(), data.end()));
            ++valueLines;
        }
        else if (reader.Word("end "))
        {
            std::size_t keys = 0;
            std::size_t values = 0;
            if (!reader.Decimal(keys) || !reader.Space() || !reader.Decimal(values) || !reader.AtEnd())
            {
                return Fail(reason, lineNumber, "malformed end line");
            }
            // Both counts must equal the key and value lines actually seen, so a file that lost
            // lines before its end line fails.
            if (keys != keyLines || values != valueLines)
            {
                return Fail(reason, lineNumber, "counts do not match the records");
            }
            // Parsing goes on to the end of the text so that any line after this one is caught
            // above.
            ended = true;
        }
        else
        {
            return Fail(reason, lineNumber, "unknown record");
        }
    }
    // A text that stops cleanly after a complete line, but before the end line, fails here.
    if (!ended)
    {
        reason = "no end line";
        return false;
    }
    return true;
}

} // namespace

// The output is fixed by the tree: subkeys appear in vector order and values in insertion order.
// Parsing the text and serializing again therefore reproduces it exactly.
std::string SerializeHive(const RegistryKey& root)
{
    std::string out(HEADER);
    out += '\n';
    std::size_t keys = 0;
    std::size_t values = 0;
    AppendKeys(out, root, std::string(), keys, values);
    out += "end " + std::to_string(keys) + ' ' + std::to_string(values) + '\n';
    return out;
}

bool ParseHive(std::string_view text, RegistryKey& root, std::string& reason)
{
    // Cleared before parsing so nothing of a previous tree remains, and cleared again on failure
    // so a partly built tree is never handed back.
    root = RegistryKey{};
    if (!ParseLines(text, root, reason))
    {
        root = RegistryKey{};
        return false;
    }
    return true;
}

} // namespace win

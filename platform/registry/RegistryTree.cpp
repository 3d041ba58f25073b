/*
 * Implements the in-memory key tree: looking up, adding and removing subkeys and values, walking a
 * path of names, and splitting '\'-separated paths. Each lookup goes through FindNamed, a linear
 * scan with RegistryNamesEqual. That comparison folds only ASCII a to z, so other bytes compare
 * exactly. AddSubkey inserts with the same CompareRegistryNames order, keeping subkeys sorted.
 * Values stay in the order they were first set.
 */
#include "platform/registry/RegistryTree.h"

#include "platform/base/LastError.h"

#include <algorithm>

namespace win
{

namespace
{

// Works on unsigned char so bytes above 0x7F order after all ASCII instead of as negative chars.
// 'b' folds to 'B' (0x42); 0xE9 stays 0xE9.
unsigned char Fold(char c)
{
    auto u = static_cast<unsigned char>(c);
    return (u >= 'a' && u <= 'z') ? static_cast<unsigned char>(u - 'a' + 'A') : u;
}

// Serves const and non-const callers alike, because Items deduces constness and the returned
// iterator matches it. The first match in vector order wins.
template <class Items> auto FindNamed(Items& items, std::string_view name)
{
    return std::find_if(items.begin(), items.end(),
                        [&](const auto& item) { return RegistryNamesEqual(item.name, name); });
}

} // namespace

bool RegistryNamesEqual(std::string_view a, std::string_view b)
{
    return CompareRegistryNames(a, b) == 0;
}

// Three-way comparison on folded bytes. When one name is a prefix of the other, the shorter sorts
// first: "ab" < "ABC", "a" == "A", and "B" > "a".
int CompareRegistryNames(std::string_view a, std::string_view b)
{
    std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i)
    {
        unsigned char ca = Fold(a[i]);
        unsigned char cb = Fold(b[i]);
        if (ca != cb)
        {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size())
    {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

RegistryKey* RegistryKey::FindSubkey(std::string_view subkeyName)
{
    auto it = FindNamed(subkeys, subkeyName);
    return it == subkeys.end() ? nullptr : &*it;
}

const RegistryKey* RegistryKey::FindSubkey(std::string_view subkeyName) const
{
    auto it = FindNamed(subkeys, subkeyName);
    return it == subkeys.end() ? nullptr : &*it;
}

RegistryKey& RegistryKey::AddSubkey(std::string subkeyName)
{
    // upper_bound finds the first existing key whose name sorts after the new one and inserts
    // there. For example, "b" goes between "A" and "C".
    auto at = std::upper_bound(subkeys.begin(), subkeys.end(), subkeyName,
                               [](const std::string& n, const RegistryKey& k)
                               { return CompareRegistryNames(n, k.name) < 0; });
    RegistryKey key;
    key.name = std::move(subkeyName);
    return *subkeys.insert(at, std::move(key));
}

bool RegistryKey::RemoveSubkey(std::string_view subkeyName)
{
    auto it = FindNamed(subkeys, subkeyName);
    if (it == subkeys.end())
    {
        return false;
    }
    subkeys.erase(it);
    return true;
}

RegistryValue* RegistryKey::FindValue(std::string_view valueName)
{
    auto it = FindNamed(values, valueName);
    return it == values.end() ? nullptr : &*it;
}

const RegistryValue* RegistryKey::FindValue(std::string_view valueName) const
{
    auto it = FindNamed(values, valueName);
    return it == values.end() ? nullptr : &*it;
}

void RegistryKey::SetValue(std::string_view valueName, DWORD type, std::vector<BYTE> data)
{
    // A name not yet present is appended at the end, which keeps values in first-set order.
    if (RegistryValue* existing = FindValue(valueName))
    {
        // Windows keeps the name as first written when a value is overwritten.
        existing->type = type;
        existing->data = std::move(data);
        return;
    }
    values.push_back(RegistryValue{std::string(valueName), type, std::move(data)});
}

bool RegistryKey::RemoveValue(std::string_view valueName)
{
    auto it = FindNamed(values, valueName);
    if (it == values.end())
    {
        return false;
    }
    values.erase(it);
    return true;
}

// Each step matches ignoring case; an empty path returns this key itself.
RegistryKey* RegistryKey::Find(const std::vector<std::string>& path)
{
    RegistryKey* key = this;
    for (const std::string& part : path)
    {
        key = key->FindSubkey(part);
        if (!key)
        {
            return nullptr;
        }
    }
    return key;
}

const RegistryKey* RegistryKey::Find(const std::vector<std::string>& path) const
{
    // Reuses the non-const walk, which only reads the tree.
    return const_cast<RegistryKey*>(this)->Find(path);
}

DWORD AppendKeyPath(std::string_view subkeyPath, std::vector<std::string>& path)
{
    if (subkeyPath.empty())
    {
        return ERROR_SUCCESS;
    }
    if (subkeyPath.front() == '\\')
    {
        return ERROR_BAD_PATHNAME;
    }
    if (subkeyPath.back() == '\\')
    {
        subkeyPath.remove_suffix(1);
    }
    // Names are collected here and appended to path only after every check passes, so a failure
    // leaves path unchanged.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;)
    {
        std::size_t end = subkeyPath.find('\\', start);
        std::string_view part =
            subkeyPath.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Two separators in a row give an empty name. So does "a\\": once one trailing '\' is
        // dropped, it still ends in a separator.
        if (part.empty())
        {
            return ERROR_BAD_PATHNAME;
        }
        if (part.size() > REGISTRY_MAX_KEY_NAME)
        {
            return ERROR_INVALID_PARAMETER;
        }
        // Counts the names already in path: with a depth limit of 512, the 512th name in total is
        // accepted and the 513th fails.
        if (path.size() + parts.size() >= REGISTRY_MAX_KEY_DEPTH)
        {
            return ERROR_BAD_PATHNAME;
        }
        parts.emplace_back(part);
        if (end == std::string_view::npos)
        {
            break;
        }
        start = end + 1;
    }
    path.insert(path.end(), parts.begin(), parts.end());
    return ERROR_SUCCESS;
}

} // namespace win

#pragma once

// The content of one hive: keys with their values, as every store keeps it in memory. Names are
// byte strings in the system code page; they compare equal ignoring ASCII case and keep the case
// they were created with.

#include "platform/base/WinTypes.h"

#include <string>
#include <string_view>
#include <vector>

namespace win
{

// Bounds on what a key may hold, enforced on every write and on every file read back.
constexpr std::size_t REGISTRY_MAX_KEY_NAME = 255;
constexpr std::size_t REGISTRY_MAX_KEY_DEPTH = 512;
constexpr std::size_t REGISTRY_MAX_VALUE_NAME = 16383;
constexpr std::size_t REGISTRY_MAX_VALUE_DATA = 1024 * 1024;

struct RegistryValue
{
    std::string name;
    DWORD type = 0;
    std::vector<BYTE> data;
};

struct RegistryKey
{
    std::string name;
    std::vector<RegistryValue> values; // in the order they were first set
    std::vector<RegistryKey> subkeys;  // sorted by name, ignoring ASCII case

    RegistryKey* FindSubkey(std::string_view subkeyName);
    const RegistryKey* FindSubkey(std::string_view subkeyName) const;
    // Inserts a subkey in name order; the caller has checked that none of that name exists.
    RegistryKey& AddSubkey(std::string subkeyName);
    bool RemoveSubkey(std::string_view subkeyName);

    RegistryValue* FindValue(std::string_view valueName);
    const RegistryValue* FindValue(std::string_view valueName) const;
    void SetValue(std::string_view valueName, DWORD type, std::vector<BYTE> data);
    bool RemoveValue(std::string_view valueName);

    // The key at a path of names below this one; null when any part is missing.
    RegistryKey* Find(const std::vector<std::string>& path);
    const RegistryKey* Find(const std::vector<std::string>& path) const;
};

// Equality and order of names, ignoring the case of ASCII letters only.
bool RegistryNamesEqual(std::string_view a, std::string_view b);
int CompareRegistryNames(std::string_view a, std::string_view b);

// Splits a '\'-separated subkey path into names and appends them to path. An empty path adds
// nothing; one trailing '\' is accepted. A leading '\' or an empty name gives ERROR_BAD_PATHNAME,
// a name above REGISTRY_MAX_KEY_NAME ERROR_INVALID_PARAMETER, a path deeper than
// REGISTRY_MAX_KEY_DEPTH in total ERROR_BAD_PATHNAME. On failure path is unchanged.
DWORD AppendKeyPath(std::string_view subkeyPath, std::vector<std::string>& path);

} // namespace win

#pragma once

// The text form of a hive in its file. One record a line:
//
//   ondine-registry-hive 1
//   key ""                                   the hive's root
//   value "" 1 "default%00"                  name, type (decimal), data
//   key "Software\Tern\Tern Ondine Mixer"
//   value "WindowX" 4 "d%00%00%00"
//   end 2 2                                  number of key and value lines
//
// Every value line belongs to the key line above it. Quoted fields hold printable ASCII as is;
// '"', '%', control bytes and bytes above 0x7E are written %XX, so any byte survives and a line
// never breaks inside a field. The closing count line makes a cut-off file fail to parse.

#include "platform/registry/RegistryTree.h"

#include <string>
#include <string_view>

namespace win
{

// Files above this size are not read (a hive of the system's settings is a few kilobytes).
constexpr std::size_t REGISTRY_MAX_HIVE_FILE = 64 * 1024 * 1024;

std::string SerializeHive(const RegistryKey& root);

// Fills root from text, or returns false with a short reason and root empty. Every name, path
// depth and data length is bounded as for a write through the registry functions.
bool ParseHive(std::string_view text, RegistryKey& root, std::string& reason);

} // namespace win

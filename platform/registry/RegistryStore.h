#pragma once

// Where the hives live. The registry functions keep open keys and check rights; a store only
// holds the two hives and decides whether the machine hive may change.

#include "platform/base/WinTypes.h"
#include "platform/registry/RegistryTree.h"

#include <functional>

namespace win
{

enum class RegistryHive
{
    CurrentUser,
    LocalMachine,
};

class RegistryStore
{
  public:
    // Returns an error or a change's own result; ERROR_SUCCESS means the change is kept.
    using Reader = std::function<DWORD(const RegistryKey& root)>;
    using Change = std::function<DWORD(RegistryKey& root)>;

    virtual ~RegistryStore() = default;

    // Runs reader on the hive as it stands now.
    virtual DWORD Read(RegistryHive hive, const Reader& reader) = 0;
    // Runs change on the hive and keeps the result when it returns ERROR_SUCCESS. A change that
    // fails, or one the store cannot keep, leaves the hive as it was. The machine hive refuses
    // every change with ERROR_ACCESS_DENIED while it is not writable.
    virtual DWORD Modify(RegistryHive hive, const Change& change) = 0;
    virtual bool IsWritable(RegistryHive hive) = 0;
    // Makes every kept change durable.
    virtual DWORD Flush(RegistryHive hive) = 0;
};

} // namespace win

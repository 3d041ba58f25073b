#pragma once

// Hives held in memory only, for tests: they start empty and vanish with the store.

#include "platform/registry/RegistryStore.h"

#include <mutex>

namespace win
{

class MemoryRegistryStore final : public RegistryStore
{
  public:
    DWORD Read(RegistryHive hive, const Reader& reader) override;
    DWORD Modify(RegistryHive hive, const Change& change) override;
    bool IsWritable(RegistryHive hive) override;
    DWORD Flush(RegistryHive hive) override;

    // The machine hive is writable unless a test takes that away, as for a user without
    // administrative rights.
    void SetMachineHiveWritable(bool writable);
    // A copy of a hive, for tests that look at everything that was stored.
    RegistryKey Snapshot(RegistryHive hive) const;

  private:
    mutable std::mutex m_mutex;
    RegistryKey m_hives[2];
    bool m_machineWritable{true};
};

} // namespace win

/*
 * Keeps the two hives as RegistryKey trees in memory, indexed by the hive's enum value, behind one
 * mutex that every member except Flush takes. The mutex stays held while a reader or change runs,
 * so a callback that called back into this store would lock it a second time.
 */
#include "platform/registry/MemoryRegistryStore.h"

#include "platform/base/LastError.h"

namespace win
{

DWORD MemoryRegistryStore::Read(RegistryHive hive, const Reader& reader)
{
    std::lock_guard lock(m_mutex);
    return reader(m_hives[static_cast<int>(hive)]);
}

DWORD MemoryRegistryStore::Modify(RegistryHive hive, const Change& change)
{
    std::lock_guard lock(m_mutex);
    // A read-only machine hive is refused before the change runs, so the change never sees that
    // hive and the hive stays as it was.
    if (hive == RegistryHive::LocalMachine && !m_machineWritable)
    {
        return ERROR_ACCESS_DENIED;
    }
    // Changed on a copy so that a change failing half-way leaves nothing behind, as in the file store.
    RegistryKey copy = m_hives[static_cast<int>(hive)];
    DWORD result = change(copy);
    if (result == ERROR_SUCCESS)
    {
        m_hives[static_cast<int>(hive)] = std::move(copy);
    }
    return result;
}

bool MemoryRegistryStore::IsWritable(RegistryHive hive)
{
    std::lock_guard lock(m_mutex);
    return hive == RegistryHive::CurrentUser || m_machineWritable;
}

DWORD MemoryRegistryStore::Flush(RegistryHive)
{
    // There is nothing to write out, because the hives live only in memory.
    return ERROR_SUCCESS;
}

void MemoryRegistryStore::SetMachineHiveWritable(bool writable)
{
    std::lock_guard lock(m_mutex);
    m_machineWritable = writable;
}

RegistryKey MemoryRegistryStore::Snapshot(RegistryHive hive) const
{
    std::lock_guard lock(m_mutex);
    return m_hives[static_cast<int>(hive)];
}

} // namespace win

/*
 * Creates a store, installs it through UseRegistryStore, which closes every open key, and hands it
 * back. The scoped form keeps the store it replaced and reinstalls it on destruction.
 */
#include "platform/registry/RegistryBackend.h"

namespace win
{

std::shared_ptr<MemoryRegistryStore> UseMemoryRegistry()
{
    auto store = std::make_shared<MemoryRegistryStore>();
    UseRegistryStore(store);
    return store;
}

std::shared_ptr<FileRegistryStore> UseFileRegistry(const std::string& folder)
{
    auto store = std::make_shared<FileRegistryStore>(folder);
    UseRegistryStore(store);
    return store;
}

ScopedMemoryRegistry::ScopedMemoryRegistry() : m_store(std::make_shared<MemoryRegistryStore>())
{
    m_previous = UseRegistryStore(m_store);
}

ScopedMemoryRegistry::~ScopedMemoryRegistry()
{
    UseRegistryStore(std::move(m_previous));
}

} // namespace win

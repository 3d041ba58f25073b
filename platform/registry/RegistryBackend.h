#pragma once

// Which store holds the hives. Programs use the file store in StateDir() unless told otherwise;
// tests install a memory store. Changing the store closes every open key handle, so no handle
// reaches into a store it was not opened on.

#include "platform/registry/FileRegistryStore.h"
#include "platform/registry/MemoryRegistryStore.h"
#include "platform/registry/RegistryStore.h"

#include <memory>
#include <string>

namespace win
{

// Installs a store; null goes back to the default file store in StateDir(). Returns the store
// that was installed before (null when it was the default one not yet made).
std::shared_ptr<RegistryStore> UseRegistryStore(std::shared_ptr<RegistryStore> store);

// Installs an empty memory store and returns it.
std::shared_ptr<MemoryRegistryStore> UseMemoryRegistry();

// Installs a file store on folder and returns it.
std::shared_ptr<FileRegistryStore> UseFileRegistry(const std::string& folder);

// Key handles open now, for tests that check nothing leaks.
std::size_t OpenRegistryKeyCount();

// An empty memory registry for the lifetime of the object; the store before comes back after.
class ScopedMemoryRegistry
{
  public:
    ScopedMemoryRegistry();
    ~ScopedMemoryRegistry();
    ScopedMemoryRegistry(const ScopedMemoryRegistry&) = delete;
    ScopedMemoryRegistry& operator=(const ScopedMemoryRegistry&) = delete;

    MemoryRegistryStore& Store() { return *m_store; }

  private:
    std::shared_ptr<MemoryRegistryStore> m_store;
    std::shared_ptr<RegistryStore> m_previous;
};

} // namespace win
